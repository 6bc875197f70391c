/*
 * Keeps the list of added servers, stores it in servers.json and turns it into environments and
 * views. Setup loads the file into one shared list guarded by its own mutex. A new server passes
 * through two steps: look_server fetches and remembers a descriptor, then add_server takes it by
 * id, appends a record and writes the file. check_server fetches again and lets apply_check decide
 * between updating the record and blocking it. The list mutex may be held while the path mutex is
 * taken, not the other way round, and it is released before a fetch.
 */
#include "servers/server_list.h"

#include "core/errlog/errlog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/buildconfig.h"
#include "platform/crypto.h"
#include "platform/http.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "core/blocking.h"
#include "core/files.h"
#include "platform/try.h"

namespace kelm {

namespace fs = std::filesystem;
using Fail = std::unexpected<std::string>;

namespace {

constexpr std::string_view kExampleAddress = "lessons.school.ac.in";

// The outside public course platform of the swayam service.
constexpr std::string_view kSwayamHome = "https://swayam.gov.in";
// Matched through host_in_list, so subdomains of these names count as well.
const std::vector<std::string> kSwayamHosts = {"swayam.gov.in", "onlinecourses.swayam2.ac.in",
                                               "onlinecourses.nptel.ac.in", "swayam2.ac.in"};

struct CatalogueEntry {
  std::string_view id, name, about;
};
// The first row doubles as the fallback of entry(), so its position matters.
constexpr CatalogueEntry kCatalogue[] = {
    {"lessons", "Lessons", "Vaxo courses, your progress and the community"},
    {"kelmhub", "Kelmhub", "Projects and repositories"},
    {"pipelines", "Pipelines", "Automatic checks on your repositories"},
    {"design", "Design", "Penpot, for layouts and prototypes"},
    {"sketch", "Sketch", "Excalidraw, a shared whiteboard"},
    {"ai", "AI", "The AI assistant"},
    {"account", "Account", "Your profile, password and sign-in settings"},
    {"swayam", "SWAYAM", "Tavrel's courses on SWAYAM: exams and certificates, with your SWAYAM sign-in"},
};

// An unknown id gives the first row, not an error. Since service() copies the id from the row too,
// a misspelt id would turn into a second "lessons" service.
const CatalogueEntry& entry(std::string_view id) {
  for (const auto& e : kCatalogue)
    if (e.id == id) return e;
  return kCatalogue[0];
}

// The last two fields, outside and pass, start empty; swayam_service fills them afterwards.
Service service(std::string_view id, std::string start, std::string home) {
  const auto& e = entry(id);
  return Service{
      std::string(e.id), std::string(e.name), std::string(e.about), std::move(start), std::move(home), {}, {}};
}

std::vector<std::string> all_sso_hosts() {
  std::vector<std::string> out;
  for (const auto& p : sso_provider_table())
    for (auto h : p.hosts) out.emplace_back(h);
  return out;
}

Service swayam_service() {
  Service s = service("swayam", std::string(kSwayamHome), std::string(kSwayamHome));
  // A filled outside list is what lets service_for_url match this service; those with an empty
  // list are passed over.
  s.outside = kSwayamHosts;
  s.pass = all_sso_hosts();
  return s;
}

std::string trim_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

std::vector<std::string> builtin_media_services() {
  return {std::begin(build::kMediaServices), std::end(build::kMediaServices)};
}

// The extra environments of the stored servers; the caller holds the list lock.
Environment environment_of(const Stored& s) {
  const Descriptor& d = s.descriptor;
  Environment e;
  e.id = s.id;
  e.name = d.domain;
  std::string auth = trim_slashes(d.auth.base);
  e.auth = auth;
  e.gateway = trim_slashes(d.gateway);
  std::string site = trim_slashes(d.site);
  Service lessons = service("lessons", site, site);
  // Replaces the catalogue's text, which speaks of Vaxo courses, for a stored server.
  lessons.about = "Courses, your progress and the community";
  e.tools.push_back(std::move(lessons));
  // This list fixes the order of the tools. A key the descriptor lacks is skipped, and a
  // descriptor key outside the list gets no service.
  for (std::string_view key : {"kelmhub", "pipelines", "design", "sketch", "ai"}) {
    auto it = d.tools.find(std::string(key));
    if (it == d.tools.end()) continue;
    std::string home = trim_slashes(it->second);
    std::string start = key == "kelmhub" ? home + "/user/oauth2/authentik"
                        : key == "ai"    ? home + "/oauth/oidc/login"
                                         : home;
    e.tools.push_back(service(key, start, home));
  }
  e.tools.push_back(service("account", auth + "/if/user/#/settings", auth + "/if/user/#/settings"));
  if (d.swayam) e.tools.push_back(swayam_service());
  // Only a missing media list falls back to the built-in one; a list that is present but empty
  // stays empty.
  e.media = d.media.value_or(builtin_media_services());
  ServerBox box;
  box.domain = d.domain;
  box.host = address_host(s.address);
  box.calls_itself = d.name;
  box.verified = false;
  box.fingerprint = key_fingerprint(s.key);
  // Collects the hosts of the providers named in the descriptor. The table sets their order, and
  // an id it does not know adds nothing.
  for (const auto& p : sso_provider_table())
    if (std::find(d.sso.begin(), d.sso.end(), p.id) != d.sso.end())
      for (auto h : p.hosts) box.sso.emplace_back(h);
  box.sealed = d.sealed;
  box.updates = d.updates;
  // A filled box marks the environment as a stored server; builtin_environment leaves it unset.
  e.box = std::move(box);
  return e;
}


}  // namespace

// ---- Environments ---------------------------------------------------------------------------------------

Environment builtin_environment() {
  Environment e;
  e.id = std::string(kProductionId);
  e.name = std::string(build::kPlatformDomain);
  e.auth = std::string(build::kSignInBase);
  e.gateway = std::string(build::kPlatformSite) + "/kelm-api";
  std::string site(build::kPlatformSite), repo(build::kRepositoryAddress), ai(build::kAiAddress);
  std::string account = std::string(build::kSignInBase) + "/if/user/#/settings";
  e.tools = {service("lessons", site, site),
             service("kelmhub", repo + "/user/oauth2/authentik", repo),
             service("pipelines", std::string(build::kPipelinesAddress), std::string(build::kPipelinesAddress)),
             service("design", std::string(build::kDesignAddress), std::string(build::kDesignAddress)),
             service("sketch", std::string(build::kWhiteboardAddress), std::string(build::kWhiteboardAddress)),
             service("ai", ai + "/oauth/oidc/login", ai),
             service("account", account, account),
             swayam_service()};
  e.media = builtin_media_services();
  return e;
}

// The built-in environment comes first and is present even with the switch off, which
// environment_for_setting relies on for its fallback. Blocked servers are left out, so blocking a
// server also stops it from being selected.
std::vector<Environment> environment_list() {
  std::vector<Environment> out{builtin_environment()};
  if (!read_servers_switch()) return out;
  auto& sl = server_list();
  // environment_of reads each record by reference, so the lock has to last for the whole loop.
  std::lock_guard lock(sl.m);
  for (const auto& s : sl.list)
    if (!s.blocked) out.push_back(environment_of(s));
  return out;
}

// Falls back to the built-in environment when no id is set, when the id belongs to a removed or
// blocked server, or when the switch is off. The setting itself is not changed, so an unblocked
// server would be selected again.
Environment environment_for_setting(const std::optional<std::string>& id) {
  std::string wanted = id.value_or(std::string(kProductionId));
  auto list = environment_list();
  for (auto& e : list)
    if (e.id == wanted) return std::move(e);
  return std::move(list.front());
}

Environment current_environment(const Studio& studio) {
  // The lambda returns a copy of the setting, so the list is searched after the settings callback
  // has ended.
  return environment_for_setting(studio.settings.with([](const Settings& s) { return s.environment; }));
}

std::string current_environment_id() {
  // Until the Studio state exists there is no setting to read, and the built-in id is the answer.
  auto studio = states().find<Studio>();
  if (!studio) return std::string(kProductionId);
  return current_environment_id(studio->settings.get());
}

// Gives the id of the environment actually in use, which differs from the stored setting whenever
// the fallback applies.
std::string current_environment_id(const Settings& settings) {
  return environment_for_setting(settings.environment).id;
}

// Accepts only the word "on", in either case and with white space around it: " On " turns the
// switch on, while "1", "true", an empty value and an unset variable leave it off.
bool servers_switch_from(const char* value) {
  if (!value) return false;
  std::string_view v(value);
  if (!is_valid_utf8(v)) return false;
  v = trim_white_space(v);
  return v.size() == 2 && (v[0] == 'o' || v[0] == 'O') && (v[1] == 'n' || v[1] == 'N');
}

bool read_servers_switch() {
  // The static is set on the first call, so a later change to the variable has no effect while the
  // process runs.
  static const bool on = servers_switch_from(std::getenv("KELM_SERVERS"));
  return on;
}

bool host_in_list(std::string_view host, const std::vector<std::string>& list) {
  for (const auto& entry : list) {
    if (host == entry) return true;
    // The dot test keeps a match on a label boundary. For the entry "swayam.gov.in" (13
    // characters), "learn.swayam.gov.in" (19) has a dot at index 19 - 13 - 1 = 5 and matches;
    // "notswayam.gov.in" (16) has a "t" at index 2 and does not. The size test comes first so that
    // the subtraction cannot wrap.
    if (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.') return true;
  }
  return false;
}

// Finds the service whose outside hosts include the URL's host, and returns a copy of the first
// match. Scheme must be http or https; port and path play no part.
std::optional<Service> service_for_url(const std::vector<Service>& services, const url::Url& u) {
  if ((u.scheme != "http" && u.scheme != "https") || !u.host) return std::nullopt;
  std::string host = u.hostname();
  if (host.empty()) return std::nullopt;
  for (const auto& s : services)
    if (!s.outside.empty() && host_in_list(host, s.outside)) return s;
  return std::nullopt;
}

// Hashes the decoded key bytes, not the base64 text, and shows the first 16 bytes of the digest:
// 32 hex digits in eight groups of four. A key that does not decode is hashed as empty input, so
// the function has no error result.
std::string key_fingerprint(std::string_view key) {
  auto bytes = crypto::base64_decode(trim_white_space(key)).value_or(crypto::Bytes{});
  auto digest = crypto::sha256(bytes.data(), bytes.size());
  std::string hex = crypto::hex_upper(digest.data(), 16);
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    if (!out.empty()) out += ' ';
    out += hex.substr(i, 4);
  }
  return out;
}

// Returns an empty string for text that does not parse or has no host, so callers can put the
// result straight into JSON.
std::string address_host(std::string_view address) {
  auto u = url::parse(address);
  if (!u || !u->host) return {};
  return u->host_port();
}

OrderedJson environment_json(const Environment& e) {
  OrderedJson j = OrderedJson::object();
  j["id"] = e.id;
  j["name"] = e.name;
  j["auth"] = e.auth;
  j["gateway"] = e.gateway;
  j["tools"] = OrderedJson::array();
  for (const auto& s : e.tools) {
    OrderedJson t = OrderedJson::object();
    t["id"] = s.id;
    t["name"] = s.name;
    t["about"] = s.about;
    t["start"] = s.start;
    t["home"] = s.home;
    t["outside"] = s.outside;
    t["pass"] = s.pass;
    j["tools"].push_back(std::move(t));
  }
  j["media"] = e.media;
  // Only an environment with a box gets the "box" key; for the built-in one it is absent.
  if (e.box) {
    const ServerBox& b = *e.box;
    OrderedJson box = OrderedJson::object();
    box["domain"] = b.domain;
    box["host"] = b.host;
    box["callsItself"] = b.calls_itself;
    box["verified"] = b.verified;
    box["fingerprint"] = b.fingerprint;
    box["sso"] = b.sso;
    box["sealed"] = OrderedJson::array();
    for (const auto& s : b.sealed) {
      OrderedJson o = OrderedJson::object();
      o["id"] = s.id;
      o["name"] = s.name;
      o["url"] = s.url;
      box["sealed"].push_back(std::move(o));
    }
    // Unlike the box itself, updates keeps its key and becomes null when there is no address.
    box["updates"] = b.updates ? OrderedJson(*b.updates) : OrderedJson(nullptr);
    j["box"] = std::move(box);
  }
  return j;
}

OrderedJson environments_json() {
  OrderedJson out = OrderedJson::array();
  for (const auto& e : environment_list()) out.push_back(environment_json(e));
  return out;
}

// ---- The stored server list -----------------------------------------------------------------------------

namespace {

// Where servers.json lives, and whether the file there must be kept. The fixed flag separates "no
// load yet" from "loaded without a config directory", since path is empty in both cases.
struct PathCell {
  std::mutex m;
  bool fixed = false;
  std::optional<fs::path> path;
  // servers.json was there but could not be read: it is moved aside before the next write replaces it.
  bool keep_unreadable = false;
};
PathCell& path_cell() {
  static PathCell cell;
  return cell;
}

using sjson::Kind;

// A negative integer is reported as an invalid value, and anything that is not an integer as an
// invalid type.
std::expected<std::uint64_t, std::string> u64_field(const sjson::Value& v) {
  if (v.kind == Kind::integer && !v.negative) return v.unsigned_int;
  if (v.kind == Kind::integer)
    return Fail("invalid value: " + sjson::describe(v) + ", expected u64 " + sjson::at(v.pos));
  return Fail(sjson::invalid_type(v, "u64"));
}

std::expected<std::string, std::string> text_field(const sjson::Value& v) {
  if (v.kind != Kind::string) return Fail(sjson::invalid_type(v, "a string"));
  return v.text;
}

// The fields may come in any order and unknown keys are ignored. All three fields are required;
// the first missing one, in the order tested below, is named with the position of the object.
std::expected<Blocked, std::string> read_blocked(const sjson::Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Blocked"));
  Blocked b;
  bool key = false, fp = false, seen = false;
  for (const auto& m : v.members) {
    if (m.key == "key" || m.key == "fingerprint") {
      auto t = TRY(text_field(m.value));
      (m.key == "key" ? b.key : b.fingerprint) = t;
      (m.key == "key" ? key : fp) = true;
    } else if (m.key == "seen") {
      b.seen = TRY(u64_field(m.value));
      seen = true;
    }
  }
  if (!key) return Fail("missing field `key` " + sjson::at(v.pos));
  if (!fp) return Fail("missing field `fingerprint` " + sjson::at(v.pos));
  if (!seen) return Fail("missing field `seen` " + sjson::at(v.pos));
  return b;
}

// id, address, descriptor, key and added are required. A missing checked keeps its default, and
// blocked may be absent or null, both meaning not blocked. Unknown keys are ignored, and the first
// bad field ends the read with its error.
std::expected<Stored, std::string> read_stored(const sjson::Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Stored"));
  Stored s;
  bool id = false, address = false, descriptor = false, key = false, added = false;
  for (const auto& m : v.members) {
    if (m.key == "id" || m.key == "address" || m.key == "key") {
      auto t = TRY(text_field(m.value));
      (m.key == "id" ? s.id : m.key == "address" ? s.address : s.key) = t;
      (m.key == "id" ? id : m.key == "address" ? address : key) = true;
    } else if (m.key == "descriptor") {
      s.descriptor = TRY(read_descriptor(m.value));
      descriptor = true;
    } else if (m.key == "added" || m.key == "checked") {
      auto n = TRY(u64_field(m.value));
      (m.key == "added" ? s.added : s.checked) = n;
      if (m.key == "added") added = true;
    } else if (m.key == "blocked") {
      if (m.value.is_null()) {
        s.blocked.reset();
      } else {
        s.blocked = TRY(read_blocked(m.value));
      }
    }
  }
  // The order of these pairs decides which field is named when several are missing.
  for (auto [name, present] :
       {std::pair{"id", id}, {"address", address}, {"descriptor", descriptor}, {"key", key}, {"added", added}})
    if (!present) return Fail("missing field `" + std::string(name) + "` " + sjson::at(v.pos));
  return s;
}

// Reports through existed whether the file is there, so the caller can tell a missing file from
// one that cannot be opened.
std::optional<std::string> read_whole_file(const fs::path& p, bool& existed) {
  std::error_code ec;
  existed = fs::exists(p, ec);
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  // Only a read error on the file counts. An empty file sets the fail bit on ss, not on in, and
  // comes back as empty text.
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// Moves an unreadable servers.json aside as "servers.json.unreadable-<seconds>" (with "-<n>" when taken).
std::expected<void, std::string> move_unreadable_aside(const fs::path& p) {
  std::error_code ec;
  // With nothing left to move, the caller may go on and write.
  if (!fs::exists(p, ec)) return {};
  std::string base = p.filename().string() + ".unreadable-" + std::to_string(now_seconds());
  fs::path target = p.parent_path() / base;
  // The number is added to the base name each time, so the tries end in "-1", "-2", "-3" and not
  // in "-1-2". The target stays in the same directory as the original.
  for (int n = 1; fs::exists(target, ec); ++n) target = p.parent_path() / (base + "-" + std::to_string(n));
  fs::rename(p, target, ec);
  if (ec) return Fail(io_error_text(ec.value()));
  return {};
}

}  // namespace

ServerList& server_list() {
  static ServerList list;
  return list;
}

// All or nothing: one record that does not read fails the whole text, and load_server_list_from
// then marks the file to be kept. An empty list is valid, while a missing one is an error, which
// is why the result is held in an optional.
std::expected<std::vector<Stored>, std::string> parse_servers_text(std::string_view text) {
  auto v = TRY(sjson::parse(text, {.refuse_duplicate_keys = true}));
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Servers"));
  std::optional<std::vector<Stored>> list;
  for (const auto& m : v.members) {
    // Other top-level keys are skipped here and servers_text does not write them, so they are gone
    // after the next save.
    if (m.key != "list") continue;
    if (m.value.kind != Kind::array) return Fail(sjson::invalid_type(m.value, "a sequence"));
    list.emplace();
    for (const auto& item : m.value.items) {
      auto s = TRY(read_stored(item));
      list->push_back(std::move(s));
    }
  }
  if (!list) return Fail("missing field `list` " + sjson::at(v.pos));
  return std::move(*list);
}

// The counterpart of read_stored: a key renamed here must be renamed there too, or files already
// saved will not load.
std::string servers_text(const std::vector<Stored>& list) {
  OrderedJson j = OrderedJson::object();
  j["list"] = OrderedJson::array();
  for (const auto& s : list) {
    OrderedJson r = OrderedJson::object();
    r["id"] = s.id;
    r["address"] = s.address;
    r["descriptor"] = descriptor_json(s.descriptor);
    r["key"] = s.key;
    r["added"] = s.added;
    r["checked"] = s.checked;
    if (s.blocked) {
      OrderedJson b = OrderedJson::object();
      b["key"] = s.blocked->key;
      b["fingerprint"] = s.blocked->fingerprint;
      b["seen"] = s.blocked->seen;
      r["blocked"] = std::move(b);
    } else {
      r["blocked"] = nullptr;
    }
    j["list"].push_back(std::move(r));
  }
  // The replace handler puts a replacement character in place of invalid UTF-8, where the default
  // handler would throw.
  return j.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

// Replaces the list in memory with the one on disk. A missing file or no config directory gives an
// empty list. A file that cannot be read or parsed gives one too, but also sets keep_unreadable so
// that the next write moves it aside first.
void load_server_list_from(const std::optional<fs::path>& config_dir) {
  auto& cell = path_cell();
  std::vector<Stored> records;
  bool unreadable = false;
  std::optional<fs::path> path;
  if (config_dir) {
    path = *config_dir / "servers.json";
    bool existed = false;
    auto text = read_whole_file(*path, existed);
    if (text) {
      auto parsed = parse_servers_text(*text);
      if (parsed)
        records = std::move(*parsed);
      else
        unreadable = true;
    } else if (existed) {
      unreadable = true;
    }
  }
  {
    // This lock ends before the list lock is taken. Writers take the two in the opposite order,
    // list first and then path, so nesting them here could deadlock.
    std::lock_guard lock(cell.m);
    // The first load settles the path, which then stays until forget_servers_path; the flag and
    // the list follow the latest load.
    if (!cell.fixed) {
      cell.fixed = true;
      cell.path = path;
    }
    cell.keep_unreadable = unreadable;
  }
  auto& sl = server_list();
  std::lock_guard lock(sl.m);
  sl.list = std::move(records);
}

void load_server_list_at_setup() {
  load_server_list_from(paths::app_config_dir());
}

std::optional<fs::path> servers_path() {
  auto& cell = path_cell();
  std::lock_guard lock(cell.m);
  return cell.path;
}

// Lets the next load choose a path again. The list in memory is left as it is.
void forget_servers_path() {
  auto& cell = path_cell();
  std::lock_guard lock(cell.m);
  cell.fixed = false;
  cell.path.reset();
  cell.keep_unreadable = false;
}

// The caller must hold the list lock, because the list is read at the end without taking it;
// apply_check and add_server both do.
std::expected<void, std::string> write_servers_store() {
  auto& cell = path_cell();
  std::optional<fs::path> path;
  bool keep_unreadable = false;
  {
    std::lock_guard lock(cell.m);
    path = cell.path;
    keep_unreadable = cell.keep_unreadable;
  }
  // Without a path the list lives in memory only, and that counts as success.
  if (!path) return {};
  if (keep_unreadable) {
    // The servers and remembered keys of a file this version could not read are kept, not overwritten.
    TRY(move_unreadable_aside(*path));
    std::lock_guard lock(cell.m);
    // Cleared only after the move has worked. If the move fails, TRY returns early and the flag
    // stays set, so the next write tries again before it replaces anything.
    cell.keep_unreadable = false;
  }
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  return write_file_atomically(*path, servers_text(server_list().list));
}

// Includes blocked servers, unlike environment_list.
std::vector<std::string> added_server_ids() {
  auto& sl = server_list();
  std::lock_guard lock(sl.m);
  std::vector<std::string> ids;
  for (const auto& s : sl.list) ids.push_back(s.id);
  return ids;
}

// ---- Views ------------------------------------------------------------------------------------------------

std::string server_id_for_domain(std::string_view domain) {
  // The id depends on the domain alone, so looking up the same domain again gives the same id,
  // which the duplicate test in add_server needs. Six digest bytes make 12 hex digits, 16
  // characters with "box-". Changing the prefix or the length would break the link to ids already
  // saved.
  auto digest = crypto::sha256("kelm-box:" + std::string(domain));
  return "box-" + crypto::hex_lower(digest.data(), 6);
}

std::uint64_t now_seconds() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // A clock set before 1970 gives 0; the cast alone would turn the negative count into a huge
  // number.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// Summarises one record for display. It needs no place in the list, so look_server also uses it
// for a server that has not been added.
OrderedJson server_view(const Stored& s) {
  const Descriptor& d = s.descriptor;
  OrderedJson v = OrderedJson::object();
  v["id"] = s.id;
  v["address"] = s.address;
  v["host"] = address_host(s.address);
  v["domain"] = d.domain;
  v["callsItself"] = d.name;
  v["verified"] = false;
  v["fingerprint"] = key_fingerprint(s.key);
  v["version"] = d.version;
  v["signIn"] = address_host(d.auth.base);
  OrderedJson tools = OrderedJson::array();
  tools.push_back({"lessons", address_host(d.site)});
  for (std::string_view key : {"lessons", "kelmhub", "pipelines", "design", "sketch", "ai"})
    if (auto it = d.tools.find(std::string(key)); it != d.tools.end())
      tools.push_back({std::string(key), address_host(it->second)});
  v["tools"] = std::move(tools);
  OrderedJson sealed = OrderedJson::array();
  for (const auto& x : d.sealed) sealed.push_back({x.name, address_host(x.url)});
  v["sealed"] = std::move(sealed);
  OrderedJson sso = OrderedJson::array();
  // Rows follow the provider table, each an array of label and hosts.
  for (const auto& p : sso_provider_table()) {
    if (std::find(d.sso.begin(), d.sso.end(), p.id) == d.sso.end()) continue;
    OrderedJson hosts = OrderedJson::array();
    for (auto h : p.hosts) hosts.push_back(std::string(h));
    sso.push_back(OrderedJson::array({std::string(p.label), std::move(hosts)}));
  }
  v["sso"] = std::move(sso);
  v["swayam"] = d.swayam;
  v["languages"] = d.languages;
  v["updates"] = d.updates ? OrderedJson(address_host(*d.updates)) : OrderedJson(nullptr);
  v["added"] = s.added;
  v["checked"] = s.checked;
  if (s.blocked) {
    OrderedJson b = OrderedJson::object();
    b["key"] = s.blocked->key;
    b["fingerprint"] = s.blocked->fingerprint;
    b["seen"] = s.blocked->seen;
    v["blocked"] = std::move(b);
  } else {
    v["blocked"] = nullptr;
  }
  return v;
}

OrderedJson servers_field() {
  OrderedJson out = OrderedJson::array();
  if (!read_servers_switch()) return out;
  auto& sl = server_list();
  // Held while the views are built, since server_view reads the records by reference.
  std::lock_guard lock(sl.m);
  for (const auto& s : sl.list) out.push_back(server_view(s));
  return out;
}

void emit_servers_changed() {
  // Does nothing when there is no shell. The event carries null, so it tells a listener that
  // something changed but not what.
  if (Shell* s = shell()) s->emit_to("shell", "servers-changed", Json(nullptr));
}

// ---- Fetching and checking --------------------------------------------------------------------------------

rt::Awaitable<std::expected<Descriptor, std::string>> fetch_descriptor(const url::Url& address) {
  if (!address.host) co_return Fail(std::string("bad-address: no host"));
  std::string host = address.hostname();
  http::Request req;
  req.url = trim_slashes(address.href()) + "/.well-known/kelm-box.json";
  req.headers = {{"Accept", "application/json"}};
  const auto& client = http::build_descriptor_client();
  auto got = co_await client.fetch(std::move(req), kDescriptorCap);
  if (!got) {
    // A failure after the body has begun is not worded as "could not reach", because the host did
    // answer.
    if (got.error().body_started) co_return Fail("unreachable: " + got.error().text);
    co_return Fail("unreachable: could not reach " + host + " (" + got.error().text + ")");
  }
  long status = got->head.status;
  // A redirect ends the fetch with an error; its target is not requested here.
  if (status >= 300 && status <= 399)
    co_return Fail("redirected: " + host + " sends the descriptor elsewhere; the app asks the address you typed only");
  if (status < 200 || status > 299)
    co_return Fail("no-descriptor: " + host + " has no Kelm server descriptor (" + std::to_string(status) + ")");
  // Tested after the status, so a huge error page is reported by its status and not by its size.
  if (got->too_large) co_return Fail(std::string("too-large: the descriptor is larger than 64 KB"));
  co_return open_descriptor_document(got->body, host);
}

std::string_view outcome_text(CheckOutcome o) {
  switch (o) {
    case CheckOutcome::same:
      return "same";
    case CheckOutcome::updated:
      return "updated";
    case CheckOutcome::older:
      return "older";
    case CheckOutcome::blocked:
      return "blocked";
    case CheckOutcome::still_blocked:
      return "stillBlocked";
  }
  // Reached only by a value outside the enum; the cases above return for the named ones.
  return "same";
}

namespace {

// The checked record's changes and the write happen under the list lock, on the blocking pool.
std::expected<CheckOutcome, std::string> apply_check(const std::string& id, const Descriptor& fresh) {
  auto& sl = server_list();
  std::lock_guard lock(sl.m);
  // Searched again by id because check_server held no lock during the fetch, and the server may
  // have been removed meanwhile.
  auto it = std::find_if(sl.list.begin(), sl.list.end(), [&](const Stored& s) { return s.id == id; });
  if (it == sl.list.end()) return Fail(std::string(kNotAdded));
  // The record's id is derived from its domain, so a descriptor for another one must not replace
  // it. This returns before the record is touched.
  if (fresh.domain != it->descriptor.domain)
    return Fail(std::string("off-domain: the descriptor speaks for another domain"));
  std::uint64_t now = now_seconds();
  // Set for each outcome below, even when nothing else changes, which is why the store is written
  // for "same" as well.
  it->checked = now;
  // Trimmed on both sides so that white space around the base64 text does not count as a new key.
  bool same_key = trim_white_space(fresh.key) == trim_white_space(it->key);
  CheckOutcome outcome;
  if (!same_key && !it->blocked) {
    // Only the new key is noted. The trusted key and descriptor stay as they were, and
    // environment_list leaves the server out from now on.
    it->blocked = Blocked{fresh.key, key_fingerprint(fresh.key), now};
    outcome = CheckOutcome::blocked;
  } else if (!same_key) {
    // A further key replaces the one noted, while seen keeps the time the block began.
    it->blocked->key = fresh.key;
    it->blocked->fingerprint = key_fingerprint(fresh.key);
    outcome = CheckOutcome::still_blocked;
  } else if (it->blocked) {
    // The old key coming back does not lift the block.
    outcome = CheckOutcome::still_blocked;
  } else if (fresh.version < it->descriptor.version) {
    // A lower version leaves the stored descriptor alone: with version 7 stored, a fetched 6 gives
    // "older". An equal or higher one goes on to the comparison below.
    outcome = CheckOutcome::older;
  } else if (descriptor_equal(fresh, it->descriptor)) {
    outcome = CheckOutcome::same;
  } else {
    it->descriptor = fresh;
    outcome = CheckOutcome::updated;
  }
  TRY(write_servers_store());
  return outcome;
}

// What a look found, kept until add_server takes it.
struct Looked {
  std::string address;
  Descriptor descriptor;
};
// Lives in memory only, keyed by server id and guarded by a mutex of its own, so a look does not
// survive a restart.
struct LookedServers {
  std::mutex m;
  std::map<std::string, Looked> map;
};
LookedServers& looked_servers() {
  static LookedServers l;
  return l;
}

// Covers the C0 range, DEL and the C1 range, so U+0085 counts although it lies outside ASCII.
bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Decodes code points by hand and expects valid UTF-8, which look_server tests first. The lead
// byte gives the length: C2 85 is below E0, so two bytes, and (0x02 << 6) | 0x05 = 0x85, a control
// character. Testing single bytes would miss it.
bool has_space_or_control(std::string_view s) {
  auto cps = s;
  for (std::size_t i = 0; i < cps.size();) {
    auto b0 = static_cast<unsigned char>(cps[i]);
    std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n && i + k < cps.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(cps[i + k]) & 0x3F);
    if (is_white_space(cp) || is_control(cp)) return true;
    i += n;
  }
  return false;
}

}  // namespace

// Works in three steps: copy the address under the lock, fetch without it, then apply the result
// on the blocking pool, since that writes a file.
rt::Awaitable<std::expected<CheckOutcome, std::string>> check_server(std::string id) {
  if (!read_servers_switch()) co_return Fail(std::string(kServersOff));
  std::string address;
  {
    auto& sl = server_list();
    // The scope ends before the co_await. A mutex must be released by the thread that locked it,
    // and a coroutine may resume on another.
    std::lock_guard lock(sl.m);
    auto it = std::find_if(sl.list.begin(), sl.list.end(), [&](const Stored& s) { return s.id == id; });
    if (it == sl.list.end()) co_return Fail(std::string(kNotAdded));
    address = it->address;
  }
  auto parsed = CO_TRY(url::parse(address));
  auto fresh_or_error = co_await fetch_descriptor(parsed);
  auto fresh = CO_TRY(std::move(fresh_or_error));
  // Jobs are named locals: GCC 12 may destroy a temporary in a co_await expression twice.
  std::function<std::expected<CheckOutcome, std::string>()> job = [id, d = std::move(fresh)] {
    return apply_check(id, d);
  };
  co_return co_await run_blocking<CheckOutcome>(std::move(job), "check_server");
}

// Fetches and shows a server without adding it. The typed text is narrowed to an https address
// with a domain name, and the result is remembered for add_server.
rt::Awaitable<std::expected<OrderedJson, std::string>> look_server(std::string typed) {
  if (!read_servers_switch()) co_return Fail(std::string(kServersOff));
  // Trimming is done only on valid UTF-8; other text goes on untrimmed and is refused by the next
  // test.
  std::string_view text = is_valid_utf8(typed) ? trim_white_space(typed) : std::string_view(typed);
  if (text.empty() || text.size() > 300 || !is_valid_utf8(text) || has_space_or_control(text))
    co_return Fail("bad-address: type the server's address, for example " + std::string(kExampleAddress));
  std::string with_scheme(text);
  if (with_scheme.find("://") == std::string::npos) with_scheme = "https://" + with_scheme;
  auto u = url::parse(with_scheme);
  if (!u) co_return Fail(std::string("bad-address: not an address"));
  if (!u->host || !u->host->is_domain())
    co_return Fail(std::string("bad-address: an IP address is not a server's name"));
  if (u->has_credentials()) co_return Fail(std::string("bad-address: an address with a name or password in it"));
  std::string host = u->hostname();
  if (!registrable_domain(host))
    co_return Fail("unknown-domain: the app cannot tell the registrable domain of " + host);
  if (u->scheme != "https") co_return Fail(std::string("bad-address: only https addresses"));
  std::string base = u->scheme + "://" + host + (u->port ? ":" + std::to_string(*u->port) : "");
  auto address = CO_TRY(url::parse(base));
  auto d_or_error = co_await fetch_descriptor(address);
  auto d = CO_TRY(std::move(d_or_error));
  // Compares the domain the descriptor gives, not the host that was typed.
  for (std::string_view builtin : {build::kPlatformDomain, build::kDevDomain})
    if (d.domain == builtin) co_return Fail("built-in: " + d.domain + " is built into the app");
  std::string id = server_id_for_domain(d.domain);
  std::uint64_t now = now_seconds();
  Stored record{id, trim_slashes(address.href()), d, d.key, now, now, std::nullopt};
  // Built before the descriptor is moved into the map below.
  OrderedJson view = server_view(record);
  {
    auto& sl = server_list();
    std::lock_guard lock(sl.m);
    // The server is already in the list under a different key. The mismatch is shown in this view
    // only; the stored record is not blocked by a look.
    for (const auto& s : sl.list)
      if (s.id == id && trim_white_space(s.key) != trim_white_space(d.key)) {
        OrderedJson b = OrderedJson::object();
        b["key"] = d.key;
        b["fingerprint"] = key_fingerprint(d.key);
        b["seen"] = now;
        view["blocked"] = std::move(b);
      }
  }
  {
    auto& looked = looked_servers();
    std::lock_guard lock(looked.m);
    // A newer look at the same domain replaces the earlier one.
    looked.map.insert_or_assign(id, Looked{record.address, std::move(d)});
  }
  co_return view;
}

// Adds what look_server found, without a new fetch, so the record holds the same descriptor the
// user was shown.
std::expected<std::string, std::string> add_server(const std::string& id) {
  if (!read_servers_switch()) return Fail(std::string(kServersOff));
  Looked kept;
  {
    auto& looked = looked_servers();
    std::lock_guard lock(looked.m);
    auto it = looked.map.find(id);
    if (it == looked.map.end()) return Fail(std::string("not-looked: look the server up first"));
    kept = std::move(it->second);
    // The look is used up here, before the tests below, so after a refusal the server has to be
    // looked up again.
    looked.map.erase(it);
  }
  std::string box_id = server_id_for_domain(kept.descriptor.domain);
  {
    auto& sl = server_list();
    // One lock covers the duplicate test, the count, the append and the write, so two adds at once
    // cannot both pass the tests.
    std::lock_guard lock(sl.m);
    std::uint64_t now = now_seconds();
    const std::string domain = kept.descriptor.domain;
    for (std::string_view builtin : {build::kPlatformDomain, build::kDevDomain})
      if (domain == builtin) return Fail("built-in: " + domain + " is built into the app");
    for (const auto& s : sl.list)
      if (s.id == box_id) return Fail("already-added: " + domain + " is already on this computer; remove it first");
    if (sl.list.size() >= kMaxServers) return Fail(std::string("too-many: twenty servers at most"));
    // Copied out first because the next line moves the descriptor away.
    std::string key = kept.descriptor.key;
    sl.list.push_back(Stored{box_id, kept.address, std::move(kept.descriptor), std::move(key), now, now, std::nullopt});
    TRY(write_servers_store());
  }
  // Sent after the lock is released and only once the write has succeeded.
  emit_servers_changed();
  return box_id;
}

void forget_looked_servers() {
  auto& looked = looked_servers();
  std::lock_guard lock(looked.m);
  looked.map.clear();
}

void register_server_list_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.task("server_look", reads(arg<S>("address")), [](S& address) -> rt::Awaitable<Result<OrderedJson>> {
    auto view = co_await look_server(std::move(address));
    co_return view;
  });
  // Registered as blocking because add_server writes a file.
  c.blocking("server_add", reads(arg<S>("id")), [](const S& id) { return add_server(id); });
  c.task("server_check", reads(arg<S>("id")), [](const S& id) -> rt::Awaitable<Result<std::string>> {
    if (!read_servers_switch()) co_return fail(kServersOff);
    auto outcome_or_error = co_await check_server(id);
    auto outcome = CO_TRY(std::move(outcome_or_error));
    // The outcomes "same" and "older" change nothing but the time of the check, so they send no
    // event.
    if (outcome == CheckOutcome::updated || outcome == CheckOutcome::blocked) emit_servers_changed();
    co_return std::string(outcome_text(outcome));
  });
}

}  // namespace kelm
