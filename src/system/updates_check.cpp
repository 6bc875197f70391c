// The updater's feed check and the app's own refusal rules over what it offers.
#include <charconv>

#include "platform/crypto.h"
#include "platform/json_strict.h"
#include "platform/minisign.h"
#include "platform/text.h"
#include "system/updates.h"
#include "platform/try.h"

namespace kelm {

namespace {

// The most bytes read of one feed; a longer answer counts as a failure of that endpoint and the
// next one is tried.
constexpr std::size_t kFeedBodyMax = 65536;

std::string_view without_leading_v(std::string_view v) {
  while (v.starts_with('v')) v.remove_prefix(1);
  return v;
}

// Keeps empty pieces, so n separators give n + 1 pieces: "1..2" gives "1", "" and "2". read_semver
// relies on this to refuse a version with a gap in it.
std::vector<std::string_view> split_at_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find_first_of(separators, start);
    out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;  // empty for a release
};

std::optional<std::uint64_t> number(std::string_view s) {
  std::uint64_t n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole text must be digits that fit 64 bits: a sign, trailing letters, an empty piece or an
  // overflow gives no number.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return n;
}

std::optional<SemVer> read_semver(std::string_view v) {
  v = without_leading_v(trim_white_space(v));
  // Build metadata goes first, so a dash inside it is not taken for the start of a pre-release.
  // "v1.4.0-beta.2+b-7" becomes 1, 4, 0 with pre "beta.2".
  v = v.substr(0, v.find('+'));
  SemVer out;
  if (auto dash = v.find('-'); dash != std::string_view::npos) {
    out.pre = std::string(v.substr(dash + 1));
    if (out.pre.empty()) return std::nullopt;
    v = v.substr(0, dash);
  }
  auto parts = split_at_any(v, ".");
  if (parts.size() != 3) return std::nullopt;
  auto a = number(parts[0]), b = number(parts[1]), c = number(parts[2]);
  if (!a || !b || !c) return std::nullopt;
  out.major = *a;
  out.minor = *b;
  out.patch = *c;
  return out;
}

const OrderedJson* member_of(const OrderedJson& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A missing member and one that is not a string look the same to the caller. For "notes" that
// means an offer without notes; for the version, address or signature it makes read_feed fail.
std::optional<std::string> text_of(const OrderedJson& object, std::string_view key) {
  const OrderedJson* v = member_of(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// One endpoint's feed read as the record it offers for this computer.
Result<UpdateRecord> read_feed(std::string_view body, const UpdaterSettings& settings) {
  auto feed = sjson::parse_to_json(body);
  if (!feed) return fail("the update feed is not JSON: " + feed.error());
  auto version = text_of(*feed, "version");
  if (!version) return fail(std::string_view("the update feed names no version"));
  const OrderedJson* platforms = member_of(*feed, "platforms");
  const OrderedJson* mine = platforms ? member_of(*platforms, kUpdateTarget) : nullptr;
  auto url = mine ? text_of(*mine, "url") : std::nullopt;
  auto signature = mine ? text_of(*mine, "signature") : std::nullopt;
  if (!url || !signature) return fail("the update feed offers nothing for " + std::string(kUpdateTarget));
  return UpdateRecord{.version = *version,
                      .current_version = settings.current_version,
                      .notes = text_of(*feed, "notes"),
                      .download_url = *url,
                      .signature = *signature,
                      .pubkey = settings.pubkey};
}

}  // namespace

// If either version cannot be read the answer is false, so nothing is offered. Numbers decide
// first, which puts 1.10.0 above 1.9.3; with equal numbers, 1.2.0 is newer than 1.2.0-rc.1.
bool feed_version_newer(std::string_view offered, std::string_view current) {
  auto a = read_semver(offered), b = read_semver(current);
  if (!a || !b) return false;
  auto ta = std::tie(a->major, a->minor, a->patch), tb = std::tie(b->major, b->minor, b->patch);
  if (ta != tb) return ta > tb;
  if (a->pre.empty() != b->pre.empty()) return a->pre.empty();
  return a->pre > b->pre;
}

Result<std::optional<UpdateRecord>> updater_check(const UpdaterSettings& settings, const http::Client& client) {
  if (settings.endpoints.empty()) return fail(std::string_view("the updater has no feed address"));
  std::string last_failure;
  // Only an endpoint that cannot be fetched or read passes the turn to the next. Once a feed has
  // been read it settles the result, even when its version is malformed or not newer.
  for (const auto& endpoint : settings.endpoints) {
    http::Request req;
    req.url = endpoint;
    auto answer = client.fetch_blocking(req, kFeedBodyMax);
    if (!answer) {
      last_failure = answer.error().text;
      continue;
    }
    if (answer->head.status < 200 || answer->head.status > 299) {
      last_failure = "the feed answered " + std::to_string(answer->head.status);
      continue;
    }
    if (answer->too_large) {
      last_failure = "the feed is too large";
      continue;
    }
    auto record = read_feed(answer->body, settings);
    if (!record) {
      last_failure = record.error();
      continue;
    }
    if (!read_semver(record->version)) return fail("the update feed's version is not a version: " + record->version);
    if (!feed_version_newer(record->version, settings.current_version)) return std::optional<UpdateRecord>{};
    return std::optional<UpdateRecord>{std::move(*record)};
  }
  return fail("the update feed could not be read: " + last_failure);
}

// Undoes the base64 and parses the signature file inside. No key takes part, so the comment is
// read here, not verified.
std::optional<std::string> signature_comment(std::string_view signature) {
  auto text = base64_text(signature);
  if (!text) return std::nullopt;
  auto sig = minisign::parse_signature(*text);
  if (!sig) return std::nullopt;
  return sig->trusted_comment;
}

bool comment_names(std::string_view comment, std::string_view version) {
  std::string_view wanted = without_leading_v(trim_white_space(version));
  // Without this test an empty version would match the empty piece between two separators in a
  // file name.
  if (wanted.empty()) return false;
  auto fields = split_at_any(comment, "\t");
  // The first "version:" field decides alone, even when a file name would say otherwise. Failing
  // that, a piece of a "file:" name must equal the version: "file:kelm-1.4.0-linux" names 1.4.0
  // but not 1.4.
  for (auto field : fields)
    if (field.starts_with("version:")) return without_leading_v(trim_white_space(field.substr(8))) == wanted;
  for (auto field : fields) {
    if (!field.starts_with("file:")) continue;
    for (auto piece : split_at_any(field.substr(5), " -_"))
      if (piece == wanted) return true;
  }
  return false;
}

Result<OrderedJson> check_update(const std::vector<std::string>& sources, const Updater& updater,
                                 const std::vector<TrustedKey>& keys, Pending& pending, std::uint64_t now) {
  UpdaterSettings settings = updater.settings;
  // The given sources replace the configured endpoints, so the feed and its freshness record are
  // asked from the same places.
  settings.endpoints = sources;
  auto first = TRY(updater_check(settings, *updater.feed_client));
  if (!first) {
    pending.update.set(std::nullopt);
    return OrderedJson(nullptr);
  }
  const UpdateRecord& offered = *first;
  auto entry = TRY(check_signing_key(offered.signature, keys));
  auto comment = signature_comment(offered.signature);
  if (!comment) return fail(kSignatureUnreadable);
  // Clears `pending` as well as failing, so an offer accepted by an earlier check is not left to
  // install after this refusal.
  auto refuse = [&](std::string_view text) -> Result<OrderedJson> {
    pending.update.set(std::nullopt);
    return fail(text);
  };
  if (!comment_names(*comment, offered.version)) return refuse(kCommentNamesOther);
  Freshness fresh = fetch_freshness(sources, keys, updater.settings.current_version, *updater.feed_client, now);
  if (fresh.state == "refused") return refuse(kFreshnessRefused);
  // Both states must come with `floor` set, and "fresh" with `latest` too, as they are
  // dereferenced untested. A stale record still enforces the floor, but its latest version may be
  // outdated and is not compared.
  if (fresh.state == "fresh" || fresh.state == "stale") {
    if (version_below(offered.version, *fresh.floor)) return refuse(kBelowFloor);
    if (fresh.state == "fresh" && without_leading_v(offered.version) != without_leading_v(*fresh.latest))
      return refuse(kNotSignedLatest);
  }
  UpdateRecord kept = offered;
  // The record carries the key its download is verified with, so a signature by another trusted
  // key needs a record made with that key. The feed is read again for it, and version, address and
  // signature must be unchanged, because the checks above were made on the first reading.
  if (entry.key != updater.settings.pubkey) {
    settings.pubkey = entry.key;
    auto second = TRY(updater_check(settings, *updater.feed_client));
    if (!second || second->signature != offered.signature || second->version != offered.version ||
        second->download_url != offered.download_url)
      return fail(kFeedChanged);
    kept = *second;
  }
  // Stored only after every check has passed, with the key the download needs; the pages get the
  // key's name, not the key.
  pending.update.set(kept);
  OrderedJson offer = OrderedJson::object();
  offer["version"] = kept.version;
  offer["current"] = kept.current_version;
  offer["notes"] = or_null(kept.notes);
  offer["key"] = entry.name;
  return offer;
}

// Supplies the sources, trusted keys and clock from the running application; the overload above
// takes them as arguments and does the work.
Result<OrderedJson> check_update(const Studio& studio, const Updater& updater, Pending& pending) {
  auto sources = TRY(freshness_sources(studio));
  return check_update(sources, updater, trusted_update_keys(updater.settings), pending, unix_seconds_now());
}

}  // namespace kelm
