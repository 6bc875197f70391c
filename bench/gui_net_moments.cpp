// The Moments page of the real studio page over 10,000 caught moments: the time from opening the page to its first
// rows drawn, the time to scroll its list to the end and draw the last row, the rows in the page meanwhile, and the
// memory of the studio's process tree (PSS) before the moments and with the page shown.
// Usage: tests/netns-run.sh tests/gui-run.sh tests/keyring-run.sh build/bench/bench_gui_net_moments
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/outbox_page.gtk.h"
#include "support/process_memory.h"

using namespace kelm;
using namespace std::chrono_literals;

int main() {
  if (!CourseServer::available()) {
    std::fprintf(stderr, "run inside tests/netns-run.sh\n");
    return 2;
  }
  kelm::testing::OutboxStudio studio("sam");
  if (!studio.ready) return 1;
  auto& run = studio.run;
  run.pump_for(2s);
  long before_kib = kelm::testing::tree_pss_kib();

  // 10,000 Easel moments in twenty rooms, one a minute back from now, so the page groups them over a week and more.
  auto seeded = run.run_js("shell", kelm::testing::batched_calls_script("caught_save", 10000, R"JS((i, now) => {
    const room = 'course-' + (i % 20);
    const m = { v: 1, id: 'm' + (now - i * 60000) + '-' + String(i).padStart(4, '0'), at: now - i * 60000, course: room,
      courseTitle: 'Course ' + (i % 20), origin: 'easel', place: { tool: 'easel', title: 'Sheet ' + i, url: '', t: null },
      captions: [], captionsLang: '', pins: [], words: 'A thought on the plinth ' + i, kind: null, guess: '', kept: null };
    return { user: 'sam', room, id: m.id, json: JSON.stringify(m), picture: null };
  })JS"),
                           600s);
  if (!seeded || *seeded != 10000) {
    std::fprintf(stderr, "seeding failed: %s\n", seeded ? seeded->dump().c_str() : seeded.error().c_str());
    return 1;
  }

  auto timed = run.run_js("shell", R"JS(
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const until = async (test, ms) => { const end = performance.now() + ms;
      while (!test() && performance.now() < end) await new Promise((r) => setTimeout(r, 5)); return test(); };
    const studio = document.querySelector('[data-place=studio]');
    studio.click();
    await until(() => document.querySelector('[data-go=moments]'), 20000);
    const t0 = performance.now();
    document.querySelector('[data-go=moments]').click();
    if (!(await until(() => document.querySelector('.mt-scroll .mt-row'), 120000))) return { error: 'no rows' };
    await frames();
    const firstDraw = performance.now() - t0;
    const scroller = document.querySelector('.mt-scroll');
    const slots = document.querySelectorAll('.mt-slot').length;
    const t1 = performance.now();
    scroller.scrollTop = scroller.scrollHeight;
    const last = () => { const s = [...document.querySelectorAll('.mt-slot[role=listitem]')];
      return s.some((e) => e.getAttribute('aria-posinset') === e.getAttribute('aria-setsize')); };
    for (let i = 0; i < 50 && !last(); i++) { scroller.scrollTop = scroller.scrollHeight; await frames(); }
    await frames();
    const toEnd = performance.now() - t1;
    const rows = Number(document.querySelector('.mt-slot[role=listitem]')?.getAttribute('aria-setsize') ?? 0);
    return { firstDraw, toEnd, reached: last(), rows, slots, nodes: document.getElementsByTagName('*').length };)JS",
                          300s);
  if (!timed || timed->contains("error")) {
    std::fprintf(stderr, "%s\n", timed ? timed->dump().c_str() : timed.error().c_str());
    return 1;
  }
  run.pump_for(1s);
  long shown_kib = kelm::testing::tree_pss_kib();
  std::fprintf(stderr, "%s\n", timed->dump().c_str());
  std::printf("figure: moments_listed %d rows\n", (*timed)["rows"].get<int>());
  std::printf("figure: open_to_first_rows_drawn %.1f ms\n", (*timed)["firstDraw"].get<double>());
  std::printf("figure: scroll_to_end_drawn %.1f ms\n", (*timed)["toEnd"].get<double>());
  std::printf("figure: entries_in_page %d entries\n", (*timed)["slots"].get<int>());
  std::printf("figure: elements_in_page %d elements\n", (*timed)["nodes"].get<int>());
  std::printf("figure: studio_pss_before %.1f MiB\n", before_kib / 1024.0);
  std::printf("figure: studio_pss_moments_shown %.1f MiB\n", shown_kib / 1024.0);
  return (*timed)["reached"].get<bool>() && (*timed)["rows"].get<int>() == 10000 ? 0 : 1;
}
