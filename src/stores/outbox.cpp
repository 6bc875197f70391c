#include "stores/outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/paths.h"
#include "core/blocking.h"
#include "core/files.h"
#include "platform/json_compact.h"
#include "stores/record_folder.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

// Every outbox operation but the computer-wide count holds it for all of its file work, so a claim, a
// release, a done, a put, a take and a listing never overlap. A holder that throws releases it.

namespace {

constexpr std::string_view kNotAnItem = "not an outbox item";

// Every file of the outbox lies below the app's data folder and is reached without following links there.
std::string waiting_name(std::string_view id) {
  return std::string(id) + ".json";
}
std::string sending_name(std::string_view id) {
  return std::string(id) + ".sending";
}

enum class ItemFile { none, waiting, sending };

// Which of the two item files a name is, with its id.
ItemFile item_file(std::string_view name, std::string_view& id) {
  if (name.size() >= 5 && name.ends_with(".json")) {
    id = name.substr(0, name.size() - 5);
    return !id.empty() && is_outbox_id(id) ? ItemFile::waiting : ItemFile::none;
  }
  if (name.size() >= 8 && name.ends_with(".sending")) {
    id = name.substr(0, name.size() - 8);
    return !id.empty() && is_outbox_id(id) ? ItemFile::sending : ItemFile::none;
  }
  return ItemFile::none;
}

// True when the claim file's own time (not a link's target) is more than 300 s before `now_ns`. An unreadable
// time, or one in the future, keeps the claim.
bool claim_forgotten(const StoreScope& s, const fs::path& claim, std::int64_t now_ns) {
  auto status = stat_beneath(*s.app_data, claim);
  if (!status) return false;
  const struct stat& st = *status;
  __int128 stamped = static_cast<__int128>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  __int128 elapsed = static_cast<__int128>(now_ns) - stamped;
  if (elapsed < 0) return false;
  return elapsed > kForgottenClaimNs;
}

// The whole file as UTF-8 text, or the system's error text (also when it is not there).
std::expected<std::string, std::string> read_text(const StoreScope& s, const fs::path& path) {
  auto text = TRY(read_text_file_beneath(*s.app_data, path));
  if (!text) return fail(io_error_text(ENOENT));
  return std::move(*text);
}

}  // namespace

bool is_outbox_id(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    char ch = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (ch != '-') return false;
    } else if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::optional<fs::path> outbox_root_dir(const StoreScope& s) {
  if (!s.app_data) return std::nullopt;
  return *s.app_data / "outbox";
}

PathOr outbox_user_dir(const StoreScope& s, std::string_view user) {
  auto root = outbox_root_dir(s);
  if (!root) return fail(kNoDataFolder);
  if (!is_safe_env_id(s.env) || !is_safe_user_name(user)) return fail(kNotAPersonHere);
  return person_dir(*root, s.env, user);
}

std::expected<Json, std::string> check_outbox_item(std::string_view id, std::string_view json) {
  if (!is_outbox_id(id)) return fail(kNotAnItem);
  if (json.size() > kOutboxItemLimit) return fail("this is too long to send");
  auto v = parse_json_text(json);
  if (!v || !v->is_object()) return fail(kNotAnItem);
  auto own = v->find("id");
  if (own == v->end() || !own->is_string() || own->get_ref<const std::string&>() != id) return fail(kNotAnItem);
  return std::move(*v);
}

std::expected<void, std::string> outbox_put(const StoreScope& s, std::string_view user, std::string_view id,
                                            std::string_view json) {
  auto dir = TRY(outbox_user_dir(s, user));
  std::lock_guard hold(store_lock<OutboxStore>());
  TRY(check_outbox_item(id, json));
  if (path_exists(s, dir / waiting_name(id)) || path_exists(s, dir / sending_name(id)))
    return fail("already in the outbox");
  return write_file_beneath(*s.app_data, dir / waiting_name(id), json);
}

std::expected<bool, std::string> outbox_take(const StoreScope& s, std::string_view user, std::string_view id) {
  auto dir = TRY(outbox_user_dir(s, user));
  std::lock_guard hold(store_lock<OutboxStore>());
  if (!is_outbox_id(id)) return fail(kNotAnItem);
  auto folder = open_folder_beneath(*s.app_data, dir);
  if (!folder && folder.error() == ENOENT) return false;
  if (!folder) return std::unexpected(io_error_text(folder.error()));
  if (::unlinkat(folder->get(), waiting_name(id).c_str(), 0) == 0) return true;
  if (errno == ENOENT) return false;
  return std::unexpected(io_error_text(errno));
}

Json outbox_list(const StoreScope& s, std::string_view user, std::int64_t now_ns) {
  auto dir = outbox_user_dir(s, user);
  if (!dir) return Json::array();
  std::lock_guard hold(store_lock<OutboxStore>());
  OpenFolder folder(*s.app_data, *dir);
  std::vector<Json> items;
  std::string buffer;
  for (auto& entry : folder.entries()) {
    std::string_view id;
    ItemFile kind = item_file(entry.name, id);
    if (kind == ItemFile::none) continue;
    const char* state = kind == ItemFile::waiting ? "waiting" : "sending";
    if (kind == ItemFile::sending && claim_forgotten(s, *dir / entry.name, now_ns) &&
        !path_exists(s, *dir / waiting_name(id))) {
      std::string back = waiting_name(id);
      if (::renameat(folder.fd(), entry.name.c_str(), folder.fd(), back.c_str()) == 0) {
        entry.name = std::move(back);
        state = "waiting";
      }
    }
    auto text = folder.read(entry, buffer);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    (*v)["state"] = state;
    items.push_back(std::move(*v));
  }
  sort_by_number_member(items, "at", false);
  Json out = Json::array();
  for (auto& item : items) out.push_back(std::move(item));
  return out;
}

Json outbox_list(const StoreScope& s, std::string_view user) {
  return outbox_list(s, user, std::chrono::duration_cast<std::chrono::nanoseconds>(s.now().time_since_epoch()).count());
}

std::uint64_t outbox_waiting_all(const StoreScope& s) {
  auto root = outbox_root_dir(s);
  if (!root) return 0;
  std::uint64_t count = 0;
  for (const auto& env : OpenFolder(*s.app_data, *root).entries()) {
    for (const auto& person : OpenFolder(*s.app_data, *root / env.name).entries()) {
      for (const auto& file : OpenFolder(*s.app_data, *root / env.name / person.name).entries()) {
        std::string_view id;
        if (item_file(file.name, id) != ItemFile::none) ++count;
      }
    }
  }
  return count;
}

std::expected<Json, std::string> outbox_claim_owned(const StoreScope& s, std::string_view user, std::string_view id) {
  auto dir = TRY(outbox_user_dir(s, user));
  std::lock_guard hold(store_lock<OutboxStore>());
  if (!is_outbox_id(id)) return fail(kNotAnItem);
  fs::path claim = dir / sending_name(id);
  if (path_exists(s, claim)) return Json(nullptr);
  if (auto moved = rename_beneath(*s.app_data, dir / waiting_name(id), claim); !moved) {
    if (moved.error() == ENOENT) return Json(nullptr);
    return std::unexpected(io_error_text(moved.error()));
  }
  // The claim's file time is its stamp; a failed stamp only makes the claim look older.
  auto folder = open_folder_beneath(*s.app_data, dir);
  if (int fd =
          folder ? ::openat(folder->get(), sending_name(id).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC) : -1;
      fd >= 0) {
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    (void)::futimens(fd, times);
    ::close(fd);
  }
  // A failed read leaves the item claimed; it goes back to waiting once the claim is forgotten.
  auto text = TRY(read_text(s, claim));
  return Json(std::move(text));
}

std::expected<Json, std::string> outbox_claim(const StoreScope& s, std::string_view user, std::string_view id,
                                              const std::expected<std::string, std::string>& signed_in) {
  TRY(outbox_user_dir(s, user));
  // Only the signed-in person claims, and only from their own folder; nobody signed in claims nothing.
  if (!signed_in || *signed_in != user) return Json(nullptr);
  return outbox_claim_owned(s, user, id);
}

std::expected<void, std::string> outbox_release(const StoreScope& s, std::string_view user, std::string_view id,
                                                std::string_view json) {
  auto dir = TRY(outbox_user_dir(s, user));
  std::lock_guard hold(store_lock<OutboxStore>());
  TRY(check_outbox_item(id, json));
  fs::path claim = dir / sending_name(id);
  if (!path_exists(s, claim)) return fail("not being sent");
  // The new waiting file goes in before the claim goes: a stop between the two leaves the item doubled, never
  // lost.
  TRY(write_file_beneath(*s.app_data, dir / waiting_name(id), json));
  (void)remove_file_beneath(*s.app_data, claim);
  return {};
}

std::expected<void, std::string> outbox_done(const StoreScope& s, std::string_view user, std::string_view id) {
  auto dir = TRY(outbox_user_dir(s, user));
  std::lock_guard hold(store_lock<OutboxStore>());
  if (!is_outbox_id(id)) return fail(kNotAnItem);
  return remove_file_beneath(*s.app_data, dir / sending_name(id));
}

// ---- Commands ---------------------------------------------------------------------------------------------

void register_outbox_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  using Scope = const StoreScope&;
  register_store_command(
      c, sources, "outbox_put", reads(arg<S>("user"), arg<S>("id"), arg<S>("json")),
      [](Scope s, const S& user, const S& id, const S& json) { return null_or_error(outbox_put(s, user, id, json)); });
  register_store_command(c, sources, "outbox_take", reads(arg<S>("user"), arg<S>("id")),
                         [](Scope s, const S& user, const S& id) { return outbox_take(s, user, id); });
  register_store_command(c, sources, "outbox_list", reads(arg<S>("user")),
                         [](Scope s, const S& user) -> Result<Json> { return outbox_list(s, user); });
  register_store_command(c, sources, "outbox_release", reads(arg<S>("user"), arg<S>("id"), arg<S>("json")),
                         [](Scope s, const S& user, const S& id, const S& json) {
                           return null_or_error(outbox_release(s, user, id, json));
                         });
  register_store_command(c, sources, "outbox_done", reads(arg<S>("user"), arg<S>("id")),
                         [](Scope s, const S& user, const S& id) { return null_or_error(outbox_done(s, user, id)); });
  // Counts every environment's and person's items: no environment, no lock.
  c.blocking("outbox_waiting_all", reads(), [now = sources.now]() -> Result<Json> {
    return Json(outbox_waiting_all(live_store_scope("", now)));
  });
  // The page serves the outbox of exactly the person the claim below accepts, so both ask the same source.
  // Nobody signed in is an answer (null); a sign-in that cannot be checked now is an error the page retries.
  c.task("outbox_user", reads(caller, shared<Studio>("studio")),
         [sources](const Call& call, Studio& studio) -> rt::Awaitable<Result<Json>> {
           auto signed_in = co_await signed_in_user(sources, call, sources.environment(studio));
           if (!signed_in) {
             if (signed_in.error() == "signed-out") co_return Json(nullptr);
             co_return fail(signed_in.error());
           }
           co_return Json(*signed_in);
         });
  // Only the signed-in person claims, and only from their own folder. The folder is resolved first: a bad name is
  // refused whether or not anybody is signed in.
  c.task("outbox_claim", reads(caller, shared<Studio>("studio"), arg<S>("user"), arg<S>("id")),
         [sources](const Call& call, Studio& studio, const S& user, const S& id) -> rt::Awaitable<Answer> {
           StoreScope scope = live_store_scope(sources.environment(studio), sources.now);
           CO_TRY(outbox_user_dir(scope, user));
           auto signed_in = co_await signed_in_user(sources, call, scope.env);
           std::function<Answer()> job = [scope = std::move(scope), user, id, signed_in = std::move(signed_in)] {
             return cmd::to_answer(outbox_claim(scope, user, id, signed_in));
           };
           co_return co_await run_blocking<OrderedJson>(std::move(job), call.cmd);
         });
}

}  // namespace kelm
