#pragma once
// The error log: one JSON object per line under <app data>/logs/<environment>/errors.log with four older files,
// written with rotation, read newest first and cleared; and the target the core's own writers log to.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errlog/entry.h"

namespace kelm {

// errors.log rotates before a line would take it past this size.
inline constexpr std::uint64_t kErrorLogRotateBytes = 1'048'576;
// errlog_read answers at most this many entries.
inline constexpr std::size_t kErrorLogReadLimit = 200;

std::filesystem::path error_log_file(const std::filesystem::path& dir, int n);
// <app data>/logs, or nothing when the data folder is unknown.
std::optional<std::filesystem::path> logs_dir();

// Appends one line to dir/errors.log (creating dir), rotating first when the line would take the file past
// `rotate_at` bytes. Appends, rotations, reads and clears of the log are serialised process-wide.
std::expected<void, std::string> append_error_entry(const std::filesystem::path& dir, const Entry& entry,
                                                    std::uint64_t rotate_at = kErrorLogRotateBytes);
// The newest entries of errors.log, errors.1.log .. errors.4.log, newest first; bad lines and files skipped.
std::vector<Entry> read_error_log(const std::filesystem::path& dir, std::size_t limit = kErrorLogReadLimit);
// Removes the five files; failures ignored, the folder stays.
void clear_error_log(const std::filesystem::path& dir);
// The log folder of an environment named by a page: "bad environment", "no app data folder".
std::expected<std::filesystem::path, std::string> env_error_log_dir(std::string_view env);

// Where the core's own writers log. A missing logs folder leaves the target as it was; nothing empties it.
void set_error_log_target(std::optional<std::filesystem::path> logs_dir, std::string env, std::string version);
// Points the target at an environment of this app's logs folder, with the build's version.
void set_error_log_target(std::string env);

struct ErrorLogTargetCopy {
  std::filesystem::path dir;  // <logs>/<env>
  std::string version;
};
// Waits for the target's lock and copies the environment's folder and version out; nothing before it is set.
std::optional<ErrorLogTargetCopy> error_log_target();

// Appends an entry of kind "core" to the current target's log, when a target exists.
void errlog_core(std::string_view msg, std::string_view where, std::string_view stack);

}  // namespace kelm
