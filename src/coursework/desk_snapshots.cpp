/*
 * Builds one JSON object of data URLs from a person's kept pane pictures. The command settles the
 * environment and the user first, then hands the file reads to a blocking job that calls the plain
 * loader with the platform's cache folder. A key that fails at any step is left out, so the caller
 * gets a smaller object instead of an error.
 */
#include "coursework/desk_snapshots.h"

#include "core/files.h"
#include "platform/paths.h"
#include "windows/panes.h"
#include "windows/snapshots.h"

namespace kelm {

OrderedJson load_snapshots(const std::optional<std::filesystem::path>& cache, const std::string& env,
                           const std::string& user, const std::vector<std::string>& keys) {
  OrderedJson out = OrderedJson::object();
  Environment e;
  e.id = env;
  for (const auto& key : keys) {
    auto label = pane_label(e, key);
    if (!label) continue;
    auto path = snapshot_path(user, *label, cache);
    if (!path) continue;
    if (auto bytes = read_whole_file(*path)) out[key] = jpeg_data_url(*bytes);
  }
  return out;
}

namespace {

rt::Awaitable<Answer> load_snapshots_command(StoreSources sources, const Call& call, Studio& studio,
                                             std::vector<std::string> keys) {
  // The environment is read once, before the first wait, and the same copy serves both the sign-in
  // check and the file lookup, so the two cannot disagree.
  std::string env = sources.environment(studio);
  auto asking = signed_in_user(sources, call, env);
  auto user = co_await std::move(asking);
  // Signed out: nothing to show, and no error.
  if (!user) co_return OrderedJson(OrderedJson::object());
  std::function<Answer()> job = [env, user = *user, keys = std::move(keys)]() -> Answer {
    return load_snapshots(paths::app_cache_dir(), env, user, keys);
  };
  auto reading = run_blocking<OrderedJson>(std::move(job), "load_snapshots");
  co_return co_await std::move(reading);
}

}  // namespace

void register_desk_snapshot_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  c.task("load_snapshots", reads(caller, shared<Studio>("studio"), arg<std::vector<std::string>>("keys")),
         [sources](const Call& call, Studio& studio, const std::vector<std::string>& keys) {
           return load_snapshots_command(sources, call, studio, keys);
         });
}

}  // namespace kelm
