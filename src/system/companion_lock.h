#pragma once
// The lock on the companion pages: the computer's own owner check (polkit, asking for the person's own password).
// The core keeps no lock state; the pages decide when the lock is on.
#include <chrono>
#include <memory>
#include <string>

#include "core/commands.h"
#include "platform/owner_check.h"

namespace kelm {

inline constexpr std::size_t kReasonMax = 120;
inline constexpr std::chrono::seconds kUnlockLimit{300};

// The shared state: the owner check in use.
struct CompanionLock {
  std::shared_ptr<owner::OwnerCheck> check;
};

// "available", "not-set-up" or "unsupported".
std::string lock_availability(owner::OwnerCheck& check);
// One check with the reason clipped to 120 characters: "ok", "cancel", "busy", "failed" or "not-set-up"; no answer
// within `limit` withdraws the check and gives "failed". Blocks the calling thread.
std::string unlock_word(owner::OwnerCheck& check, const std::string& reason, std::chrono::milliseconds limit);

void register_lock_commands(Commands& c);

}  // namespace kelm
