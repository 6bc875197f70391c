#include "stores/ai_help.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <utility>

#include "core/studio.h"
#include "servers/server_list.h"
#include "platform/paths.h"
#include "core/blocking.h"
#include "core/files.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStageLetters = "BCIKLMOQRTUW";
constexpr std::string_view kStoreFile = "store.json";

// One lock for every user and environment: the store is small and its commands are rare.
std::mutex& store_lock() {
  static std::mutex lock;
  return lock;
}

Answer done() {
  return Json(nullptr);
}
Answer refuse(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The per-user folder rule of the stores: 1 to 80 bytes of ASCII letters, digits and `allowed`, no leading dot.
bool person_name_ok(std::string_view name, std::string_view allowed) {
  if (name.empty() || name.size() > 80 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           allowed.find(c) != std::string_view::npos;
  });
}

// 1 to `max` bytes of "a"-"z", "0"-"9" and "-": course slugs and draft ids.
bool slug_ok(std::string_view s, std::size_t max) {
  return !s.empty() && s.size() <= max && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}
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

const Json& member(const Json& obj, std::string_view key) {
  static const Json none;  // null
  if (!obj.is_object()) return none;
  auto it = obj.find(key);
  return it == obj.end() ? none : *it;
}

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
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (count == n) return s.substr(0, i);
    ++count;
  }
  return s;
}

bool fresh(const Json& record, double now) {
  const Json& at = member(record, "at");
  return record.is_object() && at.is_number() && now - at.get<double>() <= kHelpExpiryMs;
}

double at_of(const Json& record) {
  const Json& at = member(record, "at");
  return at.is_number() ? at.get<double>() : -std::numeric_limits<double>::infinity();
}

// Draft ids in the order they go first: oldest `at`, ties in id order.
std::vector<std::string> drafts_oldest_first(const Json& drafts) {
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
  while (text.size() > kHelpStoreMaxBytes) {
    const std::size_t excess = text.size() - kHelpStoreMaxBytes;
    std::size_t freed = 0;
    bool dropped = false;
    if (auto it = store.find("events"); it != store.end() && it->is_array()) {
      Json& events = *it;
      std::size_t droppable = events.size() - (keep.last_fact && !events.empty() ? 1 : 0);
      std::size_t n = 0;
      for (; n < droppable && freed < excess; ++n) freed += events[n].dump().size() + 1;
      if (n > 0) {
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n));
        dropped = true;
      }
    }
    if (auto it = store.find("drafts"); freed < excess && it != store.end() && it->is_object()) {
      Json& drafts = *it;
      for (const auto& id : drafts_oldest_first(drafts)) {
        if (freed >= excess) break;
        if (keep.draft && *keep.draft == id) continue;
        freed += Json(id).dump().size() + 2 + drafts[id].dump().size();
        drafts.erase(id);
        dropped = true;
      }
    }
    if (!dropped) return false;
    text = store.dump();
  }
  return true;
}

// ---- The u32-list argument ("sketch") ---------------------------------------------------------------------

struct U32List {
  std::vector<std::uint32_t> values;
};

}  // namespace

namespace args {
// The frame's reader for an array of u32, with its texts: a sequence of whole numbers 0 to 4,294,967,295.
template <>
std::expected<U32List, std::string> read<U32List>(const Call& c, std::string_view key) {
  auto v = read<Json>(c, key);
  if (!v) return std::unexpected(v.error());
  auto bad = [&](std::string reason) { return std::unexpected(invalid_args(key, c.cmd, reason)); };
  if (!v->is_array()) return bad("invalid type: " + describe(*v) + ", expected a sequence");
  U32List out;
  out.values.reserve(v->size());
  for (const auto& e : *v) {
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

// ---- Wiring -----------------------------------------------------------------------------------------------

AihelpSignIn& aihelp_sign_in() {
  static AihelpSignIn hooks;
  return hooks;
}

std::function<std::string()>& aihelp_environment() {
  static std::function<std::string()> env = [] { return current_environment_id(); };
  return env;
}

std::function<double()>& aihelp_clock() {
  static std::function<double()> clock = [] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ms < 0 ? 0.0 : static_cast<double>(ms);
  };
  return clock;
}

// ---- Store operations -------------------------------------------------------------------------------------

Json default_help_store() {
  return Json{
      {"drafts", Json::object()}, {"events", Json::array()}, {"maps", Json::object()}, {"termEnd", nullptr}, {"v", 1}};
}

Json read_help_store(const fs::path& folder) {
  std::ifstream in(folder / kStoreFile, std::ios::binary);
  if (!in) return default_help_store();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return default_help_store();
  auto v = parse_json(text);
  if (!v || !v->is_object() || !member(*v, "events").is_array() || !member(*v, "drafts").is_object() ||
      !member(*v, "maps").is_object())
    return default_help_store();
  return std::move(*v);
}

bool prune_help_store(Json& store, double now) {
  if (!store.is_object()) return false;
  const Json& term_end = member(store, "termEnd");
  bool ended = term_end.is_number() && now > term_end.get<double>();
  auto count = [&store] {
    const Json& events = member(store, "events");
    const Json& drafts = member(store, "drafts");
    return (events.is_array() ? events.size() : 0) + (drafts.is_object() ? drafts.size() : 0);
  };
  std::size_t before = count();
  if (ended) {
    store["events"] = Json::array();
    store["drafts"] = Json::object();
    store["termEnd"] = nullptr;
    return true;
  }
  if (auto events = store.find("events"); events != store.end() && events->is_array()) {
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
  return count() != before;
}

std::expected<void, std::string> write_help_store(const fs::path& folder, Json& store, const HelpKeep& keep) {
  std::string text = store.dump();
  if (text.size() <= kHelpStoreMaxBytes) return write_file_atomically(folder / kStoreFile, text);
  // Over the cap: make room from the records that expire anyway, so the store can never lock itself shut.
  Json trimmed = store;
  if (!make_room(trimmed, keep, text)) return std::unexpected(std::string(kHelpTooLarge));
  auto written = write_file_atomically(folder / kStoreFile, text);
  if (written) store = std::move(trimmed);
  return written;
}

std::expected<fs::path, std::string> aihelp_folder_for(std::string_view env, std::string_view user) {
  auto data = paths::app_data_dir();
  if (!data) return std::unexpected(std::string("no data folder"));
  if (!person_name_ok(env, "-") || !person_name_ok(user, "-_."))
    return std::unexpected(std::string("not a person here"));
  return *data / "aihelp" / std::string(env) / std::string(user);
}

// ---- Commands' steps --------------------------------------------------------------------------------------

Answer aihelp_read(const fs::path& folder) {
  std::lock_guard hold(store_lock());
  double now = aihelp_clock()();
  Json store = read_help_store(folder);
  if (prune_help_store(store, now)) (void)write_help_store(folder, store);
  return store;
}

Answer aihelp_term(const fs::path& folder, std::optional<double> end) {
  std::lock_guard hold(store_lock());
  double now = aihelp_clock()();
  Json store = read_help_store(folder);
  bool changed = prune_help_store(store, now);
  Json term_end = end && *end > now ? Json(*end) : Json(nullptr);
  if (!changed && same_json(term_end, member(store, "termEnd"))) return done();
  store["termEnd"] = std::move(term_end);
  auto w = write_help_store(folder, store);
  if (!w) return std::unexpected(w.error());
  return done();
}

Answer aihelp_forget_seen(const fs::path& folder) {
  std::lock_guard hold(store_lock());
  Json store = read_help_store(folder);
  store["events"] = Json::array();
  store["drafts"] = Json::object();
  auto w = write_help_store(folder, store);
  if (!w) return std::unexpected(w.error());
  return done();
}

Answer aihelp_record(const fs::path& folder, std::string_view json) {
  std::lock_guard hold(store_lock());
  double now = aihelp_clock()();
  auto given = parse_json(json);
  if (!given) return refuse("not a fact");
  const Json& stage = member(*given, "stage");
  const Json& kind = member(*given, "kind");
  const Json& course = member(*given, "course");
  if (!stage_value_ok(stage) || !one_of(kind, {"suggest", "draft", "image", "start", "ask"}) ||
      !slug_value_ok(course, 80))
    return refuse("not a fact");

  // Only these small fields are kept: the words of a question or a draft never reach the file.
  Json fact = {{"at", now}, {"stage", stage}, {"kind", kind}, {"course", course}};
  const auto& k = kind.get_ref<const std::string&>();
  if (k == "draft" && slug_value_ok(member(*given, "draft"), 60)) fact["draft"] = member(*given, "draft");
  if (k == "ask") {
    if (one_of(member(*given, "rung"), {"try", "hint", "explain"})) fact["rung"] = member(*given, "rung");
    if (member(*given, "tried") == Json(true)) fact["tried"] = true;
  }
  const Json& n = member(*given, "n");
  if (n.is_number_unsigned() && n.get<std::uint64_t>() >= 2 && n.get<std::uint64_t>() <= 500) fact["n"] = n;

  Json store = read_help_store(folder);
  prune_help_store(store, now);
  Json& events = store["events"];
  events.push_back(std::move(fact));
  if (events.size() > kHelpMaxFacts)
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - kHelpMaxFacts));
  auto w = write_help_store(folder, store, HelpKeep{.last_fact = true, .draft = std::nullopt});
  if (!w) return std::unexpected(w.error());
  return done();
}

Answer aihelp_draft_keep(const fs::path& folder, std::string_view id, std::string_view stage, std::string_view course,
                         std::vector<std::uint32_t> sketch, std::uint32_t words) {
  std::lock_guard hold(store_lock());
  double now = aihelp_clock()();
  if (!slug_ok(id, 60) || !stage_ok(stage) || !slug_ok(course, 80)) return refuse("not a draft");
  std::sort(sketch.begin(), sketch.end());
  sketch.erase(std::unique(sketch.begin(), sketch.end()), sketch.end());
  if (sketch.size() > 128) sketch.resize(128);

  Json store = read_help_store(folder);
  prune_help_store(store, now);
  Json& drafts = store["drafts"];
  drafts[std::string(id)] = Json{{"at", now},
                                 {"course", course},
                                 {"sketch", sketch},
                                 {"stage", stage},
                                 {"words", std::min<std::uint32_t>(words, 1000000)}};
  if (drafts.size() > kHelpMaxDrafts) {
    auto order = drafts_oldest_first(drafts);
    for (std::size_t i = 0; i < order.size() - kHelpMaxDrafts; ++i) drafts.erase(order[i]);
  }
  auto w = write_help_store(folder, store, HelpKeep{.last_fact = false, .draft = std::string(id)});
  if (!w) return std::unexpected(w.error());
  return done();
}

Answer aihelp_draft_sketch(const fs::path& folder, std::string_view id) {
  std::lock_guard hold(store_lock());
  double now = aihelp_clock()();
  Json store = read_help_store(folder);
  if (prune_help_store(store, now)) (void)write_help_store(folder, store);
  const Json& draft = member(member(store, "drafts"), id);
  if (draft.is_null()) return done();
  return Json{{"sketch", member(draft, "sketch")}, {"words", member(draft, "words")}};
}

Answer aihelp_draft_saved(const fs::path& folder, std::string_view id, std::string_view changed) {
  std::lock_guard hold(store_lock());
  double now = aihelp_clock()();
  if (changed != "few" && changed != "some" && changed != "most" && changed != "none") return refuse("not a change");
  Json store = read_help_store(folder);
  prune_help_store(store, now);
  Json& drafts = store["drafts"];
  auto it = drafts.find(id);
  if (it == drafts.end()) return done();
  (*it)["changed"] = changed;
  (*it)["savedAt"] = now;
  auto w = write_help_store(folder, store, HelpKeep{.last_fact = false, .draft = std::string(id)});
  if (!w) return std::unexpected(w.error());
  return done();
}

Answer aihelp_map_save(const fs::path& folder, std::string_view key, std::string_view json) {
  std::lock_guard hold(store_lock());
  double now = aihelp_clock()();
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
  for (const auto& [letter, entry] : member(*given, "stages").items()) {
    if (!stage_ok(std::string_view(letter)) || !entry.is_object()) return refuse("not a map");
    const Json& s = member(entry, "s");
    bool rating_ok = s.is_null() || (s.is_number_integer() && s.get<std::int64_t>() >= 0 && s.get<std::int64_t>() <= 4);
    if (!rating_ok) return refuse("not a map");
    const Json& line = member(entry, "line");
    const Json& out = member(entry, "out");
    const Json& at = member(entry, "at");
    stages[letter] = Json{{"at", at.is_number() ? at.get<double>() : 0.0},
                          {"line", line.is_string() ? first_chars(line.get_ref<const std::string&>(), 400) : ""},
                          {"out", out.is_boolean() ? out.get<bool>() : false},
                          {"s", s.is_null() ? Json(nullptr) : Json(s.get<std::int64_t>())}};
  }

  Json store = read_help_store(folder);
  prune_help_store(store, now);
  Json& maps = store["maps"];
  maps[std::string(key)] = Json{{"at", now}, {"stages", std::move(stages)}};
  if (maps.size() > kHelpMaxMaps) return refuse("too many maps on this computer");
  auto w = write_help_store(folder, store);
  if (!w) return std::unexpected(w.error());
  return done();
}

// ---- Commands ---------------------------------------------------------------------------------------------

namespace {

// The shared states first, in declared order: `Studio`, then the sign-in's.
std::expected<void, std::string> check_states(const Call& call) {
  auto studio = state<Studio>(call, "studio");
  if (!studio) return std::unexpected(studio.error());
  const auto& sign_in = aihelp_sign_in();
  if (!sign_in.state)
    return std::unexpected("state not registered for parameter `auth` on command `" + call.cmd +
                           "`; it must be registered before the command runs");
  return sign_in.state(call);
}

// The signed-in user's AI-help folder: environment, then the sign-in, then the data folder and the names.
rt::Awaitable<std::expected<fs::path, std::string>> aihelp_user_dir(const Call& call) {
  std::string env = aihelp_environment()();
  const auto& sign_in = aihelp_sign_in();
  if (!sign_in.current_user) co_return std::unexpected(std::string("signed-out"));
  auto user = co_await sign_in.current_user(call, env);
  if (!user) co_return std::unexpected(user.error());
  co_return aihelp_folder_for(env, *user);
}

using Step = std::function<Answer(const fs::path&)>;

// Runs a command's step on the blocking pool in the signed-in user's folder. Closures are named before every
// co_await: g++ 12 destroys a closure temporary twice when it is converted inside a co_await expression.
rt::Awaitable<Answer> in_user_folder(const Call& call, Step step, const char* where) {
  auto folder = co_await aihelp_user_dir(call);
  if (!folder) co_return std::unexpected(folder.error());
  std::function<std::expected<Json, std::string>()> job = [folder = *folder, step] { return step(folder); };
  co_return co_await run_blocking<Json>(std::move(job), where);
}

}  // namespace

void register_aihelp_commands(Commands& c) {
  c.task("aihelp_read", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    Step step = [](const fs::path& f) { return aihelp_read(f); };
    co_return co_await in_user_folder(call, step, "aihelp_read");
  });
  c.task("aihelp_term", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    auto end = args::read<std::optional<double>>(call, "end");
    if (!end) co_return std::unexpected(end.error());
    Step step = [end = *end](const fs::path& f) { return aihelp_term(f, end); };
    co_return co_await in_user_folder(call, step, "aihelp_term");
  });
  c.task("aihelp_forget_seen", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    Step step = [](const fs::path& f) { return aihelp_forget_seen(f); };
    co_return co_await in_user_folder(call, step, "aihelp_forget_seen");
  });
  c.task("aihelp_record", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    auto json = args::read<std::string>(call, "json");
    if (!json) co_return std::unexpected(json.error());
    Step step = [json = std::move(*json)](const fs::path& f) { return aihelp_record(f, json); };
    co_return co_await in_user_folder(call, step, "aihelp_record");
  });
  c.task("aihelp_draft_keep", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    auto a = args::read_all<std::string, std::string, std::string, U32List, std::uint32_t>(call, "id", "stage",
                                                                                           "course", "sketch", "words");
    if (!a) co_return std::unexpected(a.error());
    Step step = [a = std::move(*a)](const fs::path& f) {
      const auto& [id, stage, course, sketch, words] = a;
      return aihelp_draft_keep(f, id, stage, course, sketch.values, words);
    };
    co_return co_await in_user_folder(call, step, "aihelp_draft_keep");
  });
  c.task("aihelp_draft_sketch", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    auto id = args::read<std::string>(call, "id");
    if (!id) co_return std::unexpected(id.error());
    Step step = [id = std::move(*id)](const fs::path& f) { return aihelp_draft_sketch(f, id); };
    co_return co_await in_user_folder(call, step, "aihelp_draft_sketch");
  });
  c.task("aihelp_draft_saved", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    auto a = args::read_all<std::string, std::string>(call, "id", "changed");
    if (!a) co_return std::unexpected(a.error());
    Step step = [a = std::move(*a)](const fs::path& f) {
      return aihelp_draft_saved(f, std::get<0>(a), std::get<1>(a));
    };
    co_return co_await in_user_folder(call, step, "aihelp_draft_saved");
  });
  c.task("aihelp_map_save", [](Call call) -> rt::Awaitable<Answer> {
    if (auto s = check_states(call); !s) co_return std::unexpected(s.error());
    auto a = args::read_all<std::string, std::string>(call, "key", "json");
    if (!a) co_return std::unexpected(a.error());
    Step step = [a = std::move(*a)](const fs::path& f) { return aihelp_map_save(f, std::get<0>(a), std::get<1>(a)); };
    co_return co_await in_user_folder(call, step, "aihelp_map_save");
  });
}

}  // namespace kelm
