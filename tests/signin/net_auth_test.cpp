// Token refresh, revocation, the code exchange and the API client against the sign-in service and gateway played
// by the HTTPS double on real host names.
#include <gtest/gtest.h>

#include <future>

#include "signin/api_client.h"
#include "signin/signin.h"
#include "platform/http.h"
#include "support/course_server.h"
#include "support/fake_shell.h"
#include "support/memory_keychain.h"
#include "support/signin_service.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Both stay null when the server is not available, and SetUp skips on that.
CourseServer* server = nullptr;
SignInService* service = nullptr;

// Keychain, Auth and Environment are members, so gtest builds fresh ones for each test, while the
// server and service live for the whole suite and the service is reset in SetUp. Tests plant a
// refresh token in the keychain by hand and script the service's answers through edit().
class NetAuth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!CourseServer::available()) return;
    server = new CourseServer();
    service = new SignInService(*server);
  }
  static void TearDownTestSuite() {
    // The service was built on the server, so the server is stopped first and freed last.
    if (server) server->stop();
    delete service;
    delete server;
    service = nullptr;
    server = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests can use service without a
    // null check.
    if (!server) GTEST_SKIP() << "needs tests/netns-run.sh";
    service->reset();
    set_view_as_slot(std::nullopt);
    env.id = "box-0123456789ab";
    env.auth = SignInService::kAuthBase;
    env.gateway = SignInService::kGateway;
  }
  // The keychain item's name for this environment; it must match the name the sign-in code looks
  // up, or a planted token would not be found.
  std::string account() const { return "refresh-" + env.id; }
  std::expected<std::string, std::string> token(bool force = false) {
    // The environment is copied at each call, so a test can change env.auth between calls. Auth
    // goes by pointer, so its cached token carries over from one call to the next.
    auto e = env;
    auto* a = &auth;
    return rt::block_on<std::expected<std::string, std::string>>([e, a, force] { return access_token(*a, e, force); });
  }
  std::expected<Json, ApiError> request(std::string method, std::string path, std::optional<Json> body = {}) {
    auto e = env;
    auto* a = &auth;
    return rt::block_on<std::expected<Json, ApiError>>(
        [=] { return api_request(e, *a, method, path, body, std::nullopt); });
  }
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  Auth auth{keychain};
  Environment env;
};

TEST_F(NetAuth, NoRefreshTokenIsSignedOut) {
  EXPECT_EQ(token().error(), "signed-out");
  auto r = request("GET", "/v1/me");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, "signed_out");
  EXPECT_EQ(service->api_hits(), 0);
}

TEST_F(NetAuth, RefreshThenCachedAndCurrentUser) {
  keychain->items[account()] = service->issue_refresh("sam");
  auto t = token();
  ASSERT_TRUE(t) << t.error();
  // The second call is answered from the cached access token, so the grant count stays at 1.
  EXPECT_EQ(token().value(), *t);
  EXPECT_EQ(service->refresh_grants(), 1);
  auto e = env;
  auto* a = &auth;
  auto user = rt::block_on<std::expected<std::string, std::string>>([e, a] { return current_user(*a, e); });
  EXPECT_EQ(user.value(), "sam");
}

TEST_F(NetAuth, TenConcurrentCallsMakeOneRefresh) {
  keychain->items[account()] = service->issue_refresh("sam");
  std::vector<std::future<std::expected<std::string, std::string>>> all;
  // launch::async gives each call its own thread; deferred calls would run one after another at
  // get() and test no overlap.
  for (int i = 0; i < 10; ++i) all.push_back(std::async(std::launch::async, [this] { return token(); }));
  for (auto& f : all) EXPECT_TRUE(f.get());
  EXPECT_EQ(service->refresh_grants(), 1);
}

// A 503 says nothing about the token, so it stays for a later try; a 401 refuses the token itself,
// so it is removed and the user is signed out.
TEST_F(NetAuth, RefusedRefreshForgetsUnavailableKeeps) {
  keychain->items[account()] = service->issue_refresh("sam");
  service->edit().token_status = 503;
  EXPECT_EQ(token().error(), "the sign-in service is unavailable just now (503)");
  EXPECT_TRUE(keychain->items.contains(account()));
  service->edit().token_status = 401;
  EXPECT_EQ(token().error(), "signed-out");
  EXPECT_FALSE(keychain->items.contains(account()));
}

TEST_F(NetAuth, MalformedAnswersKeepTheKeychain) {
  keychain->items[account()] = "rt-kept";
  service->issue_refresh("sam");
  // Columns count from 1: the missing field is noticed at the closing brace, character 21, and the
  // duplicate at the closing quote of the second key, character 34.
  for (auto [body, error] : std::vector<std::pair<std::string, std::string>>{
           {R"({"refresh_token":"x"})", "missing field `access_token` at line 1 column 21"},
           {R"({"access_token":"a","access_token":"b"})", "duplicate field `access_token` at line 1 column 34"}}) {
    service->edit().token_body = body;
    EXPECT_EQ(token().error(), error);
    EXPECT_EQ(keychain->items[account()], "rt-kept");
  }
}

TEST_F(NetAuth, UnreachableServiceIsOffline) {
  keychain->items[account()] = "rt";
  env.auth = "https://elsewhere.kelmtest.ac.in:1";
  auto t = token();
  ASSERT_FALSE(t);
  EXPECT_TRUE(t.error().starts_with("could not reach the sign-in service: ")) << t.error();
  EXPECT_EQ(keychain->items[account()], "rt");
  // The same failure seen through the API client: with a refresh token present but no way to use
  // it, the error is offline, not signed_out.
  auto r = request("GET", "/v1/me");
  EXPECT_EQ(r.error().kind, "offline");
}

TEST_F(NetAuth, FourOhOneRetriesOnceWithAFreshToken) {
  keychain->items[account()] = service->issue_refresh("sam");
  service->edit().api_statuses = {401};
  auto r = request("GET", "/v1/me");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ((*r)["path"], "/kelm-api/v1/me");
  // One grant fetched the first token and one followed the 401, after which the retry succeeded.
  EXPECT_EQ(service->refresh_grants(), 2);
  // The cached token meets the first 401, a refreshed one meets the second, and the client gives
  // up. The keychain item stays, unlike when the sign-in service itself refuses the refresh token.
  service->edit().api_statuses = {401, 401};
  r = request("GET", "/v1/me");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, "signed_out");
  EXPECT_EQ(r.error().message, "signed-out");
  EXPECT_TRUE(keychain->items.contains(account()));
}

TEST_F(NetAuth, StepUpPassesStraightThrough) {
  keychain->items[account()] = service->issue_refresh("sam");
  service->edit().api_statuses = {401};
  // This code marks a 401 that a silent refresh must not answer: the server's message reaches the
  // caller, and the grant count stays at 1 because there is no retry.
  service->edit().api_error_body = R"({"error":"Sign in again","code":"step-up-required"})";
  auto r = request("GET", "/v1/me");
  ASSERT_FALSE(r);
  EXPECT_EQ(api_error_text(r.error()), "Sign in again (401)");
  EXPECT_EQ(service->refresh_grants(), 1);
}

TEST_F(NetAuth, ViewAsRefusesWritesBeforeSendingAndNamesTheRole) {
  keychain->items[account()] = service->issue_refresh("sam");
  set_view_as_slot("student");
  // Only the exact spelling GET counts as a read here, so get is refused just as PUT is.
  for (auto m : {"PUT", "get"}) {
    auto r = request(m, "/v1/me");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 403);
    EXPECT_EQ(r.error().code, "view-as-read-only");
  }
  EXPECT_EQ(service->api_hits(), 0);
  EXPECT_TRUE(request("GET", "/v1/me"));
  EXPECT_EQ(service->last_view_as(), "student");
  set_view_as_slot(std::nullopt);
}

TEST_F(NetAuth, ServerErrorsBecomeRecords) {
  keychain->items[account()] = service->issue_refresh("sam");
  service->edit().api_statuses = {404};
  service->edit().api_error_body = R"({"error":"no such room","code":"crit-no-room"})";
  EXPECT_EQ(api_error_text(request("GET", "/v1/rooms/x").error()), "[crit-no-room] no such room (404)");
  service->edit().api_statuses = {500};
  // This body is not JSON, so there is no message to pass on and the text falls back to the
  // status.
  service->edit().api_error_body = "oops";
  EXPECT_EQ(api_error_text(request("GET", "/v1/rooms/x").error()), "no answer (500)");
}

TEST_F(NetAuth, RevokeSendsTheTokenAndForgets) {
  keychain->items[account()] = "rt-gone";
  auto* a = &auth;
  std::string id = env.id;
  rt::block_on<void>([a, id] { return revoke_sign_in(*a, id, SignInService::kAuthBase); });
  EXPECT_EQ(service->revoked(), std::vector<std::string>{"rt-gone"});
  EXPECT_FALSE(keychain->items.contains(account()));
  // Unreachable: still forgotten.
  keychain->items[account()] = "rt-two";
  rt::block_on<void>([a, id] { return revoke_sign_in(*a, id, "https://elsewhere.kelmtest.ac.in:1"); });
  EXPECT_FALSE(keychain->items.contains(account()));
}

TEST_F(NetAuth, CodeExchangeKeepsTokensAndRevokesTheReplacedOne) {
  ScopedFakeShell fake;
  keychain->items[account()] = "rt-old";
  Pkce p = make_pkce();
  // The stored state and verifier belong to the state and challenge posted below; under PKCE a
  // code can be exchanged only with the verifier behind its challenge.
  auth.pending.set(PendingSignIn{env.id, p.verifier, p.state});
  // The authorize form's post, as a browser would send it.
  http::Request post;
  post.method = "POST";
  post.url = std::string(SignInService::kAuthBase) + "/application/o/authorize/";
  post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  post.body = url::form_urlencoded_serialize({{"state", p.state},
                                              {"redirect_uri", std::string(kRedirectAddress)},
                                              {"code_challenge", p.challenge},
                                              {"username", "sam"}});
  auto answer = http::build_descriptor_client().fetch_blocking(post, 1 << 16);
  ASSERT_TRUE(answer);
  // The redirect is read, not followed: its address carries the values that callback_map takes
  // apart for complete_sign_in.
  auto location = answer->head.header("Location");
  ASSERT_TRUE(location);
  auto nav = std::make_shared<SignInNav>();
  // The fixture owns auth as a plain member, so the deleter does nothing; a default one would try
  // to delete that member when the last owner goes away.
  nav->auth = std::shared_ptr<Auth>(&auth, [](Auth*) {});
  nav->auth_base = SignInService::kAuthBase;
  nav->label = "tool-" + env.id + "-signin";
  auto cb = callback_map(*location);
  auto o = rt::block_on<SignInOutcome>([nav, cb] { return complete_sign_in(nav, cb); });
  ASSERT_TRUE(o.signed_in) << *o.error;
  // The keychain must hold the new token by now, and the service must have been told to revoke
  // rt-old, so the replaced token does not stay usable.
  EXPECT_NE(keychain->items[account()], "rt-old");
  EXPECT_EQ(service->revoked(), std::vector<std::string>{"rt-old"});
  EXPECT_EQ(user_from_token(*cached_access_token(auth, env.id)).value(), "sam");
}

}  // namespace
