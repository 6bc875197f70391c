/*
 * Sends one sheet to the server and keeps the shared sketchbook state in step with the outcome.
 * push_sketchbook checks the setting, the user and the room, reads the file through run_blocking,
 * and then either refuses it by size or sends it. The outcome updates the sync record and the maps
 * in Studio, and is stored, announced as an event and returned, in that order. A failure before
 * the size check returns at once, with no status stored and no event.
 */
#include "coursework/sketchbook_push.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "core/blocking.h"
#include "core/files.h"
#include "coursework/coursework_names.h"
#include "coursework/sketchbook_record.h"
#include "platform/shell.h"
#include "servers/server_list.h"
#include "signin/api_client.h"
#include "signin/signin.h"
#include "platform/try.h"

namespace kelm {

namespace {

std::int64_t unix_millis(std::chrono::system_clock::time_point t) {
  // Times before 1970 are raised to 0.
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

void emit_sketchbook_status(const SketchbookStatus& status) {
  // Without a shell there are no pages to tell, and the event is dropped.
  if (Shell* sh = shell()) sh->emit_all("sketchbook", sketchbook_status_json(status));
}

}  // namespace

Result<EaselForPush> read_easel_for_push(std::string_view env, std::string_view user, std::string_view room) {
  auto path = TRY(easel_path(live_store_scope(std::string(env)), user, room));
  struct stat st {};
  // Time and size are taken before the text. If the sheet is saved in between, the newer text goes
  // with the older stamp, so the record does not claim the newer save as pushed.
  if (::stat(path.c_str(), &st) != 0) return fail(io_error_text(errno));
  auto text = TRY(read_text_file(path));
  if (!text) return fail(io_error_text(ENOENT));  // removed between the two reads
  return EaselForPush{std::move(*text), static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.st_mtim.tv_sec)),
                      static_cast<std::uint64_t>(st.st_size)};
}

rt::Awaitable<Result<SketchbookStatus>> push_sketchbook(Studio& studio, Auth& auth, Environment env, std::string room,
                                                        std::optional<std::string> picture, SketchbookClocks clocks) {
  if (!sketchbook_on(studio)) co_return fail(kSketchbookOff);
  auto user_or_error = co_await current_user(auth, env);
  auto user = CO_TRY(std::move(user_or_error));
  auto sheet = sketchbook_sheet(room);
  if (!sheet) co_return fail(kNotASketchbook);

  // The job owns copies of the names, and reading the file through run_blocking keeps disk waits
  // out of the coroutine.
  std::function<Result<EaselForPush>()> read = [env_id = env.id, user = user, room] {
    return read_easel_for_push(env_id, user, room);
  };
  auto easel_or_error = co_await run_blocking<EaselForPush>(std::move(read), "sketchbook_push");
  auto easel = CO_TRY(std::move(easel_or_error));

  SketchbookStatus status;
  status.slug = sheet->slug;
  std::optional<std::string> failure;
  // Counts the raw bytes before they are escaped for JSON. A total of exactly kSketchbookMaxBytes
  // is still sent.
  const std::uint64_t total = easel.text.size() + (picture ? picture->size() : 0);
  if (total > kSketchbookMaxBytes) {
    // Not sent: remembered as pushed, so it is not offered again until it changes.
    record_synced(env.id, user, room, easel.seconds, easel.size);
    // `flush_rooms` and `pushed_at` are keyed by room, but `retry_after` and the stored statuses
    // by course slug, so sheets of one course share one waiting time and one status.
    studio.sketchbook_flush_rooms.with([&](auto& rooms) { rooms.erase(room); });
    status.state = "too-large";
  } else {
    Json body = Json::object();
    body["picture"] = picture ? Json(std::move(*picture)) : Json(nullptr);
    // The scene travels as one JSON string, not as nested JSON. The text is moved out here, so
    // only the time and size of `easel` may be used afterwards.
    body["scene"] = std::move(easel.text);
    std::string path = "/v1/courses/" + sheet->slug + "/sketchbook/" + sheet->sheet;
    auto answer = co_await api_call(env, auth, "PUT", std::move(path), std::move(body));
    // Both clocks are read after the answer, so a slow request does not eat into the waiting time.
    // Wall time is for the status; the waits use the monotonic clock, which a change of the system
    // time does not disturb.
    const std::int64_t at = unix_millis(clocks.wall());
    const auto now = clocks.monotonic();
    if (answer) {
      // The stamp recorded is the one taken before the request, not the file's present one, so an
      // edit made during the upload is not marked as pushed.
      record_synced(env.id, user, room, easel.seconds, easel.size);
      studio.sketchbook_retry_after.with([&](auto& retry) { retry.erase(sheet->slug); });
      studio.sketchbook_pushed_at.with([&](auto& pushed) { pushed.insert_or_assign(room, now); });
      studio.sketchbook_flush_rooms.with([&](auto& rooms) { rooms.erase(room); });
      status.state = "kept";
      status.at = at;
      status.url = answer->is_object() && answer->contains("url") ? (*answer)["url"] : Json(nullptr);
    } else {
      failure = answer.error();
      // The missing project is recognised by the text "(404)" in the error, so this depends on how
      // api_call words its failures. It waits 600 seconds instead of 300. In both cases the sheet
      // is not recorded as synced and its room stays in the flush set.
      const bool no_project = failure->find("(404)") != std::string::npos;
      const auto until = now + (no_project ? kNoProjectRetry : kErrorRetry);
      studio.sketchbook_retry_after.with([&](auto& retry) { retry.insert_or_assign(sheet->slug, until); });
      status.state = no_project ? "no-project" : "error";
      // For a missing project the state says enough and the status carries no error text, though
      // the caller still gets it below.
      if (!no_project) status.error = failure;
    }
  }
  // Stored before the event, so a page that answers the event with sketchbook_status sees it.
  studio.sketchbook_rooms.with([&](auto& rooms) { rooms.insert_or_assign(sheet->slug, status); });
  emit_sketchbook_status(status);
  // Returned last, so that a failed request has also been stored and announced.
  if (failure) co_return fail(std::move(*failure));
  co_return status;
}

void register_sketchbook_commands(Commands& c, SketchbookClocks clocks) {
  using namespace cmd;
  c.quick("sketchbook_status", reads(shared<Studio>("studio")),
          [](Studio& studio) -> Result<Json> { return sketchbook_status(studio); });
  c.quick("sketchbook_now", reads(shared<Studio>("studio")), [](Studio& studio) -> Result<void> {
    sketchbook_now(studio);
    return {};
  });
  c.quick("sketchbook_flush", reads(shared<Studio>("studio"), arg<std::string>("room")),
          [](Studio& studio, const std::string& room) -> Result<void> {
            sketchbook_flush(studio, room);
            return {};
          });
  // The environment is looked up when the command runs, not at registration, so a later switch
  // takes effect.
  c.task("sketchbook_pending", reads(shared<Studio>("studio"), shared<Auth>("auth")),
         [clocks](Studio& studio, Auth& auth) {
           return sketchbook_pending(studio, auth, current_environment(studio), clocks);
         });
  c.task("sketchbook_push",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<std::string>("room"),
               arg<std::optional<std::string>>("picture")),
         [clocks](Studio& studio, Auth& auth, std::string& room, std::optional<std::string>& picture) {
           return push_sketchbook(studio, auth, current_environment(studio), std::move(room), std::move(picture),
                                  clocks);
         });
}

}  // namespace kelm
