/*
 * Looks after the app's web views in three ways. The page watchdog decides from wall-clock times
 * when a check is due, pings the main page up to twice on a separate thread and asks for a reload
 * when it stays silent, undrawn or empty. The sweeper suspends views hidden for too long and, in
 * low-spec mode, closes the sleeping ones hidden longest. The crash handler counts web process
 * crashes per view and picks a reload or a crash page. Timer, focus, check and pong paths share
 * the Dog, so its times and pending ping sit behind locks and check_busy admits one check at a
 * time.
 */
#include "core/watchdog.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/errlog/errlog.h"
#include "platform/ipc.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace kelm {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// ---- Page watchdog ------------------------------------------------------------------------------------------

void PongChannel::send(Pong p) {
  {
    std::lock_guard l(m_);
    // The first answer wins; a later one for the same channel is dropped.
    if (!reply_) reply_ = p;
  }
  cv_.notify_all();
}

std::optional<Pong> PongChannel::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock l(m_);
  // The predicate is tested before waiting, so a pong sent ahead of this call is not missed. If
  // the deadline passes first, reply_ is still empty and the caller gets nothing.
  cv_.wait_until(l, deadline, [&] { return reply_.has_value(); });
  return reply_;
}

std::optional<Pong> PongChannel::take() {
  std::lock_guard l(m_);
  return reply_;
}

namespace {

std::uint64_t system_wall_ms() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<milliseconds>(d).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Wall time can be set back, and unsigned subtraction would then wrap to a huge age: now 1000 with
// earlier 5000 gives 0 instead.
std::uint64_t since(std::uint64_t now, std::uint64_t earlier) {
  return now > earlier ? now - earlier : 0;
}

constexpr std::string_view kTriggerCameBack = "when the window came back after a long time";
constexpr std::string_view kTriggerSlept = "after the computer slept";
// Indexed by `reason` in watchdog_check, so the order matters: 0 not drawn, 1 drawn without text,
// 2 no answer.
constexpr std::string_view kReasons[] = {"the window's page answered but drew nothing", "the window's page was empty",
                                         "the window's page did not answer"};

bool has_label(const std::vector<std::string>& labels, std::string_view label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

DogHost real_dog_host() {
  DogHost h;
  h.wall_ms = system_wall_ms;
  h.sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
  h.wait_reply = [](PongChannel& c, milliseconds limit) {
    return c.wait_until(std::chrono::steady_clock::now() + limit);
  };
  h.studio_window_visible = [] { return false; };
  h.send_event = [](const std::string& event, std::uint64_t n) {
    if (Shell* s = shell()) s->emit_to("shell", event, Json(n));
  };
  h.shell_view_exists = [] {
    Shell* s = shell();
    return s && has_label(s->view_labels(), "shell");
  };
  h.reload_shell_view = [] {
    if (Shell* s = shell()) (void)s->eval("shell", "location.reload()");
  };
  h.start_thread = [](std::function<void()> f) { std::thread(std::move(f)).detach(); };
  return h;
}

// Answers nothing when no check is due, true for a return after a long absence and false after a
// sleep. It changes `t`, so the caller must hold the lock on it.
std::optional<bool> watchdog_due(Dog::Times& t, bool visible, std::uint64_t now) {
  if (!visible) {
    if (!t.hidden_since_ms) t.hidden_since_ms = now;
    return std::nullopt;
  }
  // The absence ends at the first visible call and is judged just once, even if the spacing then
  // holds the check back.
  std::optional<std::uint64_t> hs = std::exchange(t.hidden_since_ms, std::nullopt);
  bool spaced = !t.last_check_ms || since(now, *t.last_check_ms) >= kCheckSpacingMs;
  if (!t.slept) {
    if (hs && since(now, *hs) >= t.long_absence_ms && spaced) {
      t.last_check_ms = now;
      return true;
    }
    return std::nullopt;
  }
  // `slept` stays set here, so a later call starts the check once the spacing has passed.
  if (!spaced) return std::nullopt;
  t.slept = false;
  t.last_check_ms = now;
  return false;
}

void watchdog_tick(const std::shared_ptr<Dog>& dog) {
  bool visible = dog->host.studio_window_visible();
  std::optional<bool> start;
  dog->times.with([&](Dog::Times& t) {
    std::uint64_t now = dog->host.wall_ms();
    // Wall time runs on while the computer sleeps but ticks do not, so a large gap between two
    // ticks reveals the sleep. It is noted even while the window is hidden.
    if (t.last_tick_ms && since(now, *t.last_tick_ms) >= kSleepGapMs) t.slept = true;
    t.last_tick_ms = now;
    start = watchdog_due(t, visible, now);
  });
  // Started outside `times`, because the check locks it too and a host that ran it inline would
  // deadlock.
  if (start) spawn_watchdog_check(dog, *start);
}

void watchdog_timer(std::shared_ptr<Dog> dog) {
  for (;;) {
    watchdog_tick(dog);
    dog->host.sleep(milliseconds(30'000));
  }
}

void watchdog_on_focus(const std::shared_ptr<Dog>& dog) {
  bool visible = dog->host.studio_window_visible();
  std::optional<bool> start;
  dog->times.with([&](Dog::Times& t) { start = watchdog_due(t, visible, dog->host.wall_ms()); });
  if (start) spawn_watchdog_check(dog, *start);
}

void on_studio_focus_changed() {
  auto dog = states().find<Dog>();
  if (!dog) return;
  dog->host.start_thread([dog] { watchdog_on_focus(dog); });
}

void spawn_watchdog_check(const std::shared_ptr<Dog>& dog, bool came_back) {
  // A trigger during a running check is dropped, not queued. Every way out of watchdog_check must
  // clear the flag, or no further check could start.
  if (dog->check_busy.exchange(true)) return;
  dog->host.start_thread([dog, came_back] { watchdog_check(dog, came_back); });
}

std::optional<Pong> ping_shell_page(Dog& dog, const std::string& event, milliseconds wait) {
  std::uint64_t n = dog.ping_counter.fetch_add(1) + 1;
  auto channel = std::make_shared<PongChannel>();
  // The channel is registered before the event goes out, else a fast pong would find no one
  // waiting.
  dog.pending_pong.set({n, channel});
  dog.host.send_event(event, n);
  std::optional<Pong> reply = dog.host.wait_reply(*channel, wait);
  dog.pending_pong.with([&](Dog::PendingPong& p) {
    // Clears the slot just for its own channel, so a newer ping's channel is left in place.
    if (p.sender == channel) p.sender.reset();
  });
  return reply;
}

void deliver_pong(Dog& dog, std::uint64_t n, bool drawn, bool text, bool visible) {
  dog.pending_pong.with([&](Dog::PendingPong& p) {
    // With ping 5 awaited, a late pong for 4 is dropped.
    if (p.sender && p.awaited == n) p.sender->send(Pong{drawn, text, visible});
  });
}

void deliver_pong(std::uint64_t n, bool drawn, bool text, bool visible) {
  if (auto dog = states().find<Dog>()) deliver_pong(*dog, n, drawn, text, visible);
}

void register_watchdog_commands(Commands& c) {
  using namespace cmd;
  c.quick("watchdog_pong", reads(arg<std::uint64_t>("n"), arg<bool>("drawn"), arg<bool>("text"), arg<bool>("visible")),
          [](std::uint64_t n, bool drawn, bool text, bool visible) -> Result<void> {
            // A pong that comes before the watchdog exists, or answers another ping, is dropped inside.
            deliver_pong(n, drawn, text, visible);
            return {};
          });
}

void watchdog_check(const std::shared_ptr<Dog>& dog, bool came_back) {
  Dog& d = *dog;
  auto stand_down = [&] {
    // Puts the check off: with `slept` set and no last check, the next visible tick is due at
    // once.
    d.times.with([](Dog::Times& t) {
      t.slept = true;
      t.last_check_ms.reset();
    });
    d.check_busy.store(false);
  };
  auto well = [&] { d.check_busy.store(false); };

  // A bad or missing answer gets a second try before a reload is considered. The waits add up to
  // at most 2 + 5 + 3 + 5 = 15 seconds until then.
  d.host.sleep(milliseconds(2'000));
  if (!d.host.studio_window_visible()) return stand_down();
  auto first = ping_shell_page(d, "kelm-ping", milliseconds(5'000));
  if (first) {
    // A page that calls itself hidden may have had no cause to draw, so its answer is no evidence
    // of a fault.
    if (!first->visible) return stand_down();
    if (first->drawn && first->text) return well();
  }
  d.host.sleep(milliseconds(3'000));
  if (!d.host.studio_window_visible()) return stand_down();
  auto second = ping_shell_page(d, "kelm-ping", milliseconds(5'000));
  std::size_t reason = 2;
  if (second) {
    if (!second->visible) return stand_down();
    if (second->drawn && second->text) return well();
    reason = second->drawn ? 1 : 0;
  }
  if (!d.host.studio_window_visible()) return stand_down();
  // Test and stamp share one lock. A refusal keeps the old stamp, so refused attempts do not
  // lengthen the spacing.
  bool spaced = d.times.with([&](Dog::Times& t) {
    std::uint64_t now = d.host.wall_ms();
    auto& last = t.last_reload_ms;
    if (last && since(now, *last) < kReloadSpacingMs) return false;
    last = now;
    return true;
  });
  if (!spaced) {
    d.check_busy.store(false);
    return;
  }
  // A silent page could hardly react, so the save event goes to one that answered; its reply just
  // ends the wait of up to 6 seconds early.
  if (second) (void)ping_shell_page(d, "kelm-watchdog-save", milliseconds(6'000));
  std::string msg = "Watchdog: " + std::string(kReasons[reason]) + " " +
                    std::string(came_back ? kTriggerCameBack : kTriggerSlept) + "; the window was reloaded.";
  if (auto target = error_log_target())
    (void)append_error_entry(target->dir, make_error_entry("core", msg, "", "watchdog", target->version));
  if (d.host.shell_view_exists()) d.host.reload_shell_view();
  d.check_busy.store(false);
}

// ---- Idle-view sweeper --------------------------------------------------------------------------------------

bool sleep_candidate_label(std::string_view label) {
  if (!label.starts_with("tool-") && !label.starts_with("pane-") && !label.starts_with("sealed-")) return false;
  if (label.ends_with("-ai")) return false;
  if (label.size() >= 7 && (label.ends_with("-sketch") || label.ends_with("-signin"))) return false;
  return true;
}

std::vector<std::string> collect_sleepy_windows(const std::unordered_map<std::string, Studio::Instant>& hidden_since,
                                                const std::unordered_set<std::string>& asleep, milliseconds idle_limit,
                                                Studio::Instant now) {
  std::vector<std::string> out;
  for (const auto& [label, at] : hidden_since) {
    if (!sleep_candidate_label(label) || asleep.contains(label)) continue;
    auto age = now > at ? now - at : Studio::Instant::duration::zero();
    if (age >= idle_limit) out.push_back(label);
  }
  return out;
}

void sweep_idle_views(Studio& studio, bool low_spec, const SweeperTimings& timings, SweeperHost& host) {
  milliseconds idle = low_spec ? timings.idle_low_spec : timings.idle_normal;
  std::vector<std::string> candidates;
  // view_hidden_since is locked before asleep_views, here and below; nesting them the other way
  // round elsewhere could deadlock. Labels are copied out so that the shell is called with neither
  // lock held.
  studio.view_hidden_since.with([&](const auto& hidden) {
    studio.asleep_views.with(
        [&](const auto& asleep) { candidates = collect_sleepy_windows(hidden, asleep, idle, host.now()); });
  });
  Shell* s = shell();
  if (low_spec) {
    std::vector<std::string> to_close;
    studio.view_hidden_since.with([&](const auto& hidden) {
      studio.asleep_views.with([&](const auto& sleeping) {
        std::vector<std::pair<std::string, Studio::Instant>> asleep;
        for (const auto& [label, at] : hidden)
          if (sleeping.contains(label)) asleep.emplace_back(label, at);
        // Most recently hidden first, so the kept ones lead: with one kept and hide times 10, 30,
        // 20, the views from 20 and 10 are closed.
        std::stable_sort(asleep.begin(), asleep.end(),
                         [](const auto& x, const auto& y) { return x.second > y.second; });
        for (std::size_t i = timings.asleep_kept_low_spec; i < asleep.size(); ++i) to_close.push_back(asleep[i].first);
      });
    });
    for (const auto& label : to_close) {
      // The records go even when the view has already vanished, so no stale label takes up a kept
      // place next time.
      if (s && has_label(s->view_labels(), label)) (void)s->close_view(label);
      studio.asleep_views.with([&](auto& asleep) { asleep.erase(label); });
      studio.view_hidden_since.with([&](auto& hidden) { hidden.erase(label); });
    }
  }
  for (const auto& label : candidates) {
    if (!s || !has_label(s->view_labels(), label)) continue;
    // A refused suspend leaves the view out of asleep_views, so the next sweep can try it again.
    if (host.suspend_view(label)) studio.asleep_views.with([&](auto& asleep) { asleep.insert(label); });
  }
}

void idle_window_sweeper(SweeperTimings timings, SweeperHost host) {
  // The sweeper ends web processes on purpose; processes that end by themselves are looked after from the same start.
  if (Shell* s = shell()) watch_web_processes(*s);
  if (!host.sleep) host.sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
  for (;;) {
    // Read anew each round and used for both pause and sweep, so a changed flag takes effect in
    // the next round. The loop has no end and needs its own thread.
    bool low = host.low_spec();
    host.sleep(low ? timings.pause_low_spec : timings.pause_normal);
    if (auto studio = states().find<Studio>()) sweep_idle_views(*studio, low, timings, host);
  }
}

// ---- Crashed web processes ----------------------------------------------------------------------------------

AfterCrash ViewCrashes::record(const std::string& label, bool on_screen, Studio::Instant now) {
  return recent_.with([&](auto& recent) {
    auto& times = recent[label];
    // Crashes that have reached the window's age are forgotten first, then the current one is
    // counted with the rest. Giving up does not clear the list.
    std::erase_if(times, [&](Studio::Instant t) { return now > t && now - t >= kCrashWindow; });
    times.push_back(now);
    if (times.size() >= kCrashesBeforeGivingUp) return AfterCrash::give_up;
    return on_screen ? AfterCrash::reload : AfterCrash::reload_when_shown;
  });
}

void on_web_process_crashed(ViewCrashes& crashes, Shell& shell, const std::string& label, const std::string& reason,
                            bool on_screen, Studio::Instant now) {
  AfterCrash after = crashes.record(label, on_screen, now);
  // The count and the minute are spelled out in the text, so they must be changed together with
  // kCrashesBeforeGivingUp and kCrashWindow.
  errlog_core("The web process of view " + label + " " + reason +
                  (after == AfterCrash::give_up ? "; it crashed 3 times within a minute and is not reloaded again"
                                                : ""),
              "webview", "");
  switch (after) {
    case AfterCrash::reload:
      (void)shell.reload_view(label);
      break;
    case AfterCrash::reload_when_shown:
      (void)shell.reload_view_when_shown(label);
      break;
    case AfterCrash::give_up:
      (void)shell.show_crash_page(label);
      break;
  }
}

// The handler owns the crash counts but holds the shell by reference, so the shell must outlive
// it.
void watch_web_processes(Shell& shell) {
  auto crashes = std::make_shared<ViewCrashes>();
  shell.set_web_process_crash_handler([crashes, &shell](const std::string& label, const std::string& reason) {
    bool child = label.starts_with("tool-") || label.starts_with("pane-") || label.starts_with("sealed-");
    bool on_screen = !child;
    if (auto studio = states().find<Studio>(); studio && child) on_screen = studio->shown_views.get().contains(label);
    on_web_process_crashed(*crashes, shell, label, reason, on_screen, std::chrono::steady_clock::now());
  });
}

// ---- Small system helpers -----------------------------------------------------------------------------------

void remove_profile_folder(fs::path folder, int tries, milliseconds pause,
                           const std::function<bool(const fs::path&)>& remove,
                           const std::function<void(milliseconds)>& sleep) {
  for (int attempt = 0; attempt < tries; ++attempt) {
    struct stat st {};
    // lstat looks at the entry itself, so a dangling link still counts as there; once the entry is
    // gone the tries end.
    if (::lstat(folder.c_str(), &st) != 0) return;
    bool removed = remove ? remove(folder) : paths::remove_in_place(folder.parent_path(), folder.filename());
    if (removed) return;
    if (sleep)
      sleep(pause);
    else
      std::this_thread::sleep_for(pause);
  }
}

void start_profile_folder_removal(fs::path folder) {
  std::thread([folder = std::move(folder)] { remove_profile_folder(folder); }).detach();
}

bool product_version_is_14_or_newer(std::string_view text) {
  constexpr std::string_view key = "<key>ProductVersion</key>";
  auto k = text.find(key);
  if (k == std::string_view::npos) return false;
  text.remove_prefix(k + key.size());
  auto s = text.find("<string>");
  if (s == std::string_view::npos) return false;
  text.remove_prefix(s + 8);
  // Keeps the major part: "14.5</string>" becomes "14", and "10.15.7</string>" becomes "10".
  text = text.substr(0, text.find('.'));
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t major = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), major);
  // The number must use up the whole text: "14b" is refused.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  return major >= 14;
}

bool macos_14_or_newer() {
  std::ifstream in("/System/Library/CoreServices/SystemVersion.plist", std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Anything that is not UTF-8 text answers false, like a compact binary property list (NUL bytes included).
  if (text.find('\0') != std::string::npos || !is_valid_utf8(text)) return false;
  return product_version_is_14_or_newer(text);
}

}  // namespace kelm
