// The freshness record of the update feed, the trusted-key check and the floor comparison.
#include <charconv>
#include <chrono>

#include "platform/buildconfig.h"
#include "platform/crypto.h"
#include "platform/json_strict.h"
#include "platform/minisign.h"
#include "platform/text.h"
#include "platform/url.h"
#include "servers/server_list.h"
#include "system/updates.h"
#include "platform/try.h"

namespace kelm {

namespace {

// Bounds both the download in fetch_freshness and the envelope in read_freshness, so a body over
// 16 KiB is refused before it is parsed.
constexpr std::size_t kFreshnessBodyMax = 16384;
// Upper limit for expires minus issued, in seconds: 31 * 86400 = 2678400.
constexpr std::uint64_t kLongestVouch = 2678400;  // 31 days
// One day in seconds, the amount by which a record's issued time may lie ahead of this machine's
// clock.
constexpr std::uint64_t kClockSlack = 86400;
// Both paths are appended to one site and asked in this order. They must keep ending in
// latest.json, since fetch_freshness finds the record by replacing that name.
constexpr std::string_view kFeedPaths[] = {"/downloads/kelm-studio/latest.json",
                                           "/wp-content/uploads/kelm-studio/latest.json"};

// Lets a path that begins with a slash be appended without doubling it; a string made only of
// slashes becomes empty.
std::string strip_trailing_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The second line of a Minisign file decoded: `size` bytes whose bytes 2 to 9 are the key id.
std::optional<crypto::Bytes> second_line_bytes(std::string_view text, std::size_t size) {
  // Text without a line break has no second line and is refused. Further lines, such as those of a
  // signature file, are ignored.
  auto first = text.find('\n');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(first + 1);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto bytes = crypto::base64_decode(trim_white_space(line));
  // The exact size is what makes the fixed offsets 2 to 9 valid for the caller, so a longer result
  // is refused just like a shorter one.
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

// Linear search that returns the first match. The pointer refers into the object and lives no
// longer than the parsed document.
const sjson::Value* member(const sjson::Value& object, std::string_view key) {
  for (const auto& m : object.members)
    if (m.key == key) return &m.value;
  return nullptr;
}

// An absent member and one of another type give the same empty result, so the callers need a
// single test.
std::optional<std::string> text_member(const sjson::Value& object, std::string_view key) {
  const sjson::Value* v = member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->text;
}

// Takes non-negative integers only; a number in quotes or with a minus sign counts as absent.
std::optional<std::uint64_t> unsigned_member(const sjson::Value& object, std::string_view key) {
  const sjson::Value* v = member(object, key);
  if (!v || v->kind != sjson::Kind::integer || v->negative) return std::nullopt;
  return v->unsigned_int;
}

// Filled only after the signature and the time limits have passed; issued and expires are Unix
// seconds.
struct FreshRecord {
  std::string latest, floor;
  std::uint64_t issued = 0, expires = 0;
};

// One source's document, checked the whole way; nothing when it is refused.
std::optional<FreshRecord> read_freshness(std::string_view body, const std::vector<TrustedKey>& keys,
                                          std::uint64_t now) {
  // The checks run from cheap to costly, and nothing inside the payload is parsed before its
  // signature has been verified.
  if (body.size() > kFreshnessBodyMax) return std::nullopt;
  auto envelope = sjson::parse(body);
  if (!envelope || !envelope->is_object()) return std::nullopt;
  auto format = text_member(*envelope, "format");
  auto payload_b64 = text_member(*envelope, "payload");
  auto signature_b64 = text_member(*envelope, "signature");
  if (!format || !payload_b64 || !signature_b64 || *format != kFreshnessFormat) return std::nullopt;
  auto payload = crypto::base64_decode(trim_white_space(*payload_b64));
  if (!payload) return std::nullopt;
  // This only picks the key whose id the signature names. The id proves nothing by itself; the
  // proof is the verify call below.
  auto entry = check_signing_key(*signature_b64, keys);
  if (!entry) return std::nullopt;
  auto key_text = base64_text(entry->key);
  auto sig_text = base64_text(*signature_b64);
  if (!key_text || !sig_text) return std::nullopt;
  auto key = minisign::parse_public_key_file(*key_text);
  auto sig = minisign::parse_signature(*sig_text);
  if (!key || !sig) return std::nullopt;
  // The signature covers the decoded payload bytes, not their base64 text. The same view is parsed
  // afterwards, so the fields read are exactly the signed ones; payload must stay alive while data
  // is in use.
  std::string_view data(reinterpret_cast<const char*>(payload->data()), payload->size());
  if (!minisign::verify(*key, *sig, data, minisign::Legacy::accept)) return std::nullopt;
  auto record = sjson::parse(data);
  if (!record || !record->is_object()) return std::nullopt;
  // The format is tested again inside the payload because the envelope's copy lies outside the
  // signature.
  auto rformat = text_member(*record, "format");
  auto latest = text_member(*record, "latest");
  auto floor = text_member(*record, "floor");
  auto issued = unsigned_member(*record, "issued");
  auto expires = unsigned_member(*record, "expires");
  if (!rformat || !latest || !floor || !issued || !expires || *rformat != kFreshnessFormat) return std::nullopt;
  // The order test comes first because the subtraction is unsigned: with issued 200 and expires
  // 100 it would wrap to a huge number. A record vouching for exactly 31 days still passes.
  if (*issued >= *expires || *expires - *issued > kLongestVouch) return std::nullopt;
  // Expiry is not tested here, so an expired record is still returned and fetch_freshness can
  // report it as stale.
  if (*issued > now + kClockSlack) return std::nullopt;
  return FreshRecord{*latest, *floor, *issued, *expires};
}

// Reads up to three numbers split at dot, minus or plus: "2.10.1-beta" gives 2, 10, 1, and the
// suffix after the third number is not read.
std::vector<std::uint64_t> version_numbers(std::string_view v) {
  std::vector<std::uint64_t> out;
  std::size_t start = 0;
  while (out.size() < 3) {
    std::size_t end = v.find_first_of(".-+", start);
    std::string_view piece = v.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::uint64_t n = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // The whole piece must be a number that fits 64 bits, otherwise it counts as 0: "1.x.3" gives
    // 1, 0, 3.
    out.push_back(piece.empty() || ec != std::errc() || p != piece.data() + piece.size() ? 0 : n);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

// Tolerant reading: endpoints that are not strings are skipped, and a pubkey of another type
// leaves the default in place.
UpdaterSettings updater_settings_from(const Json& updater, std::string_view version) {
  UpdaterSettings s;
  if (updater.contains("endpoints"))
    for (const auto& e : updater["endpoints"])
      if (e.is_string()) s.endpoints.push_back(e.get<std::string>());
  if (updater.contains("pubkey") && updater["pubkey"].is_string()) s.pubkey = updater["pubkey"].get<std::string>();
  s.current_version = std::string(version);
  return s;
}

// The configured key is the sole entry. check_signing_key walks a list, so another key can be
// added here without changing the check.
std::vector<TrustedKey> trusted_update_keys(const UpdaterSettings& settings) {
  return {TrustedKey{"current", settings.pubkey}};
}

void to_json(OrderedJson& j, const Freshness& f) {
  j = {{"state", f.state},
       {"latest", or_null(f.latest)},
       {"floor", or_null(f.floor)},
       {"expires", or_null(f.expires)},
       {"belowFloor", f.below_floor},
       {"from", or_null(f.from)}};
}

// Without a box the site comes from the gateway address; with one, the box's own updates address,
// if set, goes first and the platform site follows.
Result<std::vector<std::string>> freshness_sources(const Studio& studio) {
  Environment env = current_environment(studio);
  std::vector<std::string> sources;
  std::string site;
  if (!env.box) {
    site = env.gateway;
    while (site.ends_with("/kelm-api")) site.resize(site.size() - std::string_view("/kelm-api").size());
    site = strip_trailing_slashes(site);
  } else {
    if (env.box->updates) sources.push_back(strip_trailing_slashes(*env.box->updates) + "/latest.json");
    site = std::string(build::kPlatformSite);
  }
  for (auto path : kFeedPaths) sources.push_back(site + std::string(path));
  // One address that does not parse fails the whole list, so a bad setting shows up as an error
  // and not as a missing source.
  for (const auto& s : sources)
    TRY(url::parse(s));
  return sources;
}

// Asks the sources in order and keeps the accepted record with the latest issued time. Network and
// record problems never surface as errors here; they end up in the state field.
Freshness fetch_freshness(const std::vector<std::string>& sources, const std::vector<TrustedKey>& keys,
                          std::string_view app_version, const http::Client& client, std::uint64_t now) {
  std::optional<FreshRecord> best;
  std::string best_from;
  bool refused = false;
  for (const auto& source : sources) {
    std::string address = source;
    // The name has 11 characters and its replacement 14, so the search resumes right behind the
    // inserted text.
    for (std::size_t at = 0; (at = address.find("latest.json", at)) != std::string::npos;) {
      address.replace(at, 11, "freshness.json");
      at += 14;
    }
    if (!url::parse(address)) continue;
    http::Request req;
    req.url = address;
    auto answer = client.fetch_blocking(req, kFreshnessBodyMax);
    // A source that cannot be reached or answers outside 200 to 299 is passed over without setting
    // refused.
    if (!answer) continue;
    if (answer->head.status < 200 || answer->head.status > 299) continue;
    if (answer->too_large) {
      refused = true;
      continue;
    }
    auto record = read_freshness(answer->body, keys, now);
    if (!record) {
      refused = true;
      continue;
    }
    // The comparison is strict, so on equal issued times the earlier source stays.
    if (!best || record->issued > best->issued) {
      best = record;
      auto u = url::parse(source);
      best_from = u ? u->hostname() : std::string();
    }
    // A record still in force ends the search; after an expired one the next source gets its
    // chance.
    if (now < record->expires) break;
  }
  Freshness f;
  if (!best) {
    // "refused" means at least one source answered with a document that was too large or failed
    // the checks; "missing" means none got that far.
    f.state = refused ? "refused" : "missing";
    return f;
  }
  // A stale record still fills every field below, including the floor comparison, so callers must
  // look at state as well.
  f.state = now < best->expires ? "fresh" : "stale";
  f.latest = best->latest;
  f.floor = best->floor;
  f.expires = best->expires;
  f.below_floor = version_below(app_version, best->floor);
  f.from = best_from;
  return f;
}

// Fails only when the source list cannot be built. The fetch blocks, which is why the command runs
// it through run_blocking.
Result<Freshness> fetch_freshness(const Studio& studio, const Updater& updater) {
  auto sources = TRY(freshness_sources(studio));
  return fetch_freshness(sources, trusted_update_keys(updater.settings), updater.settings.current_version,
                         *updater.feed_client, unix_seconds_now());
}

// Decodes base64 whose content must be text; bytes that are not valid UTF-8 are refused like
// broken base64.
std::optional<std::string> base64_text(std::string_view b64) {
  auto bytes = crypto::base64_decode(trim_white_space(b64));
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// A clock set before 1970 gives 0, since the cast to unsigned would otherwise turn it into a huge
// time.
std::uint64_t unix_seconds_now() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() < 0 ? 0 : static_cast<std::uint64_t>(s.count());
}

// Matches by key id alone and returns a copy of the first entry that fits. Callers must still
// verify the signature with that key.
Result<TrustedKey> check_signing_key(std::string_view signature, const std::vector<TrustedKey>& keys) {
  auto text = base64_text(signature);
  if (!text) return fail(kSignatureUnreadable);
  // 74 bytes are a 2-byte algorithm mark, the 8-byte key id and a 64-byte Ed25519 signature; a
  // public key line has 42, with 32 key bytes after the id.
  auto sig = second_line_bytes(*text, 74);
  if (!sig) return fail(kSignatureUnreadable);
  for (const auto& entry : keys) {
    auto key_text = base64_text(entry.key);
    // An unreadable entry is skipped, so it does not keep the keys after it from matching.
    if (!key_text) continue;
    auto key = second_line_bytes(*key_text, 42);
    if (key && std::equal(sig->begin() + 2, sig->begin() + 10, key->begin() + 2)) return entry;
  }
  return fail(kKeyNotTrusted);
}

// Compares number by number, not as text: "2.9.4" is below "2.10.1" because 9 < 10. Equal versions
// are not below.
bool version_below(std::string_view version, std::string_view floor) {
  return version_numbers(version) < version_numbers(floor);
}

}  // namespace kelm
