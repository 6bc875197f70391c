#pragma once
// The studio's state for the front end.
#include "core/commands.h"
#include "core/studio.h"

namespace kelm {

// Environments, the current one, what is in front, version, settings and the stored servers, in that order.
OrderedJson studio_state(Studio& studio);

// studio_state.
void register_studio_state_commands(Commands& c);

}  // namespace kelm
