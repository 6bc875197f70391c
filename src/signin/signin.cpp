/*
 * Gets, keeps, renews and revokes the tokens of each environment. sign_in stores a pending
 * verifier and state, then opens the sign-in page in a child view; its navigation guard catches
 * the redirect, and finish_sign_in trades the code for tokens, closes the view and tells the shell
 * page. Access tokens live only in Auth's memory map with an expiry, refresh tokens in the
 * keychain under the environment's id. access_token is the way to a usable token: it answers from
 * the map or refreshes under refresh_lock, so parallel callers share one refresh.
 */
#include "signin/signin.h"

#include <sodium.h>

#include <algorithm>
#include <limits>

#include "platform/crypto.h"
#include "platform/http.h"
#include "platform/json_strict.h"
#include "core/files.h"
#include "platform/try.h"

namespace kelm {

namespace {

using Clock = std::chrono::steady_clock;
using sjson::Kind;
using sjson::Value;

// Limits the sign-in service's answers to 1,048,576 bytes, for token and revoke requests alike.
constexpr std::size_t kTokenAnswerCap = 1 << 20;

std::unexpected<std::string> Fail(std::string s) { return std::unexpected(std::move(s)); }

std::string duplicate_field(const sjson::Member& m) { return "duplicate field `" + m.key + "` " + sjson::at(m.pos); }

}  // namespace

// ---- Tokens ---------------------------------------------------------------------------------------------

std::expected<TokenResponse, std::string> parse_token_response(std::string_view body) {
  // The parser lets repeated keys through, because the loop below refuses them itself, and only
  // for the three fields it reads; other fields are ignored even when repeated.
  auto v = TRY(sjson::parse(body, {.refuse_duplicate_keys = false}));
  if (v.kind != Kind::object) return Fail(sjson::invalid_type(v, "struct TokenResponse"));
  TokenResponse t;
  bool access = false, refresh = false, expires = false;
  for (const auto& m : v.members) {
    // Points at the flag of a known field, or is null for an unknown one. The flag is set before
    // the value is looked at, so a null followed by a second value still counts as a duplicate.
    bool* seen = m.key == "access_token" ? &access : m.key == "refresh_token" ? &refresh
                 : m.key == "expires_in"                                       ? &expires
                                                                               : nullptr;
    if (!seen) continue;
    if (*seen) return Fail(duplicate_field(m));
    *seen = true;
    const Value& x = m.value;
    if (m.key == "expires_in") {
      // Null leaves the lifetime unset, as if the field were absent, and access_token_lifetime
      // then picks its default. A number written as a string is refused.
      if (x.kind == Kind::null) continue;
      if (x.kind != Kind::integer) return Fail(sjson::invalid_type(x, "u64"));
      if (x.negative) return Fail("invalid value: " + sjson::describe(x) + ", expected u64 " + sjson::at(x.pos));
      t.expires_in = x.unsigned_int;
    } else if (m.key == "refresh_token" && x.kind == Kind::null) {
      continue;
    } else {
      // A null access_token also lands here and is refused, while a null refresh_token was passed
      // over above as "none given".
      if (x.kind != Kind::string) return Fail(sjson::invalid_type(x, "a string"));
      (m.key == "access_token" ? t.access_token : t.refresh_token.emplace()) = x.text;
    }
  }
  if (!access) return Fail("missing field `access_token` " + sjson::at(v.pos));
  return t;
}

// Takes 60 seconds off so that a token is renewed before it runs out, but answers at least 30:
// 3600 gives 3540, 70 gives 30, and no value gives 240.
std::chrono::seconds access_token_lifetime(std::optional<std::uint64_t> expires_in) {
  if (!expires_in) return std::chrono::seconds(240);
  // Held to what the seconds count can carry; expiry_after caps it to the clock.
  std::uint64_t e = std::min<std::uint64_t>(*expires_in, std::numeric_limits<std::int64_t>::max());
  // The subtraction is guarded because the type is unsigned: 20 - 60 would wrap to a huge number.
  std::uint64_t s = e >= 60 ? e - 60 : 0;
  return std::chrono::seconds(static_cast<std::int64_t>(std::max<std::uint64_t>(s, 30)));
}

// Adding a huge lifetime to now would overflow the clock's count, so the room left is measured
// first and anything that does not fit becomes the clock's maximum.
Clock::time_point expiry_after(Clock::time_point now, std::chrono::seconds lifetime) {
  auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now);
  if (lifetime >= room) return Clock::time_point::max();
  return now + lifetime;
}

std::shared_ptr<Auth> make_system_auth() {
  return std::make_shared<Auth>(secret_service_keychain(keychain_service()));
}

// The environment "abc" is kept under "refresh-abc". Reading, writing and removing all build the
// name here; a change would leave existing sign-ins unfound.
std::string keychain_account(std::string_view env_id) { return "refresh-" + std::string(env_id); }

// An entry past its expiry is answered as absent but stays in the map until keep_sign_in
// overwrites it or forget_sign_in erases it.
std::optional<std::string> cached_access_token(Auth& auth, const std::string& env_id) {
  return auth.tokens.with([&](const auto& tokens) -> std::optional<std::string> {
    auto it = tokens.find(env_id);
    if (it == tokens.end() || Clock::now() >= it->second.expiry) return std::nullopt;
    return it->second.token;
  });
}

// Unlike cached_access_token, this also answers for an entry that has already expired.
std::optional<Clock::time_point> cached_expiry(Auth& auth, const std::string& env_id) {
  return auth.tokens.with([&](const auto& tokens) -> std::optional<Clock::time_point> {
    auto it = tokens.find(env_id);
    if (it == tokens.end()) return std::nullopt;
    return it->second.expiry;
  });
}

// No keychain, a failed read, no entry and bytes that are not UTF-8 all give the same answer,
// nullopt, which callers treat as not signed in.
std::optional<std::string> read_refresh_token(Auth& auth, const std::string& env_id) {
  if (!auth.keychain) return std::nullopt;
  auto r = auth.keychain->read(keychain_account(env_id));
  if (!r || !*r || !is_valid_utf8(**r)) return std::nullopt;
  return **r;
}

// Shared by the code exchange and the refresh. The `refused` flag is what callers act on:
// access_token drops the stored sign-in only when it is true.
rt::Awaitable<std::expected<TokenResponse, TokenFailure>> post_token_form(std::string auth_base, url::FormPairs form) {
  http::Request req;
  req.method = "POST";
  req.url = auth_base + "/application/o/token/";
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  req.body = url::form_urlencoded_serialize(form);
  req.timeout = std::chrono::seconds(15);
  auto r = co_await http::build_api_client().fetch(std::move(req), kTokenAnswerCap);
  if (!r) co_return std::unexpected(TokenFailure{"could not reach the sign-in service: " + r.error().text, false});
  long status = r->head.status;
  // Only 400 and 401 count as a refusal of the grant itself. A 500 or a 429 falls to the next test
  // and leaves the stored sign-in alone.
  if (status == 400 || status == 401)
    co_return std::unexpected(TokenFailure{"the sign-in service refused (" + std::to_string(status) + ")", true});
  if (status < 200 || status > 299)
    co_return std::unexpected(
        TokenFailure{"the sign-in service is unavailable just now (" + std::to_string(status) + ")", false});
  // A successful status with an unreadable body is a failure but not a refusal, so the person
  // stays signed in.
  auto t = parse_token_response(r->body);
  if (!t) co_return std::unexpected(TokenFailure{t.error(), false});
  co_return std::move(*t);
}

// Writes the keychain before the map, so a failed write returns an error without caching an access
// token that could not be renewed later. When the answer brings no refresh token, the stored one
// is left as it is.
std::expected<std::string, std::string> keep_sign_in(Auth& auth, const std::string& env_id, const TokenResponse& t) {
  if (t.refresh_token) {
    if (!auth.keychain) return Fail("could not keep the sign-in: no keychain");
    if (auto w = auth.keychain->write(keychain_account(env_id), *t.refresh_token); !w)
      return Fail("could not keep the sign-in: " + w.error());
  }
  auto expiry = expiry_after(Clock::now(), access_token_lifetime(t.expires_in));
  auth.tokens.with([&](auto& tokens) { tokens[env_id] = Auth::Cached{t.access_token, expiry}; });
  return t.access_token;
}

// Clears both places, since a token left in the map would go on being answered until its expiry. A
// failed keychain removal is ignored.
void forget_sign_in(Auth& auth, const std::string& env_id) {
  auth.tokens.with([&](auto& tokens) { tokens.erase(env_id); });
  if (auth.keychain) (void)auth.keychain->remove(keychain_account(env_id));
}

// With `force` the caller says that the cached token was turned down, so that same token must not
// be answered again.
rt::Awaitable<std::expected<std::string, std::string>> access_token(Auth& auth, Environment env, bool force) {
  // Remembered before waiting for the lock, to tell afterwards whether another caller has renewed
  // the token meanwhile.
  auto before = cached_access_token(auth, env.id);
  if (!force && before) co_return *before;
  auto guard = co_await auth.refresh_lock.lock();
  auto now = cached_access_token(auth, env.id);
  // Two callers are both refused with token A. The first refreshes to B; the second then gets the
  // lock, sees that B differs from A and returns it without a second request. If A is still
  // cached, the forced caller goes on to refresh.
  if (now && (!force || !before || *now != *before)) co_return *now;
  auto refresh = read_refresh_token(auth, env.id);
  if (!refresh) co_return Fail(std::string(kSignedOut));
  url::FormPairs form{{"grant_type", "refresh_token"}, {"refresh_token", *refresh}, {"client_id", std::string(kClientId)}};
  auto answer = co_await post_token_form(env.auth, std::move(form));
  if (!answer) {
    if (answer.error().refused) {
      // A refresh token written by another sign-in meanwhile is kept.
      if (read_refresh_token(auth, env.id) == refresh) forget_sign_in(auth, env.id);
      co_return Fail(std::string(kSignedOut));
    }
    // An unreachable or failing service ends only this call; the refresh token stays for a later
    // try.
    co_return Fail(answer.error().text);
  }
  co_return keep_sign_in(auth, env.id, *answer);
}

// Reads preferred_username from the token's second dot-separated part: for "aaa.bbb.ccc" only
// "bbb" is decoded. A missing name, or one that is not a string, is an error.
std::expected<std::string, std::string> user_from_token(std::string_view token) {
  auto first = token.find('.');
  if (first == std::string_view::npos) return Fail("the sign-in is not a JWT");
  std::string_view rest = token.substr(first + 1);
  // Without a second dot, find answers npos and substr takes the whole rest.
  std::string_view payload = rest.substr(0, rest.find('.'));
  while (!payload.empty() && payload.back() == '=') payload.remove_suffix(1);
  auto bytes = crypto::base64url_decode(payload);
  if (!bytes) return Fail("invalid base64url in the sign-in");
  std::string text(bytes->begin(), bytes->end());
  auto v = TRY(sjson::parse(text, {.refuse_duplicate_keys = false}));
  if (v.kind == Kind::object) {
    const Value* name = nullptr;
    // The loop does not stop at the first match, so of repeated names the last one counts.
    for (const auto& m : v.members)
      if (m.key == "preferred_username") name = &m.value;
    if (name && name->kind == Kind::string) return name->text;
  }
  return Fail("no username in the sign-in");
}

rt::Awaitable<std::expected<std::string, std::string>> current_user(Auth& auth, Environment env) {
  auto token_or_error = co_await access_token(auth, std::move(env), false);
  auto token = CO_TRY(std::move(token_or_error));
  co_return user_from_token(token);
}

// Best effort: the answer is dropped, and the 10-second limit keeps a silent service from holding
// up a sign-out for long.
rt::Awaitable<void> revoke_refresh_token(std::string auth_base, std::string token) {
  http::Request req;
  req.method = "POST";
  req.url = auth_base + "/application/o/revoke/";
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  req.body = url::form_urlencoded_serialize(
      {{"token", token}, {"token_type_hint", "refresh_token"}, {"client_id", std::string(kClientId)}});
  req.timeout = std::chrono::seconds(10);
  (void)co_await http::build_api_client().fetch(std::move(req), kTokenAnswerCap);
}

rt::Awaitable<void> revoke_sign_in(Auth& auth, std::string env_id, std::string auth_base) {
  // Forgets the local tokens whether or not the service took the revocation; the token is read
  // first because forgetting removes it.
  if (auto refresh = read_refresh_token(auth, env_id)) co_await revoke_refresh_token(auth_base, *refresh);
  forget_sign_in(auth, env_id);
}

// ---- Sign-in --------------------------------------------------------------------------------------------

namespace {

// Draws 32 random bytes, 256 bits, and encodes them as base64url, whose characters can stand in an
// address. libsodium has to be initialised before its generator is used.
std::string random_text() {
  crypto::ensure_sodium();
  unsigned char b[32];
  randombytes_buf(b, sizeof b);
  return crypto::base64url_encode(b, sizeof b);
}

std::string signin_label(const Environment& env) { return "tool-" + env.id + "-signin"; }

bool view_exists(Shell& sh, const std::string& label) {
  auto labels = sh.view_labels();
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

// The S256 method of PKCE: the address carries only this hash, and the verifier itself is sent
// later with the code, which ties the two requests together.
std::string code_challenge(std::string_view verifier) {
  auto h = crypto::sha256(verifier);
  return crypto::base64url_encode(h.data(), h.size());
}

Pkce make_pkce() {
  Pkce p;
  p.verifier = random_text();
  p.state = random_text();
  p.challenge = code_challenge(p.verifier);
  return p;
}

// Builds the query from scratch on the parsed address, so form encoding takes care of the redirect
// address and of any spaces in the scope.
std::expected<std::string, std::string> authorize_address(const std::string& auth_base, const Pkce& p, bool silent,
                                                          bool step_up, bool shared) {
  std::string address = auth_base + "/application/o/authorize/";
  auto parsed = url::parse(address);
  if (!parsed) return Fail("the sign-in address is not valid: " + parsed.error());
  url::FormPairs q{{"client_id", std::string(kClientId)},
                   {"response_type", "code"},
                   {"redirect_uri", std::string(kRedirectAddress)},
                   {"scope", std::string(kScope)},
                   {"state", p.state},
                   {"code_challenge", p.challenge},
                   {"code_challenge_method", "S256"}};
  // A silent request asks for no prompt and wins over the other two flags. Otherwise step_up or a
  // shared computer forces a new login, and step_up adds max_age=0 so that an existing session is
  // not enough.
  if (silent) q.emplace_back("prompt", "none");
  if (!silent && (step_up || shared)) q.emplace_back("prompt", "login");
  if (step_up && !silent) q.emplace_back("max_age", "0");
  parsed->query = url::form_urlencoded_serialize(q);
  return parsed->href();
}

// For "...?code=a&state=b#x" the result holds code "a" and state "b"; the fragment is cut off
// first. A repeated key keeps its last value, and an address without '?' gives an empty map, which
// complete_sign_in reads as a cancelled sign-in.
std::map<std::string, std::string> callback_map(std::string_view address) {
  std::map<std::string, std::string> out;
  auto q = address.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view query = address.substr(q + 1);
  query = query.substr(0, query.find('#'));
  for (auto& [k, v] : url::form_urlencoded_parse(query)) out[k] = v;
  return out;
}

// Addresses that begin with the redirect address end the sign-in; others go to the ordinary
// child-view guard. The answer's fields are copied into the action because it may run after this
// call has returned.
NavVerdict sign_in_navigation(const std::shared_ptr<SignInNav>& nav, const std::string& address) {
  if (address.starts_with(kRedirectAddress)) {
    auto cb = callback_map(address);
    NavVerdict v{false, [nav, cb] {
                   // WebKit may judge one redirect more than once; only the first one finishes the sign-in.
                   if (nav->caught->exchange(true)) return;
                   rt::spawn([nav, cb]() -> rt::Awaitable<void> { return finish_sign_in(nav, cb); });
                 }};
    v.final = true;
    return v;
  }
  return child_navigation_guard(nav->ctx, address);
}

// Turns the redirect's fields into an outcome. Without both code and state it reports the
// service's description first, then its error code, then a cancelled sign-in.
rt::Awaitable<SignInOutcome> complete_sign_in(std::shared_ptr<SignInNav> nav, std::map<std::string, std::string> cb) {
  auto fail = [](std::string e) { return SignInOutcome{false, std::move(e)}; };
  if (cb.empty()) co_return fail("sign-in was cancelled");
  Auth& auth = *nav->auth;
  if (!cb.contains("code") || !cb.contains("state")) {
    if (auto d = cb.find("error_description"); d != cb.end()) co_return fail(d->second);
    if (auto e = cb.find("error"); e != cb.end()) co_return fail(e->second);
    co_return fail("sign-in was cancelled");
  }
  // Takes the pending record out of its slot in one step, before the state is compared, so a
  // verifier serves at most one answer; after a mismatch the person has to start again.
  std::optional<PendingSignIn> pending =
      auth.pending.with([](auto& waiting) { return std::exchange(waiting, std::nullopt); });
  if (nav->silent) co_return SignInOutcome{true, std::nullopt};
  if (!pending) co_return fail("no sign-in was in progress");
  if (pending->state != cb["state"]) co_return fail("the sign-in answer did not match (state)");
  url::FormPairs form{{"grant_type", "authorization_code"},
                      {"code", cb["code"]},
                      {"redirect_uri", std::string(kRedirectAddress)},
                      {"client_id", std::string(kClientId)},
                      {"code_verifier", pending->verifier}};
  // The request repeats the redirect address from the authorize step and adds the verifier that
  // belongs to the challenge sent there.
  auto answer = co_await post_token_form(nav->auth_base, std::move(form));
  if (!answer) co_return fail(answer.error().text);
  // Read before keep_sign_in, which may overwrite the keychain entry.
  auto old = read_refresh_token(auth, pending->env);
  if (auto kept = keep_sign_in(auth, pending->env, *answer); !kept) co_return fail(kept.error());
  if (old && answer->refresh_token != old) co_await revoke_refresh_token(nav->auth_base, *old);
  co_return SignInOutcome{true, std::nullopt};
}

// The tokens are stored before the view is closed and the event sent, so a page that reacts to
// auth-changed finds the new state. Without a shell the exchange still runs, but nobody is told.
rt::Awaitable<void> finish_sign_in(std::shared_ptr<SignInNav> nav, std::map<std::string, std::string> cb) {
  SignInOutcome o = co_await complete_sign_in(nav, std::move(cb));
  if (Shell* sh = shell()) {
    // The view may already be closed by the time the exchange ends, so it is looked up again.
    if (view_exists(*sh, nav->label)) (void)sh->close_view(nav->label);
    Json payload = Json::object();
    payload["signedIn"] = o.signed_in;
    payload["error"] = o.error ? Json(*o.error) : Json(nullptr);
    payload["silent"] = nav->silent;
    sh->emit_to("shell", "auth-changed", payload);
  }
}

// Does nothing when there is no shell view, or when the address does not parse or has no host; a
// sign-in goes on without the cookie.
void set_studio_cookie(std::string_view signin_base) {
  Shell* sh = shell();
  auto base = url::parse(signin_base);
  if (!sh || !base || !base->host || base->hostname().empty()) return;
  auto views = sh->view_labels();
  if (std::find(views.begin(), views.end(), "shell") == views.end()) return;
  Shell::Cookie c;
  c.name = "kelm_studio";
  c.value = "1";
  c.domain = base->hostname();
  c.path = "/";
  c.max_age_seconds = 34'560'000;  // 400 days
  c.same_site_lax = true;
  c.http_only = true;
  // A Secure cookie would not be sent over plain http, so the flag follows the scheme of the
  // sign-in address.
  c.secure = base->scheme == "https";
  sh->set_child_cookie(c);
}

// Returns once the sign-in view exists, not once the person is signed in; the outcome comes later
// through the auth-changed event.
std::expected<void, std::string> sign_in(Studio& studio, std::shared_ptr<Auth> auth, bool silent, bool step_up) {
  Environment env = current_environment(studio);
  bool shared = studio.settings.with([](const Settings& s) { return s.shared == true; });
  // A marker cookie tells the sign-in service the request comes from the studio; never on a shared computer.
  if (!shared) set_studio_cookie(env.auth);
  Pkce p = make_pkce();
  auto address = TRY(authorize_address(env.auth, p, silent, step_up, shared));
  // Set before the view is created, because its redirect may arrive at any time afterwards. There
  // is one slot, so a newer sign-in replaces the verifier and state of an older one.
  auth->pending.set(PendingSignIn{env.id, p.verifier, p.state});
  Shell* sh = shell();
  if (!sh) return fail(kWindowMissing);
  std::string label = signin_label(env);
  // Labels name one view each, so a sign-in page left open for this environment is closed before
  // its successor is made.
  if (view_exists(*sh, label)) (void)sh->close_view(label);
  // A silent run keeps this one-pixel rectangle and is hidden after creation; it leaves the other
  // views and the active one as they are.
  Rect rect{0, 0, 1, 1};
  if (!silent) {
    hide_other_child_views(*sh, "");
    rect = studio.content_rect.get();
    studio.active.set("signin");
  }
  // The guard below holds this record by shared pointer, so it lives as long as the view can still
  // ask about an address.
  auto nav = std::make_shared<SignInNav>();
  nav->auth = auth;
  nav->auth_base = env.auth;
  nav->label = label;
  nav->silent = silent;
  nav->ctx = make_guard_context(env, label);
  auto start = TRY(url::parse(address));
  ChildViewSpec spec{.label = label,
                     .window = "studio",
                     .url = build_tool_url(env.tools, start).href(),
                     .rect = rect,
                     .guard = [nav](const std::string& uri) { return sign_in_navigation(nav, uri); },
                     .on_load_started = {},
                     .key_hooks = false,
                     .store = {}};
  TRY(sh->create_child_view(spec));
  if (silent) (void)sh->hide_view(label);
  return {};
}

// ---- Wiring and commands --------------------------------------------------------------------------------

void register_auth_commands(Commands& c) {
  using namespace cmd;
  // A keychain read: on the blocking pool, so that the main thread, which serves the pages, never waits for the
  // keyring (started on demand, it can take a while to answer the first time).
  c.blocking("auth_state", reads(shared<Studio>("studio")), [](Studio& studio) -> Result<bool> {
    // Without a sign-in state nobody is signed in; that is an answer, not an error.
    auto auth = states().find<Auth>();
    if (!auth) return false;
    return read_refresh_token(*auth, current_environment(studio).id).has_value();
  });

  c.task("sign_in",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<std::optional<bool>>("silent"),
               arg<std::optional<bool>>("stepUp")),
         [](Studio& studio, Auth&, std::optional<bool> silent,
            std::optional<bool> step_up) -> rt::Awaitable<Result<void>> {
           // The sign-in page's guard outlives this call, so it holds the registered state's own pointer.
           co_return sign_in(studio, states().find<Auth>(), silent.value_or(false), step_up.value_or(false));
         });

  // Answers null, not an error, when the tool's view is not open or has no address to give.
  c.quick("tool_url", reads(shared<Studio>("studio"), arg<std::string>("toolId")),
          [](Studio& studio, const std::string& tool) -> Result<Json> {
            // The label has to match the one the tool's view was opened with: tool "x" in
            // environment "abc" is "tool-abc-x".
            std::string label = "tool-" + current_environment(studio).id + "-" + tool;
            Shell* sh = shell();
            if (!sh || !view_exists(*sh, label)) return Json(nullptr);
            auto address = sh->view_url(label);
            return address ? Json(*address) : Json(nullptr);
          });
}

}  // namespace kelm
