/*
 * Finds the home, documents and app folders from the environment with fallbacks, and deletes
 * entries below a root without following links. For the app folders, xdg_base picks the base and
 * private_root creates and restricts the app's own folder in it. A missing home passes through as
 * nullopt, but a folder that could not be created is still returned as a path.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kelm::paths {
namespace fs = std::filesystem;

std::optional<fs::path> home_dir() {
  // An empty HOME counts as unset.
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

namespace {

std::optional<fs::path> xdg_base(const char* var, const char* fallback) {
  // XDG bases must be absolute, so a relative value is ignored like an unset one.
  if (const char* v = std::getenv(var); v && *v && v[0] == '/') return fs::path(v);
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / fallback;
}

// Creates the folder chain; the app root itself is made 0700 so other users cannot read the person's work.
std::optional<fs::path> private_root(std::optional<fs::path> base) {
  if (!base) return std::nullopt;
  fs::path root = *base / kAppIdentifier;
  std::error_code ec;
  if (!fs::exists(root, ec)) {
    // Only the folders above the root get the usual permissions. The root itself comes from mkdir,
    // so it is private from its first moment; if mkdir fails, say because another process was
    // quicker, the chmod below still applies.
    fs::create_directories(base->empty() ? root : *base, ec);
    if (::mkdir(root.c_str(), 0700) == 0) return root;
  }
  if (fs::is_directory(root, ec)) ::chmod(root.c_str(), 0700);
  return root;
}

}  // namespace

std::optional<fs::path> app_config_dir() { return private_root(xdg_base("XDG_CONFIG_HOME", ".config")); }
std::optional<fs::path> app_data_dir() { return private_root(xdg_base("XDG_DATA_HOME", ".local/share")); }
std::optional<fs::path> app_cache_dir() { return private_root(xdg_base("XDG_CACHE_HOME", ".cache")); }

std::optional<fs::path> documents_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  // user-dirs.dirs holds lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
  if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && env[0] == '/') return fs::path(env);
  auto config = xdg_base("XDG_CONFIG_HOME", ".config");
  if (config) {
    std::ifstream in(*config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
      const std::string key = "XDG_DOCUMENTS_DIR=\"";
      // Comments and other folders' lines are skipped. A matching line with an unusable value does
      // not end the search either.
      if (line.rfind(key, 0) != 0) continue;
      std::string value = line.substr(key.size());
      if (auto q = value.find('"'); q != std::string::npos) value.resize(q);
      // "$HOME/Documents" is cut at 6, because joining "/Documents" would replace the home path. A
      // bare "$HOME" has size 5 and is cut at 5, since substr(6) would throw.
      if (value.rfind("$HOME", 0) == 0) return *home / value.substr(value.size() > 5 ? 6 : 5);
      if (!value.empty() && value[0] == '/') return fs::path(value);
    }
  }
  return *home / "Documents";
}

bool remove_in_place(const fs::path& root, const fs::path& below) {
  std::vector<fs::path> parts;
  // Normalizing turns "a/../b" into "b", so a ".." that remains would lead out of the root. A
  // leading "/" is dropped and the rest is taken below the root.
  for (const auto& part : below.lexically_normal()) {
    if (part == "..") return false;
    if (!part.empty() && part != "." && part != "/") parts.push_back(part);
  }
  // Nothing left means the root itself, which is not removed.
  if (parts.empty()) return false;
  fs::path at = root;
  std::error_code ec;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    at /= parts[i];
    auto st = fs::symlink_status(at, ec);
    // Tested before ec, since a missing entry can set the error code too, and here it counts as
    // success.
    if (st.type() == fs::file_type::not_found) return true;
    if (ec) return false;
    if (!fs::is_directory(st)) return true;  // a link or a file: nothing of ours lies beyond
  }
  at /= parts.back();
  auto st = fs::symlink_status(at, ec);
  if (st.type() == fs::file_type::not_found) return true;
  if (ec) return false;
  // remove_all takes a link as the entry it is and never enters a link below it either.
  fs::remove_all(at, ec);
  return !ec;
}

}  // namespace kelm::paths
