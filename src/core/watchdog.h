#pragma once
// The page watchdog (reloads the shell page when it stops answering after the computer slept or after a long
// absence of the studio window), the idle-view sweeper and the profile-folder remover: the core's background
// workers on plain threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/guarded.h"
#include "core/studio.h"
#include "platform/shell.h"

namespace kelm {

// ---- Page watchdog ------------------------------------------------------------------------------------------

inline constexpr std::uint64_t kSleepGapMs = 330'000;
inline constexpr std::uint64_t kLongAbsenceMs = 1'800'000;
inline constexpr std::uint64_t kCheckSpacingMs = 60'000;
inline constexpr std::uint64_t kReloadSpacingMs = 600'000;

// The page's answer to a ping.
struct Pong {
  bool drawn = false;
  bool text = false;
  bool visible = false;
  bool operator==(const Pong&) const = default;
};

// One-way queue from `watchdog_pong` to the waiting check; a send never blocks.
class PongChannel {
 public:
  void send(Pong p);
  // Waits until a reply came or `deadline` passed on the monotonic clock.
  std::optional<Pong> wait_until(std::chrono::steady_clock::time_point deadline);
  std::optional<Pong> take();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<Pong> reply_;
};

// What the watchdog needs from the world: clocks, waits, the studio window and the shell view. The defaults are
// the real ones; the GTK side fills in the window question and the reload, tests replace the rest.
struct DogHost {
  // Wall time in ms since the epoch (0 before it).
  std::function<std::uint64_t()> wall_ms;
  // Sleeps the whole duration (a signal does not cut it short).
  std::function<void(std::chrono::milliseconds)> sleep;
  // Waits for one reply on the channel for at most the given time, counted on the monotonic clock.
  std::function<std::optional<Pong>(PongChannel&, std::chrono::milliseconds)> wait_reply;
  // The window labelled `studio` exists and is visible, not minimised and focused (each asked on the main loop;
  // a failed question counts as false). Called outside every lock of `Dog`.
  std::function<bool()> studio_window_visible;
  // Sends a watchdog event with the ping number to the view `shell` only.
  std::function<void(const std::string& event, std::uint64_t n)> send_event;
  // True when a web view labelled `shell` exists.
  std::function<bool()> shell_view_exists;
  // The web view's own reload of the page it shows; fire and forget.
  std::function<void()> reload_shell_view;
  // Starts a detached thread.
  std::function<void(std::function<void()>)> start_thread;
};
// The real host: system clocks, kelm::shell() for the events and the view look-up (reload by script unless the
// shell sets `reload_shell_view`), window question answering false until set.
DogHost real_dog_host();

// The watchdog's shared state, registered last by the setup step.
struct Dog {
  struct Times {
    std::optional<std::uint64_t> last_tick_ms;
    std::optional<std::uint64_t> hidden_since_ms;
    std::optional<std::uint64_t> last_check_ms;
    std::optional<std::uint64_t> last_reload_ms;
    std::uint64_t long_absence_ms = kLongAbsenceMs;
    bool slept = false;
  };
  struct PendingPong {
    std::uint64_t awaited = 0;
    std::shared_ptr<PongChannel> sender;
  };

  explicit Dog(DogHost h = real_dog_host()) : host(std::move(h)) {}

  Guarded<Times> times;
  std::atomic<std::uint64_t> ping_counter{0};
  Guarded<PendingPong> pending_pong;
  std::atomic<bool> check_busy{false};
  DogHost host;
};

// The due rule shared by the timer and the focus evaluation; runs under `times`' lock. Gives `came_back` when a
// check must start.
std::optional<bool> watchdog_due(Dog::Times& t, bool visible, std::uint64_t now);
// One pass of the timer (without its 30 s sleep).
void watchdog_tick(const std::shared_ptr<Dog>& dog);
// Timer thread body: a pass at once, then one every 30 s. Never returns.
[[noreturn]] void watchdog_timer(std::shared_ptr<Dog> dog);
// The focus evaluation for a focus change of the studio window.
void watchdog_on_focus(const std::shared_ptr<Dog>& dog);
// For the window-event handler: when `Dog` is registered, runs the focus evaluation on a new thread.
void on_studio_focus_changed();
// Starts a check thread unless one exists.
void spawn_watchdog_check(const std::shared_ptr<Dog>& dog, bool came_back);
// Body of the check thread.
void watchdog_check(const std::shared_ptr<Dog>& dog, bool came_back);
// Sends one numbered event to the shell page and waits for the matching reply.
std::optional<Pong> ping_shell_page(Dog& dog, const std::string& event, std::chrono::milliseconds wait);
// The page's answer (`watchdog_pong`): handed to the waiting check when `n` is the awaited number.
void deliver_pong(Dog& dog, std::uint64_t n, bool drawn, bool text, bool visible);
// The same for the registered `Dog`; does nothing before it is registered.
void deliver_pong(std::uint64_t n, bool drawn, bool text, bool visible);

// watchdog_pong.
void register_watchdog_commands(Commands& c);

// ---- Idle-view sweeper --------------------------------------------------------------------------------------

struct SweeperTimings {
  std::chrono::milliseconds pause_normal{60'000};
  std::chrono::milliseconds pause_low_spec{15'000};
  std::chrono::milliseconds idle_normal{300'000};
  std::chrono::milliseconds idle_low_spec{45'000};
  std::size_t asleep_kept_low_spec = 2;
};

struct SweeperHost {
  std::function<Studio::Instant()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<bool()> low_spec = [] { return kelm::low_spec(); };
  // Puts a candidate view to sleep; true when it now sleeps (its label is then marked asleep). WebKitGTK 4.1 cannot
  // suspend a loaded view, so the shell ends the view's web process and reloads its address when it is shown again.
  std::function<bool(const std::string& label)> suspend_view = [](const std::string& label) {
    Shell* s = shell();
    return s && s->end_web_process(label).has_value();
  };
};

// True for labels of tool, pane and sealed views that may be put to sleep.
bool sleep_candidate_label(std::string_view label);
// Labels of views off screen for at least `idle_limit` and not asleep, in the map's order.
std::vector<std::string> collect_sleepy_windows(const std::unordered_map<std::string, Studio::Instant>& hidden_since,
                                                const std::unordered_set<std::string>& asleep,
                                                std::chrono::milliseconds idle_limit, Studio::Instant now);
// One pass after the pause: the candidates' step and, in low-spec mode, the closing of all but the most recently
// hidden asleep views.
void sweep_idle_views(Studio& studio, bool low_spec, const SweeperTimings& timings, SweeperHost& host);
// Thread body, started once by the setup step: hands the shell the handler of crashed web processes, then sweeps.
// Never returns.
[[noreturn]] void idle_window_sweeper(SweeperTimings timings = {}, SweeperHost host = {});

// ---- Crashed web processes ----------------------------------------------------------------------------------

// A view whose web process crashes this often within the window is not reloaded again: it shows the crash page.
inline constexpr std::size_t kCrashesBeforeGivingUp = 3;
inline constexpr std::chrono::milliseconds kCrashWindow{60'000};

enum class AfterCrash { reload, reload_when_shown, give_up };

// Counts each view's web-process crashes over the last minute and says what becomes of the view.
class ViewCrashes {
 public:
  AfterCrash record(const std::string& label, bool on_screen, Studio::Instant now);

 private:
  Guarded<std::unordered_map<std::string, std::vector<Studio::Instant>>> recent_;
};

// Logs the crash and has the shell reload the view (now, or when it is next shown) or show the crash page.
void on_web_process_crashed(ViewCrashes& crashes, Shell& shell, const std::string& label, const std::string& reason,
                            bool on_screen, Studio::Instant now);
// Sets the shell's handler of crashed web processes: one count for the process, the steady clock, and `Studio`'s
// shown views for what is on screen (views other than tool, pane and sealed views always are).
void watch_web_processes(Shell& shell);

// ---- Small system helpers -----------------------------------------------------------------------------------

// Removes a web-profile folder with up to `tries` attempts `pause` apart, never following a link (a link in its
// place goes itself); reports nothing.
void remove_profile_folder(std::filesystem::path folder, int tries = 40,
                           std::chrono::milliseconds pause = std::chrono::milliseconds(500),
                           const std::function<bool(const std::filesystem::path&)>& remove = {},
                           const std::function<void(std::chrono::milliseconds)>& sleep = {});
// Starts remove_profile_folder on a detached thread of its own.
void start_profile_folder_removal(std::filesystem::path folder);

// Whether a SystemVersion property list names macOS 14 or later.
bool product_version_is_14_or_newer(std::string_view plist_text);
// Reads /System/Library/CoreServices/SystemVersion.plist anew; false wherever it is missing (so on Linux).
bool macos_14_or_newer();

}  // namespace kelm
