#pragma once
// The shared async runtime: a task pool for command bodies and long-lived tasks (C++20 coroutines), a
// separate blocking pool for file, keychain and authentication work, timers and an async mutex.
#include <asio.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace kelm::rt {

template <class T>
using Awaitable = asio::awaitable<T>;

class Runtime {
 public:
  // The one application-wide runtime, made on first use and kept until the process ends.
  static Runtime& shared();

  asio::thread_pool::executor_type tasks() { return tasks_.get_executor(); }
  asio::thread_pool::executor_type blocking() { return blocking_.get_executor(); }

 private:
  Runtime();
  asio::thread_pool tasks_;
  asio::thread_pool blocking_;
};

// Starts a detached task on the task pool. An exception escaping the task goes to `on_escape` (when given);
// the process goes on either way.
void spawn(std::function<Awaitable<void>()> task, std::function<void(std::exception_ptr)> on_escape = {});

// Runs `job` on the blocking pool and resumes the caller on its own executor. Exceptions from the job are
// rethrown in the caller.
template <class F>
auto on_blocking_pool(F job) -> Awaitable<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  // Named, not a temporary: g++ 12 frees a coroutine lambda made inside the co_await expression while its
  // captures are still in use, so a job that captures (say) a string crashes.
  auto run = [job = std::move(job)]() mutable -> Awaitable<T> { co_return job(); };
  co_return co_await asio::co_spawn(Runtime::shared().blocking(), std::move(run), asio::use_awaitable);
}

// Waits on a timer of the task pool.
Awaitable<void> sleep_for(std::chrono::steady_clock::duration d);

// Blocks the calling (non-runtime) thread until `task` has finished on the task pool, and gives its value.
template <class T>
T block_on(std::function<Awaitable<T>()> task) {
  auto fut = asio::co_spawn(Runtime::shared().tasks(), std::move(task), asio::use_future);
  return fut.get();
}

// An async mutex with one waiter queue. The guard releases it on every exit path, exceptions included, so a
// lock whose holder failed is reusable.
class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* m) : m_(m) {}
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        m_ = std::exchange(o.m_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (m_) std::exchange(m_, nullptr)->unlock();
    }

   private:
    AsyncMutex* m_ = nullptr;
  };

  Awaitable<Guard> lock();
  bool try_lock_now();  // true when the lock was free and is now held (release with unlock())
  void unlock();
  bool locked() const;

 private:
  mutable std::mutex m_;
  bool locked_ = false;
  std::deque<std::function<void()>> waiters_;
};

}  // namespace kelm::rt
