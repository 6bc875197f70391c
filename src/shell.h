#pragma once
// Child web views of the studio window: course tools, lesson-room panes, sealed systems, the sign-in page and
// Library tools, laid one at a time over the content area that the shell page reserves for them.
#include <string>
#include <string_view>
#include <vector>

#include "lib.h"

namespace kelm {

// A web view is a child view when its label begins with "tool-", "pane-" or "sealed-".
bool is_child_label(std::string_view label);

// Records that exactly these child views are on screen; the ones that left get their hidden-since time.
void mark_shown_webviews(Studio& studio, const std::vector<std::string>& labels);

// Whether a child view at `rect` gets rounded bottom corners: radius above 0, the view's bottom within 2 points of
// the content area's bottom, and twice the radius below both sides (all in physical pixels at `scale`).
bool frame_rounds(double radius, const Rect& rect, const Rect& content, double scale);
void apply_webview_frame(Shell& shell, Studio& studio, const std::string& label, const Rect& rect);

// Hides every child view except `keep`.
void hide_other_child_views(Shell& shell, std::string_view keep);
// Shows an existing child view (no focus, nothing else hidden).
std::expected<void, std::string> show_child_webview(Shell& shell, const std::string& label);

// Stores a new content rectangle (width and height at least 1) and moves the tool and sealed views onto it.
void layout_content_webviews(Shell& shell, Studio& studio, Rect r);

void register_shell_commands(Commands& c);

}  // namespace kelm
