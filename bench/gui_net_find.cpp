// Find in the studio bar of the real studio page over 5,000 caught moments and notes: the time from a keystroke in
// the bar's field to the ranked rows drawn (two animation frames later).
// Usage: tests/netns-run.sh tests/gui-run.sh tests/keyring-run.sh build/bench/bench_gui_net_find
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/outbox_page.gtk.h"

using namespace kelm;
using namespace std::chrono_literals;

// Seeds a signed-in studio with records through the page's own calls, then types phrases into the
// bar one character at a time and times each step. Both halves are scripts run in the shell page,
// so the times come from the page's clock. The exit code is 2 outside the network namespace, 1 if
// setup, seeding or timing fails or no rows appear, and 0 otherwise.
int main() {
  if (!CourseServer::available()) {
    std::fprintf(stderr, "run inside tests/netns-run.sh\n");
    return 2;
  }
  kelm::testing::OutboxStudio studio("sam");
  if (!studio.ready) return 1;
  auto& run = studio.run;
  run.pump_for(2s);

  // 5,000 moments in ten rooms, every fifth a note, with words to find.
  auto seeded = run.run_js("shell", kelm::testing::batched_calls_script("caught_save", 5000, R"JS((i, now) => {
    const words = ['light', 'shade', 'plinth', 'facade', 'section', 'model', 'crit', 'brief', 'studio', 'column'];
    const note = i % 5 === 0;
    const room = note ? '_notes' : 'course-' + (i % 10);
    const m = { id: 'm' + i, at: now - i * 60000, origin: note ? 'note' : 'lesson', course: room,
      words: `${words[i % 10]} ${words[(i * 7) % 10]} thought ${i}\nmore words`, place: { title: 'Lecture ' + (i % 40) } };
    return { user: 'sam', room, id: m.id, json: JSON.stringify(m) };
  })JS"),
                           300s);
  // A short count is as bad as a failed script: the figures only hold for the full 5000 records.
  if (!seeded || *seeded != 5000) {
    std::fprintf(stderr, "seeding failed: %s\n", seeded ? seeded->dump().c_str() : seeded.error().c_str());
    return 1;
  }

  // Each type call takes two times: one when the input event's handlers have returned, kept in
  // sync, and one after two animation frames. The script first waits up to 100 rounds of 100 ms
  // for rows to show, so a slow first load stays out of the figures. The five phrases then give 11
  // + 12 + 12 + 10 + 3 = 48 drawn times, sorted so that the median is entry 24 and p95 is entry
  // 45. sync also holds the first letter and the five clearings, 54 in all.
  auto timed = run.run_js("shell", R"JS(
    const f = document.querySelector('.sbar-field');
    const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const type = async (v) => {
      const t0 = performance.now();
      set.call(f, v);
      f.dispatchEvent(new Event('input', { bubbles: true }));
      sync.push(performance.now() - t0);
      await frames();
      return performance.now() - t0;
    };
    const sync = [];
    f.focus();
    // Into find mode as a person gets there from the field: "/find" and Enter on the action it offers.
    set.call(f, '/find');
    f.dispatchEvent(new Event('input', { bubbles: true }));
    await frames();
    f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await frames();
    await type('l');
    for (let i = 0; i < 100 && document.querySelectorAll('.sbar-list [role=option]').length === 0; i++)
      await new Promise((r) => setTimeout(r, 100));
    const rows = document.querySelectorAll('.sbar-list [role=option]').length;
    const times = [];
    for (const phrase of ['light shade', 'plinth model', 'section crit', 'thought 42', 'zzz']) {
      for (let n = 1; n <= phrase.length; n++) times.push(await type(phrase.slice(0, n)));
      await type('');
    }
    times.sort((a, b) => a - b);
    sync.sort((a, b) => a - b);
    return { syncMedian: sync[Math.floor(sync.length / 2)], rows, n: times.length, median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)],
      max: times[times.length - 1] };)JS",
                          120s);
  if (!timed) {
    std::fprintf(stderr, "%s\n", timed.error().c_str());
    return 1;
  }
  // The raw result goes to stderr, leaving only the figure lines on stdout.
  std::fprintf(stderr, "%s\n", timed->dump().c_str());
  std::printf("figure: rows_first_shown %d rows\n", (*timed)["rows"].get<int>());
  std::printf("figure: keystroke_to_rows_made_median %.2f ms\n", (*timed)["syncMedian"].get<double>());
  std::printf("figure: keystroke_to_drawn_median %.2f ms\n", (*timed)["median"].get<double>());
  std::printf("figure: keystroke_to_drawn_p95 %.2f ms\n", (*timed)["p95"].get<double>());
  std::printf("figure: keystroke_to_drawn_max %.2f ms\n", (*timed)["max"].get<double>());
  // The row count was taken after the first letter, before the phrases, so a last phrase without
  // matches does not fail the run.
  return (*timed)["rows"].get<int>() > 0 ? 0 : 1;
}
