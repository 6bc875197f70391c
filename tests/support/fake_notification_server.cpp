/*
 * Stands in for the desktop's notification service on the bus, so a test can see what was posted
 * and act as the user who clicks. BusService hands method calls to Impl::call, which copies a
 * Notify into posted, wakes waiters and replies with an id. A test usually waits with wait_for,
 * reads posted, then passes a server_id to click, which sends the signals back. The mutex in Impl
 * guards the list and the id counter.
 */
#include "support/fake_notification_server.h"

#include <gio/gio.h>

#include "support/bus_service.h"

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

struct FakeNotificationServer::Impl {
  mutable std::mutex m;
  std::condition_variable changed;
  std::vector<Posted> posted;
  std::uint32_t next_id = 0;
  // Declared last so that it is destroyed first: its handler uses the mutex, the condition and the
  // list above.
  std::unique_ptr<BusService> service;

  void call(const gchar* method, GVariant* params, GDBusMethodInvocation* inv) {
    std::string name = method;
    if (name == "GetCapabilities") {
      const gchar* caps[] = {"actions", "body", nullptr};
      g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "fake", "kelm-tests", "1", "1.2"));
    } else if (name == "CloseNotification") {
      // Only acknowledges the call: the entry stays in posted and no NotificationClosed signal is
      // sent.
      g_dbus_method_invocation_return_value(inv, nullptr);
    } else if (name == "Notify") {
      Posted p;
      const gchar *app, *icon, *summary, *body;
      GVariantIter *actions, *hints;
      // The "&s" strings point into params and are copied into p below, while the two iterators
      // are owned here and must be freed.
      g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &p.replaces_id, &icon, &summary, &body, &actions, &hints,
                    &p.timeout);
      p.app_name = app;
      p.summary = summary;
      p.body = body;
      const gchar* a;
      while (g_variant_iter_next(actions, "&s", &a)) p.actions.push_back(a);
      const gchar* key;
      GVariant* value;
      // g_variant_iter_next hands over a reference to each value, hence the unref in every pass.
      // Hints that are not strings, such as a byte for urgency, are dropped.
      while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
          p.text_hints[key] = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
      }
      g_variant_iter_free(actions);
      g_variant_iter_free(hints);
      {
        std::lock_guard l(m);
        // A zero replaces_id asks for a new id, and counting starts at 1 because 0 means "replaces
        // nothing". Posting, replacing id 1 and posting again gives ids 1, 1 and 2, with three
        // entries in posted.
        p.server_id = p.replaces_id ? p.replaces_id : ++next_id;
        posted.push_back(p);
      }
      changed.notify_all();
      g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", p.server_id));
    } else {
      g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.UnknownMethod", "no");
    }
  }
};

FakeNotificationServer::FakeNotificationServer() : impl_(std::make_unique<Impl>()) {
  impl_->service = std::make_unique<BusService>(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", kIntrospection,
      [impl = impl_.get()](const std::string& method, GVariant* params, GDBusMethodInvocation* inv) {
        impl->call(method.c_str(), params, inv);
      });
}

FakeNotificationServer::~FakeNotificationServer() = default;

// Counts entries since the start, replacements included, so it returns at once if n are already
// there. It gives false when the limit passes first.
bool FakeNotificationServer::wait_for(std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock l(impl_->m);
  return impl_->changed.wait_for(l, limit, [&] { return impl_->posted.size() >= n; });
}

std::vector<FakeNotificationServer::Posted> FakeNotificationServer::posted() const {
  std::lock_guard l(impl_->m);
  return impl_->posted;
}

// Sends the action before the closing, so the client still knows the notification when the action
// arrives. Reason 2 means that the user dismissed it.
void FakeNotificationServer::click(std::uint32_t server_id, const std::string& key) {
  impl_->service->emit("ActionInvoked", g_variant_new("(us)", server_id, key.c_str()));
  impl_->service->emit("NotificationClosed", g_variant_new("(uu)", server_id, 2u));
}
