// The sign-in's pure pieces: token answers, lifetimes, user names, PKCE and the authorize address, the redirect's
// answer, the gateway's checks and the API client's error records; the sign-in view's guard and completion
// paths that need no network; and that a token never reaches the error log.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "signin/api_client.h"
#include "signin/signin.h"
#include "core/errlog/errlog.h"
#include "platform/crypto.h"
#include "support/call_command.h"
#include "support/fake_shell.h"
#include "support/memory_keychain.h"

using namespace kelm;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

std::string b64(const std::string& s) { return crypto::base64url_encode(s); }

TEST(TokenAnswer, ReadsTheThreeKeys) {
  auto t = parse_token_response(R"({"access_token":"a","refresh_token":"r","expires_in":3600,"other":[1]})");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->access_token, "a");
  EXPECT_EQ(t->refresh_token, "r");
  EXPECT_EQ(t->expires_in, 3600u);
}

TEST(TokenAnswer, BadAnswersGiveTheReadersText) {
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"refresh_token":"r"})", "missing field `access_token` at line 1 column 21"},
      {R"({"access_token":"a","access_token":"b"})", "duplicate field `access_token` at line 1 column 34"},
      {R"({"access_token":5})", "invalid type: integer `5`, expected a string at line 1 column 17"},
      {R"({"access_token":"a","expires_in":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 35"},
      {R"([1])", "invalid type: sequence, expected struct TokenResponse at line 1 column 3"},
  };
  for (const auto& c : cases) {
    auto t = parse_token_response(c.body);
    ASSERT_FALSE(t) << c.body;
    EXPECT_EQ(t.error(), c.error) << c.body;
  }
  EXPECT_FALSE(parse_token_response("not json"));
}

TEST(TokenLifetime, FollowsExpiresIn) {
  EXPECT_EQ(access_token_lifetime(3600), 3540s);
  EXPECT_EQ(access_token_lifetime(75), 30s);
  EXPECT_EQ(access_token_lifetime(90), 30s);
  EXPECT_EQ(access_token_lifetime(0), 30s);
  EXPECT_EQ(access_token_lifetime(std::nullopt), 240s);
}

TEST(TokenLifetime, AnExpiryPastTheClockIsCapped) {
  auto now = std::chrono::steady_clock::now();
  auto life = access_token_lifetime(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(expiry_after(now, life), std::chrono::steady_clock::time_point::max());
  Auth auth(std::make_shared<MemoryKeychain>());
  auto kept = keep_sign_in(auth, "production", {"tok", std::nullopt, std::numeric_limits<std::uint64_t>::max()});
  ASSERT_TRUE(kept);
  EXPECT_EQ(cached_access_token(auth, "production"), "tok");
}

TEST(TokenLifetime, KeepSignInCachesForTheLifetime) {
  auto kc = std::make_shared<MemoryKeychain>();
  Auth auth(kc);
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(keep_sign_in(auth, "production", {"tok", "rt", 3600}));
  auto expiry = *cached_expiry(auth, "production");
  EXPECT_GE(expiry - before, 3540s);
  EXPECT_LT(expiry - before, 3541s);
  EXPECT_EQ(kc->items["refresh-production"], "rt");
  // An answer without a refresh token keeps the earlier one.
  ASSERT_TRUE(keep_sign_in(auth, "production", {"tok2", std::nullopt, std::nullopt}));
  EXPECT_EQ(kc->items["refresh-production"], "rt");
}

TEST(TokenLifetime, AKeychainThatCannotKeepFailsAndCachesNothing) {
  auto kc = std::make_shared<MemoryKeychain>();
  kc->items["refresh-production"] = "old";
  kc->fail_writes = true;
  Auth auth(kc);
  auto kept = keep_sign_in(auth, "production", {"tok", "new", 3600});
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "could not keep the sign-in: the collection is locked");
  EXPECT_FALSE(cached_access_token(auth, "production"));
  EXPECT_EQ(kc->items["refresh-production"], "old");
}

TEST(CurrentUser, ReadsPreferredUsername) {
  std::string payload = b64(R"({"preferred_username":"sam"})");
  EXPECT_EQ(user_from_token("h." + payload + ".s").value(), "sam");
  EXPECT_EQ(user_from_token("h." + payload + "==.s").value(), "sam");
  EXPECT_EQ(user_from_token("nodots").error(), "the sign-in is not a JWT");
  EXPECT_EQ(user_from_token("h." + b64(R"({"name":"sam"})") + ".s").error(), "no username in the sign-in");
  EXPECT_EQ(user_from_token("h." + b64(R"({"preferred_username":5})") + ".s").error(), "no username in the sign-in");
  EXPECT_EQ(user_from_token("h." + b64("{") + ".s").error().substr(0, 3), "EOF");
}

TEST(Pkce, VerifierStateAndChallenge) {
  Pkce a = make_pkce(), b = make_pkce();
  for (const auto& s : {a.verifier, a.state}) {
    EXPECT_EQ(s.size(), 43u);
    EXPECT_EQ(s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  }
  EXPECT_NE(a.verifier, b.verifier);
  EXPECT_NE(a.state, a.verifier);
  auto h = crypto::sha256(a.verifier);
  EXPECT_EQ(a.challenge, crypto::base64url_encode(h.data(), h.size()));
}

TEST(Pkce, AuthorizeAddressPairs) {
  Pkce p{"v", "st", "ch"};
  std::string base = "https://sign.example.ac.in";
  std::string seven = base +
                      "/application/o/authorize/?client_id=kelm-studio&response_type=code&redirect_uri=http%3A%2F%2F127."
                      "0.0.1%2Fkelm-studio%2Fcallback&scope=openid+profile+email+offline_access&state=st&code_"
                      "challenge=ch&code_challenge_method=S256";
  EXPECT_EQ(authorize_address(base, p, false, false, false).value(), seven);
  EXPECT_EQ(authorize_address(base, p, true, false, false).value(), seven + "&prompt=none");
  EXPECT_EQ(authorize_address(base, p, true, true, true).value(), seven + "&prompt=none");
  EXPECT_EQ(authorize_address(base, p, false, false, true).value(), seven + "&prompt=login");
  EXPECT_EQ(authorize_address(base, p, false, true, false).value(), seven + "&prompt=login&max_age=0");
  EXPECT_FALSE(authorize_address("not a base", p, false, false, false));
}

TEST(Callback, QueryPairsLaterWins) {
  auto m = callback_map("http://127.0.0.1/kelm-studio/callback?code=a+b&state=%41&code=c");
  EXPECT_EQ(m["code"], "c");
  EXPECT_EQ(m["state"], "A");
  EXPECT_TRUE(callback_map("http://127.0.0.1/kelm-studio/callback").empty());
}

struct Completion : ::testing::Test {
  ScopedFakeShell fake;
  std::shared_ptr<SignInNav> nav = std::make_shared<SignInNav>();
  void SetUp() override {
    nav->auth = std::make_shared<Auth>(std::make_shared<MemoryKeychain>());
    nav->auth_base = "https://sign.example.ac.in";
    nav->label = "tool-production-signin";
  }
  SignInOutcome run(std::map<std::string, std::string> cb) {
    auto n = nav;
    return rt::block_on<SignInOutcome>([n, cb] { return complete_sign_in(n, cb); });
  }
};

TEST_F(Completion, ErrorsWithoutAnExchange) {
  EXPECT_EQ(run({}).error, "sign-in was cancelled");
  EXPECT_EQ(run({{"error", "access_denied"}}).error, "access_denied");
  EXPECT_EQ(run({{"error", "access_denied"}, {"error_description", ""}}).error, "");
  EXPECT_EQ(run({{"state", "x"}}).error, "sign-in was cancelled");
  EXPECT_EQ(run({{"code", "c"}, {"state", "x"}}).error, "no sign-in was in progress");
  nav->auth->pending.set(PendingSignIn{"production", "v", "right"});
  EXPECT_EQ(run({{"code", "c"}, {"state", "wrong"}}).error, "the sign-in answer did not match (state)");
  EXPECT_FALSE(nav->auth->pending.get());
}

TEST_F(Completion, SilentAnswerWithACodeIsSuccessAndKeepsNothing) {
  nav->silent = true;
  nav->auth->pending.set(PendingSignIn{"production", "v", "s"});
  auto o = run({{"code", "c"}, {"state", "other"}});
  EXPECT_TRUE(o.signed_in);
  EXPECT_FALSE(nav->auth->pending.get());
  EXPECT_FALSE(cached_access_token(*nav->auth, "production"));
}

TEST_F(Completion, TheGuardCatchesTheRedirectOnceAndFinalises) {
  auto v = sign_in_navigation(nav, "http://127.0.0.1/kelm-studio/callbackXYZ?error=nope");
  EXPECT_FALSE(v.allow);
  EXPECT_TRUE(v.final);
  fake.shell.set_views({"shell", nav->label});
  v.then();
  v.then();  // judged a second time: nothing more
  for (int i = 0; i < 200 && fake.shell.count("auth-changed") == 0; ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(fake.shell.count("auth-changed"), 1u);
  auto e = fake.shell.emits().back();
  EXPECT_EQ(e.target, "shell");
  EXPECT_EQ(e.payload, (Json{{"signedIn", false}, {"error", "nope"}, {"silent", false}}));
  EXPECT_EQ(fake.shell.closed_views(), std::vector<std::string>{nav->label});
}

TEST(Gateway, Checks) {
  struct Case {
    std::optional<std::string> key, method;
    std::string path;
    std::string error;  // empty: accepted
  } cases[] = {
      {{}, {}, "/v1/me", ""},
      {{}, {}, "/v1/courses/abc/files?path=a%2Fb&ref=main", ""},
      {{}, {}, "/v1/pages/Room%20A/items", ""},
      {{}, {}, "/v1/courses/a%2Fb", "not a gateway route"},
      {{}, {}, "/v1/x/%2e%2E/y", "not a gateway route"},
      {{}, {}, "/v1/x/%2E", "not a gateway route"},
      {{}, {}, "/v1/x/%2", "not a gateway route"},
      {{}, {}, "/v1/x/%zz", "not a gateway route"},
      {{}, {}, "/v1/", "not a gateway route"},
      {{}, {}, "/v1//me", "not a gateway route"},
      {{}, {}, "/v1/me/", "not a gateway route"},
      {{}, {}, "/v1/./me", "not a gateway route"},
      {{}, {}, "/v1/a..b", "not a gateway route"},
      {{}, {}, "/v2/me", "not a gateway route"},
      {{}, {}, "/v1/me?a=b c", "not a gateway route"},
      {{}, {}, "/v1/library/call", "a tool's call comes only through its own pane"},
      {{}, {}, "/v1/library/calls", "a tool's call comes only through its own pane"},
      {{}, {}, "/v1/library/grant", ""},
      {{}, "get", "/v1/me", "not a gateway method"},
      {{}, "PATCH", "/v1/me", "not a gateway method"},
      {"1234567", "PATCH", "/v2", "not a send's key"},
      {"abc defgh", {}, "/v1/me", "not a send's key"},
      {"abcd/efgh", {}, "/v1/me", "not a send's key"},
      {"send:1234-x_y.z", "POST", "/v1/me", ""},
  };
  for (const auto& c : cases) {
    auto r = gateway_check(c.key, c.method, c.path);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.path;
    } else {
      ASSERT_FALSE(r) << c.path;
      EXPECT_EQ(r.error().kind, "invalid");
      EXPECT_EQ(r.error().message, c.error) << c.path;
      EXPECT_EQ(OrderedJson(r.error()).dump(),
                R"({"kind":"invalid","status":null,"code":null,"message":")" + c.error + R"(","retryAfter":null})");
    }
  }
}

TEST(ApiErrors, FromBodyAndText) {
  auto e = api_error_from_body(404, Json{{"error", "no such room"}, {"code", "crit-no-room"}});
  EXPECT_EQ(api_error_text(e), "[crit-no-room] no such room (404)");
  e = api_error_from_body(404, Json{{"error", "no such room"}, {"code", "Crit-No-Room"}});
  EXPECT_EQ(api_error_text(e), "no such room (404)");
  EXPECT_EQ(api_error_text(api_error_from_body(500, Json(nullptr))), "no answer (500)");
  EXPECT_EQ(api_error_from_body(429, Json{{"retryAfter", 2.5}}).retry_after, 3u);
  for (double r : {0.0, -1.0, 10000000.0}) EXPECT_FALSE(api_error_from_body(429, Json{{"retryAfter", r}}).retry_after);
  for (auto good : {"a", "not-found", "lib-x1"}) EXPECT_TRUE(is_accepted_code(good)) << good;
  for (std::string bad : {std::string(""), std::string("-a"), std::string("a-"), std::string("a--b"),
                          std::string("1a"), std::string("A"), std::string(41, 'a')})
    EXPECT_FALSE(is_accepted_code(bad)) << bad;
  EXPECT_EQ(api_timeout("/v1/courses/import-moodle/x", false), 200s);
  EXPECT_EQ(api_timeout("/v1/me", true), 120s);
  EXPECT_EQ(api_timeout("/v1/me", false), 40s);
}

TEST(ViewAs, Command) {
  auto table = Commands();
  register_api_client_commands(table);
  auto call = [&](Json args) { return call_command(table, "set_view_as", std::move(args)); };
  EXPECT_TRUE(call(Json{{"role", "hod"}}));
  EXPECT_EQ(current_view_as(), "hod");
  EXPECT_EQ(call(Json{{"role", "Student"}}).error(), "not a View as role");
  EXPECT_EQ(call(Json{{"role", "admin"}}).error(), "not a View as role");
  EXPECT_EQ(current_view_as(), "hod");
  EXPECT_TRUE(call(Json{{"role", nullptr}}));
  EXPECT_FALSE(current_view_as());
}

TEST(Redaction, ATokenInAMessageIsMasked) {
  std::string jwt = "eyJhbGciOiJub25lIn0.eyJwcmVmZXJyZWRfdXNlcm5hbWUiOiJzYW0ifQ.c2lnbmF0dXJlMTIz";
  for (const std::string& msg : std::vector<std::string>{"gateway said Bearer " + jwt, "refresh_token=rt-8f3KqP02mZx71LwQ9 refused",
                          "{\"access_token\":\"" + jwt + "\"}"}) {
    std::string out = redact_text(msg);
    EXPECT_EQ(out.find(jwt), std::string::npos) << out;
    EXPECT_EQ(out.find("rt-8f3KqP02mZx71LwQ9"), std::string::npos) << out;
  }
}

}  // namespace

namespace KELM_FILE_LOCAL {

TEST(MarkerCookie, ForTheSignInHost) {
  ScopedFakeShell fake;
  fake.shell.set_views({"shell"});
  kelm::set_studio_cookie("https://login.kelmhub.in/application/o/");
  kelm::set_studio_cookie("not an address");
  auto cookies = fake.shell.cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "kelm_studio");
  EXPECT_EQ(cookies[0].value, "1");
  EXPECT_EQ(cookies[0].domain, "login.kelmhub.in");
  EXPECT_EQ(cookies[0].path, "/");
  EXPECT_EQ(cookies[0].max_age_seconds, 34560000);
  EXPECT_TRUE(cookies[0].secure && cookies[0].http_only && cookies[0].same_site_lax);
  fake.shell.set_views({});
  kelm::set_studio_cookie("http://login.kelmhub.in/");  // no shell view: nothing
  EXPECT_EQ(fake.shell.cookies().size(), 1u);
}

// The first read of the keyring can wait while the keyring starts: the sign-in state is read on the blocking pool,
// never on the thread that asks (the main thread, for the pages).
TEST(AuthState, ReadOffTheAskingThread) {
  struct WatchedKeychain : MemoryKeychain {
    std::atomic<std::thread::id> reader{};
    std::expected<std::optional<std::string>, std::string> read(const std::string& account) override {
      reader = std::this_thread::get_id();
      return MemoryKeychain::read(account);
    }
  };
  auto keychain = std::make_shared<WatchedKeychain>();
  kelm::states().clear();
  kelm::states().manage(std::make_shared<Studio>());
  kelm::states().manage(std::make_shared<Auth>(keychain));
  Commands table;
  register_auth_commands(table);
  for (bool kept : {false, true}) {
    if (kept) keychain->items[keychain_account("production")] = "rt";
    keychain->reader = std::thread::id();
    auto answer = call_command(table, "auth_state", Json::object());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, kept);
    EXPECT_NE(keychain->reader.load(), std::thread::id());
    EXPECT_NE(keychain->reader.load(), std::this_thread::get_id());
  }
  kelm::states().clear();
}

}  // namespace
