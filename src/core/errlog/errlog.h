#pragma once
// The error log: one JSON object per line under <app data>/logs/<environment>/errors.log, with personal and
// secret content masked before anything is stored; the fatal-error hook that records the core's own crashes.
#include "platform/text.h"
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

class Commands;

// One error-log record; the field order is the key order of its JSON form.
struct Entry {
  std::uint64_t t = 0;
  std::string kind;
  std::string msg;
  std::string stack;
  std::string where;
  std::string v;
  std::string os;
  bool operator==(const Entry&) const = default;
};

// errors.log rotates before a line would take it past this size.
inline constexpr std::uint64_t kErrorLogRotateBytes = 1'048'576;
// errlog_read answers at most this many entries.
inline constexpr std::size_t kErrorLogReadLimit = 200;

// "<os> <architecture the program was built for>", e.g. "linux x86_64".
std::string_view error_log_os();

// Masks user names in paths, tokens, queries, secret values, e-mail addresses and long mixed tokens. Linear in
// the length of the text.
std::string redact_text(std::string_view text);
// Keeps a text of at most `limit` bytes whole; else its longest prefix of at most `limit` bytes that ends on a
// character boundary, followed by "…".
std::string cut_text(std::string_view text, std::size_t limit);

// Builds an entry now: kind normalised, place filtered, message and stack trimmed, redacted and cut.
Entry make_error_entry(std::string_view kind, std::string_view msg, std::string_view stack, std::string_view where,
                       std::string_view v);
// Appends the compact JSON form of the entry (no line feed).
void write_error_entry_json(const Entry& e, std::string& buffer);

std::filesystem::path error_log_file(const std::filesystem::path& dir, int n);
// <app data>/logs, or nothing when the data folder is unknown.
std::optional<std::filesystem::path> logs_dir();

// Appends one line to dir/errors.log (creating dir), rotating first when the line would take the file past
// `rotate_at` bytes. Appends, rotations, reads and clears of the log are serialised process-wide.
std::expected<void, std::string> append_error_entry(const std::filesystem::path& dir, const Entry& entry,
                                                    std::uint64_t rotate_at = kErrorLogRotateBytes);
// Reads one stored line strictly; nothing when it is not a well-formed entry.
std::optional<Entry> parse_error_line(std::string_view line);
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

// Records uncaught exceptions, std::terminate and fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) as
// "core" entries of the current target's log, then hands each on to the handler that was in place before. Call
// first thing in main; later calls do nothing.
void install_fatal_error_hook();

void register_errlog_commands(Commands& c);

// Writes a "core" entry for uncaught exceptions and fatal signals, then hands on to the previous handler.
void install_fatal_error_hook();

}  // namespace kelm
