// The gateway round trip to the loopback double (GET /v1/me with a cached token) and the cost of one token
// refresh (the forced path: lock, keychain read, token endpoint, keep). Run inside tests/netns-run.sh.
#include <benchmark/benchmark.h>

#include "signin/api_client.h"
#include "signin/signin.h"
#include "support/course_server.h"
#include "support/memory_keychain.h"
#include "support/signin_service.h"

using namespace kelm;

namespace {

struct Fixture {
  CourseServer server;
  SignInService service{server};
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  Auth auth{keychain};
  Environment env;
  Fixture() {
    env.id = "box-0123456789ab";
    env.auth = SignInService::kAuthBase;
    env.gateway = SignInService::kGateway;
    keychain->items["refresh-" + env.id] = service.issue_refresh("sam");
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_GatewayRoundTrip(benchmark::State& state) {
  if (!CourseServer::available()) return state.SkipWithError("needs tests/netns-run.sh");
  auto& f = fixture();
  for (auto _ : state) {
    auto r = rt::block_on<std::expected<Json, ApiError>>(
        [&] { return api_request(f.env, f.auth, "GET", "/v1/me", std::nullopt, std::nullopt); });
    if (!r) state.SkipWithError(r.error().message.c_str());
  }
}
BENCHMARK(BM_GatewayRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TokenRefresh(benchmark::State& state) {
  if (!CourseServer::available()) return state.SkipWithError("needs tests/netns-run.sh");
  auto& f = fixture();
  for (auto _ : state) {
    auto r = rt::block_on<std::expected<std::string, std::string>>([&] { return access_token(f.auth, f.env, true); });
    if (!r) state.SkipWithError(r.error().c_str());
  }
}
BENCHMARK(BM_TokenRefresh)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
