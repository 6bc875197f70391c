/*
 * Holds one process-wide log target behind a mutex and appends each core error to that target's
 * errors.log as a line of JSON. Entries that arrive while no target is set are dropped.
 */
#include "errlog.h"

#include <chrono>
#include <fstream>
#include <mutex>

#include "lib.h"
#include "platform/json.h"

namespace kelm {
namespace {
struct Target {
  std::filesystem::path dir;
  std::string env;
  std::string version;
};
std::mutex target_lock;
std::optional<Target> target;
}  // namespace

void set_error_log_target(std::optional<std::filesystem::path> logs_dir, std::string env, std::string version) {
  std::lock_guard l(target_lock);
  if (!logs_dir) {
    target.reset();
    return;
  }
  target = Target{*logs_dir, std::move(env), std::move(version)};
}

void errlog_core(std::string_view msg, std::string_view where, std::string_view stack) {
  std::lock_guard l(target_lock);
  if (!target) return;
  std::error_code ec;
  auto dir = target->dir / target->env;
  // A failure is ignored here; the stream below then cannot open and the entry is lost without an
  // exception.
  std::filesystem::create_directories(dir, ec);
  OrderedJson e;
  e["t"] = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count();
  e["kind"] = "core";
  e["msg"] = msg;
  e["stack"] = stack;
  e["where"] = where;
  e["v"] = target->version;
  e["os"] = "linux";
  // Bytes that are not valid UTF-8 are replaced, where a strict dump would throw. The lock is
  // still held, so entries from several threads do not mix.
  std::ofstream(dir / "errors.log", std::ios::app) << e.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

void register_errlog_commands(Commands&) {}

}  // namespace kelm

namespace kelm {
void install_fatal_error_hook() {}
}  // namespace kelm
