#include "platform/desktop_portal.h"

#include <gio/gio.h>

namespace kelm {

void start_desktop_portal() {
  // The shared session connection, the one the application registers on.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "StartServiceByName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  // Written out before the last reference may close the connection (it is shared, and kept only while in use).
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

}  // namespace kelm
