#pragma once
// The sketchbook's sync state: the four `Studio` members and the rules that decide which Easel sheets are due for
// the course's sketchbook (setting, sign-in, changed since the sync record, quiet for 60 s, the course's retry
// time, the room's hourly limit and its early-push flag). Commands: sketchbook_status, sketchbook_now,
// sketchbook_flush, sketchbook_pending.
#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/studio.h"
#include "platform/json.h"
#include "platform/runtime.h"

namespace kelm {

struct Auth;
struct Environment;

// The sketchbook's clocks: retry times and the hourly limit count time awake; file ages and the times shown to
// the person are wall-clock.
struct SketchbookClocks {
  std::function<std::chrono::steady_clock::time_point()> monotonic = [] { return std::chrono::steady_clock::now(); };
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
};

inline constexpr auto kSketchbookQuiet = std::chrono::seconds(60);
inline constexpr std::int64_t kSketchbookHourSeconds = 3600;

struct PendingSheet {
  std::string user;
  std::string room;
  std::string slug;
  std::string sheet;
  bool operator==(const PendingSheet&) const = default;
};
// {user, room, slug, sheet}
void to_json(OrderedJson& j, const PendingSheet& p);

// The status as the pages read it: its members with keys in sorted order.
Json sketchbook_status_json(const SketchbookStatus& s);
void to_json(OrderedJson& j, const SketchbookStatus& s);

// The Sketchbook setting: off only when settings.json says false.
bool sketchbook_on(Studio& studio);

// {on, rooms}: the setting and every course's last status, slugs sorted.
Json sketchbook_status(Studio& studio);
// Clears every course's retry time: the connection is back.
void sketchbook_now(Studio& studio);
// Exempts the room from the hourly limit until its next kept or too-large push.
void sketchbook_flush(Studio& studio, const std::string& room);

// The user's sheets of that environment on disk that changed since the sync record and are at least 60 s old, by
// file name. Never fails: whatever cannot be read is left out.
std::vector<PendingSheet> scan_pending_easels(std::string_view env, std::string_view user,
                                              std::chrono::system_clock::time_point now);
// The candidates that the retry times, the hourly limit and the early-push flags let through, in order.
std::vector<PendingSheet> due_sheets(Studio& studio, std::vector<PendingSheet> candidates,
                                     std::chrono::steady_clock::time_point now);
// The sheets due now; empty when the setting is off or nobody is signed in to `env`.
// `studio` and `auth` must outlive the returned task.
rt::Awaitable<Result<std::vector<PendingSheet>>> sketchbook_pending(Studio& studio, Auth& auth, Environment env,
                                                                    SketchbookClocks clocks);

}  // namespace kelm
