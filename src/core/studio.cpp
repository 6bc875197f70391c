#include "core/studio.h"

#include <glib.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <algorithm>
#include <sstream>

#include "core/errlog/errlog.h"
#include "coursework/easel_store.h"
#include "stores/ai_help.h"
#include "signin/api_client.h"
#include "signin/signin.h"
#include "stores/store_kit.h"
#include "stores/caught_moments.h"
#include "stores/outbox.h"
#include "windows/panes.h"
#include "coursework/easel_versions.h"
#include "servers/server_list.h"
#include "windows/child_views.h"
#include "core/watchdog.h"
#include "platform/buildconfig.h"
#include "platform/paths.h"
#include "core/files.h"

namespace kelm {

// ---- Commands -------------------------------------------------------------------------------------------

void Commands::quick(std::string name, QuickBody body) {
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

bool Commands::dispatch(Call call) const {
  auto it = table_.find(call.cmd);
  if (it == table_.end()) return false;
  const Entry& e = it->second;
  if (e.kind == CommandKind::quick) {
    Answer a;
    try {
      a = e.quick(call);
    } catch (...) {
      log_caught_failure(std::current_exception(), call.cmd);
      a = std::unexpected(std::string(kCoreFailureText));
    }
    call.answer(std::move(a));
    return true;
  }
  // The task owns the call; nothing waits for it or cancels it.
  auto respond = call.respond;
  auto where = call.cmd;
  rt::spawn(
      [body = e.task, call = std::move(call)]() mutable -> rt::Awaitable<void> {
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
  register_shell_commands(c);
  register_panes_commands(c);
  register_servers_commands(c);
  register_caught_commands(c);
  register_outbox_commands(c);
  register_account_commands(c);
  register_projects_commands(c);
  // The sign-in first: it wires the signed-in user into the stores registered after it.
  register_auth_commands(c);
  register_api_commands(c);
  register_qovi_commands(c);
  register_aihelp_commands(c);
  register_caught_user_commands(c);
  register_outbox_user_commands(c);
  return c;
}

}  // namespace

const Commands& command_table() {
  static const Commands table = build_command_table();
  return table;
}

void handle_invoke(Call call, std::string_view app_origin) {
  const Commands& table = command_table();
  bool granted_name = table.has(call.cmd);
  for (auto op : permissions::kShellOperations) granted_name = granted_name || call.cmd == op;
  if (!granted_name || !permissions::view_granted(call.label, call.origin, app_origin)) {
    call.answer(std::unexpected(permissions::refusal(call.cmd)));
    return;
  }
  if (call.cmd == "open_url") {
    // The system opener's open-address operation, with its scope.
    auto url = args::read<std::string>(call, "url");
    if (!url) return call.answer(std::unexpected(url.error()));
    if (!permissions::opener_allows(*url))
      return call.answer(std::unexpected("Not allowed to open url " + *url));
    if (Shell* s = shell()) s->open_external(*url);
    return call.answer(Json(nullptr));
  }
  // The calling page's own window: close it (asking the page first, as its close button does), say that the page
  // has taken a close request, or destroy it once the page has decided.
  if (call.cmd == "window_close" || call.cmd == "window_close_pending" || call.cmd == "window_destroy") {
    if (Shell* s = shell()) {
      if (call.cmd == "window_close") (void)s->request_close_window(call.window);
      else if (call.cmd == "window_close_pending") s->close_request_taken(call.window);
      else s->destroy_window(call.window);
    }
    return call.answer(Json(nullptr));
  }
  std::string name = call.cmd;
  auto respond = call.respond;
  if (!table.dispatch(std::move(call))) (*respond)(std::unexpected(permissions::not_found(name)));
}

// ---- Settings -------------------------------------------------------------------------------------------

namespace {

// Settings are all-or-nothing: any fault gives every field absent.
template <class T>
bool take(const Json& v, std::optional<T>& out) {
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
  if (has_duplicate_keys(text)) return {};
  Settings s;
  bool ok = true;
  if (j.is_object()) {
    auto field = [&](const char* key, auto& out) {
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
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_settings(ss.str());
}

std::expected<void, std::string> save_settings(const Settings& s) {
  auto path = settings_path();
  if (!path) return std::unexpected(std::string("no settings folder on this computer"));
  return write_file_atomically(*path, settings_text(s));
}

namespace {
std::atomic<bool> low_spec_flag{false};
Guarded<std::string> site_language_slot;
}  // namespace

std::function<std::string()> site_reference_host;
std::string current_environment_id() {
  auto studio = states().find<Studio>();
  if (!studio) return std::string(kProductionId);
  std::lock_guard l(studio->settings.m);
  return current_environment_id(studio->settings.value);
}

bool low_spec() { return low_spec_flag.load(std::memory_order_relaxed); }
void set_low_spec_flag(bool on) { low_spec_flag.store(on, std::memory_order_relaxed); }
std::string site_language() {
  std::lock_guard l(site_language_slot.m);
  return site_language_slot.value;
}

namespace {

bool is_language_id(std::string_view id) { return id == "en" || id == "hi" || id == "ta" || id == "te"; }

// Changes one field under the settings lock and writes the file. A write that fails puts the field back, so
// what the page is told always matches what is on disk.
template <class Change>
Answer change_settings(Studio& studio, Change change) {
  std::lock_guard l(studio.settings.m);
  Settings before = studio.settings.value;
  change(studio.settings.value);
  if (auto saved = save_settings(studio.settings.value); !saved) {
    studio.settings.value = before;
    return std::unexpected("could not save the setting: " + saved.error());
  }
  return Json(nullptr);
}

// Rebuilds a course-site address with kelmlang=<language> as its last query pair.
std::string with_site_language(GUri* uri, const std::string& language) {
  std::string query;
  if (const char* q = g_uri_get_query(uri)) {
    std::string_view rest(q);
    while (!rest.empty()) {
      auto amp = rest.find('&');
      std::string_view pair = rest.substr(0, amp);
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
      if (pair.empty()) continue;
      auto eq = pair.find('=');
      std::string name = form_decode(pair.substr(0, eq));
      std::string value = eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
      if (name == "kelmlang") continue;
      if (!query.empty()) query += '&';
      query += form_encode(name) + "=" + form_encode(value);
    }
  }
  if (!query.empty()) query += '&';
  query += "kelmlang=" + form_encode(language);
  GUri* out = g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri), g_uri_get_userinfo(uri), g_uri_get_host(uri),
                          g_uri_get_port(uri), g_uri_get_path(uri), query.c_str(), g_uri_get_fragment(uri));
  char* text = g_uri_to_string(out);
  std::string result = text ? text : "";
  g_free(text);
  g_uri_unref(out);
  return result;
}

}  // namespace

std::string form_decode(std::string_view s) {
  std::string plus(s);
  for (char& ch : plus)
    if (ch == '+') ch = ' ';
  std::string out;
  for (std::size_t i = 0; i < plus.size(); ++i) {
    if (plus[i] == '%' && i + 2 < plus.size() && std::isxdigit(static_cast<unsigned char>(plus[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(plus[i + 2]))) {
      out += static_cast<char>(std::stoi(plus.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += plus[i];
    }
  }
  return out;
}

std::string form_encode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : s) {
    if (std::isalnum(ch) || ch == '*' || ch == '-' || ch == '.' || ch == '_') out += static_cast<char>(ch);
    else if (ch == ' ') out += '+';
    else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

std::optional<std::string> site_language_reload_url(std::string_view url, std::string_view reference_host,
                                                    const std::string& language) {
  std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return std::nullopt;
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  std::optional<std::string> out;
  if (host == reference_host && !path.starts_with("/wp-admin")) out = with_site_language(uri, language);
  g_uri_unref(uri);
  return out;
}

namespace {

constexpr const char* kNavScripts[][2] = {
    {"back", "if (history.length > 1) history.back()"},
    {"forward", "history.forward()"},
    {"reload", "location.reload()"},
};

const char* nav_script(std::string_view action) {
  for (auto& [name, script] : kNavScripts)
    if (action == name) return script;
  return nullptr;
}

bool has_view(Shell& sh, const std::string& label) {
  auto labels = sh.view_labels();
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

bool is_sealed_id(std::string_view id) {
  if (id.empty() || id.size() > 40 || id.front() == '-' || id.back() == '-') return false;
  if (id.find("--") != std::string_view::npos) return false;
  return std::all_of(id.begin(), id.end(), [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-'; });
}

bool is_panel_key(std::string_view key) {
  if (key.size() > 60) return false;
  auto colon = key.find(':');
  std::string_view kind = key.substr(0, colon);
  static constexpr std::string_view kinds[] = {"crit", "wall", "tool", "easel", "handin", "sealed", "lecture", "timetable"};
  if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) return false;
  // The id after the first ':' follows the sealed-id rule, so a second ':' is refused.
  return colon == std::string_view::npos || is_sealed_id(key.substr(colon + 1));
}

OrderedJson studio_state(Studio& studio) {
  bool sketchbook, shared;
  {
    std::lock_guard l(studio.settings.m);
    sketchbook = studio.settings.value.sketchbook_on();
  }
  {
    std::lock_guard l(studio.settings.m);
    shared = studio.settings.value.shared_on();
  }
  OrderedJson environments = environments_json();
  std::string environment = current_environment(studio).id;
  std::optional<std::string> active;
  {
    std::lock_guard l(studio.active.m);
    active = studio.active.value;
  }
  std::optional<std::string> language;
  OrderedJson servers;
  {
    std::lock_guard l(studio.settings.m);
    language = studio.settings.value.language;
    servers = servers_field();
  }
  OrderedJson out;
  out["environments"] = std::move(environments);
  out["environment"] = environment;
  out["active"] = active ? OrderedJson(*active) : OrderedJson(nullptr);
  out["version"] = std::string(build::kVersion);
  out["language"] = language ? OrderedJson(*language) : OrderedJson(nullptr);
  out["sketchbook"] = sketchbook;
  out["shared"] = shared;
  out["servers"] = std::move(servers);
  out["serversOn"] = read_servers_switch();
  return out;
}

void register_lib_commands(Commands& c) {
  c.quick("studio_state", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    return studio_state(**studio);
  });
  c.quick("watchdog_pong", [](const Call& call) -> Answer {
    auto a = args::read_all<std::uint64_t, bool, bool, bool>(call, "n", "drawn", "text", "visible");
    if (!a) return std::unexpected(a.error());
    // A pong that comes before the watchdog exists, or answers another ping, is dropped inside.
    deliver_pong(std::get<0>(*a), std::get<1>(*a), std::get<2>(*a), std::get<3>(*a));
    return Json(nullptr);
  });
  c.quick("sealed_nav", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto a = args::read_all<std::string, std::string>(call, "id", "action");
    if (!a) return std::unexpected(a.error());
    auto& [id, action] = *a;
    if (!is_sealed_id(id)) return std::unexpected(std::string("not a system"));
    Shell* sh = shell();
    std::string label = "sealed-" + current_environment_id() + "-" + id;
    if (!sh || !has_view(*sh, label)) return std::unexpected(std::string("not open"));
    const char* script = nav_script(action);
    if (!script) return std::unexpected(std::string("unknown action"));
    if (auto r = sh->eval(label, script); !r) return std::unexpected(r.error());
    return Json(nullptr);
  });
  c.quick("panel_window_close", [](const Call& call) -> Answer {
    auto key = args::read<std::string>(call, "key");
    if (!key) return std::unexpected(key.error());
    if (!is_panel_key(*key)) return std::unexpected(std::string("not a panel"));
    std::string suffix = "-" + *key;
    std::replace(suffix.begin(), suffix.end(), ':', '-');
    if (Shell* sh = shell())
      for (const auto& label : sh->window_labels())
        if (label.starts_with("own-") && label.ends_with(suffix)) (void)sh->request_close_window(label);
    return Json(nullptr);
  });
  c.quick("set_language", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto language = args::read<std::string>(call, "language");
    if (!language) return std::unexpected(language.error());
    if (!is_language_id(*language)) return std::unexpected(std::string("unknown language"));
    return change_settings(**studio, [&](Settings& s) { s.language = *language; });
  });
  c.quick("set_shared", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto on = args::read<bool>(call, "on");
    if (!on) return std::unexpected(on.error());
    return change_settings(**studio, [&](Settings& s) { s.shared = *on; });
  });
  c.quick("set_sketchbook", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto on = args::read<bool>(call, "on");
    if (!on) return std::unexpected(on.error());
    auto r = change_settings(**studio, [&](Settings& s) { s.sketchbook = *on; });
    if (r)
      if (Shell* sh = shell()) sh->emit_all("sketchbook", Json{{"setting", *on}});
    return r;
  });
  c.quick("set_low_spec", [](const Call& call) -> Answer {
    auto on = args::read<bool>(call, "on");
    if (!on) return std::unexpected(on.error());
    set_low_spec_flag(*on);
    return Json(nullptr);
  });
  c.quick("asleep_count", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    std::lock_guard l((*studio)->asleep_views.m);
    return Json((*studio)->asleep_views.value.size());
  });
  c.quick("set_site_language", [](const Call& call) -> Answer {
    auto studio = state<Studio>(call, "studio");
    if (!studio) return std::unexpected(studio.error());
    auto language = args::read<std::string>(call, "language");
    if (!language) return std::unexpected(language.error());
    if (!is_language_id(*language)) return std::unexpected(std::string("unknown language"));
    std::string previous;
    {
      std::lock_guard l(site_language_slot.m);
      previous = std::exchange(site_language_slot.value, *language);
    }
    if (previous.empty() || previous == *language) return Json(nullptr);
    Shell* sh = shell();
    if (!sh) return Json(nullptr);
    std::string reference = site_reference_host ? site_reference_host() : std::string();
    for (const auto& label : sh->view_labels()) {
      if (!label.starts_with("tool-") && !label.starts_with("pane-") && !label.starts_with("sealed-")) continue;
      auto url = sh->view_url(label);
      if (!url) continue;
      if (auto next = site_language_reload_url(*url, reference, *language)) (void)sh->load(label, *next);
    }
    return Json(nullptr);
  });
  c.quick("set_color_scheme", [](const Call& call) -> Answer {
    auto scheme = args::read<std::string>(call, "scheme");
    if (!scheme) return std::unexpected(scheme.error());
    Shell* sh = shell();
    if (!sh) return std::unexpected(std::string("the studio window is missing"));
    auto labels = sh->view_labels();
    if (std::find(labels.begin(), labels.end(), "shell") == labels.end())
      return std::unexpected(std::string("the studio window is missing"));
    if (auto r = sh->set_color_scheme("shell", *scheme); !r) return std::unexpected(r.error());
    return Json(nullptr);
  });
}

// ---- Setup ----------------------------------------------------------------------------------------------

std::string keychain_service_for(std::string_view id) {
  constexpr std::string_view base = "org.kelmhub.studio";
  if (id == base) return std::string(id);
  if (id.size() > base.size() + 1 && id.substr(0, base.size()) == base && id[base.size()] == '.')
    return std::string(id);
  return std::string(base);
}

void clear_snapshots(const std::filesystem::path& cache_dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(cache_dir / "snapshots", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (std::filesystem::is_regular_file(it->path(), e2)) std::filesystem::remove(it->path(), e2);
  }
}

std::shared_ptr<Studio> setup_core_state() {
  (void)keychain_service();
  Settings settings = read_settings();
  states().manage(make_system_auth());
  if (auto cache = paths::app_cache_dir()) clear_snapshots(*cache);
  load_server_list_at_setup();
  // An environment that is no longer listed leaves the setting as it is; the log goes to the first environment.
  set_error_log_target(current_environment_id(settings));
  auto studio = std::make_shared<Studio>();
  {
    std::lock_guard l(studio->settings.m);
    studio->settings.value = std::move(settings);
  }
  states().manage(studio);
  if (read_servers_switch()) spawn_servers_check();
  return states().find<Studio>();
}

bool shell_navigation_filter(std::string_view url, const std::function<void(const std::string&)>& open) {
  std::string text(url);
  GError* err = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &err);
  if (!uri) {
    if (err) g_error_free(err);
    return false;
  }
  std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  int port = g_uri_get_port(uri);
  std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  bool has_fragment = g_uri_get_fragment(uri) != nullptr;
  g_uri_unref(uri);
  for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (auto& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (scheme == "https" && port == 443) port = -1;

  if (scheme == "data" || scheme == "blob" || scheme == "about") return true;
  // The app's own pages: the whole origin must match, so an http page on the same host never gets in.
  if (scheme == build::kAppScheme && host == build::kAppHost && port == -1) return true;
  if (scheme == "https" && host == build::kVideoEmbedHost && path.starts_with("/embed/")) return true;
  if (scheme == "https" && host == build::kSiteHost && port == -1 && path == "/kelm-player/" && !has_fragment)
    return true;
  if ((scheme == "http" || scheme == "https") && open) open(text);
  return false;
}

const std::string& keychain_service() {
  static const std::string name = keychain_service_for(paths::kAppIdentifier);
  return name;
}

}  // namespace kelm
