#include "platform/child_keys.h"

#include <atomic>

namespace kelm {

namespace {

enum class Shift { up, any, down };
constexpr unsigned none = 0, ctrl = 1, alt = 2, super = 4;

struct Chord {
  std::uint16_t keycode;
  unsigned mods;  // exactly these of Ctrl, Alt and Super
  Shift shift;
  bool needs_frame;
  const char* name;
};

// Linux chords for the shell page's shortcuts: Alt where the page's shortcut is Alt, Ctrl+Shift+C for the
// inspector-style chord, F11 for full screen. Keycodes are X11 (evdev + 8) positions of a US layout.
constexpr Chord kChords[] = {
    {38, alt, Shift::up, true, "alt-a"},       {39, alt, Shift::up, true, "alt-s"},
    {44, alt, Shift::up, true, "alt-j"},       {113, alt, Shift::up, true, "alt-left"},
    {114, alt, Shift::up, true, "alt-right"},  {56, alt, Shift::any, false, "alt-b"},
    {45, alt, Shift::any, false, "alt-k"},     {58, alt, Shift::any, false, "alt-m"},
    {51, alt, Shift::any, false, "alt-backslash"}, {111, alt, Shift::any, false, "alt-up"},
    {26, alt, Shift::any, false, "alt-e"},     {54, ctrl, Shift::down, false, "ctrl-shift-c"},
    {95, none, Shift::any, false, "f11"},
};

std::atomic<bool> rounded{false};

}  // namespace

std::optional<std::string> chord_name(const KeyPress& k, bool frame_rounded) {
  unsigned mods = (k.ctrl ? ctrl : 0) | (k.alt ? alt : 0) | (k.super ? super : 0);
  for (const auto& c : kChords) {
    if (c.keycode != k.keycode || c.mods != mods) continue;
    if ((c.shift == Shift::up && k.shift) || (c.shift == Shift::down && !k.shift)) continue;
    if (c.needs_frame && !frame_rounded) continue;
    return std::string(c.name);
  }
  return std::nullopt;
}

bool KeyDedupe::first_time(const KeyPress& k) {
  if (seen_ && k.time == time_ && k.keycode == keycode_) return false;
  seen_ = true;
  time_ = k.time;
  keycode_ = k.keycode;
  return true;
}

bool frame_rounded() { return rounded.load(); }
void set_frame_rounded(bool on) { rounded.store(on); }

}  // namespace kelm
