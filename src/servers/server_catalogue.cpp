/*
 * Builds Environment values from build constants and from stored server descriptors: sign-in base,
 * gateway, services to open and media services. The built-in environment heads the list, followed,
 * when the switch is on, by one for each stored server that is not blocked; lookups by setting
 * search this list and fall back to its front. Stored records are read under the list lock and
 * copied into the results. The other functions are small helpers for addresses, hosts and key
 * fingerprints.
 */
#include "servers/server_list.h"

#include <algorithm>
#include <cstdlib>

#include "platform/buildconfig.h"
#include "platform/crypto.h"
#include "platform/text.h"

// The catalogue of services and the environments made from it: the built-in one and one per added server.
namespace kelm {

namespace {

// The outside public course platform of the swayam service.
constexpr std::string_view kSwayamHome = "https://swayam.gov.in";
// host_in_list does the matching, so subdomains of these hosts count as well.
const std::vector<std::string> kSwayamHosts = {"swayam.gov.in", "onlinecourses.swayam2.ac.in",
                                               "onlinecourses.nptel.ac.in", "swayam2.ac.in"};

struct CatalogueEntry {
  std::string_view id, name, about;
};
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

// An unknown id falls back to the first row, so lessons has to stay first. The reference stays
// valid because the table is static.
const CatalogueEntry& entry(std::string_view id) {
  for (const auto& e : kCatalogue)
    if (e.id == id) return e;
  return kCatalogue[0];
}

// Id, name and about come from the row found, not from the argument, so an id missing from the
// table yields a service called lessons.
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

// Filling outside is what lets service_for_url find this service. pass takes the hosts of the
// whole provider table, whatever providers a server's descriptor names.
Service swayam_service() {
  Service s = service("swayam", std::string(kSwayamHome), std::string(kSwayamHome));
  s.outside = kSwayamHosts;
  s.pass = all_sso_hosts();
  return s;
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
  // Trailing slashes go first because paths are appended below; a base ending in a slash would
  // give "//if/user/".
  std::string auth = trim_slashes(d.auth.base);
  e.auth = auth;
  e.gateway = trim_slashes(d.gateway);
  std::string site = trim_slashes(d.site);
  Service lessons = service("lessons", site, site);
  lessons.about = "Courses, your progress and the community";
  e.tools.push_back(std::move(lessons));
  // This fixed list sets the order of the tools. Keys the descriptor lacks are skipped, and
  // descriptor keys not named here are ignored.
  for (std::string_view key : {"kelmhub", "pipelines", "design", "sketch", "ai"}) {
    auto it = d.tools.find(std::string(key));
    if (it == d.tools.end()) continue;
    std::string home = trim_slashes(it->second);
    // Two tools start at their OAuth sign-in path while home stays the bare base: a kelmhub entry
    // ending in "/repo/" gives a home ending in "/repo" and a start ending in
    // "/repo/user/oauth2/authentik".
    std::string start = key == "kelmhub" ? home + "/user/oauth2/authentik"
                        : key == "ai"    ? home + "/oauth/oidc/login"
                                         : home;
    e.tools.push_back(service(key, start, home));
  }
  e.tools.push_back(service("account", auth + "/if/user/#/settings", auth + "/if/user/#/settings"));
  if (d.swayam) e.tools.push_back(swayam_service());
  // A media list that is present but empty stays empty; the built-in services stand in just for an
  // absent one.
  e.media = d.media.value_or(builtin_media_services());
  ServerBox box;
  box.domain = d.domain;
  box.host = address_host(s.address);
  box.calls_itself = d.name;
  box.verified = false;
  box.fingerprint = key_fingerprint(s.key);
  // Walking the table instead of d.sso keeps table order, adds a provider's hosts once even if its
  // id is repeated, and drops ids the table lacks.
  for (const auto& p : sso_provider_table())
    if (std::find(d.sso.begin(), d.sso.end(), p.id) != d.sso.end())
      for (auto h : p.hosts) box.sso.emplace_back(h);
  box.sealed = d.sealed;
  box.updates = d.updates;
  e.box = std::move(box);
  return e;
}


}  // namespace

std::string trim_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}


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

// With the switch off, the stored list is not even locked. Otherwise the lock is held for the
// whole loop, as environment_of requires.
std::vector<Environment> environment_list() {
  std::vector<Environment> out{builtin_environment()};
  if (!read_servers_switch()) return out;
  auto& sl = server_list();
  std::lock_guard lock(sl.m);
  for (const auto& s : sl.list)
    if (!s.blocked) out.push_back(environment_of(s));
  return out;
}

// No setting means the built-in environment. An id that is not listed, for example because its
// server is blocked or the switch is off, gets the front entry, which exists because
// environment_list starts with the built-in one.
Environment environment_for_setting(const std::optional<std::string>& id) {
  std::string wanted = id.value_or(std::string(kProductionId));
  auto list = environment_list();
  for (auto& e : list)
    if (e.id == wanted) return std::move(e);
  return std::move(list.front());
}

Environment current_environment(const Studio& studio) {
  return environment_for_setting(studio.settings.with([](const Settings& s) { return s.environment; }));
}

// Before the Studio state exists there is no setting to read, so the production id is the answer.
std::string current_environment_id() {
  auto studio = states().find<Studio>();
  if (!studio) return std::string(kProductionId);
  return current_environment_id(studio->settings.get());
}

// Gives the id actually in effect, which differs from the stored setting when that setting matches
// no listed environment.
std::string current_environment_id(const Settings& settings) {
  return environment_for_setting(settings.environment).id;
}

// Accepts the word "on" in any mix of case, with white space around it. Null, invalid UTF-8, "1"
// and "true" all leave the switch off.
bool servers_switch_from(const char* value) {
  if (!value) return false;
  std::string_view v(value);
  if (!is_valid_utf8(v)) return false;
  v = trim_white_space(v);
  return v.size() == 2 && (v[0] == 'o' || v[0] == 'O') && (v[1] == 'n' || v[1] == 'N');
}

bool read_servers_switch() {
  // The static is set on the first call, so later changes to the variable have no effect until a
  // restart.
  static const bool on = servers_switch_from(std::getenv("KELM_SERVERS"));
  return on;
}

bool host_in_list(std::string_view host, const std::vector<std::string>& list) {
  for (const auto& entry : list) {
    if (host == entry) return true;
    // The dot test keeps matches on label boundaries: "a.swayam.gov.in" matches "swayam.gov.in",
    // but "myswayam.gov.in" does not, as a "y" precedes the suffix. The size test comes first so
    // that the index cannot wrap below zero.
    if (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.') return true;
  }
  return false;
}

// Services without outside hosts are passed over, so a URL on a server's own site gives nullopt.
// The first match is returned as a copy.
std::optional<Service> service_for_url(const std::vector<Service>& services, const url::Url& u) {
  if ((u.scheme != "http" && u.scheme != "https") || !u.host) return std::nullopt;
  std::string host = u.hostname();
  if (host.empty()) return std::nullopt;
  for (const auto& s : services)
    if (!s.outside.empty() && host_in_list(host, s.outside)) return s;
  return std::nullopt;
}

std::string key_fingerprint(std::string_view key) {
  auto bytes = crypto::base64_decode(trim_white_space(key)).value_or(crypto::Bytes{});
  auto digest = crypto::sha256(bytes.data(), bytes.size());
  // Half of the 32-byte SHA-256 digest is used: 16 bytes make 32 hex digits, shown as eight groups
  // of four.
  std::string hex = crypto::hex_upper(digest.data(), 16);
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    if (!out.empty()) out += ' ';
    out += hex.substr(i, 4);
  }
  return out;
}

// An address that does not parse, or has no host, gives an empty string.
std::string address_host(std::string_view address) {
  auto u = url::parse(address);
  if (!u || !u->host) return {};
  return u->host_port();
}

}  // namespace kelm
