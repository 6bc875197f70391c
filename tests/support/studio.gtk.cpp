/*
 * Runs a real StudioApp inside the test process and drives it through its GTK main loop, its web
 * views and the X server. The application moves on only while that loop is pumped, so the waits
 * here come down to `pump_until`, and `run_js` uses it to turn WebKit's asynchronous call into one
 * that returns a value. The waits for the shell page are built on `run_js` in turn. These calls
 * belong on the thread that started GTK.
 */
#include "support/studio.gtk.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kelm::testing {

// Builds a body for `run_js` that sends one command and resolves with its reply. It listens before
// it dispatches, as a reply sent during the dispatch would otherwise be missed, and it skips
// replies with another id. After 15 seconds it resolves to {timeout: true}. `cmd` lands inside
// single quotes and `args_json` is pasted as a script expression.
std::string invoke_script(const std::string& cmd, const std::string& args_json) {
  return R"JS(
    return await new Promise((resolve) => {
      const id = 'test-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd: ')JS" +
         cmd + "', args: " + args_json + R"JS( }) }));
      setTimeout(() => resolve({ timeout: true }), 15000);
    });)JS";
}

// Sends `count` calls in groups of 250, each group waiting for the one before: 600 calls go out as
// 250, 250 and 100. `args_of` is the source of a function of the index and one start time shared
// by all calls. The answer is the number of replies whose `ok` was true. It has no time limit of
// its own, so a reply that does not come holds it until the limit of `run_js`.
std::string batched_calls_script(const std::string& cmd, int count, const std::string& args_of) {
  return R"JS(
    const call = (cmd, args) => new Promise((resolve) => {
      const id = 'batch-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r.ok); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd, args }) }));
    });
    const argsOf = )JS" +
         args_of + R"JS(;
    const now = Date.now();
    const count = )JS" +
         std::to_string(count) + R"JS(;
    let ok = 0;
    for (let start = 0; start < count; start += 250) {
      const batch = [];
      for (let i = start; i < Math.min(count, start + 250); i++) batch.push(call(')JS" +
         cmd + R"JS(', argsOf(i, now)));
      ok += (await Promise.all(batch)).filter(Boolean).length;
    }
    return ok;)JS";
}

// Each run gets its own folders, so nothing of the person's or of another test is touched.
StudioRun::StudioRun() : own_home_(std::in_place), home_path_(own_home_->path()) { start(); }

// Leaves `own_home_` unset: the folder is the caller's, and a later run given the same one finds
// the data of this run.
StudioRun::StudioRun(const std::filesystem::path& home) : home_path_(home) { start(); }

// The variables come before GTK and the application start, because GLib reads the user folders
// once and keeps them.
void StudioRun::start() {
  setenv("HOME", home_path_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_path_ / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home_path_ / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home_path_ / ".cache").c_str(), 1);
  gtk_init(nullptr, nullptr);
  app_ = std::make_unique<StudioApp>(make_app_context_on_thread());
  app_->start_for_test();
}

// Destroying the window leaves work queued in the main loop; the short pump lets it run while
// `app_` still exists, as members go after this body.
StudioRun::~StudioRun() {
  if (GtkWindow* w = shell().window("studio")) gtk_widget_destroy(GTK_WIDGET(w));
  pump_for(std::chrono::milliseconds(50));
}

// The script runs in pages loaded from now on, before their own scripts and in the top frame only.
// A page already loaded has to be loaded again to get it.
bool StudioRun::add_page_start_script(const std::string& label, const std::string& source) {
  WebKitWebView* v = shell().view(label);
  if (!v) return false;
  WebKitUserContentManager* m = webkit_web_view_get_user_content_manager(v);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(m, script);
  // The manager holds its own reference, so ours can go.
  webkit_user_script_unref(script);
  return true;
}

// Runs this same test program again with a filter and a changed environment, and blocks until it
// ends without pumping the main loop. Answers the child's exit code, 0 when its tests passed, or
// -1 when it could not be started or waited for, or was ended by a signal.
int run_tests_in_new_process(const std::string& gtest_filter,
                             const std::vector<std::pair<std::string, std::string>>& env) {
  // The map keeps one entry per name, so a pair in `env` replaces the inherited value instead of
  // standing beside it.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // Cuts at the first '=' so that a value may hold more of them: A=b=c gives A and b=c.
    auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> kvs;
  for (const auto& [k, v] : vars) kvs.push_back(k + "=" + v);
  // These pointers lead into the strings of `kvs`, which must be complete before they are taken,
  // as growing the vector could move the strings, and must live until the spawn.
  std::vector<char*> envp;
  for (auto& kv : kvs) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + gtest_filter;
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checks the condition before the time, so one that already holds answers true even with no time
// left. `done` may pump the loop itself, as `run_js` does; the limit is looked at between its
// calls and does not cut one short.
bool StudioRun::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // The iteration does not block, since the limit has to be checked even when no event comes.
    // The sleep of 1 ms keeps an idle wait from using a whole core.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void StudioRun::pump_for(std::chrono::milliseconds d) {
  auto end = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
}

// The view is looked up on each pass because it may not exist yet. A view that has been given no
// page is not loading either, so the URI is checked as well.
bool StudioRun::wait_loaded(const std::string& label, std::chrono::milliseconds limit) {
  return pump_until(
      [&] {
        WebKitWebView* v = shell().view(label);
        return v && !webkit_web_view_is_loading(v) && webkit_web_view_get_uri(v) != nullptr;
      },
      limit);
}

// Runs `body` as an async function and pumps the loop until its value arrives. The value travels
// as JSON text: "return [1, 2];" arrives as [1,2] and is parsed into an array, while a body that
// returns nothing gives null. A missing view, a script that throws or a passed limit gives an
// error text.
std::expected<Json, std::string> StudioRun::run_js(const std::string& label, const std::string& body,
                                                   std::chrono::milliseconds limit) {
  WebKitWebView* v = shell().view(label);
  if (!v) return std::unexpected(std::string("no view ") + label);
  struct Result {
    bool done = false;
    std::expected<Json, std::string> value = std::unexpected(std::string("timed out"));
  };
  auto* r = new Result();
  // The body shares a line with the closing brackets, so it must not end in a // comment.
  std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      v, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* src, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GErrorPtr err;
        auto value = GRef<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, err.out()));
        if (!value) {
          r->value = std::unexpected(std::string(err.message("failed")));
        } else {
          GCharPtr text(jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get()) : nullptr);
          // Parse errors are caught here because an exception must not pass through WebKit's C
          // code, which calls this function.
          try {
            r->value = text.p ? Json::parse(text.p) : Json(nullptr);
          } catch (...) {
            r->value = std::unexpected(std::string("not JSON"));
          }
        }
        r->done = true;
      },
      r);
  // The callback is run by the main loop, so this pumping is what lets it come.
  bool finished = pump_until([&] { return r->done; }, limit);
  if (!finished) return std::unexpected(std::string("timed out"));  // leaks r: the callback may still come
  auto out = std::move(r->value);
  delete r;
  return out;
}

namespace {

std::filesystem::path screens_folder() {
  const char* dir = std::getenv("KELM_SCREENSHOT_DIR");
  std::filesystem::path folder = dir ? dir : std::filesystem::path(KELM_BINARY_DIR) / "screens";
  // A failure here is ignored; saving into the folder then fails and reports it.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace

bool StudioRun::save_screen(const std::string& name, const std::string& label) {
  return save_png(label, screens_folder() / (name + ".png"));
}

// Takes the window with its frame. The extents are in root window coordinates, which is what the
// copy from the root window needs. False when the window is missing or has no GDK window yet.
bool StudioRun::save_window_screen(const std::string& name, const std::string& window) {
  GtkWindow* w = shell().window(window);
  GdkWindow* gw = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
  if (!gw) return false;
  // Menus open over the window are windows of their own: the picture is taken from the screen.
  GdkRectangle r;
  gdk_window_get_frame_extents(gw, &r);
  auto shot =
      GRef<GdkPixbuf>::adopt(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.x, r.y, r.width, r.height));
  return shot && gdk_pixbuf_save(shot.get(), (screens_folder() / (name + ".png")).c_str(), "png", nullptr, nullptr);
}

// Waits for two animation frames first: a callback runs before its frame is painted, so the second
// one shows that a frame has been painted since the call. The picture holds the visible part of
// the page only.
bool StudioRun::save_png(const std::string& label, const std::filesystem::path& file) {
  (void)run_js(label, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;");
  WebKitWebView* v = shell().view(label);
  if (!v) return false;
  struct Shot {
    bool done = false;
    bool ok = false;
    std::string path;
  } shot{false, false, file.string()};
  webkit_web_view_get_snapshot(
      v, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* src, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<Shot*>(data);
        GHandle<cairo_surface_t, cairo_surface_destroy> surface(
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(src), res, nullptr));
        if (surface) s->ok = cairo_surface_write_to_png(surface.get(), s->path.c_str()) == CAIRO_STATUS_SUCCESS;
        s->done = true;
      },
      &shot);
  pump_until([&] { return shot.done; });
  return shot.ok;
}

// Waits in three steps: the page's frame is up, the menu bar is laid out, and the page has drawn
// at its final size. A failed or early `run_js` counts as not yet and is tried again.
bool StudioRun::wait_shell_started(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The steps share one deadline: if the first took 4 s of 30, the next gets 26. Past the end this
  // is negative, and `pump_until` still checks once.
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  };
  // The frame is drawn and its listeners are on: the page marks its root once the frame's effects have run.
  bool started = pump_until(
      [&] {
        auto r = run_js("shell",
                        "return !!document.getElementById('kelm-main') &&"
                        " document.documentElement.dataset.frame === 'on';");
        return r && *r == true;
      },
      limit);
  if (!started) return false;
  // The page's first menu adds the window's menu bar, which resizes the page once more; tests that lay views
  // themselves wait for that last report of the content rectangle: the bar is laid out, the page has the view's final
  // size and has drawn a frame at it (its resize observers, which report the rectangle, run before that drawing).
  GtkMenuShell* bar = nullptr;
  bool laid = pump_until(
      [&] {
        GtkWindow* studio = shell().window("studio");
        bar = studio ? find_menu_bar(GTK_WIDGET(studio)) : nullptr;
        // GTK reports a height of 1 for a widget that has not been laid out, so 1 does not count
        // as a size.
        if (!bar || !gtk_widget_get_mapped(GTK_WIDGET(bar)) || gtk_widget_get_allocated_height(GTK_WIDGET(bar)) <= 1)
          return false;
        GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
        bool any = items != nullptr;
        // Frees the list alone; the items stay the menu bar's.
        g_list_free(items);
        return any;
      },
      left());
  if (!laid) return false;
  return pump_until(
      [&] {
        // The page and the widget have to agree: while the widget is already 830 high and the page
        // still says 860, the page has not taken in the resize.
        GtkWidget* view = GTK_WIDGET(shell().view("shell"));
        auto r = run_js("shell",
                        "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                        " return [innerWidth, innerHeight];");
        return view && r && r->is_array() && (*r)[0] == gtk_widget_get_allocated_width(view) &&
               (*r)[1] == gtk_widget_get_allocated_height(view);
      },
      left());
}

// Reloads the page, at `hash` if one is given, and waits until the new page has started. The
// reload sits in a timer so that the script can answer first; reloading at once could end the call
// before its value is back. `dump` turns the hash into a quoted script string.
bool StudioRun::restart_shell_page(const std::string& hash, std::chrono::milliseconds limit) {
  // The old page is marked, so that nothing of it is taken for the new one.
  auto r = run_js("shell", "window.kelmOldPage = 1; setTimeout(() => { " +
                               (hash.empty() ? std::string() : "location.hash = " + Json(hash).dump() + "; ") +
                               "location.reload(); }, 0); return 1;");
  if (!r) return false;
  auto end = std::chrono::steady_clock::now() + limit;
  // A new page has a new `window` without the mark. While the page changes over, `run_js` may
  // fail, which counts as not yet.
  bool gone = pump_until(
      [&] {
        auto now = run_js("shell", "return !window.kelmOldPage;");
        return now && *now == true;
      },
      limit);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return gone && wait_shell_started(left);
}

// Sends the keys through the X server as a keyboard would, so they go to the window that has the
// focus there. The modifier goes down first and up last, so that it is held when the key is
// pressed. The flush only sends them; the application sees them once the main loop is pumped.
void press_chord(unsigned long modifier, unsigned long key) {
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  KeyCode m = XKeysymToKeycode(d, modifier), k = XKeysymToKeycode(d, key);
  XTestFakeKeyEvent(d, m, True, CurrentTime);
  XTestFakeKeyEvent(d, k, True, CurrentTime);
  XTestFakeKeyEvent(d, k, False, CurrentTime);
  XTestFakeKeyEvent(d, m, False, CurrentTime);
  XFlush(d);
}

// Searches depth first and answers null when there is no menu bar below `w`.
// `gtk_container_forall` also visits a container's internal children.
GtkMenuShell* find_menu_bar(GtkWidget* w) {
  if (GTK_IS_MENU_BAR(w)) return GTK_MENU_SHELL(w);
  GtkMenuShell* found = nullptr;
  if (GTK_IS_CONTAINER(w))
    gtk_container_forall(
        GTK_CONTAINER(w),
        +[](GtkWidget* c, gpointer out) {
          auto** f = static_cast<GtkMenuShell**>(out);
          // The walk cannot be stopped early, so once a bar is found the remaining children are
          // passed over and the first one stays.
          if (!*f) *f = find_menu_bar(c);
        },
        &found);
  return found;
}

// Answers the first direct item whose label begins with `starts`, or null; items of a submenu are
// found by passing that submenu. The widget still belongs to the menu, so the caller must not
// release it.
GtkWidget* menu_item(GtkMenuShell* shell, const std::string& starts) {
  GtkWidget* found = nullptr;
  GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* l = items; l && !found; l = l->next) {
    const char* label = GTK_IS_MENU_ITEM(l->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)) : nullptr;
    if (label && std::string_view(label).starts_with(starts)) found = GTK_WIDGET(l->data);
  }
  g_list_free(items);
  return found;
}

}  // namespace kelm::testing
