#pragma once
// The error log: one JSON object per line under <app data>/logs/<environment>/errors.log.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelm {

class Commands;

// Where the core's own writers log: set once the run's environment is known.
void set_error_log_target(std::optional<std::filesystem::path> logs_dir, std::string env, std::string version);

// Appends an entry of kind "core" to the current target's log, when a target exists.
void errlog_core(std::string_view msg, std::string_view where, std::string_view stack);

void register_errlog_commands(Commands& c);

// Writes a "core" entry for uncaught exceptions and fatal signals, then hands on to the previous handler.
void install_fatal_error_hook();

}  // namespace kelm
