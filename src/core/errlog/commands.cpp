// The error log's commands: errlog_write, errlog_read and errlog_clear, each run on the blocking pool.
#include <functional>

#include "core/errlog/errlog.h"
#include "core/blocking.h"
#include "core/files.h"
#include "core/studio.h"
#include "platform/buildconfig.h"
#include "platform/ipc.h"
#include "platform/json.h"

namespace kelm {

namespace {

using Job = std::function<std::expected<Json, std::string>()>;

// The argument and environment checks of each command, outside the coroutine: the task bodies only await the
// job these give.
std::expected<Job, std::string> errlog_write_job(const Call& call) {
  auto a =
      args::read_all<std::string, std::string, std::string, std::optional<std::string>, std::optional<std::string>>(
          call, "env", "kind", "msg", "stack", "at");
  if (!a) return std::unexpected(a.error());
  auto& [env, kind, msg, stack, at] = *a;
  auto dir = env_error_log_dir(env);
  if (!dir) return std::unexpected(dir.error());
  Entry entry = make_error_entry(kind, msg, stack.value_or(""), at.value_or(""), build::kVersion);
  return Job([dir = *dir, entry = std::move(entry)]() -> std::expected<Json, std::string> {
    auto appended = append_error_entry(dir, entry);
    if (!appended) return std::unexpected(appended.error());
    return Json(nullptr);
  });
}

// The log folder of the environment a call names.
std::expected<std::filesystem::path, std::string> called_env_dir(const Call& call) {
  auto env = args::read<std::string>(call, "env");
  if (!env) return std::unexpected(env.error());
  return env_error_log_dir(*env);
}

std::expected<Job, std::string> errlog_read_job(const Call& call) {
  auto dir = called_env_dir(call);
  if (!dir) return std::unexpected(dir.error());
  return Job([dir = *dir]() -> std::expected<Json, std::string> {
    Json out = Json::array();
    std::string buffer;
    for (const Entry& e : read_error_log(dir)) {
      buffer.clear();
      write_error_entry_json(e, buffer);
      out.push_back(Json::parse(buffer));
    }
    return out;
  });
}

std::expected<Job, std::string> errlog_clear_job(const Call& call) {
  auto dir = called_env_dir(call);
  if (!dir) return std::unexpected(dir.error());
  return Job([dir = *dir]() -> std::expected<Json, std::string> {
    clear_error_log(dir);
    return Json(nullptr);
  });
}

void register_blocking(Commands& c, const char* name, std::expected<Job, std::string> (*make)(const Call&)) {
  c.task(name, [make, name](Call call) -> rt::Awaitable<Answer> {
    auto job = make(call);
    if (!job) co_return std::unexpected(job.error());
    Job work = std::move(*job);
    Answer answer = co_await run_blocking<Json>(std::move(work), name);
    co_return answer;
  });
}

}  // namespace

void register_errlog_commands(Commands& c) {
  register_blocking(c, "errlog_write", errlog_write_job);
  register_blocking(c, "errlog_read", errlog_read_job);
  register_blocking(c, "errlog_clear", errlog_clear_job);
}

}  // namespace kelm
