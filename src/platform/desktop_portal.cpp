#include "platform/desktop_portal.h"

#include <gio/gio.h>

namespace kelm {

void start_desktop_portal() {
  // The shared session connection is kept open: the application registers on this same connection a moment later
  // (let go, it would close, and the application would open a second one).
  static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "StartServiceByName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace kelm
