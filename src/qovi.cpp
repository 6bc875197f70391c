/*
 * Keeps a signed-in person's companion pages as JSON files, one file per week or per keyed item,
 * in folders named for the environment and the person. A command passes through for_signed_in,
 * which finds the person and then runs the file work on the blocking pool; that work turns a
 * StoreScope and a user name into a checked folder and reads, writes or removes files there. Path
 * building goes through the name checks first, because the names come from outside and become path
 * segments. The two id sources are shared state behind one mutex, and are replaced through the
 * setters. The reading, sorting and removing helpers in the middle hold no state of their own.
 */
#include "qovi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <numeric>

#include "caught.h"
#include "platform/paths.h"
#include "store.h"

namespace kelm {
namespace fs = std::filesystem;

// ---- Where the stores' person comes from ------------------------------------------------------------------

namespace {

// One mutex guards both sources below. Function-local statics are built on first use, so a setter
// called while other globals are still being constructed finds them ready.
std::mutex& source_lock() {
  static std::mutex m;
  return m;
}
EnvironmentIdSource& environment_source() {
  static EnvironmentIdSource s;
  return s;
}
CurrentUserSource& user_source() {
  static CurrentUserSource s;
  return s;
}

}  // namespace

void set_store_environment_source(EnvironmentIdSource source) {
  std::lock_guard l(source_lock());
  environment_source() = std::move(source);
}

// Copies the source under the lock and calls the copy after the lock is gone. The mutex is not
// recursive, so a source that called a setter while the lock was held would deadlock. With no
// source set, the answer is "production".
std::string store_environment_id(Studio& studio) {
  EnvironmentIdSource source;
  {
    std::lock_guard l(source_lock());
    source = environment_source();
  }
  return source ? source(studio) : std::string("production");
}

void set_current_user_source(CurrentUserSource source) {
  std::lock_guard l(source_lock());
  user_source() = std::move(source);
}

// This is a coroutine that keeps only a reference to `call`, so the caller must keep the call
// alive until the result has been awaited.
rt::Awaitable<std::expected<std::string, std::string>> store_current_user(const Call& call) {
  CurrentUserSource source;
  {
    // The inner scope ends the lock before the co_await. A coroutine may resume on another thread,
    // and a std::mutex has to be unlocked by the thread that locked it.
    std::lock_guard l(source_lock());
    source = user_source();
  }
  // With no source installed nobody counts as signed in, so commands stop here with "signed-out"
  // before any file is touched.
  if (!source) co_return std::unexpected(std::string("signed-out"));
  co_return co_await source(call);
}

StoreScope live_store_scope(std::string env) {
  return StoreScope{paths::app_data_dir(), std::move(env)};
}

// ---- Folder rules -----------------------------------------------------------------------------------------

bool is_safe_name(std::string_view name, std::string_view allowed) {
  // Accepts 1 to 80 bytes, not starting with a dot, so "." and ".." fail even where `allowed`
  // contains a dot. A slash fails too as long as `allowed` leaves it out, which keeps a name to a
  // single path segment.
  if (name.empty() || name.size() > 80 || name.front() == '.') return false;
  for (char ch : name) {
    bool letter_or_digit = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!letter_or_digit && allowed.find(ch) == std::string_view::npos) return false;
  }
  return true;
}

// Environment ids take fewer characters than user names: "a.b" and "a_b" pass as a user but fail
// as an environment.
bool is_safe_env_id(std::string_view env) {
  return is_safe_name(env, "-");
}
bool is_safe_user_name(std::string_view user) {
  return is_safe_name(user, "-_.");
}

// Without an app data folder there is no root at all; callers turn the empty result into an error
// or an empty list and do not fall back to another place.
std::optional<fs::path> qovi_root_dir(const StoreScope& s) {
  if (!s.app_data) return std::nullopt;
  return *s.app_data / "qovi";
}

// Both names are checked before they are joined. Joining a filesystem path with an absolute
// right-hand side drops the left side, so an unchecked "/x" would leave the root altogether.
PathOr qovi_person_dir(const fs::path& root, std::string_view env, std::string_view user) {
  if (!is_safe_env_id(env) || !is_safe_user_name(user)) return std::unexpected(std::string(kNotAPersonHere));
  return root / env / user;
}

PathOr qovi_user_dir(const StoreScope& s, std::string_view user) {
  auto root = qovi_root_dir(s);
  if (!root) return std::unexpected(std::string(kNoDataFolder));
  return qovi_person_dir(*root, s.env, user);
}

// The kind picks a folder from a fixed table and is never used as a path segment itself. For
// example "story" gives the person's folder plus "stories", while a kind outside the table is an
// error even when the person is valid.
PathOr qovi_kind_dir(const StoreScope& s, std::string_view user, std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kFolders[] = {
      {"crit", "crits"}, {"story", "stories"}, {"teach", "teach"}, {"growing", "growing"}};
  // Trail pages sit in a separate tree beside the qovi root, at trails, then environment, then
  // user, so they need their own missing-folder check and their own root.
  if (kind == "trail") {
    if (!s.app_data) return std::unexpected(std::string(kNoDataFolder));
    return qovi_person_dir(*s.app_data / "trails", s.env, user);
  }
  for (auto [name, folder] : kFolders) {
    if (kind != name) continue;
    auto dir = qovi_user_dir(s, user);
    if (!dir) return dir;
    return *dir / folder;
  }
  return std::unexpected(std::string("not a kind of page"));
}

// Pairs the environment with the person, as the two together name a folder. The environment is
// read before the wait for the user, and a sign-in error is handed on unchanged.
rt::Awaitable<std::expected<Who, std::string>> qovi_who(const Call& call, Studio& studio) {
  std::string env = store_environment_id(studio);
  auto user = co_await store_current_user(call);
  if (!user) co_return std::unexpected(user.error());
  co_return Who{std::move(env), std::move(*user)};
}

// ---- Reading helpers --------------------------------------------------------------------------------------

bool is_valid_utf8(std::string_view s) {
  // Walks one encoded character at a time. The lead byte fixes the length `n` and the range
  // allowed for the second byte; later bytes only need the 10xxxxxx pattern. For example E0 80 80
  // fails because E0 raises `lo` to A0 and 80 is below it.
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    unsigned char c = at(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      // Lead bytes 80 to C1 and F5 to FF end up here: stray continuation bytes, C0 and C1, which
      // could only spell ASCII in two bytes, and leads beyond the Unicode range.
      return false;
    }
    // A character cut off by the end of the text is refused here, which also keeps the reads of
    // the following bytes inside the view.
    if (i + n > s.size()) return false;
    if (at(i + 1) < lo || at(i + 1) > hi) return false;
    for (std::size_t k = 2; k < n; ++k)
      if ((at(i + k) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Gives the whole content or nothing: a read error part-way drops what was gathered. An empty file
// gives an empty string, which callers can tell apart from a failure.
std::optional<std::string> read_whole_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  struct stat st {};
  // The size is only a hint for reserving memory. The loop below reads until end of file, so a
  // file that grows or shrinks meanwhile is still read to its actual end.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal may interrupt a read before it delivers anything; that is not a failure, so the
      // read is tried again.
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Returns nullopt when the folder cannot be opened, which includes a person who has saved nothing
// yet and a path that is a plain file. The order of names is whatever the system gives, so callers
// that need an order must sort.
std::optional<std::vector<std::string>> list_folder(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;  // the end, or a listing error that ends the list
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

namespace {

// Deep nesting is refused before parsing, so no value we hold is too deep to write out again.
bool nesting_within(std::string_view text, int limit) {
  // Counts open brackets outside strings and does not match their kinds; malformed text is left
  // for the parser to refuse. With a limit of 2, "[[1]]" passes and "[[[" fails at the third
  // bracket.
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char ch : text) {
    // Brackets inside strings do not nest. The `escaped` flag covers exactly one character after a
    // backslash, so an escaped quote does not end the string, while the quote after an escaped
    // backslash does.
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (ch == '\\')
        escaped = true;
      else if (ch == '"')
        in_string = false;
    } else if (ch == '"') {
      in_string = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > limit) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

// Maps a double onto an integer whose order is the total order of doubles (-NaN < -inf < ... < -0 < +0 < ...).
std::int64_t total_order_key(double d) {
  std::int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // For a negative number the shift yields all ones in the low 63 bits, so the xor reverses the
  // order of the negatives; for a positive one it yields zero and changes nothing. For example
  // -0.0 becomes -1 and +0.0 stays 0, so they sort next to each other.
  bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  return bits;
}

}  // namespace

// Nesting of 128 levels passes and 129 is refused. The last argument turns parser exceptions off,
// so bad text comes back as a discarded value, which must be tested before anything else is done
// with it.
std::optional<Json> parse_json_text(std::string_view text) {
  if (!nesting_within(text, 128)) return std::nullopt;
  Json v = Json::parse(text.begin(), text.end(), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// A value that is not an object, a missing member and a member that is not a number all read as
// 0.0, so such items take part in sorting as zeros.
double number_member(const Json& object, const char* key) {
  if (!object.is_object()) return 0.0;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return 0.0;
  return it->get<double>();
}

// Sorts indices by integer keys worked out beforehand. Comparing doubles directly would break the
// ordering std::stable_sort requires once a NaN appeared. Items with equal keys keep their input
// order in both directions, because each comparison is strict.
void sort_by_number_member(std::vector<Json>& items, const char* key, bool largest_first) {
  std::vector<std::int64_t> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keys[i] = total_order_key(number_member(items[i], key));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return largest_first ? keys[a] > keys[b] : keys[a] < keys[b]; });
  std::vector<Json> sorted;
  sorted.reserve(items.size());
  // Each index occurs exactly once in `order`, so each item is moved from only once.
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

// A file that is already gone counts as removed, so forgetting the same page twice succeeds both
// times.
std::expected<void, std::string> remove_file_if_there(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error_text(errno));
}

// Turns a result without a value into a command answer: success becomes JSON null and an error
// passes through.
Answer null_or_error(std::expected<void, std::string> r) {
  if (!r) return std::unexpected(r.error());
  return Json(nullptr);
}

// ---- Companion pages --------------------------------------------------------------------------------------

namespace {

// Accepts an empty view, so callers must fix the length first, as is_week_name does.
bool digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text as a JSON object whose `member` is the string `expected`.
bool names_itself(std::string_view json, const char* member, std::string_view expected) {
  auto v = parse_json_text(json);
  if (!v || !v->is_object()) return false;
  auto it = v->find(member);
  // The type test has to come before get_ref, which throws when the value is not a string.
  return it != v->end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

struct Named {
  std::string name;
  Json value;
};

// Folder listings have no fixed order, so pages are put in byte order of their names. Week names
// are zero-padded, which makes that order chronological: 2024-W09, 2024-W10, 2025-W01.
Json sorted_by_name(std::vector<Named> pages) {
  std::sort(pages.begin(), pages.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
  Json out = Json::array();
  for (auto& p : pages) out.push_back(std::move(p.value));
  return out;
}

}  // namespace

// Takes exactly eight characters, such as "2024-W07", with a week from 01 to 53. Week 53 is
// accepted for any year, since no calendar is consulted.
bool is_week_name(std::string_view week) {
  if (week.size() != 8 || !digits(week.substr(0, 4)) || week.substr(4, 2) != "-W" || !digits(week.substr(6, 2)))
    return false;
  int n = (week[6] - '0') * 10 + (week[7] - '0');
  return n >= 1 && n <= 53;
}

// is_safe_name refuses an empty key, so the call to back() always has a character to read. Keys
// hold no dots, so taking ".json" off a file name gives back exactly the key it was saved under.
bool is_page_key(std::string_view key) {
  return is_safe_name(key, "-") && key.back() != '-';
}

// The size limit is tested before parsing, so oversized text is never parsed. What goes to disk is
// the caller's text itself, not a re-serialised copy, and a second save of the same week goes to
// the same path.
std::expected<void, std::string> qovi_save(const StoreScope& s, std::string_view user, std::string_view week,
                                           std::string_view json) {
  auto dir = qovi_user_dir(s, user);
  if (!dir) return std::unexpected(dir.error());
  if (!is_week_name(week)) return std::unexpected(std::string("not a week"));
  if (json.size() > kPageLimit) return std::unexpected(std::string("this page is too large to keep"));
  // The page must carry the week it is filed under, so a file name and its content cannot disagree
  // at the time of saving.
  if (!names_itself(json, "week", week)) return std::unexpected(std::string("not a page"));
  return write_file_atomically(*dir / (std::string(week) + ".json"), json);
}

// Reports no errors: a bad person or a missing folder gives an empty array, and a file that cannot
// be read or parsed is left out so that it does not hide the others.
Json qovi_pages(const StoreScope& s, std::string_view user) {
  auto dir = qovi_user_dir(s, user);
  if (!dir) return Json::array();
  auto names = list_folder(*dir);
  if (!names) return Json::array();
  std::vector<Named> pages;
  for (auto& name : *names) {
    // Thirteen is eight characters of week plus five of ".json". Other entries, such as the
    // subfolders for item kinds, are passed over here.
    if (name.size() != 13 || !name.ends_with(".json") || !is_week_name(std::string_view(name).substr(0, 8))) continue;
    auto text = read_whole_file(*dir / name);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    pages.push_back({std::move(name), std::move(*v)});
  }
  return sorted_by_name(std::move(pages));
}

std::expected<void, std::string> qovi_forget_week(const StoreScope& s, std::string_view user, std::string_view week) {
  if (!is_week_name(week)) return std::unexpected(std::string("not a week"));
  auto dir = qovi_user_dir(s, user);
  if (!dir) return std::unexpected(dir.error());
  return remove_file_if_there(*dir / (std::string(week) + ".json"));
}

// Removes the person's whole folder under the qovi root, including the kind folders inside it. A
// folder that does not exist is not an error for remove_all.
std::expected<void, std::string> qovi_forget_all(const StoreScope& s, std::string_view user) {
  auto root = qovi_root_dir(s);
  if (!root) return std::unexpected(std::string(kNoDataFolder));
  // The checked names are never empty, so the path to delete is always two levels below the root
  // and can never shrink to the root itself.
  auto dir = qovi_person_dir(*root, s.env, user);
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  fs::remove_all(*dir, ec);  // removes links inside, never what they point at
  if (ec) return std::unexpected(io_error_text(ec.value()));
  return {};
}

// Follows the same steps as qovi_save, but the kind picks the folder and the page's "key" member
// has to match the file name.
std::expected<void, std::string> qovi_item_save(const StoreScope& s, std::string_view user, std::string_view kind,
                                                std::string_view key, std::string_view json) {
  auto dir = qovi_kind_dir(s, user, kind);
  if (!dir) return std::unexpected(dir.error());
  if (!is_page_key(key)) return std::unexpected(std::string("not a name"));
  if (json.size() > kPageLimit) return std::unexpected(std::string("this page is too large to keep"));
  if (!names_itself(json, "key", key)) return std::unexpected(std::string("not a page"));
  return write_file_atomically(*dir / (std::string(key) + ".json"), json);
}

// An unknown kind or an unusable person is an error here, while a folder that does not exist yet
// is simply an empty list.
std::expected<Json, std::string> qovi_items(const StoreScope& s, std::string_view user, std::string_view kind) {
  auto dir = qovi_kind_dir(s, user, kind);
  if (!dir) return std::unexpected(dir.error());
  auto names = list_folder(*dir);
  if (!names) return Json::array();
  std::vector<Named> pages;
  for (auto& name : *names) {
    if (name.size() < 5 || !name.ends_with(".json")) continue;
    std::string stem = name.substr(0, name.size() - 5);
    if (!is_page_key(stem)) continue;
    auto text = read_whole_file(*dir / name);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    auto k = v->find("key");
    // A file copied or renamed by hand no longer matches its own "key" and is skipped, so each
    // listed page can be forgotten by the key it shows.
    if (k == v->end() || !k->is_string() || k->get_ref<const std::string&>() != stem) continue;
    pages.push_back({std::move(stem), std::move(*v)});
  }
  return sorted_by_name(std::move(pages));
}

std::expected<void, std::string> qovi_item_forget(const StoreScope& s, std::string_view user, std::string_view kind,
                                                  std::string_view key) {
  auto dir = qovi_kind_dir(s, user, kind);
  if (!dir) return std::unexpected(dir.error());
  if (!is_page_key(key)) return std::unexpected(std::string("not a name"));
  return remove_file_if_there(*dir / (std::string(key) + ".json"));
}

// The environment and user are always echoed, and any failure to reach the folder leaves "moments"
// an empty array, so the answer keeps one shape.
Json qovi_moments(const StoreScope& s, std::string_view user) {
  Json out = Json::object();
  out["env"] = s.env;
  out["user"] = std::string(user);
  Json& moments = out["moments"] = Json::array();
  auto root = caught_root_dir(s);
  // This path is not built by qovi_person_dir, so the same two name checks are made here before
  // the names are joined to the root.
  if (!root || !is_safe_env_id(s.env) || !is_safe_user_name(user)) return out;
  fs::path person = *root / s.env / user;
  auto rooms = list_folder(person);
  if (!rooms) return out;
  for (const auto& room : *rooms) {
    if (!is_room_name(room)) continue;
    // A plain file named like a room lists as nothing.
    for (auto& m : read_moments(person / room)) {
      // The room is taken from the folder name and replaces any "room" member the stored moment
      // already had.
      m["room"] = room;
      moments.push_back(std::move(m));
    }
  }
  return out;
}

// ---- Commands ---------------------------------------------------------------------------------------------

namespace {

using Work = std::function<Answer(const StoreScope&, const std::string& user)>;

// Callers name `work` before the co_await: g++ 12 destroys a lambda made inside a co_await expression twice.
// The shared shape of every companion command once its arguments are read: the signed-in person first
// (nothing is touched without one), then the file work on the blocking pool.
rt::Awaitable<Answer> for_signed_in(const Call& call, Studio& studio, Work work) {
  auto who = co_await qovi_who(call, studio);
  if (!who) co_return std::unexpected(who.error());
  // The job owns `who` and `work` by move because it runs on the blocking pool. The scope is built
  // inside it, so the app data folder is looked up when the work runs.
  std::function<Answer()> job = [who = std::move(*who), work = std::move(work)]() -> Answer {
    return work(live_store_scope(who.env), who.user);
  };
  co_return co_await run_blocking<Json>(std::move(job), call.cmd);
}

}  // namespace

// Each handler finds the studio, reads its arguments, packs the file work and awaits
// for_signed_in, so a bad argument is reported before sign-in is looked at. The handlers take
// `Call` by value to keep it in the coroutine frame, where the references passed on stay valid
// across suspension.
void register_qovi_commands(Commands& c) {
  c.task("qovi_pages", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    Work work = [](const StoreScope& s, const std::string& user) -> Answer { return qovi_pages(s, user); };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
  c.task("qovi_save", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto a = args::read_all<std::string, std::string>(call, "week", "json");
    if (!a) co_return std::unexpected(a.error());
    auto [week, json] = std::move(*a);
    // Captures by copy, since the work runs later on another thread; the other commands with
    // arguments do the same.
    Work work = [=](const StoreScope& s, const std::string& user) {
      return null_or_error(qovi_save(s, user, week, json));
    };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
  c.task("qovi_forget_week", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto week = args::read<std::string>(call, "week");
    if (!week) co_return std::unexpected(week.error());
    Work work = [week = *week](const StoreScope& s, const std::string& user) {
      return null_or_error(qovi_forget_week(s, user, week));
    };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
  c.task("qovi_forget_all", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    Work work = [](const StoreScope& s, const std::string& user) { return null_or_error(qovi_forget_all(s, user)); };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
  c.task("qovi_item_save", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto a = args::read_all<std::string, std::string, std::string>(call, "kind", "key", "json");
    if (!a) co_return std::unexpected(a.error());
    auto [kind, key, json] = std::move(*a);
    Work work = [=](const StoreScope& s, const std::string& user) {
      return null_or_error(qovi_item_save(s, user, kind, key, json));
    };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
  c.task("qovi_items", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto kind = args::read<std::string>(call, "kind");
    if (!kind) co_return std::unexpected(kind.error());
    // The result goes back as it is, without null_or_error, since a listing already carries either
    // its JSON or its error.
    Work work = [kind = *kind](const StoreScope& s, const std::string& user) { return qovi_items(s, user, kind); };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
  c.task("qovi_item_forget", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto a = args::read_all<std::string, std::string>(call, "kind", "key");
    if (!a) co_return std::unexpected(a.error());
    auto [kind, key] = std::move(*a);
    Work work = [=](const StoreScope& s, const std::string& user) {
      return null_or_error(qovi_item_forget(s, user, kind, key));
    };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
  c.task("qovi_moments", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    Work work = [](const StoreScope& s, const std::string& user) -> Answer { return qovi_moments(s, user); };
    co_return co_await for_signed_in(call, **studio, std::move(work));
  });
}

}  // namespace kelm
