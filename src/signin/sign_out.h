#pragma once
// Signing out: forgetting the current environment's sign-in (and, on a shared computer, the person's local work),
// or ending every sign-in on this computer with the tools' web sessions and the local stores.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "core/studio.h"
#include "signin/signin.h"
#include "stores/local_stores.h"

namespace kelm {

inline constexpr std::string_view kStudioWindowMissing = "the studio window is missing";
inline constexpr std::string_view kCannotClearData = "this web view cannot clear its data";
inline constexpr std::string_view kClearUnfinished = "the browser did not finish clearing";

// The steps of other modules that a sign-out runs, handed in by the composition root. Each may be empty.
struct SignOutSteps {
  std::function<rt::Awaitable<void>()> wind_down;               // the panel-window wind-down, awaited
  std::function<void()> close_package_windows;                  // every Library tool's package windows
  std::function<void()> close_sealed_panels;                    // the panel windows that hold a sealed system
  std::function<void(bool close_windows)> forget_tool_storage;  // the Library tools' web profiles
  std::function<void(bool close_windows)> reset_sealed_profiles;
  std::function<AppRoots()> roots = live_app_roots;
  std::chrono::milliseconds clear_wait{20'000};
};

rt::Awaitable<Result<void>> sign_out(Studio& studio, Auth& auth, const SignOutSteps& steps);
rt::Awaitable<Result<void>> sign_out_everywhere(Studio& studio, Auth& auth, bool remove_work,
                                                const SignOutSteps& steps);

// Waits on the blocking pool until the shell's website-data clear answers, at most `limit`.
rt::Awaitable<Result<void>> clear_shell_website_data(std::chrono::milliseconds limit);

// sign_out, sign_out_everywhere.
void register_sign_out_commands(Commands& c, SignOutSteps steps);

}  // namespace kelm
