// The gateway's own checks before anything is sent (key, method, route, query, tool calls), the error records a
// server's answer becomes, and View as keeping every change from being sent.
#include "signin/api_client.h"

#include <gtest/gtest.h>

#include "support/memory_keychain.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// The rows go through gateway_check alone, so nothing is sent. A missing key is allowed, a missing
// method becomes GET, and method names must match exactly, which is why lower-case get is refused.
TEST(Gateway, ChecksTheKeyTheMethodTheRouteAndTheQuery) {
  struct Case {
    std::optional<std::string> key;
    std::optional<std::string> method;
    std::string path;
    std::string answer;  // the method to send, or the refusal
  };
  // The refused rows probe the edges: 101 characters is one past the longest key, %2e%2e and %2f
  // put dots and a slash behind escapes, and %2 is an escape cut short. The escaped dot in r%2Ex
  // passes because it sits inside a longer segment.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "/v1/me", "GET"},
      {"send-0001:abc", "POST", "/v1/courses/c-1/posts?draft=1&by=ana%20b", "POST"},
      {std::nullopt, "DELETE", "/v1/rooms/r%2Ex", "DELETE"},
      // The key: 8 to 100 characters of letters, digits and ._:-
      {"short", "PUT", "/v1/me", "not a send's key"},
      {"has space in it", "PUT", "/v1/me", "not a send's key"},
      {std::string(101, 'k'), "PUT", "/v1/me", "not a send's key"},
      {std::nullopt, "PATCH", "/v1/me", "not a gateway method"},
      {std::nullopt, "get", "/v1/me", "not a gateway method"},
      // Routes stay below /v1/ whatever the server decodes.
      {std::nullopt, std::nullopt, "/v2/me", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/../admin", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/a/%2e%2e/admin", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/a/%2fadmin", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/a//b", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/a/%2", "not a gateway route"},
      {std::nullopt, std::nullopt, "https://elsewhere.example/v1/me", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/me?next=http://x/#y", "not a gateway route"},
      {std::nullopt, std::nullopt, "/v1/me?a=b c", "not a gateway route"},
      // A tool's call has its own road.
      {std::nullopt, "POST", "/v1/library/call", "a tool's call comes only through its own pane"},
      {std::nullopt, "POST", "/v1/library/call/x", "a tool's call comes only through its own pane"},
  };
  for (const auto& c : cases) {
    auto r = gateway_check(c.key, c.method, c.path);
    // One answer column serves both outcomes: a method name never equals a refusal text, so a row
    // that lands on the wrong side fails in either branch.
    if (r) {
      EXPECT_EQ(*r, c.answer) << c.path;
    } else {
      EXPECT_EQ(r.error().kind, "invalid") << c.path;
      EXPECT_EQ(r.error().message, c.answer) << c.path;
    }
  }
}

TEST(ApiErrors, AServersAnswerKeepsOnlyCodesAndWaitsItCanStandBy) {
  // The wait of 2.1 is rounded up to 3, so the caller does not come back too early.
  auto e = api_error_from_body(429, Json{{"error", "slow down"}, {"code", "lib-busy"}, {"retryAfter", 2.1}});
  EXPECT_EQ(api_error_text(e), "[lib-busy] slow down (429)");
  EXPECT_EQ(OrderedJson(e).dump(),
            R"({"kind":"http","status":429,"code":"lib-busy","message":"slow down","retryAfter":3})");
  // A code with capitals and spaces and a negative wait both become null, while the status and
  // message are kept.
  auto odd = api_error_from_body(500, Json{{"error", "boom"}, {"code", "Not A Code"}, {"retryAfter", -4}});
  EXPECT_EQ(OrderedJson(odd).dump(), R"({"kind":"http","status":500,"code":null,"message":"boom","retryAfter":null})");
  // A bare JSON string has no error field to read, so the text falls back to the status.
  EXPECT_EQ(api_error_text(api_error_from_body(502, Json("gateway down"))), "no answer (502)");
  // Accepted codes start with a lower-case letter and use single hyphens between their parts; a
  // leading, trailing or doubled hyphen, a leading digit or a capital fails.
  for (auto [code, accepted] : {std::pair{"crit-late", true},
                                {"a1-b2", true},
                                {"-a", false},
                                {"a--b", false},
                                {"a-", false},
                                {"1a", false},
                                {"aB", false}})
    EXPECT_EQ(is_accepted_code(code), accepted) << code;
}

TEST(ViewAs, NoChangeIsSentWhileViewingAsARole) {
  set_view_as_slot("student");
  EXPECT_EQ(current_view_as(), "student");
  // This keychain is empty, so a request that got as far as looking for a token would end signed
  // out. The 403 shows that the view-as check comes first.
  Auth auth(std::make_shared<MemoryKeychain>());
  Environment env;
  env.id = "production";
  env.gateway = "https://127.0.0.1:9";  // never reached
  auto r = rt::block_on<std::expected<Json, ApiError>>(
      [&] { return api_request(env, auth, "POST", "/v1/me", Json::object(), std::nullopt); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().status, 403);
  EXPECT_EQ(r.error().code, "view-as-read-only");
  EXPECT_EQ(r.error().message, kViewAsRefusal);
  // The slot outlives the test, so it is cleared for the ones that follow.
  set_view_as_slot(std::nullopt);
  EXPECT_FALSE(current_view_as());
}

}  // namespace
