/*
 * Checks the watchdog that pings the window's page and reloads it when it looks dead, the sweeper
 * that ends idle views, the handling of crashed web processes, and two small system helpers.
 * Due-rule tests pass times in directly. Check tests use a fake world whose clock moves only when
 * the code sleeps, waits in vain or the test says so, so long gaps take no real time. Results are
 * read from the recorded events, the reload count and the error log.
 */
#include "core/watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/errlog/errlog.h"
#include "support/fake_shell.h"
#include "support/tempdir.h"

using namespace kelm;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// ---- Due rule -------------------------------------------------------------------------------------------------

TEST(WatchdogDue, FirstSightingStartsNothing) {
  // The result has three meanings: nothing means no check, true a check after a long absence, and
  // false a check after sleep. The second argument tells whether the window is in front.
  Dog::Times t;
  EXPECT_EQ(watchdog_due(t, true, 1'000'000), std::nullopt);
  EXPECT_EQ(watchdog_due(t, false, 1'000'000), std::nullopt);
  EXPECT_EQ(t.hidden_since_ms, 1'000'000u);
  EXPECT_EQ(watchdog_due(t, false, 1'000'500), std::nullopt);
  EXPECT_EQ(t.hidden_since_ms, 1'000'000u) << "the first sighting out of front is kept";
}

TEST(WatchdogDue, LongAbsence) {
  struct Case {
    std::uint64_t away;
    std::optional<bool> start;
  };
  // The limit is thirty minutes and inclusive: 1,799,999 ms away starts nothing, 1,800,000 ms
  // does. The return to the front clears the absence in either case.
  for (auto c : {Case{1'799'999, std::nullopt}, Case{1'800'000, true}, Case{5'000'000, true}}) {
    Dog::Times t;
    (void)watchdog_due(t, false, 10'000'000);
    EXPECT_EQ(watchdog_due(t, true, 10'000'000 + c.away), c.start) << c.away;
    EXPECT_FALSE(t.hidden_since_ms);
  }
}

TEST(WatchdogDue, ReturnSoonAfterACheckIsForgottenButSleepWaits) {
  Dog::Times t;
  t.last_check_ms = 10'000'000;
  // By the time of the call the window has been away for 2,059,999 ms, long enough for a check, so
  // only the check made 59,999 ms earlier can hold it back. That absence is then dropped for good,
  // whereas the sleep mark below survives until a full 60,000 ms have passed.
  t.hidden_since_ms = 8'000'000;
  EXPECT_EQ(watchdog_due(t, true, 10'059'999), std::nullopt);
  EXPECT_FALSE(t.hidden_since_ms);
  t.slept = true;
  EXPECT_EQ(watchdog_due(t, true, 10'059'999), std::nullopt);
  EXPECT_TRUE(t.slept);
  EXPECT_EQ(watchdog_due(t, true, 10'060'000), false);
  EXPECT_FALSE(t.slept);
  EXPECT_EQ(t.last_check_ms, 10'060'000u);
}

TEST(WatchdogDue, SleepWinsOverLongAbsence) {
  Dog::Times t;
  t.slept = true;
  // Zero is a real time here, not a missing one, so the absence of 9,000,000 ms would by itself
  // give true. The sleep mark takes precedence and gives false.
  t.hidden_since_ms = 0;
  EXPECT_EQ(watchdog_due(t, true, 9'000'000), false);
}

// ---- Checks with a fake clock and a fake page ------------------------------------------------------------------

struct FakeWorld {
  // Starts well above zero, so tests can speak of earlier moments without wrapping below zero in
  // this unsigned type.
  std::uint64_t now = 100'000'000;
  bool visible = true;
  bool shell_view = true;
  int reloads = 0;
  std::vector<std::pair<std::string, std::uint64_t>> events;
  // The pauses the check asked for, in order; replies waited for are not listed here.
  std::vector<milliseconds> sleeps;
  // The page's answer to each event; nothing means it stays silent.
  std::function<std::optional<Pong>(const std::string&, std::uint64_t)> page = [](const std::string&, std::uint64_t) {
    return std::optional<Pong>(Pong{true, true, true});
  };
};

// Builds a watchdog whose whole check has finished by the time watchdog_tick or watchdog_on_focus
// returns, so tests need no waiting. The callbacks hold a reference to the world, which must
// therefore outlive the watchdog.
std::shared_ptr<Dog> make_dog(FakeWorld& w) {
  DogHost h;
  h.wall_ms = [&w] { return w.now; };
  h.sleep = [&w](milliseconds d) {
    w.sleeps.push_back(d);
    w.now += static_cast<std::uint64_t>(d.count());
  };
  h.wait_reply = [&w](PongChannel& c, milliseconds limit) {
    // Looks for a reply once without blocking. If none is there, the clock jumps by the full
    // limit, as if the wait had run out.
    auto r = c.take();
    if (!r) w.now += static_cast<std::uint64_t>(limit.count());
    return r;
  };
  h.studio_window_visible = [&w] { return w.visible; };
  h.shell_view_exists = [&w] { return w.shell_view; };
  h.reload_shell_view = [&w] { ++w.reloads; };
  h.start_thread = [](std::function<void()> f) { f(); };  // checks run inline
  auto dog = std::make_shared<Dog>(std::move(h));
  // Set after construction because it needs the finished object. It captures a raw pointer: a
  // shared one, stored inside the object it points to, would keep that object alive for ever.
  dog->host.send_event = [&w, raw = dog.get()](const std::string& event, std::uint64_t n) {
    w.events.emplace_back(event, n);
    // The reply arrives while the event is still being sent, so the check must register the number
    // it awaits before sending, or the reply would be dropped.
    if (auto p = w.page(event, n)) deliver_pong(*raw, n, p->drawn, p->text, p->visible);
  };
  return dog;
}

class WatchdogCheck : public testing::Test {
 protected:
  // Sends log entries to this test's own folder, so the counts below cannot include entries from
  // another test.
  void SetUp() override { set_error_log_target(dir.path(), "env", "0.5.10"); }
  std::vector<Entry> entries() { return read_error_log(dir.path() / "env"); }
  // A timer pass after a gap long enough to count as sleep.
  void slept_then_tick(const std::shared_ptr<Dog>& dog) {
    // The first pass only gives the second one a time to measure the gap from.
    watchdog_tick(dog);
    w.now += kSleepGapMs;
    watchdog_tick(dog);
  }
  TempDir dir;
  FakeWorld w;
};

TEST_F(WatchdogCheck, GapOfSleepStartsCheckHealthyPageEndsIt) {
  auto dog = make_dog(w);
  watchdog_tick(dog);
  w.now += kSleepGapMs - 1;
  watchdog_tick(dog);
  EXPECT_TRUE(w.events.empty()) << "329,999 ms is not sleep";
  // The gap is counted from the previous pass, not from the first, so a full kSleepGapMs must be
  // added again. At exactly that length it counts as sleep.
  w.now += kSleepGapMs;
  watchdog_tick(dog);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0], std::make_pair(std::string("kelm-ping"), std::uint64_t{1}));
  // There is one pause of two seconds before the first ping, and a healthy answer ends the check
  // without a second one.
  EXPECT_EQ(w.sleeps, std::vector<milliseconds>{milliseconds(2'000)});
  EXPECT_EQ(w.reloads, 0);
  EXPECT_FALSE(dog->check_busy);
  EXPECT_TRUE(entries().empty());
}

TEST_F(WatchdogCheck, SilentPageIsReloadedWithoutSaveRequest) {
  auto dog = make_dog(w);
  w.page = [](const std::string&, std::uint64_t) { return std::optional<Pong>(); };
  slept_then_tick(dog);
  // Two unanswered pings lead to the reload. No save event is sent, unlike the next test, where
  // the page does answer.
  ASSERT_EQ(w.events.size(), 2u);
  EXPECT_EQ(w.events[1], std::make_pair(std::string("kelm-ping"), std::uint64_t{2}));
  EXPECT_EQ(w.reloads, 1);
  auto got = entries();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg,
            "Watchdog: the window's page did not answer after the computer slept; the window was reloaded.");
  EXPECT_EQ(got[0].kind, "core");
  EXPECT_EQ(got[0].where, "watchdog");
  EXPECT_EQ(got[0].stack, "");
  EXPECT_EQ(got[0].v, "0.5.10");
  EXPECT_FALSE(dog->check_busy);
}

TEST_F(WatchdogCheck, ReasonsAndSaveRequest) {
  struct Case {
    Pong reply;
    const char* reason;
  };
  // The fields are drawn, text and visible, in that order, so each case has exactly one fault and
  // must be logged with its own reason.
  const Case cases[] = {{{false, true, true}, "the window's page answered but drew nothing"},
                        {{true, false, true}, "the window's page was empty"}};
  for (const auto& c : cases) {
    // Each case gets its own log folder and world, so that one entry, one reload and event numbers
    // starting at 1 can be expected every time.
    TempDir d;
    set_error_log_target(d.path(), "env", "0.5.10");
    FakeWorld world;
    world.page = [&](const std::string&, std::uint64_t) { return std::optional<Pong>(c.reply); };
    auto dog = make_dog(world);
    // Marks the window as out of front now. Adding kLongAbsenceMs then makes the focus call land
    // exactly on the limit.
    dog->times.with([&](auto& t) { (void)watchdog_due(t, false, world.now); });
    world.now += kLongAbsenceMs;
    watchdog_on_focus(dog);
    ASSERT_EQ(world.events.size(), 3u) << c.reason;
    // Pings and the save request share one counter, so after pings 1 and 2 the save carries 3.
    EXPECT_EQ(world.events[2], std::make_pair(std::string("kelm-watchdog-save"), std::uint64_t{3}));
    // Two seconds pass before the first ping and three more before the second, which gives the
    // page another chance before it is judged.
    EXPECT_EQ(world.sleeps, (std::vector<milliseconds>{milliseconds(2'000), milliseconds(3'000)}));
    auto got = read_error_log(d.path() / "env");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, std::string("Watchdog: ") + c.reason +
                              " when the window came back after a long time; the window was reloaded.");
    EXPECT_EQ(world.reloads, 1);
  }
}

TEST_F(WatchdogCheck, HiddenDocumentStandsDownAndNextTickRetries) {
  auto dog = make_dog(w);
  w.page = [](const std::string&, std::uint64_t) { return std::optional<Pong>(Pong{true, true, false}); };
  slept_then_tick(dog);
  EXPECT_EQ(w.events.size(), 1u);
  // Standing down puts the sleep mark back and clears the time of the last check, so the
  // one-minute rule does not delay the retry.
  EXPECT_TRUE(dog->times.get().slept);
  EXPECT_FALSE(dog->times.get().last_check_ms);
  EXPECT_FALSE(dog->check_busy);
  // Thirty seconds is far below the sleep gap and also below the one-minute spacing, so the second
  // check can come only from the restored mark.
  w.now += 30'000;
  watchdog_tick(dog);
  EXPECT_EQ(w.events.size(), 2u) << "each tick in front starts a new check";
  EXPECT_EQ(w.reloads, 0);
}

TEST_F(WatchdogCheck, WindowLeavingFrontStandsDown) {
  auto dog = make_dog(w);
  w.page = [&](const std::string&, std::uint64_t) {
    // The window leaves the front while the ping is unanswered. The check must then look at
    // visibility again and stop, not take the silence for a dead page.
    w.visible = false;
    return std::optional<Pong>();
  };
  slept_then_tick(dog);
  EXPECT_EQ(w.events.size(), 1u);
  EXPECT_TRUE(dog->times.get().slept);
  EXPECT_EQ(w.reloads, 0);
}

TEST_F(WatchdogCheck, ReloadsAtMostOnceInTenMinutes) {
  auto dog = make_dog(w);
  w.page = [](const std::string&, std::uint64_t) { return std::optional<Pong>(); };
  slept_then_tick(dog);
  ASSERT_EQ(w.reloads, 1);
  std::uint64_t reloaded_at = *dog->times.get().last_reload_ms;
  // Another failure 599,999 ms after the reload does nothing at all.
  dog->times.with([&](auto& v) { v.slept = true; });
  dog->times.with([&](auto& v) { v.last_check_ms.reset(); });
  // A check of a silent page takes 15,000 ms on the fake clock: a 2,000 ms pause, a 5,000 ms wait,
  // a 3,000 ms pause and another 5,000 ms wait. Starting that much earlier, less one more
  // millisecond, puts the decision 599,999 ms after the reload.
  w.now = reloaded_at + kReloadSpacingMs - 1 - 2'000 - 5'000 - 3'000 - 5'000;
  watchdog_on_focus(dog);
  EXPECT_EQ(w.reloads, 1);
  // The blocked reload adds no log entry either; the one counted here belongs to the first reload.
  EXPECT_EQ(entries().size(), 1u);
  EXPECT_FALSE(dog->check_busy);
  // At 600,000 ms it reloads again.
  dog->times.with([&](auto& v) { v.slept = true; });
  // The clock is set back for this run, to 585,000 ms after the reload. A last check recorded at
  // the previous start, 584,999 ms, would be 1 ms old and the one-minute rule would refuse this
  // one.
  dog->times.with([&](auto& v) { v.last_check_ms.reset(); });
  // The same sum without the extra millisecond, so the decision falls at exactly 600,000 ms, where
  // a reload is allowed again.
  w.now = reloaded_at + kReloadSpacingMs - 2'000 - 5'000 - 3'000 - 5'000;
  watchdog_on_focus(dog);
  EXPECT_EQ(w.reloads, 2);
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(WatchdogCheck, NoShellViewStillWritesEntry) {
  auto dog = make_dog(w);
  // With no view to reload, the reload is skipped, yet the failure must still reach the log.
  w.shell_view = false;
  w.page = [](const std::string&, std::uint64_t) { return std::optional<Pong>(); };
  slept_then_tick(dog);
  EXPECT_EQ(w.reloads, 0);
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(WatchdogCheck, OnlyOneCheckAtATime) {
  auto dog = make_dog(w);
  // Pretends that another check is running. The due rule is applied before the busy flag is looked
  // at, so this trigger is used up and not kept for later.
  dog->check_busy = true;
  slept_then_tick(dog);
  EXPECT_TRUE(w.events.empty());
  EXPECT_FALSE(dog->times.get().slept) << "the due rule consumed the trigger";
  EXPECT_TRUE(dog->times.get().last_check_ms);
}

TEST(WatchdogPong, OnlyTheAwaitedNumberIsDelivered) {
  FakeWorld w;
  auto dog = make_dog(w);
  auto channel = std::make_shared<PongChannel>();
  dog->pending_pong.set({7, channel});
  // Number 6 stands for a late reply to an earlier ping. Taking it would let an old answer vouch
  // for the page now.
  deliver_pong(*dog, 6, true, true, true);
  EXPECT_FALSE(channel->take());
  deliver_pong(*dog, 7, true, false, true);
  EXPECT_EQ(channel->take(), (Pong{true, false, true}));
  // Clears the receiving end but leaves the number at 7, so the delivery below has a matching
  // number and nowhere to go.
  dog->pending_pong.with([&](auto& v) { v.sender.reset(); });
  deliver_pong(*dog, 7, true, true, true);  // nobody waits: dropped
}

TEST(WatchdogPong, RealWaitEndsAtDeadlineOrReply) {
  PongChannel c;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.wait_until(start + milliseconds(20)));
  // The reply is sent and the thread joined before the wait begins, so the channel must keep it
  // for a reader who comes later. The ten seconds are just an upper bound.
  std::thread([&] { c.send({true, true, true}); }).join();
  EXPECT_TRUE(c.wait_until(std::chrono::steady_clock::now() + milliseconds(10'000)));
}

TEST(WatchdogShell, EventsGoToTheShellViewOnly) {
  ScopedFakeShell fake;
  // A second view is open, so an event broadcast to all views would show up as more than one emit
  // or as another target.
  fake.shell.set_views({"shell", "tool-production-design"});
  DogHost h = real_dog_host();
  h.send_event("kelm-ping", 4);
  h.reload_shell_view();
  // The reload adds no emit, so the single one recorded is the ping.
  ASSERT_EQ(fake.shell.emits().size(), 1u);
  EXPECT_EQ(fake.shell.emits()[0].target, "shell");
  EXPECT_EQ(fake.shell.emits()[0].payload, Json(4));
  EXPECT_TRUE(h.shell_view_exists());
  fake.shell.set_views({});
  EXPECT_FALSE(h.shell_view_exists());
}

// ---- Idle-view sweeper -----------------------------------------------------------------------------------------

TEST(Sweeper, CandidateLabels) {
  // Labels starting with tool-, pane- or sealed- may be put to sleep, except those ending in ai,
  // sketch or signin. Labels such as shell, studio and own-app-crit-x are left alone.
  const std::pair<const char*, bool> cases[] = {
      {"tool-production-design", true},
      {"pane-production-board", true},
      {"sealed-production-exam", true},
      {"tool-production-ai", false},
      {"tool-production-sketch", false},
      {"tool-production-signin", false},
      {"own-app-crit-x", false},
      {"shell", false},
      {"studio", false},
      {"tool-ai", false},
      {"pane-x", true},
  };
  for (auto [label, ok] : cases) EXPECT_EQ(sleep_candidate_label(label), ok) << label;
}

TEST(Sweeper, IdleLimitIsInclusive) {
  auto now = std::chrono::steady_clock::now();
  std::unordered_map<std::string, Studio::Instant> hidden = {{"tool-p-a", now - milliseconds(300'000)},
                                                             {"tool-p-b", now - milliseconds(299'000)},
                                                             {"tool-p-c", now - milliseconds(900'000)},
                                                             {"tool-p-d", now + milliseconds(5'000)}};
  // Only the first view qualifies: it has been hidden for exactly the limit of 300,000 ms. The
  // second is 1,000 ms short, the third is already asleep, and the fourth has a hidden time in the
  // future, which must count as not idle.
  auto got = collect_sleepy_windows(hidden, {"tool-p-c"}, milliseconds(300'000), now);
  EXPECT_THAT(got, testing::UnorderedElementsAre("tool-p-a"));
}

TEST(Sweeper, LowSpecKeepsTwoMostRecentlyHiddenAsleep) {
  ScopedFakeShell fake;
  fake.shell.set_views({"tool-p-a", "tool-p-b", "tool-p-c", "tool-p-d"});
  auto now = std::chrono::steady_clock::now();
  SweeperHost host;
  host.now = [&] { return now; };
  Studio studio;
  studio.view_hidden_since.set({{"tool-p-a", now - milliseconds(40'000)},
                                    {"tool-p-b", now - milliseconds(30'000)},
                                    {"tool-p-c", now - milliseconds(20'000)},
                                    {"tool-p-d", now - milliseconds(10'000)}});
  // Three of these labels have a view and tool-p-gone has none, so only three count towards the
  // two that may stay. Of those, tool-p-a has been hidden longest and is the one to close.
  studio.asleep_views.set({"tool-p-a", "tool-p-b", "tool-p-c", "tool-p-gone"});
  sweep_idle_views(studio, false, SweeperTimings{}, host);
  EXPECT_TRUE(fake.shell.closed_views().empty()) << "normal mode closes nothing";
  sweep_idle_views(studio, true, SweeperTimings{}, host);
  EXPECT_EQ(fake.shell.closed_views(), std::vector<std::string>{"tool-p-a"});
  // Closing a view must clear it from both records, or a later sweep would count it again. The
  // label without a view is left in the set.
  EXPECT_FALSE(studio.view_hidden_since.get().contains("tool-p-a"));
  EXPECT_EQ(studio.asleep_views.get(), (std::unordered_set<std::string>{"tool-p-b", "tool-p-c", "tool-p-gone"}));
  sweep_idle_views(studio, true, SweeperTimings{}, host);
  EXPECT_EQ(fake.shell.closed_views().size(), 1u) << "two asleep views stay";
}

TEST(Sweeper, SuspendedCandidatesAreMarkedAsleep) {
  ScopedFakeShell fake;
  fake.shell.set_views({"tool-p-a", "tool-p-b"});
  auto now = std::chrono::steady_clock::now();
  std::vector<std::string> asked;
  SweeperHost host;
  host.now = [&] { return now; };
  host.suspend_view = [&](const std::string& label) {
    asked.push_back(label);
    // The second view reports that it could not be suspended, so it must not be marked asleep even
    // though it was asked.
    return label == "tool-p-a";
  };
  Studio studio;
  studio.view_hidden_since.set({{"tool-p-a", now - milliseconds(45'000)},
                                    {"tool-p-b", now - milliseconds(45'000)},
                                    {"tool-p-gone", now - milliseconds(45'000)}});
  // With the low-spec flag on, 45 seconds hidden is enough. The label tool-p-gone is just as old
  // but has no view, so it is not asked.
  sweep_idle_views(studio, true, SweeperTimings{}, host);
  EXPECT_THAT(asked, testing::UnorderedElementsAre("tool-p-a", "tool-p-b"));
  EXPECT_EQ(studio.asleep_views.get(), std::unordered_set<std::string>{"tool-p-a"});
  // Without a shell that can end web processes nothing is put to sleep.
  Studio other;
  // Takes the same hidden times, so the only difference from the first sweep is the missing
  // suspend callback, with the fake shell not told to allow ending processes.
  other.view_hidden_since.set(studio.view_hidden_since.get());
  SweeperHost plain;
  plain.now = host.now;
  sweep_idle_views(other, true, SweeperTimings{}, plain);
  EXPECT_TRUE(other.asleep_views.get().empty());
}

TEST(Sweeper, IdleViewsHaveTheirWebProcessEndedAndCountAsAsleep) {
  ScopedFakeShell fake;
  fake.shell.set_views({"shell", "pane-p-a", "tool-p-design", "tool-p-ai"});
  fake.shell.allow_ending_web_processes(true);
  auto now = std::chrono::steady_clock::now();
  SweeperHost host;  // the real suspend: the shell ends the view's web process
  host.now = [&] { return now; };
  Studio studio;
  // Only pane-p-a is due: the design view is one second short, the ai label is exempt however long
  // it is hidden, and pane-p-gone has no view.
  studio.view_hidden_since.set({{"pane-p-a", now - milliseconds(300'000)},
                                {"tool-p-design", now - milliseconds(299'000)},
                                {"tool-p-ai", now - milliseconds(900'000)},
                                {"pane-p-gone", now - milliseconds(900'000)}});
  sweep_idle_views(studio, false, SweeperTimings{}, host);
  EXPECT_EQ(fake.shell.process_requests(), std::vector<std::string>{"end pane-p-a"});
  EXPECT_EQ(studio.asleep_views.get(), std::unordered_set<std::string>{"pane-p-a"});
  // The host reads this variable by reference, so the next sweep sees the new time. The design
  // view now reaches 299,000 + 1,000 = 300,000 ms and is ended as well.
  now += milliseconds(1'000);
  sweep_idle_views(studio, false, SweeperTimings{}, host);
  EXPECT_EQ(fake.shell.process_requests(), (std::vector<std::string>{"end pane-p-a", "end tool-p-design"}))
      << "an asleep view is not ended twice";
  EXPECT_EQ(studio.asleep_views.get().size(), 2u);
}

// ---- Crashed web processes -------------------------------------------------------------------------------------

TEST(ViewCrashes, ThirdCrashWithinAMinuteGivesUp) {
  auto t0 = std::chrono::steady_clock::now();
  struct Case {
    std::vector<int> seconds;  // times of the crashes
    AfterCrash last;
  };
  // Three crashes less than 60 seconds apart give up. With 0, 10, 59 all three count; in the last
  // case the crash at 0 has expired by 61, so 61, 62, 63 are the three.
  const Case cases[] = {
      {{0}, AfterCrash::reload},
      {{0, 10}, AfterCrash::reload},
      {{0, 10, 59}, AfterCrash::give_up},
      {{0, 10, 60}, AfterCrash::reload},  // the first one is a minute old: two within the minute
      {{0, 61, 62}, AfterCrash::reload},
      {{0, 61, 62, 63}, AfterCrash::give_up},
  };
  for (const auto& c : cases) {
    ViewCrashes crashes;
    AfterCrash last{};
    for (int s : c.seconds) last = crashes.record("shell", true, t0 + std::chrono::seconds(s));
    EXPECT_EQ(last, c.last) << testing::PrintToString(c.seconds);
  }
  ViewCrashes crashes;
  // The second argument tells whether the view is on show: a hidden view is reloaded only when it
  // is shown again. Below, the third crash gives up whatever the flag says, because hidden and
  // shown crashes share one count per view.
  EXPECT_EQ(crashes.record("pane-p-a", false, t0), AfterCrash::reload_when_shown);
  EXPECT_EQ(crashes.record("pane-p-b", false, t0), AfterCrash::reload_when_shown) << "each view has its own count";
  EXPECT_EQ(crashes.record("pane-p-a", true, t0), AfterCrash::reload);
  EXPECT_EQ(crashes.record("pane-p-a", false, t0), AfterCrash::give_up);
}

TEST_F(WatchdogCheck, CrashedViewsAreLoggedAndReloadedUntilTheyKeepCrashing) {
  ScopedFakeShell fake;
  fake.shell.set_views({"shell", "pane-p-board", "tool-p-design"});
  auto studio = std::make_shared<Studio>();
  // The shell is not listed here and is still reloaded at once, while the unlisted pane has to
  // wait until it is shown.
  studio->shown_views.set({"tool-p-design"});
  // The crash handling must find this Studio in the shared registry, so it is registered before
  // the crashes are raised.
  states().manage(studio);
  watch_web_processes(fake.shell);
  fake.shell.crash("shell", "crashed");
  fake.shell.crash("pane-p-board", "exceeded its memory limit");
  fake.shell.crash("tool-p-design", "crashed");
  fake.shell.crash("shell", "crashed");
  fake.shell.crash("shell", "crashed");
  // The shell's third crash brings up the crash page in place of another reload. The crashes of
  // the other two views do not add to its count.
  EXPECT_EQ(fake.shell.process_requests(),
            (std::vector<std::string>{"reload shell", "reload-when-shown pane-p-board", "reload tool-p-design",
                                      "reload shell", "crash-page shell"}));
  auto logged = entries();
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged.back().msg, "The web process of view shell crashed");  // newest first
  // Five entries, newest first: the second crash raised is at index 3 and the last one at index 0.
  EXPECT_EQ(logged[3].msg, "The web process of view pane-p-board exceeded its memory limit");
  EXPECT_EQ(logged[0].msg,
            "The web process of view shell crashed; it crashed 3 times within a minute and is not reloaded again");
  EXPECT_EQ(logged[0].kind, "core");
  EXPECT_EQ(logged[0].where, "webview");
  states().clear();
}

// ---- Small system helpers --------------------------------------------------------------------------------------

TEST(ProfileFolder, MissingFolderTriesNothing) {
  int attempts = 0;
  // The folder is checked before the first attempt, so the callback that would remove it is not
  // called.
  remove_profile_folder("/nonexistent/kelm-profile", 40, milliseconds(500), [&](const fs::path&) {
    ++attempts;
    return false;
  });
  EXPECT_EQ(attempts, 0);
}

TEST(ProfileFolder, GivesUpAfterFortyTries) {
  TempDir t;
  int attempts = 0;
  std::vector<milliseconds> pauses;
  remove_profile_folder(
      t.path(), 40, milliseconds(500),
      [&](const fs::path&) {
        ++attempts;
        return false;
      },
      [&](milliseconds d) { pauses.push_back(d); });
  // Each failed attempt is followed or preceded by one pause, so forty tries also mean forty
  // pauses. The pauses are recorded, not slept, which saves twenty seconds.
  EXPECT_EQ(attempts, 40);
  EXPECT_EQ(pauses, std::vector<milliseconds>(40, milliseconds(500)));
}

TEST(ProfileFolder, RemovesTheTree) {
  TempDir t;
  fs::create_directories(t.path() / "library-profiles" / "a" / "b");
  std::ofstream(t.path() / "library-profiles" / "a" / "b" / "f") << "x";
  // No callbacks are given, so the built-in removal does the work on a nested tree.
  remove_profile_folder(t.path() / "library-profiles", 40, milliseconds(1));
  EXPECT_FALSE(fs::exists(t.path() / "library-profiles"));
}

TEST(SystemVersion, MajorVersionRule) {
  // Puts another key and string in front, so the rule must find the string that belongs to
  // ProductVersion and not simply the first one.
  auto plist = [](const std::string& v) {
    return "<plist><dict><key>ProductName</key><string>macOS</string><key>ProductVersion</key><string>" + v +
           "</string></dict></plist>";
  };
  // The number before the first dot must be 14 or more. One leading space or a single plus sign is
  // accepted, a double plus or a letter is not, and 4294967296, one more than 32 bits can hold, is
  // refused instead of wrapping round to 0.
  const std::pair<std::string, bool> cases[] = {{"14.0", true},    {"15.1.1", true},       {"26.0", true},
                                                {"13.6.1", false}, {"12.7", false},        {"10.15.7", false},
                                                {" 14.2", true},   {"+14.1", true},        {"++14.1", false},
                                                {"x14.1", false},  {"4294967296.1", false}};
  for (const auto& [v, want] : cases) EXPECT_EQ(product_version_is_14_or_newer(plist(v)), want) << v;
  EXPECT_FALSE(product_version_is_14_or_newer("<key>ProductVersion</key><string>14</string>"))
      << "without a dot the rest of the file is read";
  EXPECT_FALSE(product_version_is_14_or_newer("<key>ProductName</key>"));
  EXPECT_FALSE(macos_14_or_newer());
}

}  // namespace
