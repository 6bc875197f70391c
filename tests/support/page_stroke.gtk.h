#pragma once
// Drawing on a page's canvas with the real pointer through XTest: where an element's box is on the desktop, and a
// pressed drag through points, as a person draws a stroke.
#include <string>
#include <utility>
#include <vector>

#include "support/studio.gtk.h"

namespace kelm::testing {

// An element's box in the desktop's pixels; w is 0 when the page has no such element.
struct DesktopBox {
  int x = 0, y = 0, w = 0, h = 0;
  // The desktop point at fractions of the box's width and height.
  std::pair<int, int> at(double fx, double fy) const {
    return {x + static_cast<int>(w * fx), y + static_cast<int>(h * fy)};
  }
};
DesktopBox element_box(StudioRun& run, const std::string& selector, const std::string& label = "shell");

// Presses at the first point, moves through the others in small steps and lets go at the last.
void drag_through(StudioRun& run, const std::vector<std::pair<int, int>>& points);

}  // namespace kelm::testing
