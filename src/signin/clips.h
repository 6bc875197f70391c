#pragma once
// Clips: a picture of what a pane, or the studio's own page, shows now, handed straight back to the page that asked
// (to send with a question or keep with a caught moment). Clips are never stored.
#include "core/commands.h"

namespace kelm {

// clip_pane, clip_shell.
void register_clip_commands(Commands& c);

}  // namespace kelm
