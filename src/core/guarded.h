#pragma once
// A value reachable only under its own lock.
#include <mutex>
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
  mutable std::mutex m_;
  T value_{};
};

}  // namespace kelm
