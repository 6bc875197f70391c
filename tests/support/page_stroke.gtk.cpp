#include "support/page_stroke.gtk.h"

#include <chrono>

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kelm::testing {

DesktopBox element_box(StudioRun& run, const std::string& selector, const std::string& label) {
  auto r = run.run_js(label, "const e = document.querySelector(" + Json(selector).dump() +
                                 "); if (!e) return null; const b = e.getBoundingClientRect();"
                                 " return [b.left, b.top, b.width, b.height];");
  if (!r || !r->is_array()) return {};
  GtkWidget* view = GTK_WIDGET(run.shell().view(label));
  GtkWidget* top = gtk_widget_get_toplevel(view);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(view, top, static_cast<int>((*r)[0].get<double>()),
                                   static_cast<int>((*r)[1].get<double>()), &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return {ox + x, oy + y, static_cast<int>((*r)[2].get<double>()), static_cast<int>((*r)[3].get<double>())};
}

void drag_through(StudioRun& run, const std::vector<std::pair<int, int>>& points) {
  if (points.empty()) return;
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  auto move = [&](int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
    run.pump_for(std::chrono::milliseconds(16));
  };
  move(points.front().first, points.front().second);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(30));
  for (size_t i = 1; i < points.size(); ++i) {
    // in steps of a few pixels, so the page sees a real drag
    auto [x0, y0] = points[i - 1];
    auto [x1, y1] = points[i];
    for (int s = 1; s <= 4; ++s) move(x0 + (x1 - x0) * s / 4, y0 + (y1 - y0) * s / 4);
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(60));
}

}  // namespace kelm::testing
