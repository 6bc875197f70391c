#pragma once
// The error log as callers see it: entries, redaction, the log files and target, the fatal-error hook, and the
// registration of the log's commands.
#include "core/errlog/crash_hook.h"
#include "core/errlog/entry.h"
#include "core/errlog/log.h"
#include "core/errlog/redact.h"

namespace kelm {

class Commands;

// errlog_write, errlog_read, errlog_clear.
void register_errlog_commands(Commands& c);

}  // namespace kelm
