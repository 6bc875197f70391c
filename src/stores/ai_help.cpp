/*
 * Keeps a person's AI-help records in one JSON file per environment and user: facts, drafts, maps
 * and a term end. Each command step takes the same lock, reads the whole file, changes the copy in
 * memory and writes it back whole, and nearly all of them drop expired records on the way. The
 * helpers that read, prune and write take no lock themselves, so a caller must hold it from the
 * read to the write or another command's change is lost. Registration resolves the person's folder
 * first and then hands it, with the current time, to the step.
 */
#include "stores/ai_help.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <utility>

#include "core/studio.h"
#include "servers/server_list.h"
#include "platform/paths.h"
#include "core/blocking.h"
#include "core/files.h"
#include "platform/try.h"
#include "core/store_lock.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

// A stage is exactly one of these capitals; facts, drafts and the keys of a saved map are all
// tested against this list.
constexpr std::string_view kStageLetters = "BCIKLMOQRTUW";
constexpr std::string_view kStoreFile = "store.json";

// One lock for every user and environment: the store is small and its commands are rare.
struct AiHelpStore;

// JSON null is the plain success answer; aihelp_draft_sketch also gives it for a draft that is not
// there.
Answer done() {
  return Json(nullptr);
}
Answer refuse(std::string_view text) {
  return fail(text);
}

// The per-user folder rule of the stores: 1 to 80 bytes of ASCII letters, digits and `allowed`, no leading dot.
bool person_name_ok(std::string_view name, std::string_view allowed) {
  // The leading-dot test matters because user names may contain dots: without it ".." would pass
  // and name the parent folder. Neither caller allows a slash, so an accepted name stays a single
  // path component.
  if (name.empty() || name.size() > 80 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           allowed.find(c) != std::string_view::npos;
  });
}

// 1 to `max` bytes of "a"-"z", "0"-"9" and "-": course slugs and draft ids.
bool slug_ok(std::string_view s, std::size_t max) {
  // The ranges are spelled out so that the bytes of non-ASCII letters fail whatever the locale.
  return !s.empty() && s.size() <= max && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}
// The type test has to come first, since get_ref throws when the value is not a string.
bool slug_value_ok(const Json& v, std::size_t max) {
  return v.is_string() && slug_ok(v.get_ref<const std::string&>(), max);
}

bool stage_ok(std::string_view s) {
  return s.size() == 1 && kStageLetters.find(s[0]) != std::string_view::npos;
}
bool stage_value_ok(const Json& v) {
  return v.is_string() && stage_ok(v.get_ref<const std::string&>());
}

bool one_of(const Json& v, std::initializer_list<std::string_view> words) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  return std::find(words.begin(), words.end(), s) != words.end();
}

// Looks a key up without inserting it. A non-object and a missing key both give the shared null,
// so calls can be nested and an absent key reads like an explicit null. The reference otherwise
// points into `obj` and must not outlive it.
const Json& member(const Json& obj, std::string_view key) {
  static const Json none;  // null
  if (!obj.is_object()) return none;
  auto it = obj.find(key);
  return it == obj.end() ? none : *it;
}

// Parses with exceptions off, so malformed text becomes an empty optional. The text "null" is
// valid JSON and comes back as a null value, which callers then turn down by their type tests.
std::optional<Json> parse_json(std::string_view text) {
  Json v = Json::parse(text.begin(), text.end(), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// JSON equality that keeps integers and floating-point numbers apart (1 and 1.0 differ).
bool same_json(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() != b.is_number_float()) return false;
    if (a.is_number_float()) return a.get<double>() == b.get<double>();
    if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    // One side is signed, the other unsigned. The sign is tested before the cast, because -1 would
    // otherwise turn into 18446744073709551615 and equal that number.
    if (a.is_number_unsigned() || b.is_number_unsigned()) {
      const Json& u = a.is_number_unsigned() ? a : b;
      const Json& s = a.is_number_unsigned() ? b : a;
      return s.get<std::int64_t>() >= 0 && static_cast<std::uint64_t>(s.get<std::int64_t>()) == u.get<std::uint64_t>();
    }
    return a.get<std::int64_t>() == b.get<std::int64_t>();
  }
  return a == b;
}

// The first `n` Unicode scalar values of a UTF-8 text.
std::string first_chars(const std::string& s, std::size_t n) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls just
  // before the start of character n + 1. With n = 2, "aéb" is four bytes: "a" and the first byte
  // of "é" count, its second byte is skipped, and at "b" the first three bytes are returned. A cut
  // inside a character would leave invalid UTF-8, on which dump() throws.
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (count == n) return s.substr(0, i);
    ++count;
  }
  return s;
}

// A record exactly kHelpExpiryMs old still counts as fresh. One without a numeric `at` does not,
// so pruning removes it; one dated in the future has a negative age and stays.
bool fresh(const Json& record, double now) {
  const Json& at = member(record, "at");
  return record.is_object() && at.is_number() && now - at.get<double>() <= kHelpExpiryMs;
}

// A record without a usable time sorts as the oldest and so is the first to be dropped.
double at_of(const Json& record) {
  const Json& at = member(record, "at");
  return at.is_number() ? at.get<double>() : -std::numeric_limits<double>::infinity();
}

// Draft ids in the order they go first: oldest `at`, ties in id order.
std::vector<std::string> drafts_oldest_first(const Json& drafts) {
  // The ids are copied out, so callers can erase drafts while they walk the result. The sort is
  // stable, which keeps drafts with equal times in the order the object listed them.
  std::vector<std::pair<double, std::string>> list;
  for (auto it = drafts.begin(); it != drafts.end(); ++it) list.emplace_back(at_of(it.value()), it.key());
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (auto& [at, id] : list) ids.push_back(std::move(id));
  return ids;
}

// Drops the oldest facts, then the oldest drafts, until the compact text fits under the cap. Sizes are summed
// per record so that a full store is serialised only a few times. False when nothing more can go.
bool make_room(Json& store, const HelpKeep& keep, std::string& text) {
  // `text` must be the dump of `store` on entry. Each pass estimates what its removals save, then
  // dumps again and measures, so a small error in the estimate costs at most another pass. The
  // loop ends because a pass that removes nothing returns false.
  while (text.size() > kHelpStoreMaxBytes) {
    const std::size_t excess = text.size() - kHelpStoreMaxBytes;
    std::size_t freed = 0;
    bool dropped = false;
    if (auto it = store.find("events"); it != store.end() && it->is_array()) {
      Json& events = *it;
      // Facts are appended, so the last is the newest and is the one held back when asked for. The
      // empty test keeps 0 - 1 from wrapping to a huge count.
      std::size_t droppable = events.size() - (keep.last_fact && !events.empty() ? 1 : 0);
      std::size_t n = 0;
      // The extra byte is the comma after the fact. With an excess of 100 and facts of 60 bytes,
      // two go: 61 is too little, 122 is enough.
      for (; n < droppable && freed < excess; ++n) freed += events[n].dump().size() + 1;
      if (n > 0) {
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n));
        dropped = true;
      }
    }
    // Drafts are touched only when the facts did not free enough.
    if (auto it = store.find("drafts"); freed < excess && it != store.end() && it->is_object()) {
      Json& drafts = *it;
      for (const auto& id : drafts_oldest_first(drafts)) {
        if (freed >= excess) break;
        // The draft the caller has just written must survive its own write.
        if (keep.draft && *keep.draft == id) continue;
        // The 2 stands for the colon and the comma around the record. The size is taken before the
        // erase, while the record still exists.
        freed += Json(id).dump().size() + 2 + drafts[id].dump().size();
        drafts.erase(id);
        dropped = true;
      }
    }
    // Maps are not dropped here, so a store whose maps alone pass the cap ends up at this line.
    if (!dropped) return false;
    text = store.dump();
  }
  return true;
}

// ---- The u32-list argument ("sketch") ---------------------------------------------------------------------

struct U32List {
  // A type of its own lets the argument reader below be specialised for this list.
  std::vector<std::uint32_t> values;
};

}  // namespace

namespace args {
// The frame's reader for an array of u32, with its texts: a sequence of whole numbers 0 to 4,294,967,295.
template <>
std::expected<U32List, std::string> read<U32List>(const Call& c, std::string_view key) {
  auto v = TRY(read<Json>(c, key));
  auto bad = [&](std::string reason) { return std::unexpected(invalid_args(key, c.cmd, reason)); };
  if (!v.is_array()) return bad("invalid type: " + describe(v) + ", expected a sequence");
  U32List out;
  out.values.reserve(v.size());
  for (const auto& e : v) {
    // Whole numbers may be held as signed or unsigned, so both forms are accepted if not negative.
    // -1 and 4294967296 get the "invalid value" text, while 1.5 or a string gets "invalid type".
    // One bad element fails the whole argument.
    bool whole = e.is_number_unsigned() || (e.is_number_integer() && e.get<std::int64_t>() >= 0);
    if (whole && e.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
      out.values.push_back(static_cast<std::uint32_t>(e.get<std::uint64_t>()));
      continue;
    }
    if (e.is_number_integer()) return bad("invalid value: integer `" + e.dump() + "`, expected u32");
    return bad("invalid type: " + describe(e) + ", expected u32");
  }
  return out;
}
}  // namespace args

// ---- Store operations -------------------------------------------------------------------------------------

Json default_help_store() {
  // This shape passes the tests in read_help_store, so steps treat a first use like any later one.
  return Json{
      {"drafts", Json::object()}, {"events", Json::array()}, {"maps", Json::object()}, {"termEnd", nullptr}, {"v", 1}};
}

Json read_help_store(const fs::path& folder, const fs::path& root) {
  // An empty `root` means the folder serves as its own root. A file that is absent, unreadable,
  // malformed or wrongly shaped gives the default store, so callers can use `events`, `drafts` and
  // `maps` without testing their types again.
  auto text = read_file_bytes_beneath(root.empty() ? folder : root, folder / kStoreFile);
  if (!text) return default_help_store();
  auto v = parse_json(*text);
  if (!v || !v->is_object() || !member(*v, "events").is_array() || !member(*v, "drafts").is_object() ||
      !member(*v, "maps").is_object())
    return default_help_store();
  return std::move(*v);
}

bool prune_help_store(Json& store, double now) {
  if (!store.is_object()) return false;
  const Json& term_end = member(store, "termEnd");
  // The term is over only once `now` has passed it; at the exact instant it still runs. The result
  // is taken before `store` changes, because `term_end` refers into it.
  bool ended = term_end.is_number() && now > term_end.get<double>();
  auto count = [&store] {
    const Json& events = member(store, "events");
    const Json& drafts = member(store, "drafts");
    return (events.is_array() ? events.size() : 0) + (drafts.is_object() ? drafts.size() : 0);
  };
  std::size_t before = count();
  // The end of term clears facts and drafts but leaves the maps. It reports a change even when
  // both were already empty, since the cleared `termEnd` has to be written too.
  if (ended) {
    store["events"] = Json::array();
    store["drafts"] = Json::object();
    store["termEnd"] = nullptr;
    return true;
  }
  if (auto events = store.find("events"); events != store.end() && events->is_array()) {
    // Fresh facts are copied across in their old order, which the trimming by position relies on.
    Json kept = Json::array();
    for (auto& fact : *events)
      if (fresh(fact, now)) kept.push_back(std::move(fact));
    *events = std::move(kept);
  }
  if (auto drafts = store.find("drafts"); drafts != store.end() && drafts->is_object()) {
    for (auto it = drafts->begin(); it != drafts->end();) {
      if (fresh(it.value(), now))
        ++it;
      else
        it = drafts->erase(it);
    }
  }
  // Past this point records are only removed, so an equal count means nothing changed.
  return count() != before;
}

std::expected<void, std::string> write_help_store(const fs::path& folder, Json& store, const HelpKeep& keep,
                                                  const fs::path& root) {
  // Within the cap the store is written as it stands. Beyond it, trimming works on a copy, and
  // `store` takes the trimmed content only after a successful write, so a failure leaves the
  // caller's records as they were.
  std::string text = store.dump();
  if (text.size() <= kHelpStoreMaxBytes)
    return write_file_beneath(root.empty() ? folder : root, folder / kStoreFile, text);
  // Over the cap: make room from the records that expire anyway, so the store can never lock itself shut.
  Json trimmed = store;
  if (!make_room(trimmed, keep, text)) return fail(kHelpTooLarge);
  auto written = write_file_beneath(root.empty() ? folder : root, folder / kStoreFile, text);
  if (written) store = std::move(trimmed);
  return written;
}

std::expected<fs::path, std::string> aihelp_folder_for(const StoreScope& s, std::string_view user) {
  if (!s.app_data) return fail(kNoDataFolder);
  // Both names are checked before they are joined, because appending an absolute path would
  // replace everything before it.
  if (!person_name_ok(s.env, "-") || !person_name_ok(user, "-_.")) return fail(kNotAPersonHere);
  return *s.app_data / "aihelp" / s.env / std::string(user);
}

// ---- Commands' steps --------------------------------------------------------------------------------------

Answer aihelp_read(const HelpFolder& at) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  const double now = at.now;
  Json store = read_help_store(folder, at.root);
  // A failed write is ignored: the answer is already pruned, and the next read prunes the file
  // again.
  if (prune_help_store(store, now)) (void)write_help_store(folder, store, {}, at.root);
  return store;
}

Answer aihelp_term(const HelpFolder& at, std::optional<double> end) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  const double now = at.now;
  Json store = read_help_store(folder, at.root);
  bool changed = prune_help_store(store, now);
  // An end that is not after `now` is stored as null: with now = 1000, an end of 900 clears the
  // term and 1100 sets it.
  Json term_end = end && *end > now ? Json(*end) : Json(nullptr);
  // The write is skipped when nothing expired and the end is the same. A stored double such as
  // 5000.0 keeps its decimal point in the file, so it reads back as a floating-point number and
  // compares equal.
  if (!changed && same_json(term_end, member(store, "termEnd"))) return done();
  store["termEnd"] = std::move(term_end);
  TRY(write_help_store(folder, store, {}, at.root));
  return done();
}

Answer aihelp_forget_seen(const HelpFolder& at) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  // No pruning is needed, as both kinds of expiring record are emptied anyway; the maps and the
  // term end stay.
  Json store = read_help_store(folder, at.root);
  store["events"] = Json::array();
  store["drafts"] = Json::object();
  TRY(write_help_store(folder, store, {}, at.root));
  return done();
}

Answer aihelp_record(const HelpFolder& at, std::string_view json) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  const double now = at.now;
  auto given = parse_json(json);
  if (!given) return refuse("not a fact");
  // These references point into `given`, which must live until the fact has been built.
  const Json& stage = member(*given, "stage");
  const Json& kind = member(*given, "kind");
  const Json& course = member(*given, "course");
  if (!stage_value_ok(stage) || !one_of(kind, {"suggest", "draft", "image", "start", "ask"}) ||
      !slug_value_ok(course, 80))
    return refuse("not a fact");

  // Only these small fields are kept: the words of a question or a draft never reach the file.
  Json fact = {{"at", now}, {"stage", stage}, {"kind", kind}, {"course", course}};
  const auto& k = kind.get_ref<const std::string&>();
  // Stage, kind and course are required, but an optional field that fails its test is left out and
  // the fact is still recorded.
  if (k == "draft" && slug_value_ok(member(*given, "draft"), 60)) fact["draft"] = member(*given, "draft");
  if (k == "ask") {
    if (one_of(member(*given, "rung"), {"try", "hint", "explain"})) fact["rung"] = member(*given, "rung");
    if (member(*given, "tried") == Json(true)) fact["tried"] = true;
  }
  const Json& n = member(*given, "n");
  // 2 and 500 are kept; 1, 501, negative numbers and 2.0 are dropped.
  if (n.is_number_unsigned() && n.get<std::uint64_t>() >= 2 && n.get<std::uint64_t>() <= 500) fact["n"] = n;

  Json store = read_help_store(folder, at.root);
  prune_help_store(store, now);
  Json& events = store["events"];
  events.push_back(std::move(fact));
  // The surplus leaves from the front, where the oldest facts are, so the one just added stays.
  if (events.size() > kHelpMaxFacts)
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - kHelpMaxFacts));
  // Keeping the last fact stops the size trimming from removing the very record being added; if
  // there is still no room, the command fails.
  TRY(write_help_store(folder, store, HelpKeep{.last_fact = true, .draft = std::nullopt}, at.root));
  return done();
}

Answer aihelp_draft_keep(const HelpFolder& at, std::string_view id, std::string_view stage, std::string_view course,
                         std::vector<std::uint32_t> sketch, std::uint32_t words) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  const double now = at.now;
  if (!slug_ok(id, 60) || !stage_ok(stage) || !slug_ok(course, 80)) return refuse("not a draft");
  // Sorting comes first because std::unique removes only neighbouring duplicates: 9, 3, 9, 1
  // becomes 1, 3, 9. If more than 128 remain, the smallest 128 are kept.
  std::sort(sketch.begin(), sketch.end());
  sketch.erase(std::unique(sketch.begin(), sketch.end()), sketch.end());
  if (sketch.size() > 128) sketch.resize(128);

  Json store = read_help_store(folder, at.root);
  prune_help_store(store, now);
  Json& drafts = store["drafts"];
  // Keeping an id again replaces its whole record, including the `changed` and `savedAt` that
  // aihelp_draft_saved put there, and restarts its expiry.
  drafts[std::string(id)] = Json{{"at", now},
                                 {"course", course},
                                 {"sketch", sketch},
                                 {"stage", stage},
                                 {"words", std::min<std::uint32_t>(words, 1000000)}};
  if (drafts.size() > kHelpMaxDrafts) {
    // Drafts with the oldest `at` go until the limit is met. The subtraction cannot wrap, since
    // this branch runs only above the limit.
    auto order = drafts_oldest_first(drafts);
    for (std::size_t i = 0; i < order.size() - kHelpMaxDrafts; ++i) drafts.erase(order[i]);
  }
  TRY(write_help_store(folder, store, HelpKeep{.last_fact = false, .draft = std::string(id)}, at.root));
  return done();
}

Answer aihelp_draft_sketch(const HelpFolder& at, std::string_view id) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  const double now = at.now;
  Json store = read_help_store(folder, at.root);
  if (prune_help_store(store, now)) (void)write_help_store(folder, store, {}, at.root);
  // An unknown or expired id gives null through both lookups, which becomes the null answer below.
  const Json& draft = member(member(store, "drafts"), id);
  if (draft.is_null()) return done();
  return Json{{"sketch", member(draft, "sketch")}, {"words", member(draft, "words")}};
}

Answer aihelp_draft_saved(const HelpFolder& at, std::string_view id, std::string_view changed) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  const double now = at.now;
  if (changed != "few" && changed != "some" && changed != "most" && changed != "none") return refuse("not a change");
  Json store = read_help_store(folder, at.root);
  prune_help_store(store, now);
  Json& drafts = store["drafts"];
  auto it = drafts.find(id);
  // A draft that is unknown or has expired counts as success and nothing is written; a later
  // command repeats the pruning. For a known draft `at` is left alone, so saving does not extend
  // its life.
  if (it == drafts.end()) return done();
  (*it)["changed"] = changed;
  (*it)["savedAt"] = now;
  TRY(write_help_store(folder, store, HelpKeep{.last_fact = false, .draft = std::string(id)}, at.root));
  return done();
}

Answer aihelp_map_save(const HelpFolder& at, std::string_view key, std::string_view json) {
  std::lock_guard hold(store_lock<AiHelpStore>());
  const fs::path& folder = at.folder;
  const double now = at.now;
  // The first "--" divides the key into course and brief: "intro--Week-1" gives "intro" and
  // "Week-1". Later hyphens belong to the brief, which, unlike a course, may have capitals.
  auto split = key.find("--");
  if (split == std::string_view::npos || !slug_ok(key.substr(0, split), 80)) return refuse("not a map");
  std::string_view brief = key.substr(split + 2);
  bool brief_ok = !brief.empty() && brief.size() <= 60 && std::all_of(brief.begin(), brief.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!brief_ok) return refuse("not a map");

  auto given = parse_json(json);
  if (!given || !member(*given, "stages").is_object()) return refuse("not a map");
  Json stages = Json::object();
  // One bad entry refuses the whole map, before the store is even read. An empty `stages` object
  // is accepted.
  for (const auto& [letter, entry] : member(*given, "stages").items()) {
    if (!stage_ok(std::string_view(letter)) || !entry.is_object()) return refuse("not a map");
    const Json& s = member(entry, "s");
    // The rating is null or a whole number from 0 to 4; 5 and 2.0 are refused.
    bool rating_ok = s.is_null() || (s.is_number_integer() && s.get<std::int64_t>() >= 0 && s.get<std::int64_t>() <= 4);
    if (!rating_ok) return refuse("not a map");
    const Json& line = member(entry, "line");
    const Json& out = member(entry, "out");
    const Json& at = member(entry, "at");
    // Each entry is built anew, so unknown keys are not stored. A wrong type in `at`, `line` or
    // `out` falls back to 0, "" or false instead of refusing the map.
    stages[letter] = Json{{"at", at.is_number() ? at.get<double>() : 0.0},
                          {"line", line.is_string() ? first_chars(line.get_ref<const std::string&>(), 400) : ""},
                          {"out", out.is_boolean() ? out.get<bool>() : false},
                          {"s", s.is_null() ? Json(nullptr) : Json(s.get<std::int64_t>())}};
  }

  Json store = read_help_store(folder, at.root);
  prune_help_store(store, now);
  Json& maps = store["maps"];
  maps[std::string(key)] = Json{{"at", now}, {"stages", std::move(stages)}};
  // Counting after the insert lets an existing map be replaced when the store is full, while a new
  // key is one too many. Older maps are not pushed out, and the refusal leaves the file untouched
  // because only the copy in memory has changed.
  if (maps.size() > kHelpMaxMaps) return refuse("too many maps on this computer");
  TRY(write_help_store(folder, store, {}, at.root));
  return done();
}

// ---- Commands ---------------------------------------------------------------------------------------------

namespace {

// A command for the signed-in person that runs `step(store, values...)` in their AI-help folder, under the name
// rules of this store.
template <class... P, class F>
void register_help_command(Commands& c, const StoreSources& sources, std::string name, cmd::Reads<P...> reads,
                           F step) {
  register_person_command(c, sources, std::move(name), std::move(reads),
                          [step](const StoreScope& s, const std::string& user, const auto&... values) -> Answer {
                            // The folder is worked out on every call. This also refuses a scope
                            // without a data folder before the next line dereferences it.
                            auto folder = TRY(aihelp_folder_for(s, user));
                            return step(HelpFolder{std::move(folder), now_ms(s), *s.app_data}, values...);
                          });
}

}  // namespace

// Values reach a step in the order they are listed in reads(), which must match its parameters.
// Several are strings side by side, so a swapped pair would still compile.
void register_aihelp_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  register_help_command(c, sources, "aihelp_read", reads(), aihelp_read);
  register_help_command(c, sources, "aihelp_term", reads(arg<std::optional<double>>("end")), aihelp_term);
  register_help_command(c, sources, "aihelp_forget_seen", reads(), aihelp_forget_seen);
  register_help_command(c, sources, "aihelp_record", reads(arg<S>("json")), aihelp_record);
  // The lambda unwraps the list type, since the step itself takes a plain vector, which it sorts
  // as its own copy.
  register_help_command(
      c, sources, "aihelp_draft_keep",
      reads(arg<S>("id"), arg<S>("stage"), arg<S>("course"), arg<U32List>("sketch"), arg<std::uint32_t>("words")),
      [](const HelpFolder& at, const S& id, const S& stage, const S& course, const U32List& sketch,
         std::uint32_t words) { return aihelp_draft_keep(at, id, stage, course, sketch.values, words); });
  register_help_command(c, sources, "aihelp_draft_sketch", reads(arg<S>("id")), aihelp_draft_sketch);
  register_help_command(c, sources, "aihelp_draft_saved", reads(arg<S>("id"), arg<S>("changed")), aihelp_draft_saved);
  register_help_command(c, sources, "aihelp_map_save", reads(arg<S>("key"), arg<S>("json")), aihelp_map_save);
}

}  // namespace kelm
