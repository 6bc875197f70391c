/*
 * Decides in two stages which easel sheets are due for a push. scan_pending_easels judges the
 * files on disk against the sync record and the wall clock, and due_sheets then applies the retry
 * times, push times and flush flags held in Studio. sketchbook_pending joins the two, handing the
 * scan to run_blocking and applying the rules once it is back. sketchbook_now and sketchbook_flush
 * start no push themselves; they change the state that the next due_sheets call reads. The status
 * functions turn the last known states into JSON.
 */
#include "coursework/sketchbook_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/blocking.h"
#include "core/files.h"
#include "coursework/coursework_names.h"
#include "coursework/sketchbook_record.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEaselSuffix = ".excalidraw";
// The shortest room part a sheet's file name can carry after the prefix, ".excalidraw" included.
constexpr std::size_t kShortestTail = 11;

}  // namespace

void to_json(OrderedJson& j, const PendingSheet& p) {
  j = {{"user", p.user}, {"room", p.room}, {"slug", p.slug}, {"sheet", p.sheet}};
}

Json sketchbook_status_json(const SketchbookStatus& s) {
  Json j = {{"slug", s.slug}, {"state", s.state}};
  if (s.at) j["at"] = *s.at;
  // A kept status always carries the url key, null when there is none, while the optional members
  // above and below are left out when absent.
  if (s.state == "kept") j["url"] = s.url.value_or(Json(nullptr));
  if (s.error) j["error"] = *s.error;
  return j;
}

void to_json(OrderedJson& j, const SketchbookStatus& s) {
  // Goes through the sorted Json, so the ordered form shows the same key order as
  // sketchbook_status_json.
  j = sketchbook_status_json(s);
}

bool sketchbook_on(Studio& studio) {
  return studio.settings.with([](const Settings& s) { return s.sketchbook_on(); });
}

Json sketchbook_status(Studio& studio) {
  bool on = sketchbook_on(studio);
  Json rooms = Json::object();
  studio.sketchbook_rooms.with([&](const auto& all) {
    for (const auto& [slug, status] : all) rooms[slug] = sketchbook_status_json(status);
  });
  return Json{{"on", on}, {"rooms", std::move(rooms)}};
}

// Lifts the retry times and nothing else: a room pushed within the last hour still waits unless it
// is flushed.
void sketchbook_now(Studio& studio) {
  studio.sketchbook_retry_after.with([](auto& retry) { retry.clear(); });
}

// due_sheets reads this flag without clearing it, so the exemption outlasts any number of pending
// checks.
void sketchbook_flush(Studio& studio, const std::string& room) {
  studio.sketchbook_flush_rooms.with([&](auto& rooms) { rooms.insert(room); });
}

std::vector<PendingSheet> scan_pending_easels(std::string_view env, std::string_view user,
                                              std::chrono::system_clock::time_point now) {
  auto data = paths::app_data_dir();
  if (!data) return {};
  const fs::path folder = *data / "easels";
  const std::string prefix = coursework_name_prefix(env, user);
  const SyncedMap synced = read_synced();

  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep this from throwing on a file system error: a missing folder gives no
  // names, and an error halfway keeps the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The prefix test must come before the subtraction, which is unsigned and would wrap for a
    // name shorter than the prefix. The length test keeps prefix and suffix from overlapping, so
    // the substr length below cannot go under zero.
    if (!is_valid_utf8(name) || !name.starts_with(prefix) || name.size() - prefix.size() < kShortestTail ||
        !name.ends_with(kEaselSuffix))
      continue;
    names.push_back(std::move(name));
  }
  // A stable order, so the pages push in the same order on every pass.
  std::sort(names.begin(), names.end());

  std::vector<PendingSheet> out;
  for (const auto& name : names) {
    std::string room = name.substr(prefix.size(), name.size() - prefix.size() - kEaselSuffix.size());
    auto sheet = sketchbook_sheet(room);
    if (!sheet) continue;
    struct stat st {};
    // Looks at the entry itself, not at what a symbolic link points to. A file removed since the
    // listing is skipped here.
    if (::lstat((folder / name).c_str(), &st) != 0) continue;
    // The record holds unsigned seconds, so a time before 1970 is compared as 0.
    auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.st_mtim.tv_sec));
    auto size = static_cast<std::uint64_t>(st.st_size);
    // Both numbers must match for the sheet to count as synced; a new size within the same second
    // still makes it pending.
    if (auto it = synced.find(name); it != synced.end() && it->second == SyncedEntry{seconds, size}) continue;
    auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // A modification time in the future counts as age zero, so the sheet waits until the clock has
    // passed that time by 60 s. A file saved 59 s ago waits too; at exactly 60 s it goes through.
    auto age = modified > now ? std::chrono::system_clock::duration::zero() : now - modified;
    if (age < kSketchbookQuiet) continue;
    out.push_back(PendingSheet{std::string(user), std::move(room), std::move(sheet->slug), std::move(sheet->sheet)});
  }
  return out;
}

std::vector<PendingSheet> due_sheets(Studio& studio, std::vector<PendingSheet> candidates,
                                     std::chrono::steady_clock::time_point now) {
  // Copies, one lock at a time: no lock is held while the rules run.
  const auto retry_after = studio.sketchbook_retry_after.get();
  const auto pushed_at = studio.sketchbook_pushed_at.get();
  const auto flush_rooms = studio.sketchbook_flush_rooms.get();
  std::erase_if(candidates, [&](const PendingSheet& c) {
    // The course's retry time is tested first, so a flush flag cannot get past it. It is keyed by
    // slug and holds back every sheet of the course, while the two rules below go by room.
    if (auto r = retry_after.find(c.slug); r != retry_after.end() && now < r->second) return true;
    if (flush_rooms.contains(c.room)) return false;
    if (auto p = pushed_at.find(c.room); p != pushed_at.end()) {
      if (p->second > now) return true;
      // Whole seconds, rounded down: 3599.9 s after a push counts as 3599 and still waits, 3600 s
      // is due.
      auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - p->second).count();
      if (elapsed < kSketchbookHourSeconds) return true;
    }
    return false;
  });
  return candidates;
}

rt::Awaitable<Result<std::vector<PendingSheet>>> sketchbook_pending(Studio& studio, Auth& auth, Environment env,
                                                                    SketchbookClocks clocks) {
  if (!sketchbook_on(studio)) co_return std::vector<PendingSheet>{};
  // Taken before env is moved into current_user on the next line.
  std::string env_id = env.id;
  auto user = co_await current_user(auth, std::move(env));
  if (!user) co_return std::vector<PendingSheet>{};
  // The job owns copies of the ids and of the clock function, so it needs nothing from this
  // coroutine's frame while it runs elsewhere. The wall clock is read when the scan starts, not
  // when it is queued.
  std::function<std::expected<std::vector<PendingSheet>, std::string>()> scan =
      [env_id, user = *user, wall = clocks.wall] { return scan_pending_easels(env_id, user, wall()); };
  auto candidates_or_error = co_await run_blocking<std::vector<PendingSheet>>(std::move(scan), "sketchbook_pending");
  auto candidates = CO_TRY(std::move(candidates_or_error));
  // The limits and the monotonic clock are read after the scan, so a push or flush recorded while
  // it ran is taken into account.
  co_return due_sheets(studio, std::move(candidates), clocks.monotonic());
}

}  // namespace kelm
