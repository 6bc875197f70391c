#pragma once
// Keys inside child views: the chords that belong to the shell page even while a course page has the focus.
// (The module keeps its historical name; on Linux it holds the key table and the key-event bookkeeping.)
#include <cstdint>
#include <optional>
#include <string>

namespace kelm {

struct KeyPress {
  std::uint16_t keycode = 0;  // X11 (evdev + 8) keycode: the key's place, whatever the layout
  bool ctrl = false, alt = false, super = false, shift = false;
  std::uint32_t time = 0;  // the event's time stamp
};

// The shell page's name for a chord pressed in a registered child view, or nothing when the page keeps the key.
// Some chords belong to the shell only while the child views are framed (`frame_rounded`).
std::optional<std::string> chord_name(const KeyPress& k, bool frame_rounded);

// WebKitGTK hands a key the page did not take to the view's handler a second time; this remembers the last key
// sent on, so the same event is never sent twice.
class KeyDedupe {
 public:
  bool first_time(const KeyPress& k);

 private:
  std::uint32_t time_ = 0;
  std::uint16_t keycode_ = 0;
  bool seen_ = false;
};

// Set by set_frame: true while the shell page frames its child views with a radius above 0.
bool frame_rounded();
void set_frame_rounded(bool on);

}  // namespace kelm
