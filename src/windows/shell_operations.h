#pragma once
// The shell's own operations that every app page may call: opening an address with the system opener, and closing
// the calling page's own window.
#include "core/commands.h"

namespace kelm {

// open_url, window_close, window_close_pending, window_destroy.
void register_shell_operation_commands(Commands& c);

}  // namespace kelm
