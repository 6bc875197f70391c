#pragma once
// The per-person store kit that every personal store (caught, outbox, qovi, trails, aihelp, course work) is built
// from: the scope a store works in, the name test, where the environment, the signed-in person and the clock come
// from, and the shapes of a store command.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/blocking.h"
#include "core/commands.h"
#include "core/studio.h"
#include "platform/ipc.h"
#include "platform/runtime.h"
#include "platform/try.h"

namespace kelm {

// ---- Where the stores' environment, person and time come from ---------------------------------------------

// Now, by the wall clock.
using WallClock = std::function<std::chrono::system_clock::time_point()>;
inline std::chrono::system_clock::time_point system_wall_clock() { return std::chrono::system_clock::now(); }

// Gives the current environment's id.
using EnvironmentIdSource = std::function<std::string(Studio&)>;
// Gives the signed-in person's user name in the environment, or the sign-in's error text (e.g. "signed-out").
// Asynchronous because a token refresh may be needed first.
using SignedInUserSource = std::function<rt::Awaitable<Result<std::string>>(const Call&, std::string env)>;

// What the composition root hands every store module when it registers its commands.
struct StoreSources {
  EnvironmentIdSource environment;
  SignedInUserSource signed_in_user;
  WallClock now = system_wall_clock;
};

// The application data folder (absent when it cannot be resolved), the environment's id and the clock: the facts
// every store folder and stamp is made from. Store functions take it so tests can point them anywhere.
struct StoreScope {
  std::optional<std::filesystem::path> app_data;
  std::string env;
  // Where listings of large record folders keep their indexes between runs; none keeps them in memory only.
  std::optional<std::filesystem::path> cache = std::nullopt;
  WallClock now = system_wall_clock;
};
// The live scope: the XDG data folder and the given environment, with the XDG cache folder.
StoreScope live_store_scope(std::string env, WallClock now = system_wall_clock);

// The scope's clock as whole milliseconds since the Unix epoch (0 before it), and as whole seconds (0 before it).
double now_ms(const StoreScope& s);
std::int64_t now_secs(const StoreScope& s);

// ---- Folder rules -----------------------------------------------------------------------------------------

inline constexpr std::string_view kNoDataFolder = "no data folder";
inline constexpr std::string_view kNotAPersonHere = "not a person here";

// 1 to 80 bytes of ASCII letters, digits and the characters of `allowed`, not beginning with '.'.
bool is_safe_name(std::string_view name, std::string_view allowed);
bool is_safe_env_id(std::string_view env);      // with "-"
bool is_safe_user_name(std::string_view user);  // with "-_."

using PathOr = std::expected<std::filesystem::path, std::string>;

// <root>/<env>/<user> when both names pass, else "not a person here".
PathOr person_dir(const std::filesystem::path& root, std::string_view env, std::string_view user);

// null for success, else the error text.
Result<Json> null_or_error(Result<void> r);

// Whether a file of a store is there, reached below the app's data folder without following links there (the scope
// has a data folder).
bool path_exists(const StoreScope& s, const std::filesystem::path& p);

// ---- The shapes of a store command ------------------------------------------------------------------------

namespace store_detail {

template <class... P>
cmd::Reads<cmd::SharedState<Studio>, P...> with_studio(cmd::Reads<P...> r) {
  return {std::tuple_cat(std::make_tuple(cmd::shared<Studio>("studio")), std::move(r.params))};
}
template <class... P>
cmd::Reads<cmd::Caller, cmd::SharedState<Studio>, P...> with_call_and_studio(cmd::Reads<P...> r) {
  return {std::tuple_cat(std::make_tuple(cmd::caller, cmd::shared<Studio>("studio")), std::move(r.params))};
}

}  // namespace store_detail

// A store command that acts for the person the page names: the `Studio` state, then the row's arguments in order,
// then `body(scope, values...) -> Result<T>` on the blocking pool, in the current environment's scope. Any lock of
// the store is taken inside the body.
template <class... P, class F>
void register_store_command(Commands& c, const StoreSources& sources, std::string name, cmd::Reads<P...> reads,
                            F body) {
  c.blocking(std::move(name), store_detail::with_studio(std::move(reads)),
             [environment = sources.environment, now = sources.now, body = std::move(body)](
                 Studio& studio, auto&... values) { return body(live_store_scope(environment(studio), now), values...); });
}

// The signed-in person in the current environment, as the sign-in gives them.
rt::Awaitable<Result<std::string>> signed_in_user(const StoreSources& sources, const Call& call,
                                                  const std::string& env);

// A store command for the signed-in person: the `Studio` state, then the row's arguments in order, then the
// signed-in person (nothing is touched without one; the sign-in's error text is the answer), then
// `body(scope, user, values...) -> Result<T>` on the blocking pool.
template <class... P, class F>
void register_person_command(Commands& c, const StoreSources& sources, std::string name, cmd::Reads<P...> reads,
                             F body) {
  c.task(std::move(name), store_detail::with_call_and_studio(std::move(reads)),
         [sources, body = std::move(body)](const Call& call, Studio& studio,
                                           auto&... values) -> rt::Awaitable<Answer> {
           std::string env = sources.environment(studio);
           auto user_or_error = co_await signed_in_user(sources, call, env);
           auto user = CO_TRY(std::move(user_or_error));
           // The scope only now: resolving it makes the app's folders, and nothing is touched without a person.
           std::function<Answer()> job = [scope = live_store_scope(std::move(env), sources.now),
                                          user = std::move(user), body,
                                          values = std::make_tuple(values...)]() -> Answer {
             return std::apply([&](const auto&... v) { return cmd::to_answer(body(scope, user, v...)); }, values);
           };
           co_return co_await run_blocking<OrderedJson>(std::move(job), call.cmd);
         });
}

}  // namespace kelm
