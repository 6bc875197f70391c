#pragma once
// Sealed systems: outside systems a course server names, each shown in a view of its own.
#include <string_view>

#include "core/commands.h"

namespace kelm {

// A sealed system's id: 1 to 40 bytes of a-z, 0-9 and '-', not beginning or ending with '-', no "--".
bool is_sealed_id(std::string_view id);

// sealed_nav.
void register_sealed_commands(Commands& c);

}  // namespace kelm
