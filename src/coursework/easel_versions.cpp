/*
 * Lists the versions of an easel sheet from its current file and the copies in the history folder,
 * and reads one back. A version is known by its modification time in seconds: the numbers
 * easel_versions gives out are what easel_version takes. The list is rebuilt from disk at each
 * call, so a time whose file has since gone answers null.
 */
#include "coursework/easel_versions.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "coursework/coursework_names.h"
#include "core/studio.h"
#include "core/files.h"

namespace kelm {
namespace fs = std::filesystem;

std::optional<std::uint64_t> file_mtime_secs(const fs::path& root, const fs::path& path) {
  auto status = stat_beneath(root, path);
  if (!status) return std::nullopt;
  const struct stat& st = *status;
  // Without this a negative time would wrap in the unsigned cast: -1 would become
  // 18446744073709551615 and sort as the newest version.
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

std::vector<EaselVersion> easel_version_list(const StoreScope& s, std::string_view user, std::string_view room) {
  std::vector<EaselVersion> list;
  auto path = easel_path(s, user, room);
  if (!path) return list;
  if (auto t = file_mtime_secs(*s.app_data, *path)) list.push_back({*t, *path});
  std::string name = path->filename().string();
  // History is searched even when the current file is missing, so a sheet with only copies left
  // still has versions.
  if (!path->parent_path().empty() && is_valid_utf8(name)) {
    const std::string prefix = name + ".";
    fs::path history = path->parent_path() / "history";
    for (const auto& found : OpenFolder(*s.app_data, history).entries()) {
      const std::string& entry = found.name;
      if (!is_valid_utf8(entry) || !entry.starts_with(prefix)) continue;
      std::string_view digits = std::string_view(entry).substr(prefix.size());
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      // The digits in the name only select the file; the version's time is the copy's own
      // modification time, which keep_history_copy preserves. Content written at 100 and copied at
      // 250 lies in a file ending ".250" but is listed as 100, the number it had while it was
      // current.
      if (auto t = file_mtime_secs(*s.app_data, history / entry)) list.push_back({*t, history / entry});
    }
  }
  // The sort has to be stable, and unique needs equal times side by side and keeps the first of
  // them. With the current file at 200 and copies at 100 and 200, the result is 100 from the copy
  // and 200 from the current file.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.secs < b.secs; });
  // One version per second; the current file came first, so it wins over a copy of the same second.
  list.erase(std::unique(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.secs == b.secs; }),
             list.end());
  return list;
}

std::vector<std::uint64_t> easel_versions(const StoreScope& s, std::string_view user, std::string_view room) {
  std::vector<std::uint64_t> out;
  for (const auto& v : easel_version_list(s, user, room)) out.push_back(v.secs);
  return out;
}

Json easel_version(const StoreScope& s, std::string_view user, std::string_view room, std::uint64_t at) {
  for (const auto& v : easel_version_list(s, user, room)) {
    if (v.secs != at) continue;
    auto text = read_text_file_beneath(*s.app_data, v.file);
    // A failed read and an absent file are separate layers of the result; both must be ruled out
    // before the double dereference below.
    if (!text || !*text) return nullptr;
    return Json(std::move(**text));
  }
  return nullptr;
}

void register_projects_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  register_store_command(c, sources, "easel_versions", reads(arg<S>("user"), arg<S>("room")),
                         [](const StoreScope& s, const S& user, const S& room) -> Result<Json> {
                           return Json(easel_versions(s, user, room));
                         });
  register_store_command(c, sources, "easel_version", reads(arg<S>("user"), arg<S>("room"), arg<std::uint64_t>("at")),
                         [](const StoreScope& s, const S& user, const S& room, std::uint64_t at) -> Result<Json> {
                           return easel_version(s, user, room, at);
                         });
}

}  // namespace kelm
