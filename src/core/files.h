#pragma once
// The blocking-store routine that every file-working command goes through, and the atomic file writer.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/runtime.h"
#include "platform/text.h"

namespace kelm {

// Answered when work on the blocking pool failed fatally or was cancelled.
inline constexpr std::string_view kCoreFailureText =
    "the app's core hit an error doing this; nothing else is affected (You \u203a This computer \u203a Recent errors)";

// Writes a "core" entry for an exception caught at a job or task boundary.
void log_caught_failure(std::exception_ptr e, std::string_view where);

// Runs a job on the blocking pool and waits for it without holding a worker thread. The job's own value or
// error text passes through; a job that throws gives kCoreFailureText (and a "core" error-log entry).
template <class T>
rt::Awaitable<std::expected<T, std::string>> run_blocking(std::function<std::expected<T, std::string>()> job,
                                                          std::string_view where = "run_blocking") {
  std::exception_ptr failure;
  try {
    co_return co_await rt::on_blocking_pool(std::move(job));
  } catch (...) {
    failure = std::current_exception();
  }
  log_caught_failure(failure, where);
  co_return std::unexpected(std::string(kCoreFailureText));
}

// Replaces a whole file so that readers see either the old or the new content: writes
// ".{name}.{pid}-{n}.tmp" beside the target, flushes it to disk, renames it over the target. A file that can be
// made again from others (a cache) may skip the flush: after a power cut it may then be found empty or torn.
enum class Flush { to_disk, skip };
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view data,
                                                       Flush flush = Flush::to_disk);

// The I/O error text of the platform: "<message> (os error <n>)".
std::string io_error_text(int err);

}  // namespace kelm
