// Web views: their contexts (one store for the app's pages, others for course pages), making them, the registry,
// child views laid over a window's content, loads and scripts.
#include <algorithm>
#include <cmath>

#include "platform/buildconfig.h"
#include "platform/child_keys.h"
#include "platform/gtk/webshell_impl.h"
#include "platform/main_thread.h"
#include "platform/paths.h"

namespace kelm {

namespace {

// The name becomes a subdirectory of both the data and the cache directory: "webview" gives
// "webview" under each. If either directory can't be determined, the manager is ephemeral, so
// nothing of that store reaches the disk.
GRef<WebKitWebsiteDataManager> persistent_data_manager(const char* name) {
  auto data = paths::app_data_dir();
  auto cache = paths::app_cache_dir();
  std::string d = data ? (*data / name).string() : std::string();
  std::string c = cache ? (*cache / name).string() : std::string();
  if (d.empty() || c.empty()) return GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  return GRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", d.c_str(), "base-cache-directory", c.c_str(), nullptr));
}

// Returns success at once, before f has run. The label is looked up when the posted task runs, so
// a view closed in the meantime is skipped silently; callers that must report an unknown label
// check for it themselves first.
template <class F>
std::expected<void, std::string> on_view(WebShell& shell, const std::string& label, F f) {
  shell.post([&shell, label, f] {
    if (WebKitWebView* v = shell.view(label)) f(v);
  });
  return {};
}

}  // namespace

// Made on the first call and then reused, so the views that ask for it share one store and one set
// of registered schemes. The shell keeps the reference; callers get a borrowed pointer.
WebKitWebContext* WebShell::app_context() {
  if (app_context_) return app_context_.get();
  auto dm = persistent_data_manager("webview");
  app_context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(dm.get()));
  WebKitWebContext* ctx = app_context_.get();
  register_schemes(ctx);
  // Child views share this context under automation.
  load_web_process_module(ctx);
  if (o_.automation) webkit_web_context_set_automation_allowed(ctx, TRUE);
  return ctx;
}

// Course pages live apart from the app's own pages: one persistent store for the child views, or one per named
// store. Under automation they share the app's context, the only one WebDriver can drive.
WebKitWebContext* WebShell::child_context(const std::string& store) {
  if (o_.automation) return app_context();
  // The name is both the map key and the directory name, so child views without a store of their
  // own share the "children" directory.
  std::string name = store.empty() ? "children" : store;
  if (auto it = child_contexts_.find(name); it != child_contexts_.end()) return it->second.get();
  auto dm = persistent_data_manager(name.c_str());
  // A store of its own keeps its cookies on disk too, so a sign-in there outlasts the run.
  if (!store.empty() && !webkit_website_data_manager_is_ephemeral(dm.get()))
    if (const char* dir = webkit_website_data_manager_get_base_data_directory(dm.get())) {
      // A store named "math" keeps its cookies in cookies.sqlite inside its own "math" data
      // directory. An ephemeral manager is passed over above, as it has no place on disk.
      std::string file = std::string(dir) + "/cookies.sqlite";
      webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(dm.get()),
                                                   file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
  auto ctx = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(dm.get()));
  register_schemes(ctx.get());
  load_web_process_module(ctx.get());
  // The map takes its own reference here, which keeps the returned raw pointer valid after the
  // local one is released.
  child_contexts_[name] = ctx;
  return ctx.get();
}

// The shell view's store and the store the child views share (made now when no child view has opened in this run,
// so that what earlier runs left on disk goes too).
void WebShell::clear_website_data(const std::string& label, ClearDone done) {
  KELM_ASSERT_MAIN_THREAD();
  // One record shared by all the clear calls below. Each completion counts left down, and the one
  // that reaches zero reports and deletes the record.
  struct Pending {
    int left = 0;
    std::optional<std::string> error;
    ClearDone done;
  };
  // The same manager can turn up more than once, so the list is sorted and made unique before it
  // is counted. With a shell view and one named store "math", outside automation, it holds app,
  // children, children, math: four entries, three after the duplicates go.
  std::vector<WebKitWebsiteDataManager*> managers;
  if (WebKitWebView* v = view(label)) managers.push_back(webkit_web_view_get_website_data_manager(v));
  managers.push_back(webkit_web_context_get_website_data_manager(child_context("")));
  for (auto& [name, ctx] : child_contexts_) managers.push_back(webkit_web_context_get_website_data_manager(ctx.get()));
  std::sort(managers.begin(), managers.end());
  managers.erase(std::unique(managers.begin(), managers.end()), managers.end());
  // The count has to be complete before the first clear starts. It is at least 1, because the
  // children's manager is always in the list, so done is called once, after the last completion.
  auto* pending = new Pending{static_cast<int>(managers.size()), std::nullopt, std::move(done)};
  for (auto* dm : managers) {
    // A timespan of 0 removes data of any age.
    webkit_website_data_manager_clear(
        dm, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          GError* err = nullptr;
          if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &err)) {
            // Only the first failure is kept for the report; the other stores are still cleared.
            if (!p->error) p->error = err ? err->message : "the website data could not be removed";
            if (err) g_error_free(err);
          }
          if (--p->left > 0) return;
          if (p->error) p->done(std::unexpected(*p->error));
          else p->done({});
          delete p;
        },
        pending);
  }
}

// The window is checked first, so that a wrong window label creates no view. If placing fails
// after that, the view stays registered and held in unplaced_, and place_view can be tried again.
WebKitWebView* WebShell::add_view(const ViewSpec& spec) {
  KELM_ASSERT_MAIN_THREAD();
  if (!window(spec.window)) return nullptr;
  WebKitWebView* view = prepare_view(spec);
  return place_view(spec.label) ? view : nullptr;
}

// Builds, registers and starts loading a view that is in no window yet, so its page can load
// before place_view shows it. Until then unplaced_ owns the widget.
WebKitWebView* WebShell::prepare_view(const ViewSpec& spec) {
  KELM_ASSERT_MAIN_THREAD();
  auto ucm = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_context(), "user-content-manager",
                                   ucm.get(), "is-controlled-by-automation", o_.automation ? TRUE : FALSE, nullptr));
  // Lets code that is handed only the view find its shell. The script message handler below gets
  // the view, not the shell, as its user data.
  g_object_set_data(G_OBJECT(view), "kelm-shell", this);
  if (spec.bridge) {
    // The handler and the bridge script are registered for the same script world. Scripts of the
    // page run in another world and do not see the handler there, so the two must keep using the
    // same kBridgeWorld.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm.get(), "kelm", kBridgeWorld);
    g_signal_connect(ucm.get(), "script-message-with-reply-received::kelm", G_CALLBACK(WebShellCallbacks::message),
                     view);
    // Injected into the top frame alone and at document start, so the bridge is set up before the
    // page's own scripts run and embedded frames get none.
    UserScriptPtr script(webkit_user_script_new_for_world(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld,
                                                          nullptr, nullptr));
    webkit_user_content_manager_add_script(ucm.get(), script.get());
    // The app's own pages record voice notes: the microphone is theirs to ask for, and only theirs.
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // The app's own pages draw without composited layers: each layer of the full-window frame and its scrolling
    // panes held a window-sized buffer, most of the page's memory, and they animate nothing that needs them.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "permission-request", G_CALLBACK(WebShellCallbacks::permission_request), this);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(WebShellCallbacks::decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(WebShellCallbacks::create), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(WebShellCallbacks::load_changed), this);
  g_signal_connect(view, "close", G_CALLBACK(WebShellCallbacks::on_view_close), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(WebShellCallbacks::process_terminated), this);
  {
    // The record must exist before the load below starts: load_changed finds a view through its
    // record and ignores one that has none. The scope ends here so that the lock is not held while
    // WebKit is called.
    std::lock_guard l(registry_lock_);
    ViewRecord rec;
    rec.view = view;
    rec.window = spec.window;
    rec.bridge = spec.bridge;
    rec.filter = spec.navigation_filter;
    rec.main_frame_filter = spec.main_frame_filter;
    // The start address doubles as the place load_changed returns to when a refused page has no
    // history behind it.
    rec.home = spec.url;
    views_[spec.label] = std::move(rec);
  }
  // A new widget starts with a floating reference. Sinking it yields a real one, which the handle
  // adopts; without it nothing would own the view until a container takes it.
  unplaced_[spec.label] = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  webkit_web_view_load_uri(view, spec.url.c_str());
  return view;
}

// Moves a prepared view into its window. Returns false when the label is unknown or already
// placed, or when the window is not there; in the last case the entry stays in unplaced_.
bool WebShell::place_view(const std::string& label) {
  KELM_ASSERT_MAIN_THREAD();
  auto it = unplaced_.find(label);
  if (it == unplaced_.end()) return false;
  std::string window_label;
  {
    std::lock_guard l(registry_lock_);
    auto rec = views_.find(label);
    if (rec != views_.end()) window_label = rec->second.window;
  }
  GtkWindow* win = window(window_label);
  GtkWidget* overlay = nullptr;
  if (win) {
    std::lock_guard l(registry_lock_);
    overlay = overlays_[win];
  }
  if (!overlay) return false;
  GtkWidget* view = GTK_WIDGET(it->second.get());
  // The first view becomes the overlay's main child and fills the window. Later ones are stacked
  // above it, so the order of placing decides which view lies underneath.
  if (!gtk_bin_get_child(GTK_BIN(overlay)))
    gtk_container_add(GTK_CONTAINER(overlay), view);
  else
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), view);
  gtk_widget_show(view);
  unplaced_.erase(it);  // the window's widget tree holds it now
  return true;
}

// The pointer is borrowed and can be destroyed by a later close_view, so look it up again in each
// task rather than keeping it. The lock is for the registry, which other threads also read.
WebKitWebView* WebShell::view(const std::string& label) {
  KELM_ASSERT_MAIN_THREAD();
  std::lock_guard l(registry_lock_);
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second.view;
}

// Searches by pointer and returns a copy, so callers can run the record's callbacks without
// holding the lock. The label is written only on a match.
std::optional<WebShell::ViewRecord> WebShell::record_of(WebKitWebView* v, std::string* label) {
  std::lock_guard l(registry_lock_);
  for (auto& [name, rec] : views_)
    if (rec.view == v) {
      if (label) *label = name;
      return rec;
    }
  return std::nullopt;
}

// An empty string means that the view is not registered, for example because close_view has
// already removed it.
std::string WebShell::label_of(WebKitWebView* v) {
  std::lock_guard l(registry_lock_);
  for (auto& [label, rec] : views_)
    if (rec.view == v) return label;
  return {};
}

std::vector<std::string> WebShell::view_labels() {
  std::lock_guard l(registry_lock_);
  std::vector<std::string> out;
  for (auto& [label, _] : views_) out.push_back(label);
  return out;
}

// Builds and registers a child view but neither places nor loads it; create_child_view does both
// afterwards. Unlike prepare_view it sets up no message handler, so these pages have no bridge.
WebKitWebView* WebShell::make_child_view(const ChildViewSpec& spec) {
  KELM_ASSERT_MAIN_THREAD();
  auto ucm = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // The script for all frames is added ahead of the one for the main frame. Both run at document
  // start in the page's own script world, where page scripts can see what they define.
  for (auto [text, frames] : {std::pair{&spec.script_all_frames, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES},
                              std::pair{&spec.script_main_frame, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME}}) {
    if (text->empty()) continue;
    UserScriptPtr script(webkit_user_script_new(text->c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                nullptr, nullptr));
    webkit_user_content_manager_add_script(ucm.get(), script.get());
  }
  // An ephemeral view drops its store name and takes the shared child context, but is-ephemeral
  // keeps its data in memory and out of that context's store.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", child_context(spec.ephemeral ? std::string() : spec.store),
      "user-content-manager", ucm.get(), "is-ephemeral", spec.ephemeral ? TRUE : FALSE,
      "is-controlled-by-automation", o_.automation ? TRUE : FALSE, nullptr));
  g_object_set_data(G_OBJECT(view), "kelm-shell", this);
  // The same colour as the crash page's background, #e9edec (233, 237, 236). It shows until the
  // page paints its own.
  GdkRGBA bg{233 / 255.0, 237 / 255.0, 236 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &bg);
  g_signal_connect(view, "decide-policy", G_CALLBACK(WebShellCallbacks::decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(WebShellCallbacks::create), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(WebShellCallbacks::load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(WebShellCallbacks::load_failed), this);
  g_signal_connect(view, "user-message-received", G_CALLBACK(WebShellCallbacks::main_frame_refused), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(WebShellCallbacks::process_terminated), this);
  if (spec.key_hooks) g_signal_connect(view, "key-press-event", G_CALLBACK(WebShellCallbacks::key_press), this);
  // Registered before create_child_view adds the view to the overlay, because child_position takes
  // the rectangle from this record. Without it GTK would place the view by its own default.
  std::lock_guard l(registry_lock_);
  ViewRecord rec;
  rec.view = view;
  rec.window = spec.window;
  rec.child = true;
  rec.rect = spec.rect;
  rec.guard = spec.guard;
  rec.on_load_started = spec.on_load_started;
  rec.on_committed = spec.on_committed;
  rec.key_hooks = spec.key_hooks;
  rec.store = spec.ephemeral ? std::string() : spec.store;
  rec.refuse_downloads = spec.refuse_downloads;
  rec.new_window = spec.new_window;
  views_[spec.label] = std::move(rec);
  return view;
}

// Waits up to 10 seconds for the main thread instead of only posting, so that the caller learns of
// a label in use or a missing window. If the task did not run, the answer is unsupported().
std::expected<void, std::string> WebShell::create_child_view(const ChildViewSpec& spec) {
  std::expected<void, std::string> result = unsupported();
  bool ran = post_and_wait(
      [&] {
        GtkWindow* win = window(spec.window);
        GtkWidget* overlay = nullptr;
        {
          // Covers only the two lookups: make_child_view takes the same lock itself, so it must be
          // free again by then.
          std::lock_guard l(registry_lock_);
          if (win) overlay = overlays_[win];
          if (views_.count(spec.label)) {
            result = std::unexpected("a web view labelled " + spec.label + " already exists");
            return;
          }
        }
        if (!overlay) {
          result = std::unexpected("no window labelled " + spec.window);
          return;
        }
        WebKitWebView* view = make_child_view(spec);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        // Focus is asked for only once the view is in the window and shown.
        if (spec.take_focus) gtk_widget_grab_focus(GTK_WIDGET(view));
        webkit_web_view_load_uri(view, spec.url.c_str());
        result = {};
      },
      std::chrono::seconds(10));
  if (!ran) return unsupported();
  return result;
}

// Tells the overlay where a child view goes. FALSE leaves the widget to GTK's own placement, which
// is what views other than child views get.
gboolean WebShellCallbacks::child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* out, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  if (!WEBKIT_IS_WEB_VIEW(widget)) return FALSE;
  auto rec = shell->record_of(WEBKIT_WEB_VIEW(widget));
  if (!rec || !rec->child) return FALSE;
  // Rounds to whole pixels, halves away from zero: x 10.5 becomes 11. A width of 0.3 rounds to 0
  // and is raised to 1, so a view never gets an empty allocation.
  out->x = static_cast<int>(std::lround(rec->rect.x));
  out->y = static_cast<int>(std::lround(rec->rect.y));
  out->width = std::max(1, static_cast<int>(std::lround(rec->rect.width)));
  out->height = std::max(1, static_cast<int>(std::lround(rec->rect.height)));
  return TRUE;
}

// Acts on the start of a load and on its commit; the address is read only at the commit, when
// redirects are behind it. A refused page has therefore been committed already, and has to be left
// again rather than prevented.
void WebShellCallbacks::load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_COMMITTED) return;
  auto rec = static_cast<WebShell*>(self)->record_of(view);
  if (!rec) return;
  if (event == WEBKIT_LOAD_STARTED) {
    if (rec->on_load_started) rec->on_load_started();
    return;
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (rec->on_committed) rec->on_committed(uri ? uri : "");
  // The filter answers true for a page that may stay. A view without a filter may go anywhere as
  // far as this handler is concerned.
  if (!rec->main_frame_filter || rec->main_frame_filter(uri ? uri : "")) return;
  // Not from inside the load's own signal: the page it left is brought back once this load has settled.
  struct Back {
    // Holds its own reference, as the view may be closed before the idle callback runs. The
    // destroy function given below drops it along with the address.
    GRef<WebKitWebView> view;
    std::string home;
  };
  // Default priority rather than the usual idle priority, so that going back does not wait behind
  // ordinary idle work.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* b = static_cast<Back*>(data);
        if (webkit_web_view_can_go_back(b->view.get()))
          webkit_web_view_go_back(b->view.get());
        else
          webkit_web_view_load_uri(b->view.get(), b->home.c_str());
        return G_SOURCE_REMOVE;
      },
      new Back{GRef<WebKitWebView>::share(view), rec->home}, +[](gpointer data) { delete static_cast<Back*>(data); });
}

// Returning FALSE passes the key on to the page; that happens when the view has no hooks or the
// press matches no chord.
gboolean WebShellCallbacks::key_press(WebKitWebView* view, GdkEventKey* e, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  std::string label;
  auto rec = shell->record_of(view, &label);
  if (!rec || !rec->key_hooks) return FALSE;
  KeyPress k{.keycode = e->hardware_keycode,
             .ctrl = (e->state & GDK_CONTROL_MASK) != 0,
             .alt = (e->state & GDK_MOD1_MASK) != 0,
             .super = (e->state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0,
             .shift = (e->state & GDK_SHIFT_MASK) != 0,
             .time = e->time};
  auto name = chord_name(k, frame_rounded());
  if (!name) return FALSE;
  // The view's handler runs before the page; stopping the event here keeps the key from the page.
  static KeyDedupe dedupe;
  // One dedupe serves the hooked views together. A press that it turns down sends no event, but is
  // still kept from the page.
  if (dedupe.first_time(k)) shell->emit_to("shell", "pane-key", Json{{"key", *name}, {"pane", label}});
  return TRUE;
}

// Shows the view and, if it was marked, reloads it once. The flag is read and cleared in one step:
// after end_web_process the first show finds true and reloads, the second finds false and does
// not.
std::expected<void, std::string> WebShell::show_view(const std::string& label) {
  return on_view(*this, label, [this, label](WebKitWebView* v) {
    gtk_widget_show(GTK_WIDGET(v));
    bool reload = false;
    {
      std::lock_guard l(registry_lock_);
      if (auto it = views_.find(label); it != views_.end()) reload = std::exchange(it->second.reload_when_shown, false);
    }
    // The view keeps its address and history after its web process ended; reloading starts a new process.
    if (reload) webkit_web_view_reload(v);
  });
}

// Only the widget is hidden. The record and its rectangle stay, and show_view brings the view
// back.
std::expected<void, std::string> WebShell::hide_view(const std::string& label) {
  return on_view(*this, label, [](WebKitWebView* v) { gtk_widget_hide(GTK_WIDGET(v)); });
}

std::expected<void, std::string> WebShell::focus_view(const std::string& label) {
  return on_view(*this, label, [](WebKitWebView* v) { gtk_widget_grab_focus(GTK_WIDGET(v)); });
}

// The rectangle is stored at once, so view_rect returns it right away; the layout follows when the
// main thread handles the resize and child_position reads the record. After several quick calls
// the latest rectangle wins. An unknown label, or a view that is not a child, changes nothing and
// still counts as success.
std::expected<void, std::string> WebShell::set_view_rect(const std::string& label, Rect r) {
  {
    std::lock_guard l(registry_lock_);
    auto it = views_.find(label);
    if (it == views_.end() || !it->second.child) return {};
    it->second.rect = r;
  }
  return on_view(*this, label, [](WebKitWebView* v) { gtk_widget_queue_resize(GTK_WIDGET(v)); });
}

std::optional<Rect> WebShell::view_rect(const std::string& label) {
  std::lock_guard l(registry_lock_);
  auto it = views_.find(label);
  if (it == views_.end() || !it->second.child) return std::nullopt;
  return it->second.rect;
}

// Goes to the store that child views without a named store share; named stores do not receive it.
// Under automation that is the app's own store.
void WebShell::set_child_cookie(const Cookie& c) {
  post([this, c] {
    // libsoup takes the age as an int, so a larger value is capped before the cast: 3000000000
    // seconds becomes 2147483647 instead of overflowing.
    SoupCookiePtr cookie(soup_cookie_new(c.name.c_str(), c.value.c_str(), c.domain.c_str(), c.path.c_str(),
                                         static_cast<int>(std::min<std::int64_t>(c.max_age_seconds, INT32_MAX))));
    soup_cookie_set_secure(cookie.get(), c.secure);
    soup_cookie_set_http_only(cookie.get(), c.http_only);
    if (c.same_site_lax) soup_cookie_set_same_site_policy(cookie.get(), SOUP_SAME_SITE_POLICY_LAX);
    WebKitWebsiteDataManager* dm = webkit_web_context_get_website_data_manager(child_context(""));
    webkit_cookie_manager_add_cookie(webkit_website_data_manager_get_cookie_manager(dm), cookie.get(), nullptr, nullptr,
                                     nullptr);
  });
}

// Can be called on any thread. On the main thread it must read directly, since waiting there for a
// posted task would block the thread that has to run it. The result is empty when there is no such
// view or it has no address yet.
std::optional<std::string> WebShell::view_url(const std::string& label) {
  std::optional<std::string> out;
  auto read = [&] {
    if (WebKitWebView* v = view(label))
      if (const char* u = webkit_web_view_get_uri(v)) out = u;
  };
  if (on_main_thread())
    read();
  else
    post_and_wait(read, std::chrono::milliseconds(2000));
  return out;
}

// Answers through done on the main thread, with an error when the view is missing or the script
// fails. The value comes as JSON, so a string keeps its quotes: a title Intro arrives as "Intro"
// with the quotation marks.
void WebShell::evaluate(const std::string& label, const std::string& script,
                        std::function<void(std::expected<std::string, std::string>)> done) {
  post([this, label, script, done = std::move(done)]() mutable {
    WebKitWebView* v = view(label);
    if (!v) return done(std::unexpected(std::string("no such view")));
    // WebKit's callback carries just one pointer, so the function is moved to the heap. The
    // callback takes it into a unique_ptr first, which frees it on each return path.
    auto* holder = new std::function<void(std::expected<std::string, std::string>)>(std::move(done));
    webkit_web_view_evaluate_javascript(
        v, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* src, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::function<void(std::expected<std::string, std::string>)>> cb(
              static_cast<std::function<void(std::expected<std::string, std::string>)>*>(data));
          GErrorPtr err;
          auto v =
              GRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(src), res, err.out()));
          if (!v) return (*cb)(std::unexpected(std::string(err.message("script failed"))));
          GCharPtr json(jsc_value_to_json(v.get(), 0));
          (*cb)(std::string(json.p ? json.p : "null"));
        },
        holder);
  });
}

// Passes on plain text, without the JSON quotes that evaluate leaves in. on_text is not called
// when the view is missing, the script fails or its value is not a string, so a caller must not
// depend on an answer.
std::expected<void, std::string> WebShell::eval_for_text(const std::string& label, const std::string& script,
                                                         TextAnswer on_text) {
  post([this, label, script, on_text = std::move(on_text)]() mutable {
    WebKitWebView* v = view(label);
    if (!v) return;
    auto* holder = new TextAnswer(std::move(on_text));
    webkit_web_view_evaluate_javascript(
        v, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* src, GAsyncResult* res, gpointer data) {
          std::unique_ptr<TextAnswer> answer(static_cast<TextAnswer*>(data));
          auto value =
              GRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(src), res, nullptr));
          if (!value || !jsc_value_is_string(value.get())) return;
          GCharPtr text(jsc_value_to_string(value.get()));
          (*answer)(std::string(text.c_str()));
        },
        holder);
  });
  return {};
}

// on_title runs later, on the main thread, and not at all when the view is missing or has no
// title.
std::expected<void, std::string> WebShell::read_view_title(const std::string& label, TextAnswer on_title) {
  post([this, label, on_title = std::move(on_title)] {
    if (WebKitWebView* v = view(label))
      if (const char* title = webkit_web_view_get_title(v)) on_title(title);
  });
  return {};
}

// The script's value and any error in it are dropped; use evaluate where the outcome matters.
std::expected<void, std::string> WebShell::eval(const std::string& label, const std::string& script) {
  post([this, label, script] {
    if (WebKitWebView* v = view(label))
      webkit_web_view_evaluate_javascript(v, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  return {};
}

std::expected<void, std::string> WebShell::load(const std::string& label, const std::string& url) {
  post([this, label, url] {
    if (WebKitWebView* v = view(label)) webkit_web_view_load_uri(v, url.c_str());
  });
  return {};
}

std::expected<void, std::string> WebShell::close_view(const std::string& label) {
  post([this, label] {
    WebKitWebView* v = nullptr;
    {
      std::lock_guard l(registry_lock_);
      auto it = views_.find(label);
      if (it == views_.end()) return;
      v = it->second.view;
      // The record goes before the widget: a signal raised while the view is being destroyed then
      // finds no record, and handlers such as load_changed return early. The lock is released
      // first because those handlers take it too. Closing the same label again does nothing.
      views_.erase(it);
    }
    gtk_widget_destroy(GTK_WIDGET(v));
  });
  return {};
}

// A voice note is recorded only while the person holds the page's record button: a request for the microphone alone,
// from the app's own page, is that person's ask. Cameras, screens and any other page are refused.
gboolean WebShellCallbacks::permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;  // the web view's own default
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const char* uri = webkit_web_view_get_uri(view);
  std::string_view page = uri ? uri : "";
  bool own_page = page.starts_with(std::string(build::kAppOrigin) + "/");
  if (own_page && webkit_user_media_permission_is_for_audio_device(media) &&
      !webkit_user_media_permission_is_for_video_device(media) &&
      !webkit_user_media_permission_is_for_display_device(media))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

// Handles a web process that ended by itself. With a crash handler set, what happens next is left
// to it; without one the view is reloaded straight away.
void WebShellCallbacks::process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  // Ended through the API: the shell ended it on purpose and already knows what becomes of the view.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* shell = static_cast<WebShell*>(self);
  std::string label = shell->label_of(view);
  if (label.empty()) return;
  WebShell::WebProcessCrashHandler handler;
  {
    // The handler is copied and called after the lock is released, as methods it may well call,
    // such as reload_view or show_crash_page, take the same lock.
    std::lock_guard l(shell->registry_lock_);
    handler = shell->crash_handler_;
  }
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
  if (handler)
    handler(label, why);
  else
    webkit_web_view_reload(view);
}

// Setting an empty handler brings back the plain reload in process_terminated.
void WebShell::set_web_process_crash_handler(WebProcessCrashHandler handler) {
  std::lock_guard l(registry_lock_);
  crash_handler_ = std::move(handler);
}

void WebShell::set_restart(std::function<void(const std::string& window)> restart) {
  std::lock_guard l(registry_lock_);
  restart_ = std::move(restart);
}

// The pointer to member lets one lookup serve both reload_when_shown and crash_page. False means
// that the label is unknown, which callers turn into their error.
bool WebShell::mark_view(const std::string& label, bool ViewRecord::*flag, bool on) {
  std::lock_guard l(registry_lock_);
  auto it = views_.find(label);
  if (it == views_.end()) return false;
  it->second.*flag = on;
  return true;
}

// The mark is set before the process is told to end, so a later show_view knows that it must
// reload. process_terminated ignores an end of this kind, so neither the crash handler nor an
// immediate reload follows.
std::expected<void, std::string> WebShell::end_web_process(const std::string& label) {
  if (!mark_view(label, &ViewRecord::reload_when_shown, true)) return std::unexpected("no web view labelled " + label);
  return on_view(*this, label, [](WebKitWebView* v) { webkit_web_view_terminate_web_process(v); });
}

// Takes the view off its crash page state before reloading. An unknown label is not reported here.
std::expected<void, std::string> WebShell::reload_view(const std::string& label) {
  mark_view(label, &ViewRecord::crash_page, false);
  return on_view(*this, label, [](WebKitWebView* v) { webkit_web_view_reload(v); });
}

// Only sets the mark; the reload, and with it a new web process, waits until show_view is called.
std::expected<void, std::string> WebShell::reload_view_when_shown(const std::string& label) {
  if (!mark_view(label, &ViewRecord::reload_when_shown, true)) return std::unexpected("no web view labelled " + label);
  return {};
}

std::expected<void, std::string> WebShell::show_crash_page(const std::string& label) {
  if (!mark_view(label, &ViewRecord::crash_page, true)) return std::unexpected("no web view labelled " + label);
  // Plain text and one form: it runs under the app pages' policy (no script at all) and needs nothing of the
  // front end, which is what kept failing.
  std::string product(build::kProductName);
  // The policy goes into a double-quoted attribute, so quotes and ampersands are escaped: "x"&y
  // becomes &quot;x&quot;&amp;y. Working character by character keeps the inserted ampersands from
  // being escaped again.
  std::string policy;
  for (char c : o_.policy)
    policy += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
  // The "3 times within a minute" below is fixed text: nothing is counted here, so it has to agree
  // with whoever decides to call this. Since no script runs, the button works by a plain form
  // navigation to kRestartAddress.
  std::string html =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      policy +
      "\">"
      "<title>" +
      product +
      "</title><style>"
      "body{font:16px/1.5 system-ui,sans-serif;background:#e9edec;color:#1d2423;margin:0;display:flex;"
      "align-items:center;justify-content:center;min-height:100vh}"
      "main{max-width:32em;padding:2em}h1{font-size:1.4em;margin:0 0 .5em}"
      "button{font:inherit;padding:.5em 1.2em;border-radius:6px;border:1px solid #1d2423;background:#fff}"
      "</style></head><body><main><h1>This page stopped working</h1>"
      "<p>Its web process crashed 3 times within a minute, so it is not reloaded again. Restarting " +
      product + " starts it afresh.</p><form method=\"get\" action=\"" + kRestartAddress +
      "\">"
      "<button type=\"submit\" id=\"restart\">Restart " +
      product + "</button></form></main></body></html>";
  // The page is copied into the task, which runs after this method has returned. It is loaded
  // under kCrashPageAddress, so that is the address the view reports while the page is showing.
  return on_view(*this, label, [html](WebKitWebView* v) {
    webkit_web_view_load_alternate_html(v, html.c_str(), kCrashPageAddress, kCrashPageAddress);
  });
}

}  // namespace kelm
