#pragma once
// Child web views of the studio window: course tools, lesson-room panes, sealed systems, the sign-in page and
// Library tools, laid one at a time over the content area that the shell page reserves for them.
#include <string>
#include <string_view>
#include <vector>

#include <set>

#include "core/studio.h"
#include "platform/url.h"
#include "servers/server_list.h"

namespace kelm {

// Fixed answers shared with the panes and the sign-in view.
inline constexpr std::string_view kWindowMissing = "the studio window is missing";
inline constexpr std::string_view kUnknownAction = "unknown action";
inline constexpr std::string_view kNotAPlatformAddress = "not a platform address";
inline constexpr std::string_view kToolNotOpen = "tool not open";

// "tool-{env}-{toolId}", the label of a course tool's view.
std::string tool_label(const Environment& env, std::string_view id);

// A web view is a child view when its label begins with "tool-", "pane-" or "sealed-".
bool is_child_label(std::string_view label);
// A child view of the studio window: any child view but a sealed system in a panel window of its own.
bool is_studio_child_label(std::string_view label);

// Records that exactly these child views are on screen; the ones that left get their hidden-since time.
void mark_shown_webviews(Studio& studio, const std::vector<std::string>& labels);

// Whether a child view at `rect` gets rounded bottom corners: radius above 0, the view's bottom within 2 points of
// the content area's bottom, and twice the radius below both sides (all in physical pixels at `scale`).
bool frame_rounds(double radius, const Rect& rect, const Rect& content, double scale);
void apply_webview_frame(Shell& shell, Studio& studio, const std::string& label, const Rect& rect);

// Whether the shell has a view labelled `label` (child or not).
bool is_view_open(Shell& shell, std::string_view label);
// Hides every child view except `keep`.
void hide_other_child_views(Shell& shell, std::string_view keep);
// Shows an existing child view (no focus, nothing else hidden).
std::expected<void, std::string> show_child_webview(Shell& shell, const std::string& label);

// Stores a new content rectangle (width and height at least 1) and moves the tool and sealed views onto it.
void layout_content_webviews(Shell& shell, Studio& studio, Rect r);

// ---- Tool views and their navigation guard --------------------------------------------------------------

// The hosts of the environment's own services (start hosts of services without outside hosts) and its sign-in.
std::set<std::string> tool_hosts_set(const Environment& env);
// Adds studio=1 (and kelmlang=<site language>) to a lessons page address, unless it is under /wp-admin or already
// carries a studio pair.
url::Url build_tool_url(const std::vector<Service>& services, url::Url address);
// An address on one of the environment's tool hosts, passed through build_tool_url.
std::expected<url::Url, std::string> check_platform_url(const Environment& env, std::string_view text);

// What a child view's guard knows, fixed when the view is made.
struct GuardContext {
  std::vector<std::string> signin_hosts;
  Environment env;
  std::string label;
  std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> own_hosts;  // outside, pass
  std::set<std::string> tool_hosts;
};
GuardContext make_guard_context(const Environment& env, const std::string& label);
// The rules for one main-frame navigation: allow, or refuse with what follows (an event or the opener).
NavVerdict child_navigation_guard(const GuardContext& ctx, std::string_view address);
void emit_studio_link(const std::string& address);
void emit_open_outside(const std::string& tool_id, const std::string& address);

std::expected<void, std::string> show_tool_webview(Studio& studio, const std::string& tool_id,
                                                   std::optional<url::Url> start);

// Closes every tool, pane and sealed view of any environment; a view that fails to close is passed over.
void close_child_views(Shell& shell);

// tool_nav, open_tool, open_tool_at, set_content_rect, set_frame, show_shell,
// shell_focus.
void register_child_view_commands(Commands& c);

}  // namespace kelm
