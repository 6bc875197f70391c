#pragma once
// Real input on the studio's pages through XTest: where a page element is on the screen, clicks in its middle and
// key presses, as a person makes them, so GUI tests drive the screens through the window system rather than script.
#include <string>
#include <utility>

#include "support/studio.gtk.h"

namespace kelm::testing {

// The middle of the first element matching `selector` in the view's page, in the desktop's pixels; {-1, -1} when the
// page has no such element.
std::pair<int, int> page_point(StudioRun& run, const std::string& selector, const std::string& label = "shell");

// Scrolls the element into view and clicks its middle with the real pointer once it rests there (a page still laying
// out moves it), and waits until the page has taken the click; a press the page moved away from under the pointer
// never reaches the page and the click is aimed again. False (the calling test failed when the page never took it)
// when there is no such element.
bool click_element(StudioRun& run, const std::string& selector, const std::string& label = "shell");
// Clicks with the real pointer at a desktop point found before with page_point, without scrolling first.
void click_at(StudioRun& run, std::pair<int, int> point);
// Presses the real pointer's first button at `from`, moves it to `to` in `steps` even steps and lets go there, as a
// stroke is drawn.
void drag_between(StudioRun& run, std::pair<int, int> from, std::pair<int, int> to, int steps = 12);
// Presses and lets go of a key (an X keysym such as XK_Return), with an optional modifier held; when the keyboard is in
// a page, waits until the page has the key (the calling test fails when it never does).
void press_key(StudioRun& run, unsigned long keysym, unsigned long modifier = 0);
// Types ASCII letters, digits and spaces one key after another, as fast as a person types, and waits until the page
// has every key (the calling test fails when it never does).
void type_text(StudioRun& run, const std::string& text);

// Marks the element the shell page's script expression `find` gives and clicks its middle with the real pointer;
// false when it gives none.
bool click_found(StudioRun& run, const std::string& find);
// Clicks, with the real pointer, the first enabled button inside the element `scope` selects whose text is exactly
// `text`; false when there is none.
bool click_button(StudioRun& run, const std::string& text, const std::string& scope = "body");
// Opens a course's room as a person does from anywhere in the studio: Ctrl+K, the course's title typed (ASCII
// letters, digits and spaces), and Return once the palette offers that course first; true once the room shows.
bool open_course_room(StudioRun& run, const std::string& title);
// Clicks the shell page's field `selector` with the real pointer, empties it and types `text` with the real keyboard;
// true once the field holds the text.
bool type_into(StudioRun& run, const std::string& selector, const std::string& text);

}  // namespace kelm::testing
