/*
 * Keeps the person's settings in memory and in one JSON file, and registers the commands that
 * change them. Reading is all or nothing: one bad value or repeated key yields the empty settings.
 * A command that changes a setting goes through change_settings, which holds the settings lock
 * while it edits, writes the file and, if need be, rolls back. The low-spec flag stands apart as a
 * process-wide atomic that is not saved.
 */
#include "core/studio.h"

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "core/files.h"
#include "platform/paths.h"

namespace kelm {

// ---- Settings -------------------------------------------------------------------------------------------

namespace {

// Settings are all-or-nothing: any fault gives every field absent.
template <class T>
bool take(const Json& v, std::optional<T>& out) {
  // Null counts as absent: it is accepted and leaves `out` empty, which matches the nulls
  // settings_text writes.
  if (v.is_null()) return true;
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return false;
  } else {
    if (!v.is_string()) return false;
  }
  out = v.get<T>();
  return true;
}

// Refuses a JSON text that holds the same key twice in any object.
bool has_duplicate_keys(std::string_view text) {
  bool dup = false;
  // One key set per open object, innermost last, so {"a":{"a":1}} passes while {"a":1,"a":2} fails
  // at the second insert.
  std::vector<std::set<std::string>> seen;
  Json::parser_callback_t cb = [&](int depth, Json::parse_event_t ev, Json& parsed) {
    (void)depth;
    if (ev == Json::parse_event_t::object_start) seen.emplace_back();
    if (ev == Json::parse_event_t::object_end && !seen.empty()) seen.pop_back();
    if (ev == Json::parse_event_t::key && !seen.empty())
      if (!seen.back().insert(parsed.get<std::string>()).second) dup = true;
    return true;
  };
  try {
    Json parsed = Json::parse(text, cb);
  } catch (...) {
    return true;
  }
  return dup;
}

}  // namespace

Settings parse_settings(std::string_view text) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (...) {
    return {};
  }
  // Json::parse accepts repeated keys silently, so the text is parsed a second time to look for
  // them.
  if (has_duplicate_keys(text)) return {};
  Settings s;
  bool ok = true;
  if (j.is_object()) {
    auto field = [&](const char* key, auto& out) {
      // An unknown key is ignored. Once one field fails, `ok` stays false and the good fields are
      // dropped too.
      if (auto it = j.find(key); it != j.end()) ok = ok && take(*it, out);
    };
    field("environment", s.environment);
    field("language", s.language);
    field("sketchbook", s.sketchbook);
    field("shared", s.shared);
  } else if (j.is_array()) {
    // The same four values as an array, in order; missing trailing values are absent, extra ones refused.
    if (j.size() > 4) return {};
    if (j.size() > 0) ok = ok && take(j[0], s.environment);
    if (j.size() > 1) ok = ok && take(j[1], s.language);
    if (j.size() > 2) ok = ok && take(j[2], s.sketchbook);
    if (j.size() > 3) ok = ok && take(j[3], s.shared);
  } else {
    return {};
  }
  return ok ? s : Settings{};
}

std::string settings_text(const Settings& s) {
  OrderedJson j;
  auto put = [&](const char* key, const auto& v) {
    if (v) j[key] = *v;
    else j[key] = nullptr;
  };
  put("environment", s.environment);
  put("language", s.language);
  put("sketchbook", s.sketchbook);
  put("shared", s.shared);
  // Invalid UTF-8 in a value is written as the replacement character; the default handler would
  // throw instead.
  return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::filesystem::path> settings_path() {
  auto dir = paths::app_config_dir();
  if (!dir) return std::nullopt;
  return *dir / "settings.json";
}

Settings read_settings() {
  auto path = settings_path();
  if (!path) return {};
  auto text = read_whole_file(*path);
  return text ? parse_settings(*text) : Settings{};
}

std::expected<void, std::string> save_settings(const Settings& s) {
  auto path = settings_path();
  if (!path) return std::unexpected(std::string("no settings folder on this computer"));
  return write_file_atomically(*path, settings_text(s));
}

namespace {
// Relaxed order is enough because no other data is published through this flag.
std::atomic<bool> low_spec_flag{false};
}  // namespace

bool low_spec() { return low_spec_flag.load(std::memory_order_relaxed); }
void set_low_spec_flag(bool on) { low_spec_flag.store(on, std::memory_order_relaxed); }

bool is_language_id(std::string_view id) { return id == "en" || id == "hi" || id == "ta" || id == "te"; }

Result<void> change_settings(Studio& studio, const std::function<void(Settings&)>& change) {
  // The lock covers the file write too, so two changes reach the disk in the order they were made.
  // `change` runs under it and must not touch studio.settings itself, as the mutex is not
  // recursive.
  return studio.settings.with([&](Settings& settings) -> Result<void> {
    Settings before = settings;
    change(settings);
    if (auto saved = save_settings(settings); !saved) {
      settings = before;
      return fail("could not save the setting: " + saved.error());
    }
    return {};
  });
}

void register_studio_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.quick("set_language", reads(shared<Studio>("studio"), arg<S>("language")),
          [](Studio& studio, const S& language) -> Result<void> {
            if (!is_language_id(language)) return fail("unknown language");
            return change_settings(studio, [&](Settings& s) { s.language = language; });
          });
  c.quick("set_shared", reads(shared<Studio>("studio"), arg<bool>("on")), [](Studio& studio, bool on) {
    return change_settings(studio, [&](Settings& s) { s.shared = on; });
  });
  c.quick("set_sketchbook", reads(shared<Studio>("studio"), arg<bool>("on")), [](Studio& studio, bool on) {
    // Views hear of the new value after it is on disk and the settings lock is released; a failed
    // save emits nothing.
    auto r = change_settings(studio, [&](Settings& s) { s.sketchbook = on; });
    if (r)
      if (Shell* sh = shell()) sh->emit_all("sketchbook", Json{{"setting", on}});
    return r;
  });
  c.quick("set_low_spec", reads(arg<bool>("on")), [](bool on) -> Result<void> {
    set_low_spec_flag(on);
    return {};
  });
  c.quick("asleep_count", reads(shared<Studio>("studio")), [](Studio& studio) -> Result<std::size_t> {
    return studio.asleep_views.with([](const auto& views) { return views.size(); });
  });
  c.quick("set_color_scheme", reads(arg<S>("scheme")), [](const S& scheme) -> Result<void> {
    Shell* sh = shell();
    if (!sh) return fail("the studio window is missing");
    // A shell may exist without its main view, so the label is looked up before the call.
    auto labels = sh->view_labels();
    if (std::find(labels.begin(), labels.end(), "shell") == labels.end()) return fail("the studio window is missing");
    return sh->set_color_scheme("shell", scheme);
  });
}

}  // namespace kelm
