/*
 * Answers two page commands with a snapshot of a web view: a pane looked up by its key, or the
 * view labelled "shell".
 */
#include "signin/clips.h"

#include "windows/child_views.h"
#include "windows/panes.h"
#include "windows/snapshots.h"
#include "platform/try.h"

namespace kelm {

void register_clip_commands(Commands& c) {
  using namespace cmd;
  c.task("clip_pane", reads(shared<Studio>("studio"), arg<std::string>("key")),
         [](Studio& studio, const std::string& key) -> rt::Awaitable<Result<std::string>> {
           auto label = CO_TRY(open_pane_label(studio, key));
           auto capture = snapshot_webview(label, std::nullopt);
           co_return co_await std::move(capture);
         });
  c.task("clip_shell", reads(), []() -> rt::Awaitable<Result<std::string>> {
    Shell* sh = shell();
    // The null test comes first because is_view_open takes the dereferenced shell; a closed view
    // gives the same error as no shell.
    if (!sh || !is_view_open(*sh, "shell")) co_return fail(kWindowMissing);
    auto capture = snapshot_webview("shell", std::nullopt);
    co_return co_await std::move(capture);
  });
}

}  // namespace kelm
