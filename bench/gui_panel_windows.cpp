// Panel-window figures of the real studio under an X server: the time from asking for an own-app panel window to
// its page's first drawn frame, the memory each open panel window adds (PSS over the whole process tree), and the
// wind-down with five panel windows open (their pages flush, the windows go).
// Usage: scripts/bench.sh gui_panel_windows
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process_memory.h"
#include "support/studio.gtk.h"
#include "windows/panel_windows.h"

using namespace kelm;
using kelm::testing::tree_pss_kib;
using kelm::testing::StudioRun;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string open_args(int i) {
  return "{key: 'crit:b" + std::to_string(i) + "', title: 'Crit', target: {t: 'app', query: {own: 'crit', id: 'b" +
         std::to_string(i) + "'}}}";
}

// Asks for the window from the shell page and waits until its page has drawn two frames.
double open_until_drawn(StudioRun& run, int i) {
  std::string label = "own-app-crit-b" + std::to_string(i);
  auto start = Clock::now();
  auto r = run.run_js("shell", kelm::testing::invoke_script("panel_window_open", open_args(i)));
  if (!r || (*r)["ok"] != true) {
    std::fprintf(stderr, "panel_window_open failed: %s\n", r ? r->dump().c_str() : r.error().c_str());
    std::exit(1);
  }
  run.wait_loaded(label);
  (void)run.run_js(label, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;");
  return ms_since(start);
}

}  // namespace

int main() {
  StudioRun run;
  run.wait_loaded("shell");
  run.pump_for(std::chrono::seconds(3));
  double base = tree_pss_kib();

  std::vector<double> times;
  for (int i = 0; i < 5; ++i) times.push_back(open_until_drawn(run, i));
  std::sort(times.begin(), times.end());
  std::printf("figure: open own-app panel window until drawn (median of 5) %.0f ms\n", times[2]);
  std::printf("figure: open own-app panel window until drawn (first) %.0f ms\n", times.front());
  run.pump_for(std::chrono::seconds(3));
  std::printf("figure: memory per open panel window (PSS, process tree) %.1f MiB\n",
              (tree_pss_kib() - base) / 5.0 / 1024.0);

  std::atomic<bool> done{false};
  auto start = Clock::now();
  rt::spawn([&done]() -> rt::Awaitable<void> {
    co_await close_panel_windows(WindDown::sign_out);
    done = true;
  });
  run.pump_until([&] { return done.load(); }, std::chrono::seconds(20));
  std::printf("figure: wind-down with 5 panel windows open %.0f ms\n", ms_since(start));
  return done.load() ? 0 : 1;
}
