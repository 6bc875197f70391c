#include "platform/runtime.h"

#include <algorithm>
#include <thread>

namespace kelm::rt {

namespace {
unsigned task_threads() { return std::max(2u, std::thread::hardware_concurrency()); }
}  // namespace

// The blocking pool is larger than the task pool: its jobs sit in disk and keychain waits.
Runtime::Runtime() : tasks_(task_threads()), blocking_(std::max(8u, 4 * task_threads())) {}

Runtime& Runtime::shared() {
  // Leaked on purpose: detached tasks may still run while static destructors do, and joining the pools
  // at exit would wait for them.
  static Runtime* rt = new Runtime();
  return *rt;
}

void spawn(std::function<Awaitable<void>()> task, std::function<void(std::exception_ptr)> on_escape) {
  asio::co_spawn(Runtime::shared().tasks(), std::move(task), [on_escape = std::move(on_escape)](std::exception_ptr e) {
    if (e && on_escape) on_escape(e);
  });
}

Awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

Awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [this](auto handler) {
        auto ex = asio::get_associated_executor(handler);
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        auto resume = [shared, ex]() { asio::post(ex, [shared]() { (*shared)(); }); };
        {
          std::lock_guard l(m_);
          if (locked_) {
            waiters_.push_back(std::move(resume));
            return;
          }
          locked_ = true;
        }
        resume();
      },
      asio::use_awaitable);
  co_return Guard(this);
}

bool AsyncMutex::try_lock_now() {
  std::lock_guard l(m_);
  if (locked_) return false;
  locked_ = true;
  return true;
}

void AsyncMutex::unlock() {
  std::function<void()> next;
  {
    std::lock_guard l(m_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    // Ownership passes straight to the next waiter; the lock stays taken.
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  next();
}

bool AsyncMutex::locked() const {
  std::lock_guard l(m_);
  return locked_;
}

}  // namespace kelm::rt
