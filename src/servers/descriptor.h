#pragma once
// The signed server descriptor: its envelope, its 17 keys and their reading rules, the checks every
// descriptor must pass, the registrable-domain rule that ties it to the host it came from, and the allow-list
// of outside sign-in providers. Everything here is a plain function without side effects.
#include "platform/text.h"
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/json_strict.h"
#include "platform/url.h"

namespace kelm {

inline constexpr std::string_view kBoxFormat = "kelm-box/1";
inline constexpr std::size_t kMaxSealedSystems = 30;

struct AuthInfo {
  std::string base;
  std::string issuer;
  bool operator==(const AuthInfo&) const = default;
};

struct SealedSystem {
  std::string id;
  std::string name;
  std::string url;
  bool operator==(const SealedSystem&) const = default;
};

struct Descriptor {
  std::string format;
  std::string box;
  std::string name;
  std::string domain;
  std::string site;
  std::string gateway;
  AuthInfo auth;
  std::map<std::string, std::string> tools;
  std::vector<SealedSystem> sealed;
  std::vector<std::string> sso;
  bool swayam = false;
  std::vector<std::string> languages;
  std::optional<std::string> pack;
  std::string key;
  std::optional<std::string> updates;
  std::uint64_t version = 0;
  std::optional<std::string> issued;
  // The live call's media services this deployment runs; absent keeps the built-in ones.
  std::optional<std::vector<std::string>> media;
};

struct Envelope {
  std::string format;
  std::string payload;
  std::string signature;
};

struct SsoProvider {
  std::string_view id;
  std::string_view label;
  std::vector<std::string_view> hosts;
};

// The allow-list of outside sign-in providers, in table order (google, then microsoft).
const std::vector<SsoProvider>& sso_provider_table();
bool sso_allowed(std::string_view id);
std::vector<std::string> sso_providers();

// The public suffixes that registrable_domain knows.
const std::vector<std::string_view>& public_suffix_table();


// ---- Reading and writing ----------------------------------------------------------------------------------

// Reads a descriptor from a strict JSON value (parsed with repeats kept): unknown, repeated or mistyped keys
// stop the reading in document order; missing required keys are reported after the whole object.
std::expected<Descriptor, std::string> read_descriptor(const sjson::Value& v);
std::expected<Descriptor, std::string> read_descriptor_text(std::string_view text);
std::expected<Envelope, std::string> read_envelope_text(std::string_view text);

// All 17 keys in their order, absent optional texts as null.
OrderedJson descriptor_json(const Descriptor& d);
void to_json(OrderedJson& j, const SealedSystem& s);

// ---- Rules ------------------------------------------------------------------------------------------------

std::expected<void, std::string> validate_descriptor(const Descriptor& d, std::string_view host);
std::optional<std::string> registrable_domain(std::string_view host);
std::expected<url::Url, std::string> check_descriptor_url(std::string_view label, std::string_view text,
                                                          std::string_view domain);
bool host_within_domain(std::string_view host, std::string_view domain);
bool check_descriptor_name(std::string_view text);
bool check_box_id(std::string_view text);
bool descriptor_equal(const Descriptor& a, const Descriptor& b);

// Steps of a fetched descriptor after its body has been read: the envelope, the payload, the key, the
// signature (pre-hashed Minisign only) and the rules, for the host it was fetched from.
std::expected<Descriptor, std::string> open_descriptor_document(std::string_view body, std::string_view host);

}  // namespace kelm
