#include "system/companion_lock.h"

#include <atomic>
#include <future>

#include "system/notifications.h"

namespace kelm {

namespace {

std::string word_of(owner::Outcome o) {
  switch (o) {
    using enum owner::Outcome;
    case ok:
      return "ok";
    case cancelled:
      return "cancel";
    case locked_out:
      return "busy";
    case not_set_up:
      return "not-set-up";
    case failed:
      break;
  }
  return "failed";
}

// The one answer of a check. Only the system's reply holds it, so a reply dropped without a call breaks the
// promise, which reads as no answer.
struct Reply {
  std::promise<owner::Outcome> promise;
  std::atomic<bool> sent{false};
  void operator()(owner::Outcome o) {
    if (sent.exchange(true)) return;
    promise.set_value(o);
  }
};

}  // namespace

std::string lock_availability(owner::OwnerCheck& check) {
  switch (check.availability()) {
    using enum owner::Availability;
    case available:
      return "available";
    case not_set_up:
      return "not-set-up";
    case unsupported:
      break;
  }
  return "unsupported";
}

std::string unlock_word(owner::OwnerCheck& check, const std::string& reason, std::chrono::milliseconds limit) {
  auto reply = std::make_shared<Reply>();
  auto word = reply->promise.get_future();
  auto cancel =
      check.start(clip_text(reason, kReasonMax), [reply = std::move(reply)](owner::Outcome o) { (*reply)(o); });
  if (word.wait_for(limit) != std::future_status::ready) {
    if (cancel) cancel();
    return "failed";
  }
  try {
    return word_of(word.get());
  } catch (const std::future_error&) {
    return "failed";
  }
}

void register_lock_commands(Commands& c) {
  using namespace cmd;
  c.task("qovi_lock_check", reads(shared<CompanionLock>("lock")),
         [](CompanionLock& lock) -> rt::Awaitable<Result<std::string>> { co_return lock_availability(*lock.check); });
  // The prompt may stay open for minutes: the wait holds a blocking-pool thread, not a runtime worker.
  c.blocking("qovi_unlock", reads(shared<CompanionLock>("lock"), arg<std::string>("reason")),
             [](CompanionLock& lock, const std::string& reason) -> Result<std::string> {
               return unlock_word(*lock.check, reason, kUnlockLimit);
             });
}

}  // namespace kelm
