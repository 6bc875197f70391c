/*
 * Moves the studio to another environment and takes added servers off the list. Both routes refuse
 * bad requests before they touch anything, close views, and then go through record_environment, so
 * the error-log target, the saved setting and the active view change together. The launch pass
 * uses the same check_server as a switch does, but only gathers outcomes and changes no
 * environment.
 */
#include "app/environment_switching.h"

#include <algorithm>

#include "core/errlog/errlog.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "windows/child_views.h"
#include "windows/panel_windows.h"
#include "platform/try.h"

namespace kelm {

namespace {

constexpr std::string_view kUnknownEnvironment = "unknown environment";
constexpr std::string_view kKeyChanged =
    "key-changed: this server's key has changed; it is blocked until you check (You > Servers)";

// Records the environment in settings.json and clears the view in front, one lock after the other.
void record_environment(Studio& studio, const std::string& id) {
  set_error_log_target(id);
  studio.settings.with([&](Settings& s) {
    s.environment = id;
    (void)save_settings(s);
  });
  studio.active.set(std::nullopt);
}

}  // namespace

rt::Awaitable<std::expected<void, std::string>> set_environment(Studio& studio, std::string id) {
  {
    // The braces end the list's lock before the first co_await below, so the mutex is not held
    // while the coroutine is suspended.
    auto& sl = server_list();
    std::lock_guard l(sl.m);
    for (const auto& s : sl.list)
      if (s.id == id && s.blocked) co_return fail(kKeyChanged);
  }
  auto list = environment_list();
  if (std::none_of(list.begin(), list.end(), [&](const Environment& e) { return e.id == id; }))
    co_return fail(kUnknownEnvironment);
  // Only a blocked or still_blocked answer stops the switch here. A check that gives no outcome
  // lets it go on.
  if (id.starts_with("box-")) {
    auto outcome = co_await check_server(id);
    if (outcome && (*outcome == CheckOutcome::blocked || *outcome == CheckOutcome::still_blocked)) {
      emit_servers_changed();
      co_return fail(kKeyChanged);
    }
  }
  // The panel windows finish winding down before record_environment runs, so their closing work
  // still sees the old environment.
  auto wind_down = close_panel_windows(WindDown::environment_change);
  co_await std::move(wind_down);
  if (Shell* sh = shell()) close_child_views(*sh);
  record_environment(studio, id);
  co_return std::expected<void, std::string>{};
}

rt::Awaitable<std::expected<void, std::string>> remove_server(Studio& studio, Auth& auth, std::string id) {
  if (!read_servers_switch()) co_return fail(kServersOff);
  std::optional<Stored> removed;
  {
    auto& sl = server_list();
    std::lock_guard l(sl.m);
    auto it = std::find_if(sl.list.begin(), sl.list.end(), [&](const Stored& s) { return s.id == id; });
    if (it == sl.list.end()) co_return fail(kNotAdded);
    // Moved out before the erase, because the blocked flag and the descriptor are needed after the
    // entry and the lock are gone.
    removed = std::move(*it);
    sl.list.erase(it);
    CO_TRY(write_servers_store());
  }
  if (removed->blocked) {
    // A server whose key changed is never sent the token.
    forget_sign_in(auth, id);
  } else {
    // Trailing slashes are cut one by one, so a base ending in "/api//" ends in "/api".
    std::string base = removed->descriptor.auth.base;
    while (base.ends_with('/')) base.pop_back();
    co_await revoke_sign_in(auth, id, base);
  }
  // The comparison finishes under the settings lock and only its answer leaves, as
  // record_environment takes that lock again.
  bool was_current = studio.settings.with([&](const Settings& s) { return s.environment == id; });
  if (was_current) {
    if (Shell* sh = shell()) close_child_views(*sh);
    record_environment(studio, builtin_environment().id);
  }
  emit_servers_changed();
  co_return std::expected<void, std::string>{};
}

rt::Awaitable<void> servers_check_task() {
  bool changed = false;
  for (const auto& id : added_server_ids()) {
    auto outcome = co_await check_server(id);
    if (outcome && (*outcome == CheckOutcome::updated || *outcome == CheckOutcome::blocked)) changed = true;
  }
  if (changed) emit_servers_changed();
}

void spawn_servers_check() {
  rt::spawn([]() -> rt::Awaitable<void> { return servers_check_task(); });
}

void register_environment_switching_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.task("set_environment", reads(shared<Studio>("studio"), arg<S>("id")),
         [](Studio& studio, const S& id) { return set_environment(studio, id); });
  c.task("server_remove", reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("id")),
         [](Studio& studio, Auth& auth, const S& id) { return remove_server(studio, auth, id); });
}

}  // namespace kelm
