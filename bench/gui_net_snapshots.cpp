// Web-view snapshots and lesson control in the real window against the loopback course-server double: a snapshot of
// a 1360x860 tool view to JPEG, and the round trip of `lesson_moment`, both timed from the shell page's call to its
// answer (median and 95th percentile).
// Usage: tests/netns-run.sh tests/gui-run.sh tests/keyring-run.sh build/bench/bench_gui_net_snapshots
#include <algorithm>
#include <cstdio>

#include "support/course_server.h"
#include "support/lesson_page.h"
#include "support/studio.gtk.h"

using namespace kelm;

namespace {

// Calls `cmd` `n` times from the shell page, one after another, and answers each call's time in ms (page clock),
// with the size of the last answer's text.
std::pair<std::vector<double>, std::size_t> time_calls(kelm::testing::StudioRun& run, const std::string& cmd,
                                                       const std::string& args, int n) {
  std::string body = "const times = []; let size = 0; for (let i = 0; i < " + std::to_string(n) +
                     "; i++) { const t0 = performance.now(); const r = await (async () => {" +
                     kelm::testing::invoke_script(cmd, args) +
                     "})(); times.push(performance.now() - t0); if (!r.ok) return {error: JSON.stringify(r)}; "
                     "size = JSON.stringify(r.value).length; } return {times, size};";
  auto r = run.run_js("shell", body, std::chrono::seconds(120));
  if (!r || !r->contains("times")) {
    std::fprintf(stderr, "%s failed: %s\n", cmd.c_str(), r ? r->dump().c_str() : r.error().c_str());
    return {};
  }
  return {(*r)["times"].get<std::vector<double>>(), (*r)["size"].get<std::size_t>()};
}

void report(const char* what, std::vector<double> times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  double p95 = times[std::min(times.size() - 1, (times.size() * 95 + 99) / 100 - 1)];
  std::printf("%s: %.1f ms median, %.1f ms p95 over %zu\n", what, median, p95, times.size());
}

}  // namespace

int main() {
  if (!CourseServer::available()) {
    std::fprintf(stderr, "run inside tests/netns-run.sh\n");
    return 2;
  }
  CourseServer server;
  // A tool page with text and colour over its whole area.
  CourseServer::Answer tool;
  tool.content_type = "text/html";
  tool.body = "<html><body style='margin:0;background:linear-gradient(90deg,#c33,#36c)'>";
  for (int i = 0; i < 60; ++i)
    tool.body += "<p style='margin:4px 20px;font:14px sans-serif'>A line of the tool page</p>";
  tool.body += "</body></html>";
  server.answer("kelmhub.in", "/", tool);
  // A lesson page with its hooks; the player needs no clip for the moment's round trip.
  kelm::testing::serve_lesson(server, "kelmhub.in", "/c1/lesson/1", "/media/none.webm", "",
                        kelm::testing::lesson_page_html("/media/none.webm", "en", {{"1", "first"}, {"2", "second"}}));

  kelm::testing::StudioRun run;
  run.wait_loaded("shell");
  run.run_js("shell", kelm::testing::invoke_script("set_content_rect", "{x: 0, y: 0, width: 1360, height: 860}"));
  run.run_js("shell", kelm::testing::invoke_script("open_tool", "{toolId: 'lessons'}"));
  run.wait_loaded("tool-production-lessons");
  run.pump_for(std::chrono::milliseconds(500));
  time_calls(run, "snapshot_tool", "{toolId: 'lessons'}", 3);  // warm-up
  auto [snaps, size] = time_calls(run, "snapshot_tool", "{toolId: 'lessons'}", 50);
  report("snapshot_tool of a 1360x860 tool view to a JPEG data URL", snaps);
  std::printf("snapshot answer: %.1f KiB of data URL\n", size / 1024.0);

  run.run_js("shell", kelm::testing::invoke_script(
                          "show_panes", "{panes: [['c1-lessons', 'https://kelmhub.in/c1/lesson/1', 0, 0, 900, 600]]}"));
  run.wait_loaded("pane-production-c1-lessons");
  time_calls(run, "lesson_moment", "{key: 'c1-lessons'}", 5);
  auto [moments, msize] = time_calls(run, "lesson_moment", "{key: 'c1-lessons'}", 200);
  report("lesson_moment round trip", moments);
  (void)msize;
  return snaps.empty() || moments.empty() ? 1 : 0;
}
