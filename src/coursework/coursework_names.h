#pragma once
// Course-work file names and room keys (easel, ideas and shelf files, sketchbook sheets, idea ids), the history
// copies of easel files with their pruning, and the lock that serialises every easel and ideas write.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/files.h"
#include "stores/store_kit.h"
#include "core/store_lock.h"

namespace kelm {

// The three name parts of a course-work file and their allowed punctuation.
inline constexpr std::string_view kEnvironmentPunctuation = "-";
inline constexpr std::string_view kUserPunctuation = "-_.";
inline constexpr std::string_view kRoomPunctuation = "-";

inline constexpr std::string_view kBadEaselName = "bad easel name";
inline constexpr std::string_view kBadShelfName = "bad shelf name";

// True when `name` is 1 to 80 bytes of ASCII letters, ASCII digits and characters of `allowed`. The first
// character is not special: these names are parts of one file name, never folders.
bool is_safe_name_part(std::string_view name, std::string_view allowed);

// "{env}--{user}--", the start of every course-work file name of one person. An environment or user that holds
// "--" or ends in "-" has its "-" written as "%2D", so that no two people's names can meet.
std::string coursework_name_prefix(std::string_view env, std::string_view user);

// <app data>/easels/{env}--{user}--{room}.excalidraw, or "bad easel name" / the data-folder error. Creates nothing.
std::expected<std::filesystem::path, std::string> easel_path(const StoreScope& s, std::string_view user,
                                                             std::string_view room);
// The room's ideas file: the easel file's path with the extension "ideas.json".
std::expected<std::filesystem::path, std::string> ideas_path(const StoreScope& s, std::string_view user,
                                                             std::string_view room);
// <app data>/shelves/{env}--{user}--{room}.json, or "bad shelf name" / the data-folder error.
std::expected<std::filesystem::path, std::string> shelf_path(const StoreScope& s, std::string_view user,
                                                             std::string_view room);

// A course-work file's text as a JSON string, or null when it has no file; a bad path's text or the read error.
std::expected<Json, std::string> coursework_text_or_null(const StoreScope& s,
                                                         const std::expected<std::filesystem::path, std::string>& path);

struct SketchbookSheet {
  std::string slug;   // the course
  std::string sheet;  // "easel", "marked-{tool}" or "idea-{idea id}"
  bool operator==(const SketchbookSheet&) const = default;
};
// The course and sheet a room key stands for, or nothing when the key cannot go to the sketchbook.
std::optional<SketchbookSheet> sketchbook_sheet(std::string_view room);

// A letter, 8 digits, 4 digits and, when needed, 1 to 8 digits, joined by "-".
bool idea_id_ok(std::string_view id);

// The tag of the easel and ideas files: `store_lock<EaselFiles>()` serialises every write of one, with its history
// copy, across all users and rooms.
struct EaselFiles;

// Copies `file` (when it exists) to history/{name}.{secs} beside it (Unix seconds, 0 before 1970), keeping its
// modification time, then prunes that file's copies to the 10 greatest names in byte order. Silent: a failure never
// stops a save. Below `root` (empty: the file's folder) no link is followed.
void keep_history_copy(const std::filesystem::path& file, std::int64_t secs, const std::filesystem::path& root = {});

}  // namespace kelm
