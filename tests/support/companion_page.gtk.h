#pragma once
// Reaching the companion in the real studio against the double: only the environment "dev" offers it, and no course
// server of the double can be that environment (server ids come from their domains), so a page start script renames
// the current environment "dev" in the studio's state answers. Also a press on a shell page button found by its text.
#include <chrono>
#include <string>

#include "support/studio.gtk.h"

namespace kelm::testing {

// The start script that makes the page see the current environment as "dev"; `failing` names commands whose answers
// the page then reads as failed (empty for none), standing in for a store that cannot be read.
std::string companion_start_script(const std::string& failing = "");
// The studio on its home, switched to the double's server first when `refresh` is given (then kept in the keyring),
// with the start script added and the page started again, signed in and on Home; fails the calling test otherwise.
void open_companion_studio(StudioRun& run, const char* refresh, const std::string& script = companion_start_script());
// Presses, with the real pointer, a button under `scope` whose text is `text`.
bool click_button_named(StudioRun& run, const std::string& scope, const std::string& text);

}  // namespace kelm::testing
