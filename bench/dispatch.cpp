// The dispatcher's own cost per call: permission check, table lookup, argument reading and the answer of a
// quick command, without any page.
#include <benchmark/benchmark.h>

#include "app/command_table.h"
#include "core/studio.h"

using namespace kelm;

// Times two calls through handle_invoke, one answered and one refused, each with a new Call and
// Responder, so building those is part of the figure. The responder writes to a local of the loop
// body by reference, so it has to fire before the iteration ends.
static void BM_QuickCommandThroughDispatcher(benchmark::State& state) {
  states().clear();
  states().manage(std::make_shared<Studio>());
  const Commands& table = command_table();
  (void)table;
  for (auto _ : state) {
    Call c;
    c.cmd = "asleep_count";
    c.label = "shell";
    c.origin = "kelmapp://localhost";
    Json out;
    c.respond = std::make_shared<Responder>([&](Answer a) { out = a ? Json(*a) : Json(); });
    handle_invoke(table, std::move(c), "kelmapp://localhost");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_QuickCommandThroughDispatcher);

static void BM_RefusedCall(benchmark::State& state) {
  for (auto _ : state) {
    Call c;
    c.cmd = "studio_state";
    // The origin is the same as in the answered call; the label and the command differ.
    c.label = "tool-production-lessons";
    c.origin = "kelmapp://localhost";
    std::string out;
    c.respond = std::make_shared<Responder>([&](Answer a) { out = a ? "" : a.error(); });
    handle_invoke(command_table(), std::move(c), "kelmapp://localhost");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RefusedCall);

BENCHMARK_MAIN();
