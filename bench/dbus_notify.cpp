// notify_show's round trip on a private session bus (bench.sh runs it under tests/dbus-run.sh): from the page's
// call through the dispatcher to the notification server holding the notice, and from a click at the server to
// "notice-action" leaving for the pages.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/fake_notification_server.h"
#include "system/notifications.h"

using namespace kelm;

namespace {

struct Heard {
  std::mutex m;
  std::condition_variable cv;
  std::size_t n = 0;
};

Answer call(const Commands& table, Json args) {
  Answer out;
  Call c;
  c.cmd = "notify_show";
  c.payload = std::move(args);
  c.label = "shell";
  c.respond = std::make_shared<Responder>([&](Answer a) { out = std::move(a); });
  table.dispatch(std::move(c));
  return out;
}

void BM_NotifyShowRoundTrip(benchmark::State& state) {
  FakeNotificationServer server;
  states().clear();
  states().manage(make_notices({[] {}, [](const std::string&, const Json&) {}}));
  Commands table;
  register_notify_commands(table);
  const Json args = {{"id", "crit-1"}, {"title", "Crit at four"}, {"body", "Room 2 with the second years"},
                     {"buttons", Json::parse(R"([["join","Join"],["brief","Brief"]])")}};
  std::size_t sent = 0;
  for (auto _ : state) {
    if (!call(table, args)) state.SkipWithError("notify_show failed");
    if (!server.wait_for(++sent)) state.SkipWithError("the server did not get the notice");
  }
}
BENCHMARK(BM_NotifyShowRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ClickToNoticeAction(benchmark::State& state) {
  FakeNotificationServer server;
  auto heard = std::make_shared<Heard>();
  states().clear();
  states().manage(make_notices({[] {}, [heard](const std::string&, const Json&) {
                                  std::lock_guard l(heard->m);
                                  ++heard->n;
                                  heard->cv.notify_all();
                                }}));
  Commands table;
  register_notify_commands(table);
  std::size_t want = 0;
  for (auto _ : state) {
    // A click closes the notice, so each round posts a fresh one first, untimed.
    state.PauseTiming();
    call(table, {{"id", "crit-" + std::to_string(want)}, {"title", "Crit"}, {"body", "Room 2"},
                 {"buttons", Json::array()}});
    if (!server.wait_for(want + 1)) state.SkipWithError("the server did not get the notice");
    auto id = server.posted().at(want).server_id;
    // The notifier learns the server's id from its reply, just after the server has recorded the notice.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.ResumeTiming();
    server.click(id, "default");
    std::unique_lock l(heard->m);
    if (!heard->cv.wait_for(l, std::chrono::seconds(5), [&] { return heard->n > want; }))
      state.SkipWithError("no notice-action");
    ++want;
  }
}
BENCHMARK(BM_ClickToNoticeAction)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
