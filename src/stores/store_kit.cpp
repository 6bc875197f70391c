/*
 * Turns an environment id and a user name into what the personal stores work from: a scope of
 * folders and clock, and a person's folder path. The name tests run before any path is joined, and
 * time is read through the scope's own clock, so a caller can substitute another.
 */
#include "stores/store_kit.h"
#include "platform/try.h"

#include "platform/paths.h"

namespace kelm {
namespace fs = std::filesystem;

// ---- Where the stores' environment, person and time come from ---------------------------------------------

StoreScope live_store_scope(std::string env, WallClock now) {
  // With no cache folder the value stays empty, and listings keep their indexes in memory only.
  std::optional<fs::path> cache = paths::app_cache_dir();
  if (cache) *cache /= "lists";
  return StoreScope{paths::app_data_dir(), std::move(env), std::move(cache), std::move(now)};
}

double now_ms(const StoreScope& s) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.now().time_since_epoch()).count();
  return ms < 0 ? 0.0 : static_cast<double>(ms);
}

std::int64_t now_secs(const StoreScope& s) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(s.now().time_since_epoch()).count();
  return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

rt::Awaitable<Result<std::string>> signed_in_user(const StoreSources& sources, const Call& call,
                                                  const std::string& env) {
  // Calling an empty std::function would throw, so a missing source answers as a signed-out person
  // does.
  if (!sources.signed_in_user) co_return fail("signed-out");
  co_return co_await sources.signed_in_user(call, env);
}

// ---- Folder rules -----------------------------------------------------------------------------------------

bool is_safe_name(std::string_view name, std::string_view allowed) {
  // User names may contain dots, so the first-character test is what rejects "." and ".."; "a..b"
  // still passes.
  if (name.empty() || name.size() > 80 || name.front() == '.') return false;
  for (char ch : name) {
    bool letter_or_digit = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!letter_or_digit && allowed.find(ch) == std::string_view::npos) return false;
  }
  return true;
}

bool is_safe_env_id(std::string_view env) {
  return is_safe_name(env, "-");
}
bool is_safe_user_name(std::string_view user) {
  return is_safe_name(user, "-_.");
}

PathOr person_dir(const fs::path& root, std::string_view env, std::string_view user) {
  // Joining an absolute path would discard the root, so both names are tested first.
  if (!is_safe_env_id(env) || !is_safe_user_name(user)) return fail(kNotAPersonHere);
  return root / env / user;
}

Result<Json> null_or_error(Result<void> r) {
  TRY(std::move(r));
  return Json(nullptr);
}

bool path_exists(const StoreScope& s, const std::filesystem::path& p) {
  // A failed status read also counts as not there.
  return stat_beneath(*s.app_data, p).has_value();
}

}  // namespace kelm
