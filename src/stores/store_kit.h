#pragma once
// The companion's pages (Qovi): week pages, keyed pages of their kinds, the decision trails and the view of
// every caught moment. Also the per-user store folders that every personal store (caught, outbox, qovi,
// trails, aihelp) is found through: the name test, the folder resolvers and where the current environment
// and the signed-in person come from.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/studio.h"
#include "platform/ipc.h"
#include "platform/json.h"
#include "platform/runtime.h"
#include "core/blocking.h"
#include "core/files.h"

namespace kelm {

// ---- Where the stores' person comes from ------------------------------------------------------------------

// Gives the current environment's id. Until the servers module sets it, every store lives under "production".
using EnvironmentIdSource = std::function<std::string(Studio&)>;
void set_store_environment_source(EnvironmentIdSource source);
std::string store_environment_id(Studio& studio);

// Gives the signed-in person's user name, or the sign-in's error text. Set by the sign-in module; until then
// nobody is signed in ("signed-out"). Asynchronous because a token refresh may be needed first.
using CurrentUserSource = std::function<rt::Awaitable<std::expected<std::string, std::string>>(const Call&)>;
void set_current_user_source(CurrentUserSource source);
rt::Awaitable<std::expected<std::string, std::string>> store_current_user(const Call& call);

// The application data folder (absent when it cannot be resolved) and the current environment's id: the two
// facts every store folder is built from. Store functions take it so tests can point them anywhere.
struct StoreScope {
  std::optional<std::filesystem::path> app_data;
  std::string env;
  // Where listings of large record folders keep their indexes between runs; none keeps them in memory only.
  std::optional<std::filesystem::path> cache = std::nullopt;
};
// The live scope: the XDG data folder and the given environment, with the XDG cache folder.
StoreScope live_store_scope(std::string env);

// ---- Folder rules -----------------------------------------------------------------------------------------

inline constexpr std::string_view kNoDataFolder = "no data folder";
inline constexpr std::string_view kNotAPersonHere = "not a person here";

// 1 to 80 bytes of ASCII letters, digits and the characters of `allowed`, not beginning with '.'.
bool is_safe_name(std::string_view name, std::string_view allowed);
bool is_safe_env_id(std::string_view env);      // with "-"
bool is_safe_user_name(std::string_view user);  // with "-_."

using PathOr = std::expected<std::filesystem::path, std::string>;

std::optional<std::filesystem::path> qovi_root_dir(const StoreScope& s);
PathOr qovi_person_dir(const std::filesystem::path& root, std::string_view env, std::string_view user);
PathOr qovi_user_dir(const StoreScope& s, std::string_view user);
// "crit", "story", "teach", "growing" (folders inside the person's Qovi folder) or "trail" (its own tree).
PathOr qovi_kind_dir(const StoreScope& s, std::string_view user, std::string_view kind);

// The environment and person of every companion command: the current environment's id and the signed-in
// user, or the sign-in's error text unchanged.
struct Who {
  std::string env;
  std::string user;
};
rt::Awaitable<std::expected<Who, std::string>> qovi_who(const Call& call, Studio& studio);

// ---- Reading helpers shared by the personal stores --------------------------------------------------------

// The whole file, or nothing when it cannot be read (also a folder).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);
// A folder opened once, so that the many files of a listing are read by name without walking the whole path
// for each, and into one reused buffer.
class OpenFolder {
 public:
  struct Entry {
    std::string name;
    bool plain_file = false;  // the listing says it is a regular file
  };
  explicit OpenFolder(const std::filesystem::path& dir);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Entries in listing order (none when the folder is not open); a listing error ends the list.
  std::vector<Entry> entries() const;
  // Reads the entry whole, using `buffer` (kept between reads) for its bytes; nothing when it cannot be read
  // (also a folder).
  std::optional<std::string_view> read(const Entry& entry, std::string& buffer) const;

 private:
  int fd_ = -1;
};

// Names of a folder's entries in listing order; nothing when the folder cannot be listed. Entries that cannot
// be read are skipped, and a listing error ends the list.
std::optional<std::vector<std::string>> list_folder(const std::filesystem::path& dir);
// One JSON value with white space around it and nothing else. JSON nested more than 128 levels deep is
// refused too: such a value could not be written out again without exhausting the stack.
std::optional<Json> parse_json_text(std::string_view text);
// A listing's records written straight into one JSON array text, each as parse_json_text's value of it would
// dump (compact, keys sorted at every depth, the last of repeated members kept), without building value trees:
// the lists run to thousands of records and the trees' allocations cost more than the reading.
class CompactJsonList {
 public:
  CompactJsonList();
  ~CompactJsonList();
  CompactJsonList(const CompactJsonList&) = delete;
  CompactJsonList& operator=(const CompactJsonList&) = delete;
  // Adds the record when `text` is one JSON object that parse_json_text reads (else false, nothing added). Its
  // sort key is the top-level member `sort_key` read as number_member reads it. A non-empty `extra_name` sets
  // that top-level member to the string `extra_value`, replacing one of that name.
  bool add(std::string_view text, const char* sort_key, std::string_view extra_name = {},
           std::string_view extra_value = {});
  // The array text, ordered by the sort keys as sort_by_number_member orders them (stable).
  std::string finish(bool largest_first);
  // The same as a raw answer, written straight into the answer's own buffer.
  OrderedJson finish_answer(bool largest_first);
  // Adds a record already written as `add` writes one, with its sort key.
  void add_written(std::string_view compact, double key);
  // The text of the record that `add` added last, and its sort key.
  std::string_view last_written() const;
  double last_key() const { return items_.back().key; }

 private:
  struct Encoder;
  struct Item {
    std::size_t begin = 0, size = 0;
    double key = 0.0;
  };
  template <class Out>
  void write(bool largest_first, Out& out);
  std::unique_ptr<Encoder> encoder_;
  std::string& records_;  // the pool thread's own buffer, kept between listings
  std::vector<Item> items_;
};

// Adds the records of one folder to `list`: every entry whose name `is_record_name` accepts, read whole and
// added as `list.add(text, sort_key, extra_name, extra_value)` adds it, in listing order; entries that cannot be
// read are skipped. What was read is kept in an index per folder (in memory and, with a `cache` folder, on
// disk), so a later listing reads again only the files that changed. Every writer of these folders replaces
// files whole by a rename or deletes them, never writes into one in place: a folder whose own time stamps
// have not moved since a settled index was made is answered from that index without looking at its files.
void list_record_folder(CompactJsonList& list, const std::filesystem::path& dir,
                        bool (*is_record_name)(std::string_view), const char* sort_key,
                        std::string_view extra_name = {}, std::string_view extra_value = {},
                        const std::optional<std::filesystem::path>& cache = std::nullopt);
// What the folder listings did since the process started, for tests and benchmarks.
struct FolderListingCounts {
  std::uint64_t from_index = 0;                     // answered from a settled index without looking at the files
  std::uint64_t files_read = 0;                     // record files read and written out anew
  std::uint64_t index_loaded = 0, index_saved = 0;  // indexes read from and written to the cache folder
};
FolderListingCounts folder_listing_counts();
// Forgets the indexes held in memory (those in the cache folder stay).
void forget_folder_indexes();
// How far the clock must have moved past a time stamp before it is trusted (2 s; tests that wait for the file
// system's clock to move on between changes may shorten it).
void set_folder_index_settle_time(std::chrono::nanoseconds settle);

// A member read as a sort key: its number as a double, or 0 when it is missing or not a number.
double number_member(const Json& object, const char* key);
// Stable sort of JSON objects by a number member under the total order of doubles.
void sort_by_number_member(std::vector<Json>& items, const char* key, bool largest_first);
// Deletes a file; a file that is not there is no error. Else the system's error text.
std::expected<void, std::string> remove_file_if_there(const std::filesystem::path& path);

// ---- The shape of a store command ------------------------------------------------------------------------

// Registers a task command that reads the `Studio` state, then its string (or optional string) arguments in
// order, and runs `work(scope, args...)` on the blocking pool for the current environment. Any lock of the
// store is taken inside `work`.
template <class... T>
void register_store_task(Commands& c, std::string name,
                         std::type_identity_t<std::array<const char*, sizeof...(T)>> keys,
                         std::type_identity_t<std::function<Answer(const StoreScope&, const T&...)>> work) {
  c.task(std::move(name), [keys, work](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto a = std::apply([&](auto... k) { return args::read_all<T...>(call, k...); }, keys);
    if (!a) co_return std::unexpected(a.error());
    std::string env = store_environment_id(**studio);
    std::function<Answer()> job = [env = std::move(env), values = std::move(*a), work]() -> Answer {
      StoreScope scope = live_store_scope(env);
      return std::apply([&](const auto&... v) { return work(scope, v...); }, values);
    };
    co_return co_await run_blocking<Json>(std::move(job), call.cmd);
  });
}

// null for success, else the error text.
Answer null_or_error(std::expected<void, std::string> r);

// ---- Companion pages --------------------------------------------------------------------------------------

inline constexpr std::size_t kPageLimit = 262144;

// Four digits, "-W", two digits 01 to 53.
bool is_week_name(std::string_view week);
// is_safe_name with "-", not ending with '-'.
bool is_page_key(std::string_view key);

std::expected<void, std::string> qovi_save(const StoreScope& s, std::string_view user, std::string_view week,
                                           std::string_view json);
Json qovi_pages(const StoreScope& s, std::string_view user);
std::expected<void, std::string> qovi_forget_week(const StoreScope& s, std::string_view user, std::string_view week);
std::expected<void, std::string> qovi_forget_all(const StoreScope& s, std::string_view user);

std::expected<void, std::string> qovi_item_save(const StoreScope& s, std::string_view user, std::string_view kind,
                                                std::string_view key, std::string_view json);
std::expected<Json, std::string> qovi_items(const StoreScope& s, std::string_view user, std::string_view kind);
std::expected<void, std::string> qovi_item_forget(const StoreScope& s, std::string_view user, std::string_view kind,
                                                  std::string_view key);

// {env, moments, user}: every caught moment of the person in every room, each with "room".
Json qovi_moments(const StoreScope& s, std::string_view user);

// Every companion command needs the signed-in person: register these once the sign-in exists.
void register_qovi_commands(Commands& c);

}  // namespace kelm
