/*
 * Runs the companion lock against a fake owner check, first by calling unlock_word and
 * lock_availability directly and then through the registered commands. Each test sets the fake's
 * outcome, availability or mode before the call and compares the word that comes back. The fake
 * also keeps the reasons it was given and counts its cancels, so a test can see what reached the
 * prompt.
 */
#include "system/companion_lock.h"

#include <gtest/gtest.h>

#include "support/call_command.h"
#include "support/fake_owner_check.h"

using namespace kelm;
using owner::Availability;
using owner::Outcome;

namespace KELM_FILE_LOCAL {

constexpr auto kShort = std::chrono::milliseconds(200);

TEST(CompanionLock, EachOutcomeHasItsWord) {
  struct Case {
    Outcome outcome;
    const char* word;
  } cases[] = {{Outcome::ok, "ok"},
               {Outcome::cancelled, "cancel"},
               {Outcome::locked_out, "busy"},
               {Outcome::failed, "failed"},
               {Outcome::not_set_up, "not-set-up"}};
  for (const auto& c : cases) {
    FakeOwnerCheck check;
    check.outcome = c.outcome;
    EXPECT_EQ(unlock_word(check, "Open your companion pages", kShort), c.word);
  }
}

TEST(CompanionLock, AvailabilityWords) {
  struct Case {
    Availability a;
    const char* word;
  } cases[] = {{Availability::available, "available"},
               {Availability::not_set_up, "not-set-up"},
               {Availability::unsupported, "unsupported"}};
  for (const auto& c : cases) {
    FakeOwnerCheck check;
    check.availability_answer = c.a;
    EXPECT_EQ(lock_availability(check), c.word);
  }
}

TEST(CompanionLock, NoAnswerInTimeFailsAndWithdrawsTheCheck) {
  FakeOwnerCheck check;
  check.mode = FakeOwnerCheck::Mode::never;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(unlock_word(check, "Open", kShort), "failed");
  // The word "failed" alone could also come from an early failure; the elapsed time shows that the
  // whole 200 ms were waited out.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, kShort);
  EXPECT_EQ(check.cancels.load(), 1);
}

TEST(CompanionLock, AReplyDroppedUnansweredFails) {
  FakeOwnerCheck check;
  check.mode = FakeOwnerCheck::Mode::drop;
  EXPECT_EQ(unlock_word(check, "Open", std::chrono::seconds(30)), "failed");
}

TEST(CompanionLock, TheReasonReachesThePromptAsOneClippedLine) {
  FakeOwnerCheck check;
  unlock_word(check, std::string(121, 'r'), kShort);
  unlock_word(check, "  Unlock\nyour\tpages ", kShort);
  auto reasons = check.reasons();
  ASSERT_EQ(reasons.size(), 2u);
  // 121 letters come out as 119 and an ellipsis, so the clipped line is 120 characters long.
  EXPECT_EQ(reasons[0], std::string(119, 'r') + "\u2026");
  EXPECT_EQ(reasons[1], "Unlock your pages");
}

TEST(CompanionLock, CommandsAnswerWords) {
  auto check = std::make_shared<FakeOwnerCheck>();
  check->outcome = Outcome::cancelled;
  check->availability_answer = Availability::not_set_up;
  // The lock must be in the shared states before a command is called, as the commands are
  // registered without being handed one.
  states().manage(std::make_shared<CompanionLock>(CompanionLock{check}));
  Commands c;
  register_lock_commands(c);
  EXPECT_EQ(call_command(c, "qovi_lock_check", Json::object()), OrderedJson("not-set-up"));
  EXPECT_EQ(call_command(c, "qovi_unlock", {{"reason", "Open your pages"}}), OrderedJson("cancel"));
  auto missing = call_command(c, "qovi_unlock", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("missing required key reason"), std::string::npos);
  // The one reason comes from the unlock that answered "cancel": neither the availability question
  // nor the call without its reason got as far as the prompt.
  EXPECT_EQ(check->reasons().size(), 1u);
}

}  // namespace
