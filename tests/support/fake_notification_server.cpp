#include "support/fake_notification_server.h"

#include <gio/gio.h>

#include <future>
#include <stdexcept>
#include <thread>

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
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GDBusConnection* bus = nullptr;
  std::thread thread;
  mutable std::mutex m;
  std::condition_variable changed;
  std::vector<Posted> posted;
  std::uint32_t next_id = 0;

  void call(const gchar* method, GVariant* params, GDBusMethodInvocation* inv) {
    std::string name = method;
    if (name == "GetCapabilities") {
      const gchar* caps[] = {"actions", "body", nullptr};
      g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "fake", "kelm-tests", "1", "1.2"));
    } else if (name == "CloseNotification") {
      g_dbus_method_invocation_return_value(inv, nullptr);
    } else if (name == "Notify") {
      Posted p;
      const gchar *app, *icon, *summary, *body;
      GVariantIter *actions, *hints;
      g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &p.replaces_id, &icon, &summary, &body, &actions, &hints,
                    &p.timeout);
      p.app_name = app;
      p.summary = summary;
      p.body = body;
      const gchar* a;
      while (g_variant_iter_next(actions, "&s", &a)) p.actions.push_back(a);
      const gchar* key;
      GVariant* value;
      while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
          p.text_hints[key] = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
      }
      g_variant_iter_free(actions);
      g_variant_iter_free(hints);
      {
        std::lock_guard l(m);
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
  std::promise<std::string> ready;
  auto owned = ready.get_future();
  impl_->thread = std::thread([impl = impl_.get(), &ready] {
    g_main_context_push_thread_default(impl->context);
    GError* err = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (address)
      impl->bus = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &err);
    g_free(address);
    if (!impl->bus) {
      ready.set_value(err ? err->message : "no bus");
      g_clear_error(&err);
      g_main_context_pop_thread_default(impl->context);
      return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
            GDBusMethodInvocation* inv, gpointer self) { static_cast<Impl*>(self)->call(method, params, inv); },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(impl->bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, impl,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* r =
        g_dbus_connection_call_sync(impl->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
    guint32 code = 0;
    if (r) {
      g_variant_get(r, "(u)", &code);
      g_variant_unref(r);
    }
    ready.set_value(code == 1 ? "" : "the name is taken");
    g_main_loop_run(impl->loop);
    g_main_context_pop_thread_default(impl->context);
  });
  std::string problem = owned.get();
  if (!problem.empty()) {
    impl_->thread.join();
    throw std::runtime_error("fake notification server: " + problem);
  }
}

FakeNotificationServer::~FakeNotificationServer() {
  g_main_loop_quit(impl_->loop);
  impl_->thread.join();
  if (impl_->bus) {
    g_dbus_connection_close_sync(impl_->bus, nullptr, nullptr);
    g_object_unref(impl_->bus);
  }
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

bool FakeNotificationServer::wait_for(std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock l(impl_->m);
  return impl_->changed.wait_for(l, limit, [&] { return impl_->posted.size() >= n; });
}

std::vector<FakeNotificationServer::Posted> FakeNotificationServer::posted() const {
  std::lock_guard l(impl_->m);
  return impl_->posted;
}

void FakeNotificationServer::click(std::uint32_t server_id, const std::string& key) {
  auto emit = [&](const char* signal, GVariant* params) {
    g_dbus_connection_emit_signal(impl_->bus, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", signal, params, nullptr);
  };
  emit("ActionInvoked", g_variant_new("(us)", server_id, key.c_str()));
  emit("NotificationClosed", g_variant_new("(uu)", server_id, 2u));
  g_dbus_connection_flush_sync(impl_->bus, nullptr, nullptr);
}
