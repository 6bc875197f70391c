#pragma once
// Panel windows: pages of the studio opened in top-level windows of their own, found by their panel key; the
// registry of what each shows, the app pages' flush before they go, and the wind-down that sign-out, a change of
// environment, an update and the studio's end await.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/studio.h"
#include "platform/runtime.h"
#include "windows/placements.h"

namespace kelm {

// A panel key: crit, wall, tool, easel, handin, sealed, lecture or timetable, optionally ":" and an id; <= 60 bytes.
bool is_panel_key(std::string_view key);
// "own-" + kind word + "-" + the key with every ':' written as '-'.
std::string panel_label(std::string_view key, std::string_view kind_word);
// The windows of a key: exactly own-page-{K}, own-app-{K} and own-sealed-{K}, K the key as in a label.
bool is_panel_window_of(std::string_view window_label, std::string_view key);

// What a panel window is to show.
struct PanelTarget {
  enum class Kind { sealed, page, app } kind = Kind::page;
  std::string id;                            // sealed
  std::string url;                           // sealed, page
  std::map<std::string, std::string> query;  // app, keys in byte-wise order
};
// The JSON form {"t": "sealed"|"page"|"app", ...}; the error is the JSON reader's reason.
std::expected<PanelTarget, std::string> read_panel_target(const Json& value);
// The query text an app page opens with, or none for a refused query.
std::optional<std::string> normalize_app_query(const std::map<std::string, std::string>& query);
// "page <url>", "sealed <id> <url>" or "app <query text>".
std::string panel_identity(const PanelTarget& target);

// The registry of open panel windows: window label -> identity.
std::optional<std::string> panel_identity_of(const std::string& window_label);
void forget_panel_identity(const std::string& window_label);

// How panel windows are measured and placed; the composition root hands in the window system's.
using WindowOpsFactory = std::function<std::shared_ptr<WindowOps>(const std::string& window_label)>;
void set_panel_window_ops(WindowOpsFactory factory);

// The signed-in person's name in an environment, as the sign-in gives it (its error texts unchanged).
using SignedInUser = std::function<rt::Awaitable<Result<std::string>>(const Call&, std::string env)>;

rt::Awaitable<Result<void>> open_panel_window(Studio& studio, const Call& call, const SignedInUser& user,
                                              std::string key, std::string title, PanelTarget target);

// Window events of panel windows (every window other than the studio's); placements are recorded and the end
// of a window is announced to the shell page as "panel-window-closed". Main thread.
void panel_window_event(const std::string& window_label, WindowEvent event);

// Asks the app pages among `labels` to save their work and waits for their answers (at most 4 s); true when all
// answered or went away.
rt::Awaitable<bool> flush_own_app_windows(std::vector<std::string> labels);

enum class WindDown { sign_out, sign_out_everywhere, environment_change, update_install, studio_closed };
rt::Awaitable<void> close_panel_windows(WindDown reason);
// Closes the views of `window` whose label begins "sealed-".
void close_sealed_webviews(Shell& shell, const std::string& window);

// panel_window_open, panel_window_focus, panel_window_close, own_flushed.
void register_panel_window_commands(Commands& c, SignedInUser user);

}  // namespace kelm
