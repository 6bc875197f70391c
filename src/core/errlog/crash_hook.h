#pragma once
// The fatal-error hook: the core's own crashes recorded in the current target's log.

namespace kelm {

// Records uncaught exceptions, std::terminate and fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) as
// "core" entries of the current target's log, then hands each on to the handler that was in place before. Call
// first thing in main; later calls do nothing.
void install_fatal_error_hook();

}  // namespace kelm
