#pragma once
// The blocking pool as every file-working command meets it: a job's value or error passes through, a job that
// throws answers the fixed failure text and leaves an error-log entry.
#include <exception>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime.h"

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

}  // namespace kelm
