#pragma once
// The person's sign-in per environment: the access token kept in memory with its expiry, the refresh token kept
// in the keychain, one refresh at a time, revocation, and the OpenID Connect sign-in with PKCE in a child view
// of the studio window whose guard catches the loopback redirect.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/studio.h"
#include "platform/keychain.h"
#include "platform/runtime.h"
#include "platform/url.h"
#include "servers/server_list.h"
#include "windows/child_views.h"

namespace kelm {

inline constexpr std::string_view kClientId = "kelm-studio";
inline constexpr std::string_view kRedirectAddress = "http://127.0.0.1/kelm-studio/callback";
inline constexpr std::string_view kScope = "openid profile email offline_access";
inline constexpr std::string_view kSignedOut = "signed-out";

struct TokenResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::uint64_t> expires_in;
};

// Reads the token endpoint's answer; the three keys only, each at most once.
std::expected<TokenResponse, std::string> parse_token_response(std::string_view body);
// expires_in - 60 s (never under 30 s); 240 s without it.
std::chrono::seconds access_token_lifetime(std::optional<std::uint64_t> expires_in);
// now + lifetime, held at the clock's last instant when the sum would pass it.
std::chrono::steady_clock::time_point expiry_after(std::chrono::steady_clock::time_point now,
                                                   std::chrono::seconds lifetime);

struct PendingSignIn {
  std::string env;
  std::string verifier;
  std::string state;
};

struct Auth {
  struct Cached {
    std::string token;
    std::chrono::steady_clock::time_point expiry;
  };
  explicit Auth(std::shared_ptr<Keychain> k) : keychain(std::move(k)) {}
  Guarded<std::map<std::string, Cached>> tokens;
  rt::AsyncMutex refresh_lock;
  Guarded<std::optional<PendingSignIn>> pending;
  std::shared_ptr<Keychain> keychain;
};

// The Auth of the setup step: the Secret Service under the run's keychain service name.
std::shared_ptr<Auth> make_system_auth();

std::string keychain_account(std::string_view env_id);
std::optional<std::string> cached_access_token(Auth& auth, const std::string& env_id);
std::optional<std::chrono::steady_clock::time_point> cached_expiry(Auth& auth, const std::string& env_id);
// The refresh token; none for no item, a keychain error or a secret that is not UTF-8.
std::optional<std::string> read_refresh_token(Auth& auth, const std::string& env_id);

struct TokenFailure {
  std::string text;
  bool refused = false;  // 400 or 401: the grant itself was refused
};
rt::Awaitable<std::expected<TokenResponse, TokenFailure>> post_token_form(std::string auth_base, url::FormPairs form);
std::expected<std::string, std::string> keep_sign_in(Auth& auth, const std::string& env_id, const TokenResponse& t);
void forget_sign_in(Auth& auth, const std::string& env_id);
rt::Awaitable<std::expected<std::string, std::string>> access_token(Auth& auth, Environment env, bool force);
// The preferred_username of a JWT's payload.
std::expected<std::string, std::string> user_from_token(std::string_view token);
rt::Awaitable<std::expected<std::string, std::string>> current_user(Auth& auth, Environment env);
rt::Awaitable<void> revoke_refresh_token(std::string auth_base, std::string token);
rt::Awaitable<void> revoke_sign_in(Auth& auth, std::string env_id, std::string auth_base);

// ---- Sign-in ------------------------------------------------------------------------------------------------

struct Pkce {
  std::string verifier;
  std::string state;
  std::string challenge;
};
Pkce make_pkce();
std::string code_challenge(std::string_view verifier);
// The authorize address with its query pairs in their fixed order.
std::expected<std::string, std::string> authorize_address(const std::string& auth_base, const Pkce& p, bool silent,
                                                          bool step_up, bool shared);
// The redirect's query as a map; a repeated name keeps its later value.
std::map<std::string, std::string> callback_map(std::string_view address);

// What the sign-in view's guard carries.
struct SignInNav {
  std::shared_ptr<Auth> auth;
  std::string auth_base;
  std::string label;
  bool silent = false;
  GuardContext ctx;
  std::shared_ptr<std::atomic<bool>> caught = std::make_shared<std::atomic<bool>>(false);
};
NavVerdict sign_in_navigation(const std::shared_ptr<SignInNav>& nav, const std::string& address);
// The outcome of one redirect: empty error for success.
struct SignInOutcome {
  bool signed_in = false;
  std::optional<std::string> error;
};
rt::Awaitable<SignInOutcome> complete_sign_in(std::shared_ptr<SignInNav> nav, std::map<std::string, std::string> cb);
// complete_sign_in, then the view closes and "auth-changed" goes to the shell page.
rt::Awaitable<void> finish_sign_in(std::shared_ptr<SignInNav> nav, std::map<std::string, std::string> cb);
// Puts the "kelm_studio" marker cookie for the sign-in host into the child views' cookie store (best effort).
void set_studio_cookie(std::string_view signin_base);

std::expected<void, std::string> sign_in(Studio& studio, std::shared_ptr<Auth> auth, bool silent, bool step_up);

// auth_state, sign_in, tool_url.
void register_auth_commands(Commands& c);

}  // namespace kelm
