// Tool views in the real window against the loopback course-server double: the time from `open_tool` to the tool's
// page loaded, and the memory (PSS over the whole process tree) that each open tool view adds.
// Usage: tests/netns-run.sh xvfb-run -a build/bench/bench_gui_net_tools
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "servers/server_list.h"
#include "support/process_memory.h"
#include "support/course_server.h"
#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::tree_pss_kib;

namespace {


}  // namespace

// Gives each built-in tool a page on the double, starts the studio, and opens the tools one after
// another from the shell page by sending `open_tool` as a page event. The answers are registered
// first, so a view has something to load as soon as it asks. Opened views are not closed again, so
// the second memory reading is taken with them still up.
int main() {
  if (!CourseServer::available()) {
    std::fprintf(stderr, "run inside tests/netns-run.sh\n");
    return 2;
  }
  CourseServer server;
  Environment env = builtin_environment();
  std::vector<std::string> tools;
  for (const auto& s : env.tools) {
    if (!s.outside.empty()) continue;  // the outside course platform is not on the double
    auto u = url::parse(s.start);
    // Without a parsed address there is no host and path to answer under, so such a tool stays out
    // of `tools` and is not opened.
    if (!u) continue;
    CourseServer::Answer a;
    a.content_type = "text/html";
    a.body = "<html><body><h1>" + s.name + "</h1><p>" + std::string(2000, 'x') + "</p></body></html>";
    server.answer(u->hostname(), u->pathname(), a);
    tools.push_back(s.id);
  }
  kelm::testing::StudioRun run;
  run.wait_loaded("shell");
  run.pump_for(std::chrono::seconds(2));
  long before = tree_pss_kib();
  std::vector<double> times;
  for (const auto& id : tools) {
    std::string label = "tool-production-" + id;
    auto t0 = std::chrono::steady_clock::now();
    // The script returns without waiting for a reply, so `r` only tells that the event was sent.
    // Whether the page loaded is judged by watching the view below.
    auto r = run.run_js("shell", "document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify("
                                 "{ id: 'b', cmd: 'open_tool', args: { toolId: '" + id + "' } }) })); return 1;");
    bool loaded = run.pump_until(
        [&] {
          // The view is looked up again on each pass because it can be null at first. A view that
          // has not begun to load is also "not loading", so the address and the progress are
          // checked as well.
          WebKitWebView* v = run.shell().view(label);
          return v && webkit_web_view_get_uri(v) && !webkit_web_view_is_loading(v) &&
                 webkit_web_view_get_estimated_load_progress(v) >= 1.0;
        },
        std::chrono::seconds(20));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (r && loaded) times.push_back(ms);
    std::printf("open_tool %-10s %s in %.0f ms\n", id.c_str(), loaded ? "loaded" : "NOT loaded", ms);
  }
  run.pump_for(std::chrono::seconds(3));
  long after = tree_pss_kib();
  std::sort(times.begin(), times.end());
  // An empty list has no middle element to index. With an even count this takes the upper of the
  // two middle times: for 6 tools, index 3, the fourth smallest.
  if (!times.empty())
    std::printf("open a tool view to its page loaded: median %.0f ms over %zu tools\n", times[times.size() / 2],
                times.size());
  std::printf("memory: %.1f MiB before, %.1f MiB with %zu tool views: %.1f MiB per view\n", before / 1024.0,
              after / 1024.0, times.size(), times.empty() ? 0.0 : (after - before) / 1024.0 / times.size());
  return 0;
}
