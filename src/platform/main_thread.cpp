/*
 * Claims the main-thread slot once, and ends the process with a line on stderr when the rule is
 * broken.
 */
#include "platform/main_thread.h"

#include <cstdio>
#include <cstdlib>

namespace kelm::main_thread {

void record() {
  std::thread::id none;
  std::thread::id self = std::this_thread::get_id();
  // A failed exchange loads the recorded id into none, so the second test lets the same thread
  // record again.
  if (detail::recorded.compare_exchange_strong(none, self, std::memory_order_acq_rel) || none == self) return;
  std::fprintf(stderr, "the main thread is already recorded: the toolkit cannot start on a second thread\n");
  std::abort();
}

void wrong_thread(const char* function, const char* file, int line) {
  std::fprintf(stderr, "%s must run on the main thread (%s:%d)\n", function, file, line);
  std::abort();
}

}  // namespace kelm::main_thread
