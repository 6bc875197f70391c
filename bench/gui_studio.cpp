// Start-up and invoke figures of the real studio under an X server (run with xvfb-run):
//   time from process start to the shell page's first drawn frame, the whole process tree's memory (PSS over the
//   UI and WebKit processes) once the page is idle, and page-to-core round trips of commands.
// Usage: xvfb-run -a build/bench/bench_gui_studio [calls]
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/studio_app.h"
#include "support/process_memory.h"

using namespace kelm;
using kelm::testing::tree_pss_kib;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the studio in a throwaway home folder and turns the GLib main loop by hand, since the app,
// the page and the measurements share one thread. Waiting is done by pumping that loop until a
// condition holds, which also makes WebKit's asynchronous script call usable as a plain function.
// The order in main matters: the age of the process is read right after the first frame, the
// memory after an idle spell, and the command batches come last so that they disturb neither
// figure.
double process_age_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The second field is the program name in parentheses, which may itself hold spaces or
  // parentheses, so only the last ')' is a sure landmark. Two characters further on, field 3
  // begins.
  auto close = text.rfind(')');
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) rest >> field;  // field 22: start time in clock ticks since boot
  // With 100 ticks a second, a start at tick 250000 is 2500 s after boot. At an uptime of 2501.25
  // s the process is then 1250 ms old. The uptime has two decimals, so the result is good to about
  // 10 ms.
  double start_s = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream up("/proc/uptime");
  double uptime = 0;
  up >> uptime;
  return (uptime - start_s) * 1000.0;
}


// Iterates without blocking and sleeps 200 microseconds only when nothing was dispatched, so a
// condition that no event signals, such as a clock, is still noticed. There is no time limit: a
// condition that stays false keeps the caller here.
void pump_until(const std::function<bool()>& done) {
  while (!done())
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
}

std::string js_result(WebKitWebView* v, const std::string& body) {
  std::string out;
  bool finished = false;
  // The callback gets pointers to locals of this function. They stay valid because the function
  // does not return until the callback has set `finished`.
  struct Ctx {
    std::string* out;
    bool* finished;
  } ctx{&out, &finished};
  // The body runs as an async function, so scripts may use `await`, and the callback comes only
  // once the promise they return has settled. The length -1 means the text ends at its null
  // character.
  webkit_web_view_call_async_javascript_function(
      v, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* src, GAsyncResult* res, gpointer data) {
        auto* c = static_cast<Ctx*>(data);
        // A script that throws gives a null value here. The result then stays empty, but
        // `finished` is still set, so the wait ends.
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
        if (value) {
          gchar* s = jsc_value_to_string(value);
          *c->out = s ? s : "";
          g_free(s);
          g_object_unref(value);
        }
        *c->finished = true;
      },
      &ctx);
  pump_until([&] { return finished; });
  return out;
}

void round_trips(WebKitWebView* v, const char* cmd, const char* args, int calls) {
  // The reply listener is added before the event is dispatched, so even an immediate reply is
  // caught, and the id check passes over replies to other calls. The next call starts only after
  // the previous reply, so this measures latency, not parallel throughput. `args` is pasted in as
  // script source, which is why its keys need no quotes. For 1000 calls the p99 is element 990 of
  // the sorted times.
  std::string body = std::string(R"JS(
    const call = () => new Promise((resolve) => {
      const id = 'b' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd: ')JS") +
                     cmd + "', args: " + args + R"JS( }) }));
    });
    const times = [];
    const start = performance.now();
    for (let i = 0; i < )JS" + std::to_string(calls) + R"JS(; i++) {
      const t0 = performance.now(); const r = await call(); times.push(performance.now() - t0);
      if (!r.ok) return 'error ' + r.error;
    }
    const mean = (performance.now() - start) / times.length;
    times.sort((a, b) => a - b);
    // performance.now() is coarsened to whole milliseconds in pages; the mean over the batch is exact.
    return 'mean ' + mean.toFixed(3) + ' ms, median ' + times[Math.floor(times.length / 2)].toFixed(3) + ' ms, p99 ' +
           times[Math.floor(times.length * 0.99)].toFixed(3) + ' ms';)JS";
  std::printf("invoke %-14s %d calls: %s\n", cmd, calls, js_result(v, body).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
  char tmpl[] = "/tmp/kelm-bench-XXXXXX";
  // mkdtemp writes the final name into its argument, so the template has to be a writable array.
  std::string home = mkdtemp(tmpl);
  // The folders are redirected before GTK and the app start, so what they look up through these
  // variables lands in the temporary home, also in child processes, which inherit them.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  gtk_init(nullptr, nullptr);
  StudioApp app(make_app_context_on_thread());
  app.start_for_test();
  WebKitWebView* view = nullptr;
  pump_until([&] {
    view = app.shell().view("shell");
    return view && !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view);
  });
  // The first frame is drawn once two animation frames have run after the load.
  js_result(view, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 'ok';");
  std::printf("start-up: process start to first shell frame drawn: %.0f ms\n", process_age_ms());
  // The loop keeps turning during these three seconds. A plain sleep would hold up the events the
  // page needs to settle.
  auto idle_end = Clock::now() + std::chrono::seconds(3);
  pump_until([&] { return Clock::now() > idle_end; });
  std::printf("memory: PSS of the process tree with the idle shell page: %.1f MiB\n", tree_pss_kib() / 1024.0);
  round_trips(view, "asleep_count", "{}", calls);
  round_trips(view, "studio_state", "{}", calls);
  round_trips(view, "errlog_read", "{env: 'production'}", calls);
  std::string cmd = "rm -rf '" + home + "'";
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
