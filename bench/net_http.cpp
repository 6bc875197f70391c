// HTTPS request latency through the descriptor client to the loopback course-server double, over real TLS on a
// real host name. Run inside the test network: tests/netns-run.sh build/bench/bench_net_http
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/http.h"
#include "support/course_server.h"

namespace {

void BM_HttpsLatency(benchmark::State& state) {
  if (!CourseServer::available()) {
    state.SkipWithError("run through tests/netns-run.sh");
    return;
  }
  static auto server = std::make_unique<CourseServer>();
  CourseServer::Answer a;
  a.body = std::string(2048, 'x');
  server->answer("lessons.kelmtest.ac.in", "/.well-known/kelm-box.json", a);
  kelm::http::Request req;
  req.url = "https://lessons.kelmtest.ac.in/.well-known/kelm-box.json";
  req.headers = {{"Accept", "application/json"}};
  const auto& client = kelm::http::build_descriptor_client();
  for (auto _ : state) {
    auto r = client.fetch_blocking(req, 65536);
    if (!r || r->head.status != 200) state.SkipWithError("request failed");
  }
}
BENCHMARK(BM_HttpsLatency)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
