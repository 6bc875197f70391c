#pragma once
// The command table of the studio: every module's commands, registered once.
#include "core/commands.h"

namespace kelm {

// The process-wide table, built on first use.
const Commands& command_table();

}  // namespace kelm
