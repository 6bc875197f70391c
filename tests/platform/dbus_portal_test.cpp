// Asking the test's private session bus for the desktop portal: the bus is asked to start it, and nothing waits for
// the start. The portal here is a service file whose program takes a second and leaves a mark.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/desktop_portal.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

TEST(DesktopPortal, TheBusIsAskedToStartItAndNobodyWaits) {
  // dbus-run.sh starts the bus with this data folder, whose dbus-1/services the bus reads.
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  fs::create_directories(fs::path(data) / "dbus-1" / "services");
  TempDir dir;
  fs::path mark = dir.path() / "started";
  std::ofstream(fs::path(data) / "dbus-1" / "services" / "org.freedesktop.portal.Desktop.service")
      << "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/sh -c 'sleep 1; touch " << mark.string()
      << "'\n";
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GVariant* reloaded = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "ReloadConfig", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_NE(reloaded, nullptr);
  g_variant_unref(reloaded);

  auto asked = std::chrono::steady_clock::now();
  start_desktop_portal();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "the start is not waited for";
  for (int i = 0; i < 100 && !fs::exists(mark); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(fs::exists(mark)) << "the bus ran the portal's program";
  g_object_unref(bus);
}

}  // namespace
