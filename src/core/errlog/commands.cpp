// The error log's commands: errlog_write, errlog_read and errlog_clear, each run on the blocking pool.
#include "core/commands.h"

#include <filesystem>
#include <functional>

#include "core/errlog/errlog.h"
#include "core/files.h"
#include "core/studio.h"
#include "platform/buildconfig.h"
#include "platform/ipc.h"
#include "platform/json.h"
#include "platform/try.h"

namespace kelm {

namespace {

// Runs `work` in the log folder of environment `env`, or answers why the name is refused.
template <class T>
Result<T> in_env_dir(const std::string& env, const std::function<Result<T>(const std::filesystem::path&)>& work) {
  // A refused name returns here, before `work` has run.
  auto dir = TRY(env_error_log_dir(env));
  return work(dir);
}

}  // namespace

void register_errlog_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  using Dir = std::filesystem::path;
  c.blocking(
      "errlog_write",
      reads(arg<S>("env"), arg<S>("kind"), arg<S>("msg"), arg<std::optional<S>>("stack"), arg<std::optional<S>>("at")),
      [](const S& env, const S& kind, const S& msg, const std::optional<S>& stack, const std::optional<S>& at) {
        // Capturing by reference works because in_env_dir calls the lambda before it returns.
        return in_env_dir<void>(env, [&](const Dir& dir) {
          // A missing stack or at is stored as an empty string.
          return append_error_entry(dir,
                                    make_error_entry(kind, msg, stack.value_or(""), at.value_or(""), build::kVersion));
        });
      });
  c.blocking("errlog_read", reads(arg<S>("env")), [](const S& env) {
    return in_env_dir<OrderedJson>(env, [](const Dir& dir) -> Result<OrderedJson> {
      // Starting from an array makes an empty log answer [] and not null.
      OrderedJson out = OrderedJson::array();
      std::string buffer;
      for (const Entry& e : read_error_log(dir)) {
        // Each entry goes through the stored-line writer and is parsed again, so the answer has
        // the keys of the file in the same order. The writer appends, so without this clear() the
        // second round would parse two objects in a row and fail.
        buffer.clear();
        write_error_entry_json(e, buffer);
        out.push_back(OrderedJson::parse(buffer));
      }
      return out;
    });
  });
  c.blocking("errlog_clear", reads(arg<S>("env")), [](const S& env) {
    return in_env_dir<void>(env, [](const Dir& dir) -> Result<void> {
      // Nothing comes back from clear_error_log, so an accepted name answers success.
      clear_error_log(dir);
      return {};
    });
  });
}

}  // namespace kelm
