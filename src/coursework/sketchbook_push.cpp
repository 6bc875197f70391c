#include "coursework/sketchbook_push.h"

// GCC 12 misreads Asio's coroutine-frame allocator as a new/delete mismatch (a known false positive).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "core/files.h"
#include "coursework/coursework_names.h"
#include "coursework/sketchbook_record.h"
#include "platform/shell.h"
#include "servers/server_list.h"
#include "signin/api_client.h"
#include "signin/signin.h"

namespace kelm {

namespace {

std::int64_t unix_millis(std::chrono::system_clock::time_point t) {
  return std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

void emit_sketchbook_status(const SketchbookStatus& status) {
  if (Shell* sh = shell()) sh->emit_all("sketchbook", sketchbook_status_json(status));
}

}  // namespace

std::expected<EaselForPush, std::string> read_easel_for_push(std::string_view env, std::string_view user,
                                                             std::string_view room) {
  auto path = easel_path(env, user, room);
  if (!path) return std::unexpected(path.error());
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0) return std::unexpected(io_error_text(errno));
  auto text = read_text_file(*path);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::unexpected(io_error_text(ENOENT));  // removed between the two reads
  return EaselForPush{std::move(**text), static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.st_mtim.tv_sec)),
                      static_cast<std::uint64_t>(st.st_size)};
}

rt::Awaitable<std::expected<SketchbookStatus, std::string>> push_sketchbook(std::shared_ptr<Studio> studio,
                                                                            std::shared_ptr<Auth> auth,
                                                                            Environment env, std::string room,
                                                                            std::optional<std::string> picture,
                                                                            SketchbookClocks clocks) {
  if (!sketchbook_on(*studio)) co_return std::unexpected(std::string(kSketchbookOff));
  auto user = co_await current_user(*auth, env);
  if (!user) co_return std::unexpected(user.error());
  auto sheet = sketchbook_sheet(room);
  if (!sheet) co_return std::unexpected(std::string(kNotASketchbook));

  std::function<std::expected<EaselForPush, std::string>()> read = [env_id = env.id, user = *user, room] {
    return read_easel_for_push(env_id, user, room);
  };
  auto easel = co_await run_blocking<EaselForPush>(std::move(read), "sketchbook_push");
  if (!easel) co_return std::unexpected(easel.error());

  SketchbookStatus status;
  status.slug = sheet->slug;
  std::optional<std::string> failure;
  const std::uint64_t total = easel->text.size() + (picture ? picture->size() : 0);
  if (total > kSketchbookMaxBytes) {
    record_synced(env.id, *user, room, easel->seconds, easel->size);
    {
      std::lock_guard l(studio->sketchbook_flush_rooms.m);
      studio->sketchbook_flush_rooms.value.erase(room);
    }
    status.state = "too-large";
  } else {
    Json body = Json::object();
    body["picture"] = picture ? Json(std::move(*picture)) : Json(nullptr);
    body["scene"] = std::move(easel->text);
    std::string path = "/v1/courses/" + sheet->slug + "/sketchbook/" + sheet->sheet;
    auto answer = co_await api_call(env, *auth, "PUT", std::move(path), std::move(body));
    const std::int64_t at = unix_millis(clocks.wall());
    const auto now = clocks.monotonic();
    if (answer) {
      record_synced(env.id, *user, room, easel->seconds, easel->size);
      {
        std::lock_guard l(studio->sketchbook_retry_after.m);
        studio->sketchbook_retry_after.value.erase(sheet->slug);
      }
      {
        std::lock_guard l(studio->sketchbook_pushed_at.m);
        studio->sketchbook_pushed_at.value.insert_or_assign(room, now);
      }
      {
        std::lock_guard l(studio->sketchbook_flush_rooms.m);
        studio->sketchbook_flush_rooms.value.erase(room);
      }
      status.state = "kept";
      status.at = at;
      status.url = answer->is_object() && answer->contains("url") ? (*answer)["url"] : Json(nullptr);
    } else {
      failure = answer.error();
      const bool no_project = failure->find("(404)") != std::string::npos;
      {
        std::lock_guard l(studio->sketchbook_retry_after.m);
        studio->sketchbook_retry_after.value.insert_or_assign(sheet->slug,
                                                              now + (no_project ? kNoProjectRetry : kErrorRetry));
      }
      status.state = no_project ? "no-project" : "error";
      if (!no_project) status.error = failure;
    }
  }
  {
    std::lock_guard l(studio->sketchbook_rooms.m);
    studio->sketchbook_rooms.value.insert_or_assign(sheet->slug, status);
  }
  emit_sketchbook_status(status);
  if (failure) co_return std::unexpected(std::move(*failure));
  co_return status;
}

void register_sketchbook_commands(Commands& c, SketchbookClocks clocks) {
  c.quick("sketchbook_status", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    return sketchbook_status(**studio);
  });
  c.quick("sketchbook_now", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    sketchbook_now(**studio);
    return Json(nullptr);
  });
  c.quick("sketchbook_flush", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto room = args::read<std::string>(call, "room");
    if (!room) return std::unexpected(room.error());
    sketchbook_flush(**studio, *room);
    return Json(nullptr);
  });
  c.task("sketchbook_pending", [clocks](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto auth = state<Auth>(call, "auth");
    if (!auth) co_return std::unexpected(auth.error());
    Environment env = current_environment(**studio);
    auto due = co_await sketchbook_pending(*studio, *auth, std::move(env), clocks);
    if (!due) co_return std::unexpected(due.error());
    OrderedJson out = OrderedJson::array();
    for (const auto& p : *due) out.push_back(pending_sheet_json(p));
    co_return out;
  });
  c.task("sketchbook_push", [clocks](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto auth = state<Auth>(call, "auth");
    if (!auth) co_return std::unexpected(auth.error());
    auto a = args::read_all<std::string, std::optional<std::string>>(call, "room", "picture");
    if (!a) co_return std::unexpected(a.error());
    auto [room, picture] = std::move(*a);
    Environment env = current_environment(**studio);
    auto status = co_await push_sketchbook(*studio, *auth, std::move(env), std::move(room), std::move(picture),
                                           clocks);
    if (!status) co_return std::unexpected(status.error());
    co_return sketchbook_status_json(*status);
  });
}

}  // namespace kelm
