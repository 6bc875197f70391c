/*
 * Places, frames, hides and tracks the child web views. The content rectangle and the corner
 * radius live in Studio, each behind its own lock; a change to either is stored first and then
 * applied to the views, which read both values back from there. The commands also work while there
 * is no shell: they update the stored state and skip the views, except shell_focus, which fails.
 */
#include "shell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mac.h"

namespace kelm {

bool is_child_label(std::string_view label) {
  return label.starts_with("tool-") || label.starts_with("pane-") || label.starts_with("sealed-");
}

// With "tool-a" and "tool-b" shown before and only "tool-b" passed, "tool-a" gets the current time
// and "tool-b" loses its hidden time and asleep mark. A view that was already hidden keeps its
// earlier time. The three locks are held together so that the records change as one.
void mark_shown_webviews(Studio& studio, const std::vector<std::string>& labels) {
  std::lock_guard a(studio.shown_views.m);
  std::lock_guard b(studio.view_hidden_since.m);
  std::lock_guard c(studio.asleep_views.m);
  auto now = std::chrono::steady_clock::now();
  for (const auto& old : studio.shown_views.value)
    if (std::find(labels.begin(), labels.end(), old) == labels.end()) studio.view_hidden_since.value[old] = now;
  for (const auto& l : labels) {
    studio.view_hidden_since.value.erase(l);
    studio.asleep_views.value.erase(l);
  }
  studio.shown_views.value = {labels.begin(), labels.end()};
}

namespace {

// Rounded half away from zero and saturated to 32 bits; not-a-number becomes 0.
long long to_px(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  // Clamped before the cast, because converting a double that the integer type cannot hold is
  // undefined.
  r = std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                 static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<long long>(r);
}

// The NaN test is needed because std::max(NaN, 1.0) returns NaN.
double or_one(double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); }

}  // namespace

// At scale 2 a radius of 12 is 24 pixels, so both sides must exceed 48 pixels; exactly 48 is
// refused. The bottoms are compared unscaled.
bool frame_rounds(double radius, const Rect& rect, const Rect& content, double scale) {
  long long width_px = to_px(rect.width * scale), height_px = to_px(rect.height * scale);
  long long radius_px = to_px(radius * scale);
  bool bottom = std::abs((rect.y + rect.height) - (content.y + content.height)) < 2.0;
  return radius_px > 0 && bottom && 2 * radius_px < width_px && 2 * radius_px < height_px;
}

void apply_webview_frame(Shell& shell, Studio& studio, const std::string& label, const Rect& rect) {
  double radius;
  {
    std::lock_guard l(studio.frame_radius.m);
    radius = studio.frame_radius.value;
  }
  Rect content;
  {
    std::lock_guard l(studio.content_rect.m);
    content = studio.content_rect.value;
  }
  double scale = shell.scale_factor("studio");
  // WebKitGTK cannot clip a web view's corners, so the shell squares them whatever the answer; the decision is
  // kept so a shell that can clip rounds exactly the views that touch the content area's bottom.
  shell.set_view_corners(label, frame_rounds(radius, rect, content, scale) ? radius : 0.0);
}

// The page labelled "shell" is no child view and stays. An empty keep hides every child, and a
// failed hide does not stop the rest.
void hide_other_child_views(Shell& shell, std::string_view keep) {
  for (const auto& label : shell.view_labels())
    if (is_child_label(label) && label != keep) (void)shell.hide_view(label);
}

std::expected<void, std::string> show_child_webview(Shell& shell, const std::string& label) {
  return shell.show_view(label);
}

void layout_content_webviews(Shell& shell, Studio& studio, Rect r) {
  r.width = or_one(r.width);
  r.height = or_one(r.height);
  {
    // The lock ends with this block because apply_webview_frame takes it again for each view.
    std::lock_guard l(studio.content_rect.m);
    studio.content_rect.value = r;
  }
  for (const auto& label : shell.view_labels()) {
    // Views labelled "pane-" are not moved here, although set_frame does reframe them.
    if (!label.starts_with("tool-") && !label.starts_with("sealed-")) continue;
    (void)shell.set_view_rect(label, r);
    apply_webview_frame(shell, studio, label, r);
  }
}

void register_shell_commands(Commands& c) {
  c.quick("set_content_rect", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto a = args::read_all<double, double, double, double>(call, "x", "y", "width", "height");
    if (!a) return std::unexpected(a.error());
    auto [x, y, w, h] = *a;
    if (Shell* sh = shell()) layout_content_webviews(*sh, **studio, Rect{x, y, w, h});
    else {
      // Without a shell the rectangle is still stored, with the same minimum size that
      // layout_content_webviews applies.
      std::lock_guard l((*studio)->content_rect.m);
      (*studio)->content_rect.value = Rect{x, y, or_one(w), or_one(h)};
    }
    return Json(nullptr);
  });
  c.quick("set_frame", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto radius = args::read<double>(call, "radius");
    if (!radius) return std::unexpected(radius.error());
    // NaN is caught first because std::clamp would pass it through. Other values end up between 0
    // and 24.
    double r = std::isnan(*radius) ? 0.0 : std::clamp(*radius, 0.0, 24.0);
    {
      std::lock_guard l((*studio)->frame_radius.m);
      (*studio)->frame_radius.value = r;
    }
    set_frame_rounded(r > 0);
    if (Shell* sh = shell())
      for (const auto& label : sh->view_labels())
        if (is_child_label(label))
          if (auto rect = sh->view_rect(label)) apply_webview_frame(*sh, **studio, label, *rect);
    return Json(nullptr);
  });
  c.quick("show_shell", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    if (Shell* sh = shell()) hide_other_child_views(*sh, "");
    // An empty list gives every view shown until now its hidden-since time.
    mark_shown_webviews(**studio, {});
    std::lock_guard l((*studio)->active.m);
    (*studio)->active.value.reset();
    return Json(nullptr);
  });
  c.quick("shell_focus", [](const Call&) -> Answer {
    Shell* sh = shell();
    auto labels = sh ? sh->view_labels() : std::vector<std::string>{};
    // Without a shell the labels are empty, so this test also keeps the null pointer from being
    // used below.
    if (std::find(labels.begin(), labels.end(), "shell") == labels.end())
      return std::unexpected(std::string("the studio window is missing"));
    if (auto r = sh->focus_view("shell"); !r) return std::unexpected(r.error());
    return Json(nullptr);
  });
}

}  // namespace kelm
