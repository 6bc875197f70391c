/*
 * Reads a signed descriptor document, checks it against the host it came from and hands back a
 * Descriptor, or an error text saying what was wrong. open_descriptor_document drives the whole
 * path: envelope, base64 payload, descriptor fields, public key, signature, then
 * validate_descriptor for the rules on names and addresses. The readers are strict about shape and
 * report positions, while validation judges meaning, so a document can read well and still be
 * refused. The constant tables decide which fields, tools, languages, sign-in services and domain
 * suffixes are accepted, and no mutable state is shared between calls.
 */
#include "servers/descriptor.h"

#include "core/errlog/errlog.h"

#include <algorithm>
#include <set>

#include "platform/crypto.h"
#include "platform/minisign.h"
#include "platform/try.h"

namespace kelm {

namespace {

// Domain endings under which names are handed out. registrable_domain takes the match with the
// most labels, so the order of entries has no effect, and an ending that is not listed makes its
// hosts unknown.
constexpr std::string_view kSuffixes[] = {
    // Second-level suffixes under India's country code.
    "ac.in", "edu.in", "res.in", "org.in", "co.in", "net.in", "gov.in", "nic.in", "gen.in", "firm.in", "ind.in",
    "mil.in",
    // Country codes, generic and education names.
    "in", "xn--h2brj9c", "org", "com", "net", "edu", "info", "io", "app", "dev", "education", "school", "university",
    "academy", "institute", "ac.uk", "co.uk", "org.uk", "uk", "eu", "de", "fr", "nl", "ch", "se", "no", "fi", "dk",
    "it", "es", "pt", "ie", "be", "at", "us", "ca", "au", "edu.au", "com.au", "nz", "ac.nz", "jp", "ac.jp", "co.jp",
    "sg", "edu.sg", "com.sg", "lk", "ac.lk", "np", "edu.np", "bd", "ac.bd", "pk", "edu.pk", "ae", "ac.ae", "za",
    "ac.za", "ke", "ac.ke",
    // Public hosting, tunnelling and dynamic-name services: anybody may hold a name under these, so a name
    // directly under one is its own registrable domain.
    "github.io", "gitlab.io", "vercel.app", "netlify.app", "pages.dev", "workers.dev", "herokuapp.com", "onrender.com",
    "fly.dev", "web.app", "firebaseapp.com", "appspot.com", "azurewebsites.net", "railway.app", "deno.dev",
    "blogspot.com", "cloudfront.net", "ngrok.io", "trycloudflare.com", "duckdns.org", "ddns.net"};
// Adding or dropping a suffix stops the build until this count is changed too, so the table cannot
// change size unnoticed.
static_assert(std::size(kSuffixes) == 94);

// The field names read_descriptor accepts, in the order its error message shows them. A new field
// needs an entry here and a branch there, and also a place in descriptor_json and
// descriptor_equal.
constexpr std::string_view kDescriptorKeys[] = {"format", "box",   "name",    "domain",  "site",   "gateway",
                                                "auth",   "tools", "sealed",  "sso",     "swayam", "languages",
                                                "pack",   "key",   "updates", "version", "issued",
                                                "media"};
// Tested in validate_descriptor and not while reading, so a descriptor with another tool name is
// read without complaint and refused afterwards.
constexpr std::string_view kToolKeys[] = {"ai", "design", "kelmhub", "pipelines", "sketch"};
constexpr std::string_view kLanguages[] = {"en", "hi", "ta", "te"};

using sjson::Kind;
using sjson::Value;
using Fail = std::unexpected<std::string>;

// Joins names for error messages: "base" and "issuer" become `base`, `issuer`, each in backticks
// with a comma between.
std::string one_of(std::initializer_list<std::string_view> keys) {
  std::string out;
  for (auto k : keys) {
    if (!out.empty()) out += ", ";
    out += "`" + std::string(k) + "`";
  }
  return out;
}

std::string unknown_field(const sjson::Member& m, std::string_view expected) {
  return "unknown field `" + m.key + "`, expected one of " + std::string(expected) + " " + sjson::at(m.pos);
}
std::string duplicate_field(const sjson::Member& m) {
  return "duplicate field `" + m.key + "` " + sjson::at(m.pos);
}
// There is no member to point at when a field is missing, so the position given is that of the
// enclosing object.
std::string missing_field(std::string_view key, const Value& obj) {
  return "missing field `" + std::string(key) + "` " + sjson::at(obj.pos);
}

std::expected<std::string, std::string> text_of(const Value& v) {
  if (v.kind != Kind::string) return Fail(sjson::invalid_type(v, "a string"));
  return v.text;
}

// An explicit null reads the same as an absent field. Any other value that is not a string is
// still an error.
std::expected<std::optional<std::string>, std::string> optional_text_of(const Value& v) {
  if (v.kind == Kind::null) return std::optional<std::string>();
  auto t = TRY(text_of(v));
  return std::optional<std::string>(std::move(t));
}

std::expected<std::vector<std::string>, std::string> texts_of(const Value& v) {
  if (v.kind != Kind::array) return Fail(sjson::invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : v.items) {
    auto t = TRY(text_of(item));
    out.push_back(std::move(t));
  }
  return out;
}

// A negative integer gets its own "invalid value" message, because its type is right and only its
// range is wrong. Other kinds are reported as the wrong type.
std::expected<std::uint64_t, std::string> u64_of(const Value& v) {
  if (v.kind == Kind::integer) {
    if (v.negative) return Fail("invalid value: " + sjson::describe(v) + ", expected u64 " + sjson::at(v.pos));
    return v.unsigned_int;
  }
  return Fail(sjson::invalid_type(v, "u64"));
}

// Strict object reading: an unknown field fails first, then a repeated one, then a wrong type, all
// in document order. Missing fields are looked for only after the loop, when every member has been
// seen.
std::expected<AuthInfo, std::string> auth_of(const Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct AuthInfo"));
  AuthInfo a;
  bool base = false, issuer = false;
  for (const auto& m : v.members) {
    // One pointer does two jobs: null means the key is unknown, and otherwise it points to the
    // flag that reveals a repeat.
    bool* seen = m.key == "base" ? &base : m.key == "issuer" ? &issuer : nullptr;
    if (!seen) return Fail(unknown_field(m, one_of({"base", "issuer"})));
    if (*seen) return Fail(duplicate_field(m));
    *seen = true;
    auto t = TRY(text_of(m.value));
    (m.key == "base" ? a.base : a.issuer) = std::move(t);
  }
  if (!base) return Fail(missing_field("base", v));
  if (!issuer) return Fail(missing_field("issuer", v));
  return a;
}

std::expected<SealedSystem, std::string> sealed_of(const Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct SealedSystem"));
  SealedSystem s;
  std::set<std::string> seen;
  for (const auto& m : v.members) {
    // Picks the destination by key, so the type check and assignment are written once for the
    // three fields; null marks an unknown key.
    std::string* field = m.key == "id" ? &s.id : m.key == "name" ? &s.name : m.key == "url" ? &s.url : nullptr;
    if (!field) return Fail(unknown_field(m, one_of({"id", "name", "url"})));
    if (!seen.insert(m.key).second) return Fail(duplicate_field(m));
    *field = TRY(text_of(m.value));
  }
  for (std::string_view key : {"id", "name", "url"})
    if (!seen.contains(std::string(key))) return Fail(missing_field(key, v));
  return s;
}

// Takes any key, unlike the struct readers. The std::map also sorts the tools by key, which fixes
// the order in which they are later checked and written out.
std::expected<std::map<std::string, std::string>, std::string> tools_of(const Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "a map"));
  std::map<std::string, std::string> out;
  for (const auto& m : v.members) {
    auto t = TRY(text_of(m.value));
    out[m.key] = std::move(t);  // a repeated key keeps its last value
  }
  return out;
}

// Reads an array with `read_one`, which must return an expected of T with a string error. The
// first bad item fails the whole list, so no partial list gets out.
template <class T, class F>
std::expected<std::vector<T>, std::string> list_of(const Value& v, F read_one) {
  if (v.kind != Kind::array) return Fail(sjson::invalid_type(v, "a sequence"));
  std::vector<T> out;
  for (const auto& item : v.items) {
    auto r = TRY(read_one(item));
    out.push_back(std::move(r));
  }
  return out;
}

// Counts characters, not bytes, by skipping continuation bytes of the form 10xxxxxx. The two bytes
// C3 A9 count as one.
std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Decodes one UTF-8 scalar at i (the text came through the strict reader, so it is valid); advances i.
char32_t next_scalar(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  // The lead byte alone gives the length. For example E2 80 AE has n = 3 and yields (2 << 12) | (0
  // << 6) | 0x2E, which is 0x202E.
  std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  // If a character would run past the end, one byte is skipped and the replacement character
  // returned, so a caller's loop always moves forward and never reads outside the view.
  if (i + n > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

bool is_ipv4_text(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    std::string_view part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The limit of three digits also keeps std::stoi from overflowing, and the digit test keeps it
    // from throwing on other text.
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

// The complete list of sign-in services. sso_allowed and sso_providers both read it, so an entry
// added here is accepted by validation and named in its error message too.
const std::vector<SsoProvider>& sso_provider_table() {
  static const std::vector<SsoProvider> table = {
      {"google", "Google", {"accounts.google.com", "accounts.youtube.com"}},
      {"microsoft", "Microsoft", {"login.microsoftonline.com", "login.live.com", "account.live.com"}},
  };
  return table;
}

// The comparison is exact, so "Google" is refused where "google" passes.
bool sso_allowed(std::string_view id) {
  for (const auto& p : sso_provider_table())
    if (p.id == id) return true;
  return false;
}

std::vector<std::string> sso_providers() {
  std::vector<std::string> out;
  for (const auto& p : sso_provider_table()) out.emplace_back(p.id);
  return out;
}

const std::vector<std::string_view>& public_suffix_table() {
  static const std::vector<std::string_view> table(std::begin(kSuffixes), std::end(kSuffixes));
  return table;
}



// Reads members in document order and stops at the first problem. Fields that may be left out keep
// the default of a fresh Descriptor; the required ones are checked at the end.
std::expected<Descriptor, std::string> read_descriptor(const Value& v) {
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Descriptor"));
  Descriptor d;
  std::set<std::string> seen;
  // Built once, on the first call, from the key table, so the message cannot drift from what is
  // accepted.
  static const std::string expected = [] {
    std::string out;
    for (auto k : kDescriptorKeys) out += (out.empty() ? "`" : ", `") + std::string(k) + "`";
    return out;
  }();
  for (const auto& m : v.members) {
    if (std::find(std::begin(kDescriptorKeys), std::end(kDescriptorKeys), m.key) == std::end(kDescriptorKeys))
      return Fail(unknown_field(m, expected));
    if (!seen.insert(m.key).second) return Fail(duplicate_field(m));
    const Value& x = m.value;
    // Starts out as success, so the branches that return their own errors directly can leave it
    // alone.
    std::expected<void, std::string> r;
    // TRY inside a lambda returns from the lambda only. A bad text therefore lands in `r` and
    // leaves read_descriptor through the check at the end of the loop body.
    auto take_text = [&](std::string& out) -> std::expected<void, std::string> {
      out = TRY(text_of(x));
      return {};
    };
    auto take_optional = [&](std::optional<std::string>& out) -> std::expected<void, std::string> {
      out = TRY(optional_text_of(x));
      return {};
    };
    if (m.key == "format")
      r = take_text(d.format);
    else if (m.key == "box")
      r = take_text(d.box);
    else if (m.key == "name")
      r = take_text(d.name);
    else if (m.key == "domain")
      r = take_text(d.domain);
    else if (m.key == "site")
      r = take_text(d.site);
    else if (m.key == "gateway")
      r = take_text(d.gateway);
    else if (m.key == "key")
      r = take_text(d.key);
    else if (m.key == "pack")
      r = take_optional(d.pack);
    else if (m.key == "updates")
      r = take_optional(d.updates);
    else if (m.key == "issued")
      r = take_optional(d.issued);
    else if (m.key == "auth") {
      auto a = TRY(auth_of(x));
      d.auth = std::move(a);
    } else if (m.key == "tools") {
      auto t = TRY(tools_of(x));
      d.tools = std::move(t);
    } else if (m.key == "sealed") {
      d.sealed = TRY(list_of<SealedSystem>(x, sealed_of));
    } else if (m.key == "media") {
      // An absent list stays unset, which descriptor_json and descriptor_equal treat as different
      // from an empty one.
      auto t = TRY(texts_of(x));
      d.media = std::move(t);
    } else if (m.key == "sso" || m.key == "languages") {
      auto t = TRY(texts_of(x));
      (m.key == "sso" ? d.sso : d.languages) = std::move(t);
    } else if (m.key == "swayam") {
      if (x.kind != Kind::boolean) return Fail(sjson::invalid_type(x, "a boolean"));
      d.swayam = x.boolean;
    } else if (m.key == "version") {
      d.version = TRY(u64_of(x));
    }
    TRY(std::move(r));
  }
  // Required fields are reported in this order, so with several missing the message names the
  // first one listed here.
  for (std::string_view key : {"format", "box", "name", "domain", "site", "gateway", "auth", "key", "version"})
    if (!seen.contains(std::string(key))) return Fail(missing_field(key, v));
  return d;
}

// The parser is told to let repeated keys through, because the readers above decide for
// themselves: struct fields report a duplicate, and the tools map keeps the last value.
std::expected<Descriptor, std::string> read_descriptor_text(std::string_view text) {
  auto v = TRY(sjson::parse(text, {.refuse_duplicate_keys = false}));
  return read_descriptor(v);
}

// The envelope is read as strictly as the descriptor: exactly three fields, all text, all
// required. The payload stays encoded here and its signature is not looked at yet.
std::expected<Envelope, std::string> read_envelope_text(std::string_view text) {
  auto v = TRY(sjson::parse(text, {.refuse_duplicate_keys = false}));
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct Envelope"));
  Envelope e;
  std::set<std::string> seen;
  for (const auto& m : v.members) {
    std::string* field = m.key == "format"      ? &e.format
                         : m.key == "payload"   ? &e.payload
                         : m.key == "signature" ? &e.signature
                                                : nullptr;
    if (!field) return Fail(unknown_field(m, one_of({"format", "payload", "signature"})));
    if (!seen.insert(m.key).second) return Fail(duplicate_field(m));
    *field = TRY(text_of(m.value));
  }
  for (std::string_view key : {"format", "payload", "signature"})
    if (!seen.contains(std::string(key))) return Fail(missing_field(key, v));
  return e;
}

// The JSON library finds this by its name and argument type; descriptor_json relies on it when it
// converts the list of sealed systems.
void to_json(OrderedJson& j, const SealedSystem& s) { j = {{"id", s.id}, {"name", s.name}, {"url", s.url}}; }

// Writes fields in the order listed, as OrderedJson keeps insertion order. Unset pack, updates and
// issued are written as null, which read_descriptor accepts again as unset.
OrderedJson descriptor_json(const Descriptor& d) {
  OrderedJson j = {{"format", d.format},
                   {"box", d.box},
                   {"name", d.name},
                   {"domain", d.domain},
                   {"site", d.site},
                   {"gateway", d.gateway},
                   {"auth", {{"base", d.auth.base}, {"issuer", d.auth.issuer}}},
                   {"tools", OrderedJson(d.tools)},
                   {"sealed", OrderedJson(d.sealed)},
                   {"sso", d.sso},
                   {"swayam", d.swayam},
                   {"languages", d.languages},
                   {"pack", or_null(d.pack)},
                   {"key", d.key},
                   {"updates", or_null(d.updates)},
                   {"version", d.version},
                   {"issued", or_null(d.issued)}};
  // Left out when unset and not written as null, since the reader demands an array for this field
  // and would refuse a null.
  if (d.media) j["media"] = *d.media;
  return j;
}

// True for the domain itself and for names below it. The character before the match must be a dot:
// "a.example.org" is within "example.org", but "notexample.org" has a "t" there and is not. Letter
// case is not folded, so both sides must already agree on it.
bool host_within_domain(std::string_view host, std::string_view domain) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// The limit of 80 is in characters, not bytes, so a name in a script that needs three bytes a
// letter gets the same room as an English one. A name of white space alone is refused.
bool check_descriptor_name(std::string_view text) {
  if (trim_white_space(text).empty()) return false;
  if (scalar_count(text) > 80) return false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_scalar(text, i);
    // Refuses control characters, and the Unicode marks that embed, override or isolate text
    // direction, since those could change how the name and the text around it are displayed.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      return false;
  }
  return true;
}

// Takes 1 to 40 lower-case letters, digits and single inner hyphens: "a-b" passes, while "-a",
// "a--b" and "A" do not.
bool check_box_id(std::string_view t) {
  if (t.empty() || t.size() > 40 || t.front() == '-' || t.back() == '-') return false;
  if (t.find("--") != std::string_view::npos) return false;
  return std::all_of(t.begin(), t.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// Gives the suffix plus one label. For "portal.college.ac.in" the best match is "ac.in" with 2
// labels out of 4, so output starts at label 4 - 2 - 1 = 1 and gives "college.ac.in".
std::optional<std::string> registrable_domain(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.size() >= 254) return std::nullopt;
  // Numeric addresses have no registrable domain, so they are turned away before the host is split
  // into labels.
  if (host.front() == '[' || is_ipv4_text(host) || url::parse_ipv6(host)) return std::nullopt;
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (auto l : labels) {
    // Label rules of host names: 1 to 63 characters with no hyphen at either end. An empty label
    // means two dots in a row or a leading dot. Upper-case letters fail below, so the host has to
    // arrive in lower case.
    if (l.empty() || l.size() > 63 || l.front() == '-' || l.back() == '-') return std::nullopt;
    if (!std::all_of(l.begin(), l.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }))
      return std::nullopt;
  }
  std::size_t best = 0;
  for (auto suffix : kSuffixes) {
    if (host == suffix ||
        (host.size() > suffix.size() && host.ends_with(suffix) && host[host.size() - suffix.size() - 1] == '.')) {
      // The number of labels is the number of dots plus one. Keeping the largest lets "ac.in" win
      // over "in", which also matches the same host.
      std::size_t n = static_cast<std::size_t>(std::count(suffix.begin(), suffix.end(), '.')) + 1;
      best = std::max(best, n);
    }
  }
  // No known suffix, or a host that is itself a suffix such as "ac.in", leaves no label for an
  // owner, so there is no answer.
  if (best == 0 || labels.size() <= best) return std::nullopt;
  std::string out;
  for (std::size_t i = labels.size() - best - 1; i < labels.size(); ++i) {
    if (!out.empty()) out += '.';
    out += labels[i];
  }
  return out;
}

// Accepts an https address without credentials whose host lies within `domain`, and returns it
// parsed. `label` goes into each message so the reader can tell which address was refused.
std::expected<url::Url, std::string> check_descriptor_url(std::string_view label, std::string_view text,
                                                          std::string_view domain) {
  std::string l(label);
  auto u = url::parse(text);
  if (!u) return Fail(l + ": not an address");
  if (u->scheme != "https") return Fail(l + ": only https addresses (" + std::string(text) + ")");
  if (u->has_credentials()) return Fail(l + ": an address with a name or password in it");
  // The order matters: the host must exist before it is asked whether it is a domain, and must be
  // a domain before its name is compared. An address with a numeric host therefore fails.
  if (!u->host || !u->host->is_domain() || !host_within_domain(u->host->name, domain))
    return Fail("off-domain: " + l + " is on " + u->hostname() + ", outside " + std::string(domain));
  return *u;
}

// Checks run in a fixed order and the first failure is returned, so the same descriptor and host
// always give the same message. `host` is where the document was fetched from, not something the
// descriptor claims.
std::expected<void, std::string> validate_descriptor(const Descriptor& d, std::string_view host) {
  if (d.format != kBoxFormat) return Fail("bad-descriptor: format " + d.format + " is not " + std::string(kBoxFormat));
  if (!check_box_id(d.box)) return Fail(std::string("bad-descriptor: the box id"));
  if (!check_descriptor_name(d.name)) return Fail(std::string("bad-descriptor: the name"));
  auto reg = registrable_domain(host);
  if (!reg) return Fail("unknown-domain: the app cannot tell the registrable domain of " + std::string(host));
  // Ties the descriptor to its origin and has to come before the address checks, which measure
  // everything against d.domain. A document fetched from "portal.college.ac.in" may speak only for
  // "college.ac.in".
  if (d.domain != *reg)
    return Fail("off-domain: the descriptor speaks for " + d.domain + " but was fetched from " + std::string(host) +
                " (" + *reg + ")");
  struct Named {
    const char* label;
    const std::string* text;
  };
  // These four addresses are required, so each is checked without asking whether it is set. The
  // pointers refer into `d`, which outlives the loop.
  for (auto [label, text] : {Named{"the course site", &d.site}, Named{"the gateway", &d.gateway},
                             Named{"the sign-in service", &d.auth.base}, Named{"the sign-in issuer", &d.auth.issuer}}) {
    TRY(check_descriptor_url(label, *text, d.domain));
  }
  for (const auto& [key, address] : d.tools) {  // the map is in ascending byte order
    if (std::find(std::begin(kToolKeys), std::end(kToolKeys), key) == std::end(kToolKeys))
      return Fail("bad-descriptor: unknown tool " + key);
    TRY(check_descriptor_url("the " + key + " tool", address, d.domain));
  }
  std::set<std::string> ids;
  for (const auto& s : d.sealed) {
    // The id is inserted only after its form has passed, and a failed insertion means an earlier
    // system already uses it.
    if (!check_box_id(s.id) || !ids.insert(s.id).second || !check_descriptor_name(s.name))
      return Fail(std::string("bad-descriptor: a sealed system's id or name"));
    TRY(check_descriptor_url("the sealed system " + s.id, s.url, d.domain));
  }
  if (d.sealed.size() > kMaxSealedSystems) return Fail(std::string("bad-descriptor: too many entries"));
  // An empty list passes, since a descriptor need not offer any of these services. The message for
  // a refused one lists the ids that would have been accepted.
  for (const auto& id : d.sso) {
    if (!sso_allowed(id)) {
      std::string all;
      for (const auto& p : sso_providers()) all += (all.empty() ? "" : ", ") + p;
      return Fail("sso-not-allowed: " + id + " is not a sign-in service the app allows (only " + all + ")");
    }
  }
  for (const auto& lang : d.languages)
    if (std::find(std::begin(kLanguages), std::end(kLanguages), lang) == std::end(kLanguages))
      return Fail("bad-descriptor: unknown language " + lang);
  // The mirror is optional, but once given it has to keep to the same address rules as the
  // required services.
  if (d.updates) {
    TRY(check_descriptor_url("the update mirror", *d.updates, d.domain));
  }
  return {};
}

// Compares field by field, with the flag and the number first because they are cheapest. A new
// Descriptor field has to be added here, or two descriptors that differ only in it would count as
// equal.
bool descriptor_equal(const Descriptor& a, const Descriptor& b) {
  return a.swayam == b.swayam && a.version == b.version && a.format == b.format && a.box == b.box && a.name == b.name &&
         a.domain == b.domain && a.site == b.site && a.gateway == b.gateway && a.auth == b.auth && a.tools == b.tools &&
         a.sealed == b.sealed && a.sso == b.sso && a.languages == b.languages && a.pack == b.pack && a.key == b.key &&
         a.updates == b.updates && a.issued == b.issued && a.media == b.media;
}

// Returns a descriptor only when its signature verifies and its contents suit `host`. Each step
// needs the one before it, and the prefixes "bad-descriptor", "bad-key" and "bad-signature" tell
// which stage failed.
std::expected<Descriptor, std::string> open_descriptor_document(std::string_view body, std::string_view host) {
  auto envelope = read_envelope_text(body);
  if (!envelope) return Fail("bad-descriptor: " + envelope.error());
  if (envelope->format != kBoxFormat)
    return Fail("bad-descriptor: format " + envelope->format + " is not " + std::string(kBoxFormat));
  auto payload = crypto::base64_decode(trim_white_space(envelope->payload));
  if (!payload) return Fail(std::string("bad-descriptor: the payload is not base64"));
  // A view onto the decoded bytes, so `payload` must stay alive until the signature has been
  // checked.
  std::string_view payload_text(reinterpret_cast<const char*>(payload->data()), payload->size());
  // The fields are read before the signature is checked because the public key is itself one of
  // them. Until verification succeeds, the key is the only field used.
  auto d = read_descriptor_text(payload_text);
  if (!d) return Fail("bad-descriptor: " + d.error());
  auto key = minisign::parse_public_key(trim_white_space(d->key));
  if (!key) return Fail(std::string("bad-key: the descriptor key is not a minisign public key"));
  auto sig = minisign::parse_signature(envelope->signature);
  if (!sig) return Fail(std::string("bad-signature: the signature cannot be read"));
  // Verifies the decoded bytes exactly as they arrived. Writing the descriptor out again could
  // change spacing or field order, and the signature would no longer match.
  if (!minisign::verify(*key, *sig, payload_text, minisign::Legacy::refuse))
    return Fail(std::string("bad-signature: the descriptor is not signed by its key"));
  // The signature shows only that the holder of the enclosed key signed this payload; this step
  // links it to the host. Its errors carry their own prefixes, so none is added here.
  TRY(validate_descriptor(*d, host));
  return d;
}

}  // namespace kelm
