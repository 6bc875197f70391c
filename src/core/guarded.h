#pragma once
// A value reachable only under its own lock.
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace kelm {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T v) : value_(std::move(v)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs `fn` with the value while holding the lock and answers what `fn` answers. Read several fields in one
  // call when they must agree with each other.
  template <class F>
  decltype(auto) with(F&& fn) {
    std::lock_guard l(m_);
    return std::forward<F>(fn)(value_);
  }
  template <class F>
  decltype(auto) with(F&& fn) const {
    std::lock_guard l(m_);
    return std::forward<F>(fn)(value_);
  }

  // Runs `fn` with the value only when the lock can be had at once; never waits, so a crash handler that
  // interrupted the holder cannot hang on it. For a `fn` answering nothing, answers whether it ran; otherwise
  // what `fn` answered, or std::nullopt when the lock was held.
  template <class F>
  auto try_with(F&& fn) {
    return try_with_on(*this, std::forward<F>(fn));
  }
  template <class F>
  auto try_with(F&& fn) const {
    return try_with_on(*this, std::forward<F>(fn));
  }

  // A copy of the value.
  T get() const {
    std::lock_guard l(m_);
    return value_;
  }
  void set(T v) {
    std::lock_guard l(m_);
    value_ = std::move(v);
  }

 private:
  template <class Self, class F>
  static auto try_with_on(Self& self, F&& fn) {
    using R = std::invoke_result_t<F, decltype((self.value_))>;
    static_assert(!std::is_reference_v<R>, "try_with answers a copy: return a value, not a reference");
    std::unique_lock l(self.m_, std::try_to_lock);
    if constexpr (std::is_void_v<R>) {
      if (!l.owns_lock()) return false;
      std::forward<F>(fn)(self.value_);
      return true;
    } else {
      if (!l.owns_lock()) return std::optional<R>();
      return std::optional<R>(std::forward<F>(fn)(self.value_));
    }
  }

  mutable std::mutex m_;
  T value_{};
};

}  // namespace kelm
