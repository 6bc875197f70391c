/*
 * Holds the command table, the gate that page calls pass through, the settings file and a few
 * process-wide values. A call enters at handle_invoke, which checks the name and the calling view,
 * serves open_url itself and sends the rest to Commands::dispatch. Dispatch runs a quick command
 * on the spot or spawns a task, and the answer goes back through the call's respond function.
 * Settings are read as a whole or not at all, and are written back through an atomic file
 * replacement.
 */
#include "lib.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "errlog.h"
#include "platform/paths.h"
#include "store.h"

namespace kelm {

// ---- Commands -------------------------------------------------------------------------------------------

void Commands::quick(std::string name, QuickBody body) {
  // Registering a name again replaces the earlier entry, whichever kind it was.
  table_.insert_or_assign(std::move(name), Entry{CommandKind::quick, std::move(body), {}});
}

void Commands::task(std::string name, TaskBody body) {
  table_.insert_or_assign(std::move(name), Entry{CommandKind::task, {}, std::move(body)});
}

bool Commands::has(std::string_view name) const { return table_.find(name) != table_.end(); }

std::optional<CommandKind> Commands::kind(std::string_view name) const {
  auto it = table_.find(name);
  if (it == table_.end()) return std::nullopt;
  return it->second.kind;
}

std::vector<std::string> Commands::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : table_) out.push_back(name);
  return out;
}

// True means the command was found and taken on, not that it succeeded. On false nothing has been
// answered, and the caller must do it.
bool Commands::dispatch(Call call) const {
  auto it = table_.find(call.cmd);
  if (it == table_.end()) return false;
  const Entry& e = it->second;
  if (e.kind == CommandKind::quick) {
    Answer a;
    try {
      a = e.quick(call);
    } catch (...) {
      // The exception goes to the log, and the page gets just the general failure text.
      log_caught_failure(std::current_exception(), call.cmd);
      a = std::unexpected(std::string(kCoreFailureText));
    }
    call.answer(std::move(a));
    return true;
  }
  // The task owns the call; nothing waits for it or cancels it.
  auto respond = call.respond;
  // The failure handler needs both after the call has been moved into the task, so they are copied
  // before the spawn.
  auto where = call.cmd;
  rt::spawn(
      [body = e.task, call = std::move(call)]() mutable -> rt::Awaitable<void> {
        // Copied again because the next line moves the call, and its respond with it, into the
        // body.
        auto respond = call.respond;
        Answer a = co_await body(std::move(call));
        (*respond)(std::move(a));
      },
      [respond, where](std::exception_ptr ex) {
        log_caught_failure(ex, where);
        (*respond)(std::unexpected(std::string(kCoreFailureText)));
      });
  return true;
}

namespace {

Commands build_command_table() {
  Commands c;
  register_lib_commands(c);
  register_errlog_commands(c);
  return c;
}

}  // namespace

const Commands& command_table() {
  // Built once, on first use, and constant from then on, so lookups need no lock.
  static const Commands table = build_command_table();
  return table;
}

void handle_invoke(Call call, std::string_view app_origin) {
  const Commands& table = command_table();
  bool granted_name = table.has(call.cmd);
  for (auto op : permissions::kShellOperations) granted_name = granted_name || call.cmd == op;
  // An unknown name and a view without the grant get the same refusal, before any argument is
  // read.
  if (!granted_name || !permissions::view_granted(call.label, call.origin, app_origin)) {
    call.answer(std::unexpected(permissions::refusal(call.cmd)));
    return;
  }
  // Handled ahead of the table, so a table entry named open_url would never be reached from here.
  if (call.cmd == "open_url") {
    // The system opener's open-address operation, with its scope.
    auto url = args::read<std::string>(call, "url");
    if (!url) return call.answer(std::unexpected(url.error()));
    if (!permissions::opener_allows(*url))
      return call.answer(std::unexpected("Not allowed to open url " + *url));
    if (Shell* s = shell()) s->open_external(*url);
    return call.answer(Json(nullptr));
  }
  // Name and responder are kept back because dispatch consumes the call. A shell operation that
  // passed the gate but has neither a branch above nor a table entry ends as not found.
  std::string name = call.cmd;
  auto respond = call.respond;
  if (!table.dispatch(std::move(call))) (*respond)(std::unexpected(permissions::not_found(name)));
}

// ---- Settings -------------------------------------------------------------------------------------------

namespace {

// Settings are all-or-nothing: any fault gives every field absent.
template <class T>
bool take(const Json& v, std::optional<T>& out) {
  // Null means absent and is no fault. A wrong type makes the caller drop everything: with
  // language "hi" and sketchbook "no", the language is lost as well, because "no" is not a
  // boolean.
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
  // One set of keys for each object still open, innermost last, so the same key may appear in an
  // outer and an inner object. {"a":{"x":1},"x":2} passes and {"a":1,"a":2} does not. The check
  // has to watch the parser's events because the finished value no longer shows that a key came
  // twice.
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
    // Text that does not parse is refused in the same way as a repeated key.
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
  if (has_duplicate_keys(text)) return {};
  Settings s;
  bool ok = true;
  if (j.is_object()) {
    auto field = [&](const char* key, auto& out) {
      // Keys other than the four are ignored, though a repeated key inside their values still
      // voids the whole text.
      if (auto it = j.find(key); it != j.end()) ok = ok && take(*it, out);
    };
    field("environment", s.environment);
    field("language", s.language);
    field("sketchbook", s.sketchbook);
    field("shared", s.shared);
  } else if (j.is_array()) {
    // The same four values as an array, in order; missing trailing values are absent, extra ones refused.
    if (j.size() > 4) return {};
    // The position decides the field: [null,"ta"] sets the language and leaves the other three
    // absent.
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
    // An absent field is written as null, which take reads back as absent, so all four keys are
    // always in the file.
    if (v) j[key] = *v;
    else j[key] = nullptr;
  };
  put("environment", s.environment);
  put("language", s.language);
  put("sketchbook", s.sketchbook);
  put("shared", s.shared);
  return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::filesystem::path> settings_path() {
  auto dir = paths::app_config_dir();
  if (!dir) return std::nullopt;
  return *dir / "settings.json";
}

// A missing folder or file reads the same as broken text: every field absent.
Settings read_settings() {
  auto path = settings_path();
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_settings(ss.str());
}

// Writes the whole file from these four fields; any other key it held before is gone afterwards.
std::expected<void, std::string> save_settings(const Settings& s) {
  auto path = settings_path();
  if (!path) return std::unexpected(std::string("no settings folder on this computer"));
  return write_file_atomically(*path, settings_text(s));
}

namespace {
std::atomic<bool> low_spec_flag{false};
Guarded<std::string> site_language_slot;
}  // namespace

// Relaxed order is enough because no other data is published through this flag.
bool low_spec() { return low_spec_flag.load(std::memory_order_relaxed); }
void set_low_spec_flag(bool on) { low_spec_flag.store(on, std::memory_order_relaxed); }
// Returns a copy made under the lock, so the caller's string stays valid when the slot changes.
std::string site_language() {
  std::lock_guard l(site_language_slot.m);
  return site_language_slot.value;
}

void register_lib_commands(Commands&) {}

// ---- Setup ----------------------------------------------------------------------------------------------

std::string keychain_service_for(std::string_view id) {
  constexpr std::string_view base = "org.kelmhub.studio";
  if (id == base) return std::string(id);
  // Accepts the base followed by a dot and at least one more character: the base plus ".dev" is
  // kept, while the base plus a bare "." or plus "s.dev" falls back to the base itself.
  if (id.size() > base.size() + 1 && id.substr(0, base.size()) == base && id[base.size()] == '.')
    return std::string(id);
  return std::string(base);
}

const std::string& keychain_service() {
  static const std::string name = keychain_service_for(paths::kAppIdentifier);
  return name;
}

}  // namespace kelm
