#pragma once
// The real pointer over a page of the studio: where a page element is on the screen, and a click on it through XTest.
#include <string>
#include <utility>

#include "support/studio.gtk.h"

namespace kelm::testing {

// The middle of the first element matching `selector` in the view's page, in the desktop's pixels; {-1, -1} when the
// page has no such element.
std::pair<int, int> page_point(StudioRun& run, const std::string& selector, const std::string& label = "shell");

// Scrolls the element into view and clicks its middle with the real pointer; false when there is no such element.
bool click_element(StudioRun& run, const std::string& selector, const std::string& label = "shell");

}  // namespace kelm::testing
