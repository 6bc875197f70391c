#pragma once
// URL parsing by the WHATWG URL Standard (the rules browsers use): special and non-special schemes, IPv4 and
// IPv6 hosts, opaque hosts and paths, percent-encoding sets, file URLs, and domain-to-ASCII (UTS #46, through
// ICU). Also application/x-www-form-urlencoded reading and writing.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm::url {

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

struct Host {
  HostKind kind = HostKind::empty;
  std::string name;  // domain (ASCII, lower case) or opaque host (percent-encoded)
  std::uint32_t ipv4 = 0;
  std::array<std::uint16_t, 8> ipv6{};

  std::string serialize() const;  // IPv6 in brackets
  bool is_domain() const { return kind == HostKind::domain; }
  bool is_ip() const { return kind == HostKind::ipv4 || kind == HostKind::ipv6; }
  bool operator==(const Host&) const = default;
};

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;  // absent when default for the scheme
  bool has_opaque_path = false;
  std::string opaque_path;
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const;
  std::string href(bool exclude_fragment = false) const;
  // The getters of the URL interface.
  std::string protocol() const { return scheme + ":"; }
  std::string host_port() const;  // "host:port", or the host when the port is the default; "" without host
  std::string hostname() const;   // the serialised host, "" without host
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;  // "" or "?query"
  std::string hash() const;    // "" or "#fragment"
  bool has_credentials() const { return !username.empty() || !password.empty(); }
};

// Parses `input` (UTF-8; invalid sequences read as U+FFFD), relative to `base` when given. The error text
// names the failure, e.g. "relative URL without a base", "invalid port number", "invalid IPv6 address".
std::expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme, if any.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// Domain to ASCII (UTS #46 non-transitional, CheckHyphens off, CheckBidi and CheckJoiners on).
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain);

// Parses an IPv4 address text as the URL rules do ("0x7f.1" is 127.0.0.1); none when it is not one.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text);

std::string percent_decode(std::string_view text);

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component, form };
std::string percent_encode(std::string_view utf8, EncodeSet set, bool space_as_plus = false);

using FormPairs = std::vector<std::pair<std::string, std::string>>;
FormPairs form_urlencoded_parse(std::string_view query);
std::string form_urlencoded_serialize(const FormPairs& pairs);

}  // namespace kelm::url
