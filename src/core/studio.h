#pragma once
// The main shared state `Studio` with the person's `Settings` (settings.json), and the settings commands.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/commands.h"
#include "core/guarded.h"
#include "platform/runtime.h"
#include "platform/shell.h"

namespace kelm {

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

// Process-wide value the front end sets at every start.
bool low_spec();
void set_low_spec_flag(bool on);

// One of the studio's languages: en, hi, ta, te.
bool is_language_id(std::string_view id);

// Changes one field of the settings under their lock and writes the file. A write that fails puts the field
// back, so what the page is told always matches what is on disk.
Result<void> change_settings(Studio& studio, const std::function<void(Settings&)>& change);

// set_language, set_shared, set_sketchbook, set_low_spec, asleep_count, set_color_scheme.
void register_studio_commands(Commands& c);

}  // namespace kelm
