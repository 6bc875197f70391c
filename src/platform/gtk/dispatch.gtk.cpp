// The shell itself and its main-loop dispatch: work queued to the main thread, waiting for it, and the system
// opener started from there.
#include <condition_variable>

#include "platform/gtk/webshell_impl.h"
#include "platform/main_thread.h"

namespace kelm {

// The shell is made on the thread that then runs the main loop.
WebShell::WebShell(Options o) : o_(std::move(o)) {
  main_thread::record();
}

WebShell::~WebShell() = default;

bool WebShell::on_main_thread() {
  return main_thread::is_current();
}

void WebShell::post(std::function<void()> work) {
  auto* holder = new std::function<void()>(std::move(work));
  // Always queued: g_main_context_invoke would run the work on the calling thread whenever the main loop is
  // between iterations, and GTK must only ever be touched from the main thread.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      holder, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool WebShell::post_and_wait(std::function<void()> work, std::chrono::milliseconds limit) {
  if (on_main_thread()) {
    work();
    return true;
  }
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto w = std::make_shared<Wait>();
  post([w, work = std::move(work)] {
    work();
    std::lock_guard l(w->m);
    w->done = true;
    w->cv.notify_all();
  });
  std::unique_lock l(w->m);
  return w->cv.wait_for(l, limit, [&] { return w->done; });
}

void WebShell::open_external(const std::string& url) {
  // xdg-open is started and reaped in the background, so the main loop never waits for it.
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GPid pid = 0;
  GErrorPtr err;
  if (g_spawn_async(nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                    nullptr, nullptr, &pid, err.out()))
    g_child_watch_add(
        pid, +[](GPid p, gint, gpointer) { g_spawn_close_pid(p); }, nullptr);
}

}  // namespace kelm
