#pragma once
// Start-up, the setup step, the command table and dispatcher, and the main shared state `Studio` with the
// person's `Settings`.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/ipc.h"
#include "platform/runtime.h"
#include "platform/shell.h"

namespace kelm {

// ---- Commands -------------------------------------------------------------------------------------------

enum class CommandKind { quick, task };

using QuickBody = std::function<Answer(const Call&)>;
using TaskBody = std::function<rt::Awaitable<Answer>(Call)>;

// The command table: each module registers its commands once (register_<module>_commands). A registered
// name is also granted to the app's own views; nothing else is.
class Commands {
 public:
  void quick(std::string name, QuickBody body);
  void task(std::string name, TaskBody body);

  bool has(std::string_view name) const;
  std::optional<CommandKind> kind(std::string_view name) const;
  std::vector<std::string> names() const;

  // Runs a quick command at once, or starts a task command detached on the runtime; false for an unknown name.
  // A task body that throws is answered with kCoreFailureText and logged; the process goes on.
  bool dispatch(Call call) const;

 private:
  struct Entry {
    CommandKind kind;
    QuickBody quick;
    TaskBody task;
  };
  std::map<std::string, Entry, std::less<>> table_;
};

// The process-wide table, built once with every module's commands.
const Commands& command_table();

// The whole road of one page call: permission check, then the dispatcher. Runs on the main thread.
// `app_origin` is the origin of the app's own pages.
void handle_invoke(Call call, std::string_view app_origin);

// ---- Settings and Studio --------------------------------------------------------------------------------

struct Settings {
  std::optional<std::string> environment;
  std::optional<std::string> language;
  std::optional<bool> sketchbook;
  std::optional<bool> shared;

  bool sketchbook_on() const { return sketchbook.value_or(true); }
  bool shared_on() const { return shared.value_or(false); }
  bool operator==(const Settings&) const = default;
};

// Reads settings.json text; anything unreadable gives every field absent.
Settings parse_settings(std::string_view text);
// The file's exact text: four keys in order, nulls for absent fields, two-space indent, no final newline.
std::string settings_text(const Settings& s);
std::optional<std::filesystem::path> settings_path();
Settings read_settings();
// Writes settings.json (through the atomic writer, so a crash mid-write cannot lose a setting).
std::expected<void, std::string> save_settings(const Settings& s);

// A member with its own lock; no member is read or written without it.
template <class T>
struct Guarded {
  Guarded() = default;
  explicit Guarded(T v) : value(std::move(v)) {}
  mutable std::mutex m;
  T value{};
};

// The last sketchbook outcome of one course.
struct SketchbookStatus {
  std::string state;  // kept, too-large, no-project, error
  std::string slug;
  std::optional<std::int64_t> at;    // kept: Unix milliseconds when the server answered
  std::optional<Json> url;           // kept: the answer's `url`, or null
  std::optional<std::string> error;  // error: the failed call's text
  bool operator==(const SketchbookStatus&) const = default;
};

struct Studio {
  using Instant = std::chrono::steady_clock::time_point;
  Guarded<Settings> settings;
  Guarded<std::optional<std::string>> active;
  Guarded<Rect> content_rect{Rect{88, 56, 800, 600}};
  Guarded<double> frame_radius;
  Guarded<std::unordered_set<std::string>> shown_views;
  Guarded<std::unordered_set<std::string>> waiting_views;
  Guarded<std::unordered_map<std::string, Instant>> view_hidden_since;
  Guarded<std::unordered_set<std::string>> asleep_views;
  Guarded<std::unordered_map<std::string, SketchbookStatus>> sketchbook_rooms;
  Guarded<std::unordered_map<std::string, Instant>> sketchbook_retry_after;
  Guarded<std::unordered_map<std::string, Instant>> sketchbook_pushed_at;
  Guarded<std::unordered_set<std::string>> sketchbook_flush_rooms;
  // Serialises show_panes from its first step to its last.
  rt::AsyncMutex panes_lock;
};

// Process-wide values the front end sets at every start.
bool low_spec();
void set_low_spec_flag(bool on);
std::string site_language();

// The host of the current environment's "lessons" service home; set by the servers module. Empty when none.
extern std::function<std::string()> site_reference_host;
// application/x-www-form-urlencoded pieces.
std::string form_decode(std::string_view s);
std::string form_encode(std::string_view s);
// The address a course-site view reloads at when the site language changes, or nothing when the view stays.
std::optional<std::string> site_language_reload_url(std::string_view url, std::string_view reference_host,
                                                    const std::string& language);

// The id of the current environment: the one settings.json names when it is listed, else the first listed
// ("production" before setup).
std::string current_environment_id();

// A sealed system's id: 1 to 40 bytes of a-z, 0-9 and '-', not beginning or ending with '-', no "--".
bool is_sealed_id(std::string_view id);
// A panel key: crit, wall, tool, easel, handin, sealed, lecture or timetable, optionally ":" and an id; <= 60 bytes.
bool is_panel_key(std::string_view key);

// The studio's state for the front end: environments, the current one, what is in front, version, settings and
// the stored servers, in that order.
OrderedJson studio_state(Studio& studio);

void register_lib_commands(Commands& c);

// ---- Studio window --------------------------------------------------------------------------------------

// Decides a navigation of the shell view: the app's own pages, data: and blob:, about:, the video-embed host's
// /embed/ pages and the site's /kelm-player/ page load; everything else is cancelled, and http(s) addresses are
// handed to the system opener through `open`.
bool shell_navigation_filter(std::string_view url, const std::function<void(const std::string&)>& open);

// ---- Setup ----------------------------------------------------------------------------------------------

// The keychain service name rule: the identifier itself when it is org.kelmhub.studio or
// org.kelmhub.studio.<something>, else org.kelmhub.studio.
std::string keychain_service_for(std::string_view identifier);
const std::string& keychain_service();

// Deletes the regular files (following links to decide) directly inside <cache>/snapshots; folders stay.
void clear_snapshots(const std::filesystem::path& cache_dir);

// The display-free part of the setup step that comes before the studio window: settings, shared states, the
// shared-computer sweep, snapshots, the server list, the run's environment and the error-log target, `Studio`.
// Answers the registered Studio.
std::shared_ptr<Studio> setup_core_state();

}  // namespace kelm
