/*
 * Stores dated JPEG copies of pane snapshots on disk, by environment, user, room and tool, and
 * serves them back as a list or one at a time. Snapshotting a pane for a signed-in user also runs
 * keep_moment, which copies the snapshot file into the tool's folder, replaces the newest picture
 * if it falls in the same time slot, and thins old ones to one a day. The file name, a time in
 * seconds, is the only index, so listing means parsing names. The stored copies are written and
 * read on blocking threads, away from the runtime's workers.
 */
#include "windows/desk_pictures.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>

#include "core/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "servers/server_list.h"
#include "windows/child_views.h"
#include "windows/panes.h"
#include "windows/snapshots.h"
#include "platform/try.h"
#include "core/store_lock.h"

namespace kelm {

namespace {

namespace fs = std::filesystem;

// Keepings into one tool folder must not interleave: two at once could each delete the other's picture.
struct KeptPictures;

// "120.jpg" and "+120.jpg" both give 120; ".jpg", "12a.jpg" and a number too large for 64 bits
// give none. The plus is stripped by hand because std::from_chars does not accept one.
std::optional<std::uint64_t> stamp_of(std::string_view name) {
  if (!name.ends_with(".jpg")) return std::nullopt;
  std::string_view digits = name.substr(0, name.size() - 4);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // std::from_chars stops quietly at the first non-digit, so the end must be checked as well as
  // the error.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

fs::path picture_in(const fs::path& tool_dir, std::uint64_t at) {
  return tool_dir / (std::to_string(at) + ".jpg");
}

}  // namespace

DeskRoots live_desk_roots() {
  return DeskRoots{paths::app_data_dir(), paths::app_cache_dir()};
}

// With only the letters a-z allowed, a passing name holds no dot or separator and can serve as a
// single folder name.
bool is_desk_tool(std::string_view tool) {
  return !tool.empty() && tool.size() <= 32 &&
         std::all_of(tool.begin(), tool.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<fs::path> moments_room_dir(const std::optional<fs::path>& data, std::string_view env,
                                         std::string_view user, std::string_view room) {
  // Refusing a leading dot in the user name keeps "." and ".." from becoming path steps.
  if (!is_name_part(env, "-") || !is_name_part(user, "-_.") || user.front() == '.' || !is_name_part(room, "-"))
    return std::nullopt;
  if (!data) return std::nullopt;
  return *data / "moments" / std::string(env) / std::string(user) / std::string(room);
}

// Ascending by number, which keep_moment relies on to find the newest at the back. A folder that
// cannot be listed counts as empty.
std::vector<std::uint64_t> list_desk_stamps(const fs::path& tool_dir) {
  std::vector<std::uint64_t> out;
  for (const auto& name : list_folder(tool_dir).value_or(std::vector<std::string>{}))
    if (is_valid_utf8(name))
      if (auto at = stamp_of(name)) out.push_back(*at);
  std::sort(out.begin(), out.end());
  return out;
}

// Gives up silently when a name, the snapshot file or the folder fails, so keeping a copy never
// turns a snapshot into an error.
void keep_moment(const DeskRoots& roots, std::string_view label, std::string_view env, std::string_view user,
                 std::string_view room, std::string_view tool, std::int64_t now_secs) {
  if (!is_desk_tool(tool)) return;
  auto room_dir = moments_room_dir(roots.data, env, user, room);
  if (!room_dir) return;
  fs::path tool_dir = *room_dir / std::string(tool);
  auto kept = snapshot_path(user, label, roots.cache);
  if (!kept) return;
  auto bytes = read_whole_file(*kept);
  if (!bytes) return;
  std::error_code ec;
  fs::create_directories(tool_dir, ec);
  if (ec) return;
  // A clock before 1970 becomes 0, as stamps are unsigned.
  const std::uint64_t now = now_secs > 0 ? static_cast<std::uint64_t>(now_secs) : 0;
  std::lock_guard l(store_lock<KeptPictures>());
  // Listed under the lock, so the choice of what to replace or remove rests on the folder as the
  // previous keeping left it.
  auto stamps = list_desk_stamps(tool_dir);
  std::optional<std::uint64_t> replaced;
  // Integer division numbers the slots. With half-hour slots of 1800 seconds, 3700 and 5000 both
  // fall in slot 2, so the later replaces the earlier; 5400 opens slot 3 and both stay.
  if (!stamps.empty() && stamps.back() / kMomentSlotSeconds == now / kMomentSlotSeconds) {
    replaced = stamps.back();
    stamps.pop_back();
  }
  // The new picture first, whole or not at all; only then does this half hour's earlier one go, so a failed write
  // loses nothing.
  bool written = write_file_atomically(picture_in(tool_dir, now), *bytes).has_value();
  // When both stamps are equal the write has already replaced that very file, and removing it
  // would delete the new picture.
  if (written && replaced && *replaced != now) (void)remove_file_if_there(picture_in(tool_dir, *replaced));
  std::set<std::uint64_t> days;
  // Runs from newest to oldest, so the first stamp to claim a day is that day's latest picture and
  // the earlier ones are removed.
  for (auto it = stamps.rbegin(); it != stamps.rend(); ++it) {
    if (*it == now) continue;  // the picture just written
    // A stamp ahead of the clock gets age 0; the plain unsigned subtraction would wrap to a huge
    // age and expose it to thinning.
    std::uint64_t age = now > *it ? now - *it : 0;
    // Younger pictures are all kept and do not claim their day, so they never cause an older one
    // to be removed.
    if (age < static_cast<std::uint64_t>(kMomentWeekSeconds)) continue;
    if (!days.insert(*it / kDaySeconds).second) (void)remove_file_if_there(picture_in(tool_dir, *it));
  }
}

void to_json(OrderedJson& j, const DeskMoment& m) {
  j = {{"tool", m.tool}, {"at", m.at}};
}

// Folders whose names are not desk tools are skipped, and no room folder means an empty list. The
// result runs from oldest to newest across all tools.
std::vector<DeskMoment> desk_moments_of(const std::optional<fs::path>& room_dir) {
  std::vector<DeskMoment> out;
  if (!room_dir) return out;
  for (const auto& name : list_folder(*room_dir).value_or(std::vector<std::string>{})) {
    if (!is_valid_utf8(name) || !is_desk_tool(name)) continue;
    for (std::uint64_t at : list_desk_stamps(*room_dir / name)) out.push_back({name, at});
  }
  std::stable_sort(out.begin(), out.end(), [](const DeskMoment& a, const DeskMoment& b) { return a.at < b.at; });
  return out;
}

std::optional<std::string> desk_moment_of(const std::optional<fs::path>& room_dir, std::string_view tool,
                                          std::uint64_t at) {
  if (!is_desk_tool(tool) || !room_dir) return std::nullopt;
  auto bytes = read_whole_file(picture_in(*room_dir / std::string(tool), at));
  if (!bytes) return std::nullopt;
  return jpeg_data_url(*bytes);
}

namespace {

using S = std::string;

// `sources` and `key` are taken by value so that they live in the coroutine's frame across its
// suspensions.
rt::Awaitable<Result<S>> snapshot_pane(DeskSources sources, const Call& call, Studio& studio, S key) {
  Environment env = current_environment(studio);
  auto label = CO_TRY(open_pane_label(studio, key));
  auto asking = sources.signed_in_user(call, env.id);
  auto user = co_await std::move(asking);
  // Without a signed-in user the picture is still taken and returned; it is just not kept.
  std::optional<S> keep;
  if (user) keep = *user;
  auto capture = snapshot_webview(label, keep);
  auto picture_or_error = co_await std::move(capture);
  auto picture = CO_TRY(std::move(picture_or_error));
  // Splits at the last '-', so "room-12-notes" gives room "room-12" and tool "notes". This works
  // because a tool name cannot contain a '-'. A key without one is not kept.
  if (auto cut = key.rfind('-'); user && cut != S::npos) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(sources.now().time_since_epoch()).count();
    // File work: on the blocking pool, so a slow disk never holds a runtime worker.
    auto keep_it = [&] {
      keep_moment(sources.roots(), label, env.id, *user, std::string_view(key).substr(0, cut),
                  std::string_view(key).substr(cut + 1), now);
    };
    // Awaited before the frame ends, which the lambda needs because it captures locals by
    // reference.
    co_await rt::on_blocking_pool(keep_it);
  }
  co_return picture;
}

// The signed-in person's room folder in the current environment, or the sign-in's error.
rt::Awaitable<Result<std::optional<fs::path>>> room_dir_of(const DeskSources& sources, const Call& call, Studio& studio,
                                                           const S& room) {
  std::string env = current_environment(studio).id;
  auto asking = sources.signed_in_user(call, env);
  auto user_or_error = co_await std::move(asking);
  auto user = CO_TRY(std::move(user_or_error));
  // Names that fail the rules give an empty optional inside a success, so the commands answer with
  // null or an empty list and reserve errors for the sign-in.
  co_return moments_room_dir(sources.roots().data, env, user, room);
}

rt::Awaitable<Result<OrderedJson>> desk_moment(DeskSources sources, const Call& call, Studio& studio, S room, S tool,
                                               std::uint64_t at) {
  auto finding = room_dir_of(sources, call, studio, room);
  auto dir_or_error = co_await std::move(finding);
  auto dir = CO_TRY(std::move(dir_or_error));
  // Captures copies, since the work runs on another thread. A missing picture becomes JSON null,
  // not an error.
  std::function<Result<OrderedJson>()> read = [dir = dir, tool, at]() -> Result<OrderedJson> {
    auto picture = desk_moment_of(dir, tool, at);
    return picture ? OrderedJson(*picture) : OrderedJson(nullptr);
  };
  auto reading = run_blocking<OrderedJson>(std::move(read), "desk_moment");
  co_return co_await std::move(reading);
}

rt::Awaitable<Result<OrderedJson>> desk_moments(DeskSources sources, const Call& call, Studio& studio, S room) {
  auto finding = room_dir_of(sources, call, studio, room);
  auto dir_or_error = co_await std::move(finding);
  auto dir = CO_TRY(std::move(dir_or_error));
  std::function<Result<OrderedJson>()> list = [dir = dir]() -> Result<OrderedJson> {
    return OrderedJson(desk_moments_of(dir));
  };
  auto listing = run_blocking<OrderedJson>(std::move(list), "desk_moments");
  co_return co_await std::move(listing);
}

}  // namespace

void register_desk_picture_commands(Commands& c, DeskSources sources) {
  using namespace cmd;
  c.task("snapshot_tool", reads(shared<Studio>("studio"), arg<S>("toolId")),
         [](Studio& studio, const S& tool_id) -> rt::Awaitable<Result<S>> {
           std::string label = tool_label(current_environment(studio), tool_id);
           Shell* sh = shell();
           if (!sh || !is_view_open(*sh, label)) co_return fail(kToolNotOpen);
           // No user is passed and keep_moment is not called, so a tool's snapshot adds nothing to
           // the dated pictures.
           auto capture = snapshot_webview(label, std::nullopt);
           co_return co_await std::move(capture);
         });
  // This lambda is not a coroutine itself; it returns one that has copied `sources` and `key`, so
  // the running command does not depend on the lambda's captures.
  c.task(
      "snapshot_pane", reads(caller, shared<Studio>("studio"), arg<S>("key")),
      [sources](const Call& call, Studio& studio, const S& key) { return snapshot_pane(sources, call, studio, key); });
  c.task("desk_moment",
         reads(caller, shared<Studio>("studio"), arg<S>("room"), arg<S>("tool"), arg<std::uint64_t>("at")),
         [sources](const Call& call, Studio& studio, const S& room, const S& tool, std::uint64_t at) {
           return desk_moment(sources, call, studio, room, tool, at);
         });
  c.task(
      "desk_moments", reads(caller, shared<Studio>("studio"), arg<S>("room")),
      [sources](const Call& call, Studio& studio, const S& room) { return desk_moments(sources, call, studio, room); });
}

}  // namespace kelm
