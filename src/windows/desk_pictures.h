#pragma once
// The Desk's pictures: the commands that capture tool and pane views, and the moments store of dated pane pictures
// (moments/<env>/<user>/<room>/<tool>/<Unix seconds>.jpg in the data folder): at most one a half hour, thinned to
// one a day once they are a week old.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"

namespace kelm {

inline constexpr std::int64_t kMomentSlotSeconds = 1800;
inline constexpr std::int64_t kMomentWeekSeconds = 604800;
inline constexpr std::int64_t kDaySeconds = 86400;

struct DeskMoment {
  std::string tool;
  std::uint64_t at = 0;  // Unix seconds
  bool operator==(const DeskMoment&) const = default;
};
// {tool, at}
void to_json(OrderedJson& j, const DeskMoment& m);

// The folders the Desk's pictures live under (absent when they cannot be resolved).
struct DeskRoots {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> cache;
};
DeskRoots live_desk_roots();

// A tool folder's name: 1 to 32 bytes of a to z.
bool is_desk_tool(std::string_view tool);
// <data>/moments/<env>/<user>/<room>, or none when a part breaks its rule or there is no data folder.
std::optional<std::filesystem::path> moments_room_dir(const std::optional<std::filesystem::path>& data,
                                                      std::string_view env, std::string_view user,
                                                      std::string_view room);
// The times of a tool folder's pictures, ascending; empty when it cannot be listed.
std::vector<std::uint64_t> list_desk_stamps(const std::filesystem::path& tool_dir);
// Copies the pane's kept snapshot into its tool folder as <now>.jpg, replacing this half hour's earlier picture and
// thinning the pictures older than a week to one a day. Never reports a failure.
void keep_moment(const DeskRoots& roots, std::string_view label, std::string_view env, std::string_view user,
                 std::string_view room, std::string_view tool, std::int64_t now_secs);
// Every picture of a room's tools, by time (the listing's order among equal times).
std::vector<DeskMoment> desk_moments_of(const std::optional<std::filesystem::path>& room_dir);
// The picture's data URL, or none.
std::optional<std::string> desk_moment_of(const std::optional<std::filesystem::path>& room_dir, std::string_view tool,
                                          std::uint64_t at);

// The signed-in person's user name in an environment, or the sign-in's error text.
using DeskUserSource = std::function<rt::Awaitable<Result<std::string>>(const Call&, std::string env)>;
struct DeskSources {
  DeskUserSource signed_in_user;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  std::function<DeskRoots()> roots = live_desk_roots;
};

// snapshot_tool, snapshot_pane, desk_moment, desk_moments.
void register_desk_picture_commands(Commands& c, DeskSources sources);

}  // namespace kelm
