#pragma once
// An owner check for tests: answers what the test scripts (at once, never, or by dropping the reply) and records
// the reasons it was shown and the withdrawals.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/owner_check.h"

class FakeOwnerCheck : public kelm::owner::OwnerCheck {
 public:
  enum class Mode { answer, never, drop };

  kelm::owner::Availability availability_answer = kelm::owner::Availability::available;
  kelm::owner::Outcome outcome = kelm::owner::Outcome::ok;
  Mode mode = Mode::answer;

  kelm::owner::Availability availability() override { return availability_answer; }
  std::function<void()> start(const std::string& reason, std::function<void(kelm::owner::Outcome)> reply) override {
    {
      std::lock_guard l(m_);
      reasons_.push_back(reason);
      if (mode == Mode::never) held_.push_back(std::move(reply));
    }
    if (mode == Mode::answer) reply(outcome);
    return [this] { ++cancels; };
  }

  std::vector<std::string> reasons() const {
    std::lock_guard l(m_);
    return reasons_;
  }
  std::atomic<int> cancels{0};

 private:
  mutable std::mutex m_;
  std::vector<std::string> reasons_;
  std::vector<std::function<void(kelm::owner::Outcome)>> held_;
};
