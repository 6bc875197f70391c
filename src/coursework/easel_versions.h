#pragma once
// The versions of an Easel sheet: its current file and its history copies, by modification time.
// Commands: easel_versions, easel_version.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "stores/store_kit.h"

namespace kelm {

// Whole Unix seconds of the file's modification time: nothing when its metadata cannot be read, 0 before 1970.
std::optional<std::uint64_t> file_mtime_secs(const std::filesystem::path& root, const std::filesystem::path& path);

struct EaselVersion {
  std::uint64_t secs = 0;
  std::filesystem::path file;
};
// The sheet's versions, ascending by time, one per second (the current file wins a tie). Empty for a bad name.
std::vector<EaselVersion> easel_version_list(const StoreScope& s, std::string_view user, std::string_view room);
std::vector<std::uint64_t> easel_versions(const StoreScope& s, std::string_view user, std::string_view room);
// The text of the version saved at `at`, or null when there is none or it cannot be read.
Json easel_version(const StoreScope& s, std::string_view user, std::string_view room, std::uint64_t at);

void register_projects_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
