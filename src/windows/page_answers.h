#pragma once
// One answer from the main thread: a task hands a step to the main loop with the sending end of a one-answer
// channel and waits for the answer on the blocking pool, never on an async worker or the main thread, up to a time
// limit. The sending end travels inside the step's callback; when the callback is destroyed without answering (the
// view was gone, the page's value was not a text), the channel closes and the wait ends at once.
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/blocking.h"
#include "platform/runtime.h"

namespace kelm {

// When there is no shell to take the step.
inline constexpr std::string_view kNoEventLoop = "the window's event loop is gone";

template <class T>
class AnswerSlot {
 public:
  void put(T value) {
    std::lock_guard l(m_);
    if (value_ || closed_) return;
    value_ = std::move(value);
    cv_.notify_all();
  }
  void close() {
    std::lock_guard l(m_);
    closed_ = true;
    cv_.notify_all();
  }
  // The answer, or nothing once the sender has gone without one or `limit` has passed since the wait began.
  std::optional<T> wait(std::chrono::milliseconds limit) {
    std::unique_lock l(m_);
    cv_.wait_for(l, limit, [&] { return value_.has_value() || closed_; });
    return std::move(value_);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<T> value_;
  bool closed_ = false;
};

// The sending end: answers at most once, closes the slot when the last copy goes without answering.
template <class T>
std::function<void(T)> answer_sender(const std::shared_ptr<AnswerSlot<T>>& slot) {
  struct Sender {
    std::shared_ptr<AnswerSlot<T>> slot;
    ~Sender() {
      if (slot) slot->close();
    }
  };
  auto sender = std::make_shared<Sender>();
  sender->slot = slot;
  return [sender](T value) { sender->slot->put(std::move(value)); };
}

// What a wait for a main-thread answer ended with.
template <class T>
struct MainThreadAnswer {
  std::optional<std::string> not_delivered;  // the shell could not take the step: its text
  std::optional<std::string> wait_failed;    // the blocking wait failed or was cancelled: the runtime's text
  std::optional<T> answer;                   // none: no answer in time, or the sender went without one
};

// Hands `start` the sending end, then waits up to `limit` on the blocking pool.
template <class T>
rt::Awaitable<MainThreadAnswer<T>> await_main_thread_answer(
    std::function<std::expected<void, std::string>(std::function<void(T)>)> start, std::chrono::milliseconds limit) {
  MainThreadAnswer<T> out;
  auto slot = std::make_shared<AnswerSlot<T>>();
  auto delivered = start(answer_sender(slot));
  if (!delivered) {
    out.not_delivered = delivered.error();
    co_return out;
  }
  std::function<std::expected<std::optional<T>, std::string>()> wait = [slot, limit] {
    return std::expected<std::optional<T>, std::string>(slot->wait(limit));
  };
  auto waiting = run_blocking<std::optional<T>>(std::move(wait), "main-thread answer");
  auto waited = co_await std::move(waiting);
  if (!waited)
    out.wait_failed = waited.error();
  else
    out.answer = std::move(*waited);
  co_return out;
}

}  // namespace kelm
