/*
 * Checks that try_with runs its callback when the lock is free and gives up at once when another
 * thread has it. A helper thread sits inside with() for as long as the helper object lives, so the
 * scope of that object decides when the lock is taken and released.
 */
#include "core/guarded.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Holds `g`'s lock on another thread until the returned promise is set.
struct HeldElsewhere {
  // The holder thread waits for this inside the lock; it is set only by the destructor.
  std::promise<void> release;
  std::thread holder;
  template <class T>
  explicit HeldElsewhere(Guarded<T>& g) {
    std::promise<void> holding;
    auto held = holding.get_future();
    holder = std::thread([&g, &holding, done = release.get_future()]() mutable {
      g.with([&](T&) {
        holding.set_value();
        done.wait();
      });
    });
    // Returns only once the other thread is inside the lock, so the test cannot try too early and
    // find it free.
    held.wait();
  }
  ~HeldElsewhere() {
    // The release must come before the join, as the thread cannot end while it is still waiting
    // for it.
    release.set_value();
    holder.join();
  }
};

TEST(GuardedTryWith, RunsWhenTheLockIsFree) {
  Guarded<std::string> g(std::string("a"));
  // A callback without a result gives a plain yes or no; one with a result gives an optional,
  // empty when the lock was not obtained.
  EXPECT_TRUE(g.try_with([](std::string& s) { s += "b"; }));
  EXPECT_EQ(g.try_with([](const std::string& s) { return s.size(); }), std::optional<std::size_t>(2));
  const Guarded<std::string>& seen = g;
  EXPECT_EQ(seen.try_with([](const std::string& s) { return s; }), std::optional<std::string>("ab"));
  EXPECT_EQ(g.get(), "ab");
}

TEST(GuardedTryWith, AnswersAtOnceWhileAnotherThreadHoldsTheLock) {
  Guarded<int> g(7);
  bool ran = false;
  {
    HeldElsewhere held(g);
    EXPECT_FALSE(g.try_with([&](int& v) {
      ran = true;
      v = 8;
    }));
    EXPECT_EQ(g.try_with([](int v) { return v; }), std::nullopt);
    const Guarded<int>& seen = g;
    EXPECT_EQ(seen.try_with([](int v) { return v; }), std::nullopt);
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(g.get(), 7) << "a refused try leaves the value as it was";
  EXPECT_EQ(g.try_with([](int v) { return v; }), std::optional<int>(7)) << "the lock is free again";
}

}  // namespace KELM_FILE_LOCAL
