#pragma once
// Real input on the studio's shell page through XTest: clicks in the middle of a page element and key presses, as a
// person makes them, so GUI tests drive the screens through the window system rather than through script.
#include <string>

#include "support/studio.gtk.h"

namespace kelm::testing {

// Clicks the middle of the first element the selector finds (scrolled into view first); false when there is none.
bool click_element(StudioRun& run, const std::string& selector);
// Presses and lets go of a key (an X keysym such as XK_Return), with an optional modifier held.
void press_key(StudioRun& run, unsigned long keysym, unsigned long modifier = 0);
// Types ASCII letters, digits and spaces one key at a time.
void type_text(StudioRun& run, const std::string& text);

}  // namespace kelm::testing
