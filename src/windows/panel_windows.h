#pragma once
// Panel windows: pages of the studio opened in windows of their own, found by their panel key.
#include <string_view>

#include "core/commands.h"

namespace kelm {

// A panel key: crit, wall, tool, easel, handin, sealed, lecture or timetable, optionally ":" and an id; <= 60 bytes.
bool is_panel_key(std::string_view key);

// panel_window_close.
void register_panel_window_commands(Commands& c);

}  // namespace kelm
