// Quick-call latency while a large task call is under way, in the real studio under an X server: the shell page
// sends a 60 MB easel_save, then times one quick call after another (asleep_count) until the save answers.
// Usage: xvfb-run -a build/bench/bench_gui_calls [saves]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/studio.gtk.h"

using kelm::testing::StudioRun;

namespace {

// The page's part: one call form that every version of the bridge reads ({id, cmd, args} as one record).
const char* const kScript = R"JS(
  const call = (cmd, args) => new Promise((resolve) => {
    const id = 'b' + Math.random();
    const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
      document.removeEventListener('kelm:reply', done); resolve(r); };
    document.addEventListener('kelm:reply', done);
    document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd, args }) }));
  });
  // A scene-like JSON text of 60 MB, sent as the save's `json` string.
  const chunk = JSON.stringify({ kind: 'stroke', points: [[1.5, 2.25], [3.125, 4.5]], color: '#aabbcc', label: 'a "b" c' }) + ',';
  const scene = '[' + chunk.repeat(Math.ceil(60e6 / chunk.length)) + '0]';
  const idle = [];
  for (let i = 0; i < 50; i++) { const s = performance.now(); await call('asleep_count', {}); idle.push(performance.now() - s); }
  const busy = [];
  let saved = false;
  const t0 = performance.now();
  const save = call('easel_save', { user: 'bench', room: 'r1', json: scene }).then(() => { saved = true; });
  const sent = performance.now() - t0;
  while (!saved) {
    const s = performance.now();
    await call('asleep_count', {});
    busy.push(performance.now() - s);
    await new Promise((r) => setTimeout(r, 2));
  }
  await save;
  return { idle, busy, sent, total: performance.now() - t0 };
)JS";

double pct(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Gaps between 1 ms ticks of the main loop: how long the UI process's main thread was held at a time.
struct Heartbeat {
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  std::vector<double> gaps;
  static gboolean tick(gpointer p) {
    auto* h = static_cast<Heartbeat*>(p);
    auto now = std::chrono::steady_clock::now();
    h->gaps.push_back(std::chrono::duration<double, std::milli>(now - h->last).count());
    h->last = now;
    return G_SOURCE_CONTINUE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int saves = argc > 1 ? std::atoi(argv[1]) : 5;
  StudioRun run;
  if (!run.wait_loaded("shell")) return 1;
  std::vector<double> idle, busy;
  Heartbeat beat;
  guint source = g_timeout_add(1, &Heartbeat::tick, &beat);
  for (int i = 0; i < saves; ++i) {
    auto r = run.run_js("shell", kScript, std::chrono::seconds(120));
    if (!r) {
      std::fprintf(stderr, "run failed: %s\n", r.error().c_str());
      return 1;
    }
    for (double d : (*r)["idle"]) idle.push_back(d);
    for (double d : (*r)["busy"]) busy.push_back(d);
    std::printf("save %d: page busy sending %.0f ms, answered after %.0f ms, %zu quick calls during it\n", i + 1,
                (*r)["sent"].get<double>(), (*r)["total"].get<double>(), (*r)["busy"].size());
  }
  g_source_remove(source);
  double held = 0;
  for (double g : beat.gaps)
    if (g > 50) held += g;
  std::printf("main thread: longest hold %.0f ms, %.0f ms held in holds over 50 ms\n", pct(beat.gaps, 1.0), held);
  std::printf("quick call, idle:            p50 %.2f ms  max %.2f ms  (%zu calls)\n", pct(idle, 0.5),
              pct(idle, 1.0), idle.size());
  std::printf("quick call, during the save: p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu calls)\n",
              pct(busy, 0.5), pct(busy, 0.9), pct(busy, 0.99), pct(busy, 1.0), busy.size());
  return 0;
}
