#include "coursework/easel_versions.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "coursework/coursework_names.h"
#include "core/studio.h"
#include "core/files.h"

namespace kelm {
namespace fs = std::filesystem;

std::optional<std::uint64_t> file_mtime_secs(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

std::vector<EaselVersion> easel_version_list(std::string_view env, std::string_view user, std::string_view room) {
  std::vector<EaselVersion> list;
  auto path = easel_path(env, user, room);
  if (!path) return list;
  if (auto t = file_mtime_secs(*path)) list.push_back({*t, *path});
  std::string name = path->filename().string();
  if (!path->parent_path().empty() && is_valid_utf8(name)) {
    const std::string prefix = name + ".";
    fs::path history = path->parent_path() / "history";
    std::error_code ec;
    for (fs::directory_iterator it(history, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      if (!is_valid_utf8(entry) || !entry.starts_with(prefix)) continue;
      std::string_view digits = std::string_view(entry).substr(prefix.size());
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      if (auto t = file_mtime_secs(it->path())) list.push_back({*t, it->path()});
    }
  }
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.secs < b.secs; });
  // One version per second; the current file came first, so it wins over a copy of the same second.
  list.erase(std::unique(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.secs == b.secs; }),
             list.end());
  return list;
}

std::vector<std::uint64_t> easel_versions(std::string_view env, std::string_view user, std::string_view room) {
  std::vector<std::uint64_t> out;
  for (const auto& v : easel_version_list(env, user, room)) out.push_back(v.secs);
  return out;
}

Json easel_version(std::string_view env, std::string_view user, std::string_view room, std::uint64_t at) {
  for (const auto& v : easel_version_list(env, user, room)) {
    if (v.secs != at) continue;
    auto text = read_text_file(v.file);
    if (!text || !*text) return nullptr;
    return Json(std::move(**text));
  }
  return nullptr;
}

void register_projects_commands(Commands& c) {
  using S = std::string;
  register_coursework_task<S, S>(c, "easel_versions", {"user", "room"},
                                 [](const S& env, const S& user, const S& room) -> std::expected<Json, std::string> {
                                   return Json(easel_versions(env, user, room));
                                 });
  register_coursework_task<S, S, std::uint64_t>(
      c, "easel_version", {"user", "room", "at"},
      [](const S& env, const S& user, const S& room, const std::uint64_t& at) {
        return easel_version(env, user, room, at);
      });
}

}  // namespace kelm
