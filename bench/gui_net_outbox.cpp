// The outbox sender of the real studio page draining 1,000 waiting items to the loopback course-server double:
// items delivered per second, and that none was delivered twice.
// Usage: tests/netns-run.sh tests/gui-run.sh tests/keyring-run.sh build/bench/bench_gui_net_outbox
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "support/outbox_page.gtk.h"

using namespace kelm;
using namespace std::chrono_literals;

int main() {
  if (!CourseServer::available()) {
    std::fprintf(stderr, "run inside tests/netns-run.sh\n");
    return 2;
  }
  constexpr int kItems = 1000;
  kelm::testing::OutboxStudio studio("sam");
  if (!studio.ready) return 1;
  auto& run = studio.run;
  auto& routes = studio.routes;
  run.pump_for(2s);

  // Put while the page is offline, so the drain starts when it comes back.
  run.run_js("shell", "window.dispatchEvent(new Event('offline')); return true;");
  for (int i = 0; i < kItems; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    kelm::testing::put_in_outbox(run, "sam", kelm::testing::class_wall_item(id, "item " + std::to_string(i)));
  }
  auto t0 = std::chrono::steady_clock::now();
  run.run_js("shell", "window.dispatchEvent(new Event('online')); return true;");
  bool drained = run.pump_until([&] { return routes.delivered().size() >= kItems; }, 600s);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.pump_for(3s);
  auto all = routes.delivered();
  std::set<std::string> keys;
  for (const auto& d : all) keys.insert(d.key);
  std::printf("figure: drained %d items\n", drained ? kItems : static_cast<int>(all.size()));
  std::printf("figure: items_per_second %.1f /s\n", all.size() / secs);
  std::printf("figure: drain_time %.2f s\n", secs);
  std::printf("figure: duplicates %zu items\n", all.size() - keys.size());
  return drained && all.size() == keys.size() ? 0 : 1;
}
