/*
 * Posts notices to the desktop's notification server and turns its signals back into clicks. The
 * constructor, show and the destructor hand their work to one loop, whose thread holds the
 * connection and the id maps, so these need no lock; check stays apart and blocks its caller on a
 * connection it opens itself. post records which server number stands for which of our ids, and
 * on_signal looks that number up to report a click or to forget a closed notice.
 */
#include "platform/notify.h"

#include <gio/gio.h>

#include <future>

#include "platform/glib_loop.h"
#include "platform/gobject.h"

namespace kelm::notify {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Button keys travel with a prefix, so that no button of ours can be taken for the server's "default" (the notice
// itself).
constexpr std::string_view kButtonPrefix = "b:";
constexpr int kNotifyTimeoutMs = 10000;

GDBusConnection* open_bus(const std::string& address) {
  return connect_bus(G_BUS_TYPE_SESSION, address);
}

}  // namespace

struct Notifier::Impl {
  Impl(std::string app_name, std::function<void(Click)> on_click, std::string bus_address)
      : app_name_(std::move(app_name)), on_click_(std::move(on_click)), bus_address_(std::move(bus_address)) {}
  void connect();
  void on_signal(const char* name, GVariant* params);
  void post(const Notice& notice);

  std::string app_name_;
  std::function<void(Click)> on_click_;
  std::string bus_address_;
  GlibLoop loop_;
  // Only touched on the loop's thread.
  GDBusConnection* bus_ = nullptr;
  // Zero stands for no subscription, which the destructor tests for.
  unsigned subscription_ = 0;
  std::map<std::uint32_t, std::string> shown_;  // server id -> our id
  std::map<std::string, std::uint32_t> by_id_;  // our id -> server id, to replace it
};

Notifier::Notifier(std::string app_name, std::function<void(Click)> on_click, std::string bus_address)
    : impl_(std::make_unique<Impl>(std::move(app_name), std::move(on_click), std::move(bus_address))) {
  impl_->loop_.invoke([impl = impl_.get()] { impl->connect(); });
}

// Waits until the loop has let go of the connection, because the queued work uses both the raw
// Impl pointer and the promise in this frame.
Notifier::~Notifier() {
  std::promise<void> done;
  impl_->loop_.invoke([impl = impl_.get(), &done] {
    // The subscription holds a raw pointer to Impl, so it has to end before Impl is freed.
    if (impl->bus_ && impl->subscription_) g_dbus_connection_signal_unsubscribe(impl->bus_, impl->subscription_);
    if (impl->bus_) g_object_unref(impl->bus_);
    impl->bus_ = nullptr;
    done.set_value();
  });
  done.get_future().wait();
}

// On the loop's thread, so that the signals arrive there.
void Notifier::Impl::connect() {
  // post calls this before each notice: a live connection is kept, and a failed attempt is tried
  // again with the next notice.
  if (bus_) return;
  bus_ = open_bus(bus_address_);
  if (!bus_) return;
  // The filter names the interface and the path but no sender and no member, so both signals
  // arrive through one subscription and on_signal tells them apart by name.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, kName, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant* params,
          gpointer self) { static_cast<Impl*>(self)->on_signal(signal, params); },
      this, nullptr);
}

void Notifier::Impl::on_signal(const char* name, GVariant* params) {
  std::string signal = name;
  // The type is checked first because g_variant_get requires a value that fits its format string.
  if (signal == "ActionInvoked" && g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
    guint32 server_id = 0;
    const gchar* key = nullptr;
    g_variant_get(params, "(u&s)", &server_id, &key);
    auto it = shown_.find(server_id);
    // An unknown number belongs to a notice that was not posted here or is already forgotten.
    if (it == shown_.end()) return;
    std::string k = key;
    Click click{it->second, std::nullopt};
    // "b:open" reports the button "open", "default" reports a click without a button, and other
    // keys are dropped.
    if (k.starts_with(kButtonPrefix))
      click.button = k.substr(kButtonPrefix.size());
    else if (k != "default")
      return;
    if (on_click_) on_click_(std::move(click));
  } else if (signal == "NotificationClosed" && g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) {
    guint32 server_id = 0, reason = 0;
    g_variant_get(params, "(uu)", &server_id, &reason);
    if (auto it = shown_.find(server_id); it != shown_.end()) {
      // The reverse entry goes only while it still names this number, so an id that has moved on
      // to a newer number keeps it.
      if (auto b = by_id_.find(it->second); b != by_id_.end() && b->second == server_id) by_id_.erase(b);
      shown_.erase(it);
    }
  }
}

void Notifier::show(Notice notice) {
  impl_->loop_.invoke([impl = impl_.get(), notice = std::move(notice)] { impl->post(notice); });
}

void Notifier::Impl::post(const Notice& notice) {
  connect();
  if (!bus_) return;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // The array is flat, a key followed by its label: a button with key "open" and label "Open" adds
  // "b:open", "Open" after the default pair.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "");
  for (const auto& b : notice.buttons) {
    g_variant_builder_add(&actions, "s", (std::string(kButtonPrefix) + b.key).c_str());
    g_variant_builder_add(&actions, "s", b.label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("org.kelmhub.studio"));
  auto replaces = by_id_.find(notice.id);
  // Zero asks the server for a new notice; another number asks it to replace that one.
  guint32 replaces_id = replaces == by_id_.end() ? 0 : replaces->second;
  // Waited for on the notifier's own thread, so that notices with the same id follow one another in order.
  GErrorPtr err;
  // g_variant_new consumes both builders, and the call takes over the resulting floating value, so
  // neither needs freeing. The -1 leaves the display time to the server. While this call blocks
  // the loop's thread, no signal is handled, so a click is looked up only after the maps below are
  // up to date.
  GVariant* reply =
      g_dbus_connection_call_sync(bus_, kName, kPath, kName, "Notify",
                                  g_variant_new("(susssasa{sv}i)", app_name_.c_str(), replaces_id, "",
                                                notice.title.c_str(), notice.body.c_str(), &actions, &hints, -1),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, err.out());
  if (!reply) return;  // the server's verdict is not reported
  guint32 server_id = 0;
  g_variant_get(reply, "(u)", &server_id);
  g_variant_unref(reply);
  // The server may answer with a new number despite the replacement: if "x" was 4 and is now 7,
  // the entry for 4 must go, or a late click on it would still count as "x".
  if (auto old = by_id_.find(notice.id); old != by_id_.end() && old->second != server_id) shown_.erase(old->second);
  shown_[server_id] = notice.id;
  by_id_[notice.id] = server_id;
}

Server Notifier::check(std::chrono::milliseconds limit) {
  // A connection of its own, since bus_ may only be touched on the loop's thread.
  GDBusConnection* bus = open_bus(impl_->bus_address_);
  if (!bus) return Server::absent;
  GRef<GDBusConnection> hold = GRef<GDBusConnection>::adopt(bus);
  GErrorPtr err;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kName, kPath, kName, "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"),
                                  G_DBUS_CALL_FLAGS_NONE, static_cast<int>(limit.count()), nullptr, err.out());
  if (!reply) return Server::absent;
  g_variant_unref(reply);
  return Server::answers;
}

}  // namespace kelm::notify
