/*
 * Opens paths with GIO's default application and shows files selected in a file manager over
 * D-Bus. Both turn the path into a file URI first; reveal falls back to open_path on the parent
 * folder when the file manager does not take the request. opener gives callers the instance that
 * set_opener stored, or a built-in one.
 */
#include "platform/opener.h"

#include <gio/gio.h>

#include <atomic>

#include "platform/glib_loop.h"
#include "platform/gobject.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

// Held without ownership: an opener that is set must stay alive as long as callers may use it.
std::atomic<Opener*> current_opener{nullptr};

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// A file manager that is slow to start still gets its window; the call does not wait longer than this for it.
constexpr int kFileManagerTimeoutMs = 5000;

std::string file_uri(const fs::path& path) {
  // The conversion fails for a relative path; the empty result makes both callers give up.
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri.p ? std::string(uri.p) : std::string();
}

// True when a file manager on the bus took the request.
bool show_items(const std::string& bus_address, const std::string& uri) {
  GDBusConnection* bus = connect_bus(G_BUS_TYPE_SESSION, bus_address);
  if (!bus) return false;
  GRef<GDBusConnection> hold = GRef<GDBusConnection>::adopt(bus);
  // The "^as" format reads a C array up to its null entry.
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(bus, kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
                                                g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                kFileManagerTimeoutMs, nullptr, nullptr);
  // A missing service, an error and a timeout all end here and send reveal to its fallback.
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

SystemOpener::SystemOpener(std::string bus_address) : bus_address_(std::move(bus_address)) {}

bool SystemOpener::open_path(const fs::path& path) {
  std::string uri = file_uri(path);
  if (uri.empty()) return false;
  return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr) != FALSE;
}

void SystemOpener::reveal(const fs::path& path) {
  std::error_code ec;
  // Gives the absolute path the URI needs and fails when the entry does not exist. A symbolic link
  // is shown as its target, in the target's folder.
  fs::path real = fs::canonical(path, ec);
  if (ec) return;
  std::string uri = file_uri(real);
  if (uri.empty()) return;
  if (show_items(bus_address_, uri)) return;
  open_path(real.parent_path());
}

Opener& opener() {
  if (Opener* o = current_opener.load()) return *o;
  static SystemOpener system;
  return system;
}

// Null brings back the desktop's own opener.
void set_opener(Opener* o) {
  current_opener.store(o);
}

}  // namespace kelm
