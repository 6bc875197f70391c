#pragma once
// Environments and their service catalogues (server_catalogue.cpp), the stored list of added course servers,
// servers.json (server_store.cpp), fetching and checking a server's signed descriptor, looking a server up and
// adding it (server_check.cpp), and the JSON forms of these records with the server view that the pages draw from
// (server_json.cpp).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servers/descriptor.h"
#include "core/studio.h"
#include "platform/json.h"
#include "platform/runtime.h"
#include "platform/url.h"

namespace kelm {

// ---- Environments ---------------------------------------------------------------------------------------

struct Service {
  std::string id;
  std::string name;
  std::string about;
  std::string start;
  std::string home;
  std::vector<std::string> outside;
  std::vector<std::string> pass;
};

struct ServerBox {
  std::string domain;
  std::string host;
  std::string calls_itself;
  bool verified = false;
  std::string fingerprint;
  std::vector<std::string> sso;
  std::vector<SealedSystem> sealed;
  std::optional<std::string> updates;
};

struct Environment {
  std::string id;
  std::string name;
  std::string auth;
  std::string gateway;
  std::vector<Service> tools;
  // Media services (WebSocket addresses) a live call's ticket may name; a ticket naming another is refused.
  std::vector<std::string> media;
  std::optional<ServerBox> box;
};

inline constexpr std::string_view kProductionId = "production";

Environment builtin_environment();
// The built-in environment, then (while the switch is on) one per stored server that is not blocked.
std::vector<Environment> environment_list();
// The environment a settings value names, else the first of the list.
Environment environment_for_setting(const std::optional<std::string>& id);
Environment current_environment(const Studio& studio);
std::string current_environment_id(const Settings& settings);
// The same for the registered `Studio`'s settings ("production" before setup).
std::string current_environment_id();

// KELM_SERVERS, read once per run: on when it is "on" in any letter case, white space around it ignored.
bool read_servers_switch();
bool servers_switch_from(const char* value);

std::optional<Service> service_for_url(const std::vector<Service>& services, const url::Url& u);
bool host_in_list(std::string_view host, const std::vector<std::string>& list);
// SHA-256 of the decoded key, first 16 bytes as eight groups of four upper-case hex digits.
std::string key_fingerprint(std::string_view key);
// The host of an address, with ":port" when it names a port other than the scheme's default; "" otherwise.
std::string address_host(std::string_view address);

// An address without its trailing slashes.
std::string trim_slashes(std::string_view s);

// The JSON forms for the studio state: keys in record order, `box` left out for the built-in environment.
void to_json(OrderedJson& j, const Service& s);
void to_json(OrderedJson& j, const ServerBox& b);
void to_json(OrderedJson& j, const Environment& e);
OrderedJson environment_json(const Environment& e);
OrderedJson environments_json();

// ---- The stored server list -----------------------------------------------------------------------------

struct Blocked {
  std::string key;
  std::string fingerprint;
  std::uint64_t seen = 0;
};

struct Stored {
  std::string id;
  std::string address;
  Descriptor descriptor;
  std::string key;
  std::uint64_t added = 0;
  std::uint64_t checked = 0;
  std::optional<Blocked> blocked;
};

// The stored forms: keys in record order, an absent block as null.
void to_json(OrderedJson& j, const Blocked& b);
void to_json(OrderedJson& j, const Stored& s);

inline constexpr std::size_t kMaxServers = 20;

// Fixed answers of the server-list commands (also given by removing a server).
inline constexpr std::string_view kServersOff =
    "servers-off: adding servers is switched off in this version (owner decision P16)";
inline constexpr std::string_view kNotAdded = "not-added: no such server";

// The process-wide list and its lock. Hold `m` for every read and for each change together with its write.
struct ServerList {
  std::mutex m;
  std::vector<Stored> list;
};
ServerList& server_list();

std::expected<std::vector<Stored>, std::string> parse_servers_text(std::string_view text);
std::string servers_text(const std::vector<Stored>& list);

// Part of the setup step: fixes the path of servers.json (once per run) and fills the list from it. An
// unreadable file gives an empty list and is kept: it is moved aside before the next write.
void load_server_list_at_setup();
// The same against a given configuration folder (none: no folder could be found).
void load_server_list_from(const std::optional<std::filesystem::path>& config_dir);
std::optional<std::filesystem::path> servers_path();
// Unfixes the path, so the next load fixes it again (each test case loads a folder of its own).
void forget_servers_path();

// Writes the whole list; the caller holds the list lock. Succeeds without writing when no path was fixed.
std::expected<void, std::string> write_servers_store();
std::vector<std::string> added_server_ids();

// ---- Descriptors, views, look-up and checks -------------------------------------------------------------

inline constexpr std::size_t kDescriptorCap = 65536;

// "box-" and 12 hex digits of SHA-256("kelm-box:" + domain).
std::string server_id_for_domain(std::string_view domain);
std::uint64_t now_seconds();

OrderedJson server_view(const Stored& s);
// Every stored server's view in list order while the switch is on; [] otherwise. Takes the list lock.
OrderedJson servers_field();

rt::Awaitable<std::expected<Descriptor, std::string>> fetch_descriptor(const url::Url& address);

enum class CheckOutcome { same, updated, older, blocked, still_blocked };
std::string_view outcome_text(CheckOutcome o);

rt::Awaitable<std::expected<OrderedJson, std::string>> look_server(std::string address);
std::expected<std::string, std::string> add_server(const std::string& id);
rt::Awaitable<std::expected<CheckOutcome, std::string>> check_server(std::string id);

// Empties the map of looked-up servers (it lives for the run; tests start afresh).
void forget_looked_servers();

void emit_servers_changed();

// server_look, server_add, server_check.
void register_server_list_commands(Commands& c);

}  // namespace kelm
