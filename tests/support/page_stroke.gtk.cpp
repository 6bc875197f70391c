/*
 * Finds an element's rectangle on the desktop and plays a pressed pointer drag through desktop
 * points. A test takes the rectangle, picks points in it with at(), and passes them to the drag,
 * which pumps the run between events so the page can handle each one.
 */
#include "support/page_stroke.gtk.h"

#include <chrono>

#include "support/page_pointer.gtk.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kelm::testing {

DesktopBox element_box(StudioRun& run, const std::string& selector, const std::string& label) {
  auto size = run.run_js(label, "const e = document.querySelector(" + Json(selector).dump() +
                                    "); if (!e) return null; const b = e.getBoundingClientRect(); return [b.width, b.height];");
  auto middle = page_point(run, selector, label);
  if (!size || !size->is_array() || middle.first < 0) return {};
  // The script gives only a size and page_point only a middle, so the corner lies half a size
  // back: middle 300 and width 101 give x 250.
  int w = static_cast<int>((*size)[0].get<double>()), h = static_cast<int>((*size)[1].get<double>());
  return {middle.first - w / 2, middle.second - h / 2, w, h};
}

void drag_through(StudioRun& run, const std::vector<std::pair<int, int>>& points) {
  if (points.empty()) return;
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  auto move = [&](int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
    run.pump_for(std::chrono::milliseconds(16));
  };
  // The pointer has to arrive before the press, or the stroke would start wherever it was left.
  move(points.front().first, points.front().second);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(30));
  for (size_t i = 1; i < points.size(); ++i) {
    // in steps of a few pixels, so the page sees a real drag
    auto [x0, y0] = points[i - 1];
    auto [x1, y1] = points[i];
    // Integer quarters that end exactly on the point: 10 to 20 gives 12, 15, 17, 20.
    for (int s = 1; s <= 4; ++s) move(x0 + (x1 - x0) * s / 4, y0 + (y1 - y0) * s / 4);
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(60));
}

}  // namespace kelm::testing
