/*
 * Ends sign-ins and removes what they leave on this computer. The plain sign-out drops the current
 * environment's tokens and goes on to tool storage and the local sweep only on a shared computer.
 * The full one also sends revoke requests, closes the child views and clears the shell's website
 * data. Both empty the View-as slot first and let the panels wind down before tokens are dropped;
 * steps of other modules arrive through SignOutSteps, and slow work waits on the blocking pool.
 */
#include "signin/sign_out.h"

#include <algorithm>
#include <future>

#include "core/blocking.h"
#include "platform/shell.h"
#include "servers/server_list.h"
#include "signin/api_client.h"
#include "windows/child_views.h"
#include "platform/try.h"

namespace kelm {

namespace {

rt::Awaitable<void> wind_down(const SignOutSteps& steps) {
  // Panel windows are not made yet; the wind-down runs when the composition root hands one in.
  if (steps.wind_down) {
    auto work = steps.wind_down();
    co_await std::move(work);
  }
}

// Calling an empty std::function throws std::bad_function_call, so a step that was not handed in
// is skipped here.
void run(const std::function<void()>& step) {
  if (step) step();
}
void run(const std::function<void(bool)>& step, bool close_windows) {
  if (step) step(close_windows);
}

// The sweep on the blocking pool; only a failure of the blocking task itself is an error.
rt::Awaitable<Result<void>> sweep(AppRoots roots, bool all_work) {
  // The job owns its roots because it runs on another thread after this frame has suspended; the
  // true is only a value for run_blocking<bool> to carry.
  std::function<Result<bool>()> job = [roots = std::move(roots), all_work]() -> Result<bool> {
    forget_local_data(roots, all_work);
    return true;
  };
  auto done = co_await run_blocking<bool>(std::move(job), "forget_local_data");
  CO_TRY(std::move(done));
  co_return Result<void>{};
}

}  // namespace

rt::Awaitable<Result<void>> clear_shell_website_data(std::chrono::milliseconds limit) {
  Shell* sh = shell();
  if (!sh) co_return fail(kStudioWindowMissing);
  auto labels = sh->view_labels();
  if (std::find(labels.begin(), labels.end(), "shell") == labels.end()) co_return fail(kStudioWindowMissing);
  // A one-shot channel: the main thread's step answers through it once; a lost answer breaks the promise.
  auto answer = std::make_shared<std::promise<Result<void>>>();
  auto once = std::make_shared<std::once_flag>();
  auto future = std::make_shared<std::future<Result<void>>>(answer->get_future());
  // The callbacks share ownership of the promise, so an answer that comes after the time-out still
  // finds it alive. The once_flag lets only the first answer through, since a second set_value
  // would throw.
  sh->post([sh, answer, once] {
    auto reply = [answer, once](Result<void> r) { std::call_once(*once, [&] { answer->set_value(std::move(r)); }); };
    if (!sh->on_main_thread()) {
      reply(fail(kCannotClearData));
      return;
    }
    sh->clear_website_data("shell", reply);
  });
  // This wait blocks a pool thread; blocking the main thread instead would hold up the very step
  // that has to answer.
  std::function<Result<bool>()> wait = [future, limit]() -> Result<bool> {
    if (future->wait_for(limit) != std::future_status::ready) return fail(kClearUnfinished);
    try {
      TRY(future->get());
      return true;
    } catch (const std::future_error&) {
      return fail(kClearUnfinished);  // the channel closed without an answer
    }
  };
  auto waited = co_await run_blocking<bool>(std::move(wait), "wait_website_data_cleared");
  CO_TRY(std::move(waited));
  co_return Result<void>{};
}

rt::Awaitable<Result<void>> sign_out(Studio& studio, Auth& auth, const SignOutSteps& steps) {
  set_view_as_slot(std::nullopt);
  co_await wind_down(steps);
  // Forgets the tokens on this computer only; no revoke request is sent on this path.
  forget_sign_in(auth, current_environment(studio).id);
  run(steps.close_package_windows);
  run(steps.close_sealed_panels);
  bool shared = studio.settings.with([](const Settings& s) { return s.shared_on(); });
  if (!shared) co_return Result<void>{};
  run(steps.forget_tool_storage, true);
  run(steps.reset_sealed_profiles, true);
  auto swept = co_await sweep(steps.roots(), true);
  co_return swept;
}

rt::Awaitable<Result<void>> sign_out_everywhere(Studio& studio, Auth& auth, bool remove_work,
                                                const SignOutSteps& steps) {
  set_view_as_slot(std::nullopt);
  bool shared = studio.settings.with([](const Settings& s) { return s.shared_on(); });
  bool all_work = remove_work || shared;
  AppRoots roots = steps.roots();
  // On a shared computer the website data must not outlive this sign-out: until the clear below has finished, a
  // marker makes the next start remove it, whatever stops this command on the way.
  if (shared) mark_website_clear_pending(roots);
  co_await wind_down(steps);
  // The environments are handled one after another, each revoke request with a 10-second limit and
  // its failure ignored, so three unreachable services can hold this loop for about 30 seconds.
  for (const Environment& env : environment_list()) {
    auto work = revoke_sign_in(auth, env.id, env.auth);
    co_await std::move(work);
  }
  for (const std::string& id : added_server_ids()) forget_sign_in(auth, id);
  run(steps.close_package_windows);
  if (Shell* sh = shell()) close_child_views(*sh);
  studio.active.set(std::nullopt);
  auto swept = co_await sweep(roots, all_work);
  // A failed sweep ends the command before the website data is cleared; on a shared computer the
  // marker set above then stays for the next start.
  CO_TRY(std::move(swept));
  run(steps.forget_tool_storage, false);
  run(steps.reset_sealed_profiles, false);
  auto cleared = co_await clear_shell_website_data(steps.clear_wait);
  // Only a confirmed clear takes the marker away; a time-out or a missing studio window leaves it
  // in place.
  if (cleared && shared) website_clear_finished(roots);
  co_return cleared;
}

void register_sign_out_commands(Commands& c, SignOutSteps steps) {
  using namespace cmd;
  // Both commands hold this one copy, which keeps the steps alive after the registration has
  // returned.
  auto shared_steps = std::make_shared<const SignOutSteps>(std::move(steps));
  c.task("sign_out", reads(shared<Studio>("studio"), shared<Auth>("auth")),
         [shared_steps](Studio& studio, Auth& auth) -> rt::Awaitable<Result<void>> {
           auto work = sign_out(studio, auth, *shared_steps);
           co_return co_await std::move(work);
         });
  c.task("sign_out_everywhere",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<std::optional<bool>>("removeWork")),
         [shared_steps](Studio& studio, Auth& auth,
                        const std::optional<bool>& remove_work) -> rt::Awaitable<Result<void>> {
           // An absent removeWork counts as false, so the person's work is kept unless the
           // computer is shared.
           auto work = sign_out_everywhere(studio, auth, remove_work.value_or(false), *shared_steps);
           co_return co_await std::move(work);
         });
}

}  // namespace kelm
