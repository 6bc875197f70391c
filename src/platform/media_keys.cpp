/*
 * Puts a media player on the session bus and turns the method calls it receives into key names for
 * a callback. The public methods only queue work on a private GLib loop, whose thread owns the
 * connection, the registrations and the current item. Showing an item stores it, joins the bus if
 * needed and then signals the changed properties; showing nothing withdraws the player. Property
 * reads and incoming calls are answered from the stored item.
 */
#include "platform/media_keys.h"

#include <gio/gio.h>

#include <future>

#include "platform/glib_loop.h"
#include "platform/gobject.h"

namespace kelm::media_keys {

namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
// One fixed object path serves as the track id of whatever is shown.
constexpr const char* kTrack = "/org/kelmhub/studio/lesson";

// GDBus checks incoming calls and property reads against this description, so the handlers see
// only names declared here. A property added here needs a branch in property() that returns the
// declared type, since names without one fall through to a boolean.
constexpr const char* kInterfaces = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// With an explicit length of 0 the null array is never read, and the result is an empty value of
// type as.
GVariant* empty_strings() {
  return g_variant_new_strv(nullptr, 0);
}

}  // namespace

struct Controls::Impl {
  Impl(std::function<void(std::string)> on_key, std::string bus_address)
      : on_key_(std::move(on_key)), bus_address_(std::move(bus_address)) {}

  void show(std::optional<NowPlaying> now);
  void leave();
  bool enter();
  void announce();
  void call(const std::string& interface, const std::string& method, GDBusMethodInvocation* invocation);
  GVariant* property(const std::string& interface, const std::string& name) const;
  GVariant* metadata() const;

  std::function<void(std::string)> on_key_;
  std::string bus_address_;
  GlibLoop loop_;
  // Only touched on the loop's thread.
  GDBusConnection* bus_ = nullptr;
  // Parsed once from kInterfaces and kept across leave(), as the connection is, so coming back to
  // the bus needs only new registrations.
  GDBusNodeInfo* node_ = nullptr;
  // Zero means not registered or not owned; enter() fills in the zero ones and leave() sets them
  // back.
  unsigned root_id_ = 0, player_id_ = 0, owner_id_ = 0;
  // Empty while nothing plays.
  std::optional<NowPlaying> now_;
};

Controls::Controls(std::function<void(std::string)> on_key, std::string bus_address)
    : impl_(std::make_unique<Impl>(std::move(on_key), std::move(bus_address))) {}

// The teardown runs on the loop's thread, where the bus state lives, and the wait keeps both the
// Impl and the local promise alive until it is done. leave() comes before the unref because it
// still needs the connection to unregister the objects.
Controls::~Controls() {
  std::promise<void> done;
  impl_->loop_.invoke([impl = impl_.get(), &done] {
    impl->leave();
    if (impl->bus_) g_object_unref(impl->bus_);
    if (impl->node_) g_dbus_node_info_unref(impl->node_);
    impl->bus_ = nullptr;
    impl->node_ = nullptr;
    done.set_value();
  });
  done.get_future().wait();
}

// No result comes back to the caller, so a session without a bus simply shows no player.
void Controls::show(std::optional<NowPlaying> now) {
  impl_->loop_.invoke([impl = impl_.get(), now = std::move(now)] { impl->show(now); });
}

void Controls::Impl::show(std::optional<NowPlaying> now) {
  if (!now) {
    now_.reset();
    leave();
    return;
  }
  // Stored before enter() so that a client reading properties right after registration sees the
  // new item. When no bus answers the item stays stored, and the next show() tries to connect
  // again.
  now_ = std::move(now);
  if (!enter()) return;
  announce();
}

// On the bus with both interfaces and the player's name; false when no bus answers.
bool Controls::Impl::enter() {
  // Each step runs only when its result is still missing, so calling this for every show() is
  // cheap and resumes wherever an earlier attempt stopped.
  if (!bus_) bus_ = connect_bus(G_BUS_TYPE_SESSION, bus_address_);
  if (!bus_) return false;
  if (!node_) node_ = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
  if (!node_) return false;
  // The lambdas capture nothing, so the unary plus can turn them into C function pointers; the
  // Impl reaches them as user data. Both objects must therefore be unregistered before the Impl is
  // destroyed.
  static const GDBusInterfaceVTable vtable = {
      .method_call =
          +[](GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method, GVariant*,
              GDBusMethodInvocation* invocation,
              gpointer self) { static_cast<Impl*>(self)->call(interface, method, invocation); },
      .get_property = +[](GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                          GError**, gpointer self) -> GVariant* {
        return static_cast<Impl*>(self)->property(interface, name);
      },
      .set_property = nullptr,
      .padding = {},
  };
  // GDBus runs these handlers in the thread-default main context of the registering thread, so
  // registration has to happen on the loop's thread for now_ to be read without a lock.
  if (!root_id_)
    root_id_ = g_dbus_connection_register_object(bus_, kPath, g_dbus_node_info_lookup_interface(node_, kRoot),
                                                 &vtable, this, nullptr, nullptr);
  if (!player_id_)
    player_id_ = g_dbus_connection_register_object(bus_, kPath, g_dbus_node_info_lookup_interface(node_, kPlayer),
                                                   &vtable, this, nullptr, nullptr);
  // The name is requested after the objects are registered, so a client that finds the name also
  // finds the interfaces. Ownership arrives later and is not waited for; the result below speaks
  // only of the two registrations.
  if (!owner_id_)
    owner_id_ = g_bus_own_name_on_connection(bus_, kBusName, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                             nullptr, nullptr);
  return root_id_ && player_id_;
}

// The id tests make this harmless when the player never entered or has already left, as when
// show() gets nothing twice in a row.
void Controls::Impl::leave() {
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (bus_ && root_id_) g_dbus_connection_unregister_object(bus_, root_id_);
  if (bus_ && player_id_) g_dbus_connection_unregister_object(bus_, player_id_);
  owner_id_ = root_id_ = player_id_ = 0;
}

// Tells the desktop what changed, as the properties interface does.
void Controls::Impl::announce() {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  // The values come from property(), so the signal and a direct read agree. The builder takes over
  // each floating reference it is given.
  for (const char* name : {"PlaybackStatus", "Metadata", "CanGoNext", "CanGoPrevious"})
    g_variant_builder_add(&changed, "{sv}", name, property(kPlayer, name));
  const gchar* const none[] = {nullptr};
  // The null destination broadcasts the signal. The empty last array says that no property is
  // merely invalidated: the new values are all in the message.
  g_dbus_connection_emit_signal(bus_, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                g_variant_new("(sa{sv}^as)", kPlayer, &changed, none), nullptr);
}

void Controls::Impl::call(const std::string& interface, const std::string& method,
                          GDBusMethodInvocation* invocation) {
  // Stays empty when the call asks for nothing that can be done now, for example Next while
  // now_->next is false; the caller still gets its reply.
  std::string key;
  if (interface == kPlayer && now_) {
    if (method == "Play") key = "play";
    if (method == "Pause" || method == "Stop") key = "pause";
    // The toggle is resolved here from the stored state: playing gives pause, paused gives play.
    // now_ itself is not changed, so the reported status moves only with the next show().
    if (method == "PlayPause") key = now_->playing ? "pause" : "play";
    if (method == "Next" && now_->next) key = "next";
    if (method == "Previous" && now_->previous) key = "previous";
  }
  // Raise, Quit, seeking and opening addresses are not offered (the Can… properties say so); they do nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Runs after the reply, so a slow callback does not hold up the caller. The invocation was given
  // up with that reply and must not be used from here on.
  if (!key.empty() && on_key_) on_key_(std::move(key));
}

// The track id is present even when nothing plays; title and album are added only for a stored
// item, with the course standing in as the album.
GVariant* Controls::Impl::metadata() const {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(kTrack));
  if (now_) {
    g_variant_builder_add(&b, "{sv}", "xesam:title", g_variant_new_string(now_->title.c_str()));
    g_variant_builder_add(&b, "{sv}", "xesam:album", g_variant_new_string(now_->course.c_str()));
  }
  return g_variant_builder_end(&b);
}

// Returns a floating reference that the caller takes over, either GDBus or the builder in
// announce(). The order matters: the named cases come first and each interface ends in a boolean
// for its remaining names.
GVariant* Controls::Impl::property(const std::string& interface, const std::string& name) const {
  if (interface == kRoot) {
    if (name == "Identity") return g_variant_new_string("Kelm Studio");
    if (name == "DesktopEntry") return g_variant_new_string("org.kelmhub.studio");
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return empty_strings();
    return g_variant_new_boolean(FALSE);  // CanQuit, CanRaise, HasTrackList
  }
  const bool playing = now_ && now_->playing;
  // No item gives Stopped, an item with playing false gives Paused, and one with playing true
  // gives Playing.
  if (name == "PlaybackStatus") return g_variant_new_string(!now_ ? "Stopped" : playing ? "Playing" : "Paused");
  if (name == "Metadata") return metadata();
  // Equal minimum and maximum rates tell the desktop that there is no speed to choose.
  if (name == "Rate" || name == "Volume" || name == "MinimumRate" || name == "MaximumRate")
    return g_variant_new_double(1.0);
  if (name == "Position") return g_variant_new_int64(0);
  if (name == "CanGoNext") return g_variant_new_boolean(now_ && now_->next);
  if (name == "CanGoPrevious") return g_variant_new_boolean(now_ && now_->previous);
  if (name == "CanSeek") return g_variant_new_boolean(FALSE);
  return g_variant_new_boolean(now_.has_value());  // CanPlay, CanPause, CanControl
}

}  // namespace kelm::media_keys
