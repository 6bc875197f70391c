#pragma once
// The main thread: the one thread that runs the window toolkit's main loop and may touch GTK and WebKit objects.
// The shell records it once, when it is made on the thread that then runs the loop.
//
// KELM_ASSERT_MAIN_THREAD() checks it in every build: the check is one atomic load and a thread-id compare, and a
// GTK call from another thread corrupts memory far from its cause, so a clear abort at the call is the better end.
// Before any thread is recorded (code tested without a toolkit) every thread passes.
#include <atomic>
#include <thread>

namespace kelm::main_thread {

namespace detail {
inline std::atomic<std::thread::id> recorded{};
}  // namespace detail

// Records the calling thread as the main thread. Again from the same thread it does nothing; from another it aborts,
// as a toolkit runs on one thread per process.
void record();

// True on the recorded main thread, and on every thread while none is recorded.
inline bool is_current() {
  std::thread::id main = detail::recorded.load(std::memory_order_acquire);
  return main == std::thread::id() || main == std::this_thread::get_id();
}

// Prints which function was called off the main thread, and where, then aborts.
[[noreturn, gnu::cold]] void wrong_thread(const char* function, const char* file, int line);

}  // namespace kelm::main_thread

#define KELM_ASSERT_MAIN_THREAD()                                      \
  do {                                                                 \
    if (!::kelm::main_thread::is_current()) [[unlikely]]               \
      ::kelm::main_thread::wrong_thread(__func__, __FILE__, __LINE__); \
  } while (false)
