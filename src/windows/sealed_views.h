#pragma once
// Sealed systems: outside course systems shown unchanged, each with its own sign-ins and cookies in a website data
// store of its own (per environment, person and system), over the studio's content or in a panel window; the
// address rules and navigation guards of sealed views and of page and app panel windows.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "platform/shell.h"
#include "platform/url.h"

namespace kelm {

// The institution's own course systems: they open in the browser only, never in a sealed view.
inline constexpr std::string_view kBuiltinSealedHost = "campus.kelmhub.in";
// Where the sealed systems' per-system stores live, under the application data folder.
inline constexpr std::string_view kSealedStores = "sealed-stores";

// A sealed system's id: 1 to 40 bytes of a-z, 0-9 and '-', not beginning or ending with '-', no "--".
bool is_sealed_id(std::string_view id);

// http or https, a non-empty host, no user name and no password.
bool is_plain_web_url(const url::Url& u);
// The host is kBuiltinSealedHost or below it (ASCII letters compared without case).
bool is_builtin_sealed_host(const url::Url& u);

// The 16 bytes naming a sealed system's store for one person in one environment.
std::array<std::uint8_t, 16> sealed_data_store_id(std::string_view env, std::string_view user, std::string_view id);

// What a sealed view is made from.
struct SealedViewInputs {
  std::string label;
  std::string id;
  std::string env;
  std::string user;
  url::Url start;
  bool shared = false;                // a shared computer: private data that goes with the view
  std::optional<std::string> domain;  // an added server's domain
  bool report = false;                // emits "sealed-at" as its main frame moves
};
ChildViewSpec panel_webview_attributes(const SealedViewInputs& in);

// The guards: allow, or refuse with what follows (the system opener, an event).
NavVerdict sealed_navigation_guard(const std::optional<std::string>& domain, std::string_view address);
// What a reporting sealed view does as each main-frame load commits: emits "sealed-at" [id, address] to the shell
// page, once per address (a reload, or a load of the page it is on, says nothing new).
std::function<void(const std::string&)> sealed_address_reporter(std::string id);
NavVerdict panel_page_navigation_guard(std::string_view page_host, std::string_view address);
bool panel_app_navigation_guard(std::string_view address);  // opens refused web addresses in the browser
void refuse_new_window(std::string_view address);           // opens a plain web address in the browser

// Closes every panel window (ordinary close) and the sealed views of `window`.
void close_panels_and_sealed_views(Shell& shell, const std::string& window);
// Closes the windows holding sealed systems (panel windows whose view is "sealed-").
void close_sealed_panel_windows(Shell& shell);
// Removes every sealed system's store; a store made again by an opening while the removal runs stays.
rt::Awaitable<void> remove_data_stores();
void spawn_data_store_removal();
// Closes the windows (when one is given), removes the stores and, in the background, the sealed-profiles folder.
void reset_sealed_profiles(const std::optional<std::string>& window);

// The signed-in person's name in an environment (the sign-in's texts unchanged).
using SealedUser = std::function<rt::Awaitable<Result<std::string>>(const Call&, std::string env)>;

// sealed_open, sealed_nav, sealed_close.
void register_sealed_commands(Commands& c, SealedUser user);

}  // namespace kelm
