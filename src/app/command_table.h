#pragma once
// The command table of the studio: every module's commands, registered once.
#include "core/commands.h"
#include "signin/sign_out.h"

namespace kelm {

// The process-wide table, built on first use.
const Commands& command_table();

// The other modules' steps that the table's sign-out commands run.
SignOutSteps studio_sign_out_steps();

}  // namespace kelm
