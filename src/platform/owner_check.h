#pragma once
// The computer's own check that the person at it is the signed-in account's owner: polkit, with an action of our
// own whose policy asks for the person's own password (auth_self). Tests use a fake behind the same interface.
#include <functional>
#include <memory>
#include <string>

namespace kelm::owner {

enum class Availability { available, not_set_up, unsupported };
enum class Outcome { ok, cancelled, locked_out, failed, not_set_up };

class OwnerCheck {
 public:
  virtual ~OwnerCheck() = default;
  // Whether a check can be made here. Blocks briefly.
  virtual Availability availability() = 0;
  // Starts one check for `reason`. `reply` is called at most once, on any thread; dropping it without a call means
  // no answer. The returned function withdraws the check (a prompt still open closes). polkit's prompt shows the
  // policy's own message instead of the reason: it takes no words from an ordinary caller.
  virtual std::function<void()> start(const std::string& reason, std::function<void(Outcome)> reply) = 0;
};

// The polkit action of our policy file (data/org.kelmhub.studio.policy).
inline constexpr const char* kOwnerAction = "org.kelmhub.studio.owner-check";

// polkit on the system bus, or on the bus at `bus_address` when one is given.
std::shared_ptr<OwnerCheck> polkit_owner_check(std::string bus_address = {});

}  // namespace kelm::owner
