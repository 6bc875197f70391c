/*
 * Runs the shell's windows and web views on GTK 3 and WebKitGTK. A window comes first, then its
 * views: add_view makes the app's pages, create_child_view the course pages laid over them. Each
 * is entered by label in maps guarded by registry_lock_, which lookups and signal handlers share.
 * Work on widgets is brought to the main thread through post or post_and_wait and looks its label
 * up again when it runs. A page's call travels from kBridgeScript through on_message to the
 * on_invoke option and back through a reply object; events and channel messages go the other way
 * through send_to_view.
 */
#include "platform/webshell.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>

#include "platform/child_keys.h"

#include "platform/buildconfig.h"
#include "platform/paths.h"

namespace kelm {

// Runs in the isolated world "kelm-bridge" of the top frame only. Frames and the page's own scripts cannot see the
// message handler; the page reaches it through DOM events whose details are JSON strings.
const char* const kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelm;
  if (!handler) return;
  const send = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(detail) }));
  document.addEventListener('kelm:invoke', (event) => {
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (!request || (typeof request.id !== 'string' && typeof request.id !== 'number')) return;
    const id = request.id;
    const message = JSON.stringify({ cmd: String(request.cmd), args: request.args === undefined ? {} : request.args });
    handler.postMessage(message).then(
      (text) => send('kelm:reply', { id, ok: true, value: JSON.parse(text) }),
      (error) => {
        const text = String(error && error.message !== undefined ? error.message : error);
        let record;
        if (text.charCodeAt(0) === 0x1e) { try { record = JSON.parse(text.slice(1)); } catch (_) { record = undefined; } }
        send('kelm:reply', { id, ok: false, error: record !== undefined ? record : text });
      });
  });
  window.__kelmBridge = Object.freeze({
    emit(name, payload) { send('kelm:event', { event: name, payload: JSON.parse(payload) }); return true; },
    channel(id, message) { send('kelm:channel', { id: Number(id), message: JSON.parse(message) }); return true; },
  });
})();)JS";

namespace {

// The name becomes a folder under both the data and the cache directory, so "children" gives
// data/children and cache/children. If either directory is unknown, the manager is ephemeral and
// nothing the pages store outlives it.
GRef<WebKitWebsiteDataManager> persistent_data_manager(const char* name) {
  auto data = paths::app_data_dir();
  auto cache = paths::app_cache_dir();
  std::string d = data ? (*data / name).string() : std::string();
  std::string c = cache ? (*cache / name).string() : std::string();
  if (d.empty() || c.empty()) return GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  return GRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", d.c_str(), "base-cache-directory", c.c_str(), nullptr));
}

// Answers a scheme request in one go from memory. g_bytes_new copies the body, so the stream does
// not depend on the string once this returns, and the byte count passed along is the exact length
// of the answer.
void finish_with(WebKitURISchemeRequest* req, int status, const std::string& type, std::string body,
                 const std::optional<std::string>& csp) {
  auto* bytes = g_bytes_new(body.data(), body.size());
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, so this one has to be dropped here or the
  // copy would leak.
  g_bytes_unref(bytes);
  auto resp = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(resp.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(resp.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  webkit_uri_scheme_response_set_http_headers(resp.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(req, resp.get());
}

}  // namespace

// The C-style entry points that GTK and WebKit call. Signals and schemes carry the shell as their
// user data, except message, which is given the view. They run on the main thread, and they copy
// what they need out of the registry before calling a hook, so a hook may itself use methods that
// take registry_lock_.
struct WebShellCallbacks {
  static void app_scheme(WebKitURISchemeRequest* req, gpointer self) { static_cast<WebShell*>(self)->serve_app_scheme(req); }
  static void tool_scheme(WebKitURISchemeRequest* req, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    // The handler takes over the request and has to finish it. With no handler set, the request is
    // finished with an error below, so that the page's load fails instead of hanging.
    if (shell->o_.tool_scheme) return shell->o_.tool_scheme(req);
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(req, err);
    g_error_free(err);
  }
  // The signal comes from the content manager, which does not know the shell, so the view is the
  // user data and the shell is read from the "kelm-shell" entry that add_view sets on it. TRUE
  // tells WebKit that the reply is being dealt with, even if the answer comes later.
  static gboolean message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer view) {
    auto* shell = static_cast<WebShell*>(g_object_get_data(G_OBJECT(view), "kelm-shell"));
    if (shell) shell->on_message(WEBKIT_WEB_VIEW(view), value, reply);
    return TRUE;
  }
  // Child views: WebKitGTK 4.1 does not say whether a navigation action is the main frame's. Non-web schemes are
  // judged at once (whatever the frame); a web address the guard refuses is let through at the action and judged
  // again when its response arrives, where WebKit does say whether it is the main frame's main resource. So
  // sub-frames load anything, and a refused main-frame page is stopped before it is shown.
  static gboolean child_policy(WebShell* shell, const WebShell::ViewRecord& rec, WebKitWebView* view,
                               WebKitPolicyDecision* d, WebKitPolicyDecisionType type) {
    (void)shell;
    // FALSE leaves the decision to WebKit's default, so a child view without a guard goes wherever
    // its page sends it.
    if (!rec.guard) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* rd = WEBKIT_RESPONSE_POLICY_DECISION(d);
      // Responses for frames and for parts of a page are not judged; they fall to WebKit's
      // default.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(rd)) return FALSE;
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(rd));
      // This is the second time the guard is asked about a web address it refused at the action,
      // so a guard must expect to be called twice for one navigation.
      NavVerdict v = rec.guard(uri ? uri : "");
      if (v.allow) return FALSE;
      webkit_policy_decision_ignore(d);
      if (v.then) v.then();
      return TRUE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw ? raw : "";
    NavVerdict v = rec.guard(uri);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // No second window: an allowed address opens in the view itself.
      webkit_policy_decision_ignore(d);
      // The load starts a navigation of its own, so the guard is asked about this address again as
      // an ordinary navigation action.
      if (v.allow) webkit_web_view_load_uri(view, uri.c_str());
      else if (v.then) v.then();
      return TRUE;
    }
    bool web = uri.rfind("http:", 0) == 0 || uri.rfind("https:", 0) == 0;
    // A refused https address whose verdict is not final passes here, and its `then` is left for
    // the response branch, as the refusal may concern just a frame. A refused mailto address, or a
    // web address with a final verdict, is dropped now and its `then` runs at once.
    if (v.allow || (web && !v.final)) {
      webkit_policy_decision_use(d);
      return TRUE;
    }
    webkit_policy_decision_ignore(d);
    if (v.then) v.then();
    return TRUE;
  }
  static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* d, WebKitPolicyDecisionType type, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    // The record is a copy, so its guard stays alive even if what the guard sets off closes the
    // view and erases the entry in the registry.
    if (auto rec = shell->record_of(view); rec && rec->child) return child_policy(shell, *rec, view, d, type);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    std::function<bool(const std::string&, bool)> filter;
    {
      // The filter is copied under the lock and called after it is released, so a filter can call
      // back into the shell.
      std::lock_guard l(shell->registry_lock_);
      for (auto& [label, rec] : shell->views_)
        if (rec.view == view) filter = rec.filter;
    }
    if (!filter) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // The filter is asked about new windows too, with its second argument true, but its answer
    // cannot open one: a new-window request is ignored either way. For a plain navigation, true
    // lets it go on and false stops it.
    if (filter(uri ? uri : "", new_window) && !new_window) webkit_policy_decision_use(d);
    else webkit_policy_decision_ignore(d);
    return TRUE;
  }
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    // window.open and target=_blank: no second web window; the filter decides whether the opener gets it.
    auto* shell = static_cast<WebShell*>(self);
    (void)shell;
    (void)action;
    // Null tells WebKit that no view was made for the request, so no second window appears.
    return nullptr;
  }
  static gboolean window_destroyed_idle(gpointer) { return G_SOURCE_REMOVE; }
  // Reached however the window goes: through a close that on_delete lets pass, destroy_window or a
  // page's own close. The event hook must run before the entries are erased, because afterwards
  // window_label finds nothing for this widget.
  static void on_destroy(GtkWidget* w, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    // The handler still sees the window, so its last placement can be read and kept.
    std::string label = window_label(shell, w);
    if (!label.empty() && shell->o_.on_window_event) shell->o_.on_window_event(label, WindowEventKind::destroyed);
    {
      // The window's views go with it: GTK destroys the widgets as children of the window, and
      // their records are dropped here so that work still queued for those labels finds no view
      // and does nothing.
      std::lock_guard l(shell->registry_lock_);
      shell->windows_.erase(label);
      for (auto it = shell->views_.begin(); it != shell->views_.end();)
        it = it->second.window == label ? shell->views_.erase(it) : std::next(it);
      shell->overlays_.erase(GTK_WINDOW(w));
    }
  }
  // Decides whether a request to close goes through: FALSE lets GTK destroy the window, TRUE keeps
  // it open. A window with no entry in close_confirm_ closes at once. Otherwise the first request
  // sets `asked`, tells the confirming view and starts a three-second timer, and the window stays
  // until destroy_window is called by the page's side or by that timer.
  static gboolean on_delete(GtkWidget* w, GdkEvent*, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    std::string label = window_label(shell, w);
    auto it = shell->close_confirm_.find(label);
    // `closing` is set by destroy_window, when the decision has already been made, so the page is
    // not asked again.
    if (it == shell->close_confirm_.end() || it->second.closing) return FALSE;
    WebShell::CloseConfirm& c = it->second;
    if (c.asked) return TRUE;  // the page is still deciding
    c.asked = true;
    c.taken = false;
    // emit_to drops the event if the view is gone or has no bridge. Nobody then calls
    // close_request_taken, and the timer below closes the window.
    shell->emit_to(c.view, "window-close-requested", nullptr);
    // A page that does not take the request (hung, or still starting) must not keep the window open.
    g_timeout_add(3000, +[](gpointer data) -> gboolean {
      auto* args = static_cast<std::pair<WebShell*, std::string>*>(data);
      auto [shell, label] = *args;
      delete args;
      // The entry is looked up afresh by label, since the window may have changed or gone in the
      // meantime. close_request_taken clears `asked`, so a request the page has taken does not
      // meet this condition.
      auto it = shell->close_confirm_.find(label);
      if (it != shell->close_confirm_.end() && it->second.asked && !it->second.taken) shell->destroy_window(label);
      return G_SOURCE_REMOVE;
    }, new std::pair<WebShell*, std::string>(shell, label));
    return TRUE;
  }
  // Serves both focus-in-event and focus-out-event and tells them apart by the event's `in` field.
  // FALSE lets GTK go on with its own focus handling.
  static gboolean on_focus(GtkWidget* w, GdkEvent* e, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    std::string label = window_label(shell, w);
    if (!label.empty() && shell->o_.on_window_event)
      shell->o_.on_window_event(label, e->focus_change.in ? WindowEventKind::focused : WindowEventKind::unfocused);
    return FALSE;
  }
  // GTK sends configure-event for a change of size as well as of position, so a resize is also
  // reported as `moved`.
  static gboolean on_configure(GtkWidget* w, GdkEvent*, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    std::string label = window_label(shell, w);
    if (!label.empty() && shell->o_.on_window_event) shell->o_.on_window_event(label, WindowEventKind::moved);
    return FALSE;
  }
  // Searches by widget, as signals carry no label. The result is empty for a window that is not
  // registered, such as one still being built or already erased, and the handlers that report
  // window events then stay silent.
  static std::string window_label(WebShell* shell, GtkWidget* w) {
    std::lock_guard l(shell->registry_lock_);
    for (auto& [label, win] : shell->windows_)
      if (GTK_WIDGET(win) == w) return label;
    return {};
  }
  // The overlay asks this for the place of each widget laid over its main child. Child views get
  // the rectangle in their record; for other widgets FALSE leaves the placing to GtkOverlay. The
  // window's main child is not placed through this signal.
  static gboolean child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* out, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    if (!WEBKIT_IS_WEB_VIEW(widget)) return FALSE;
    auto rec = shell->record_of(WEBKIT_WEB_VIEW(widget));
    if (!rec || !rec->child) return FALSE;
    out->x = static_cast<int>(std::lround(rec->rect.x));
    out->y = static_cast<int>(std::lround(rec->rect.y));
    // Position and size are rounded separately, and a size is kept at one or more because GTK
    // cannot allocate less. An x of 10.4 with a width of 0.3 becomes 10 and 1.
    out->width = std::max(1, static_cast<int>(std::lround(rec->rect.width)));
    out->height = std::max(1, static_cast<int>(std::lround(rec->rect.height)));
    return TRUE;
  }
  static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    // WebKit also reports redirects, commits and finishes through this signal; the hook hears just
    // the start, once per load.
    if (event != WEBKIT_LOAD_STARTED) return;
    auto rec = static_cast<WebShell*>(self)->record_of(view);
    if (rec && rec->on_load_started) rec->on_load_started();
  }
  // Turns a chord pressed in a child view into a "pane-key" event for the view labelled "shell". A
  // key that chord_name does not know returns FALSE and reaches the page as usual.
  static gboolean key_press(WebKitWebView* view, GdkEventKey* e, gpointer self) {
    auto* shell = static_cast<WebShell*>(self);
    std::string label;
    auto rec = shell->record_of(view, &label);
    if (!rec || !rec->key_hooks) return FALSE;
    // hardware_keycode identifies the physical key, so it stays the same when the keyboard layout
    // changes the symbol. Both the Super and the Meta bit count as `super`.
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
    // The dedupe object is static and so shared by all child views. A press it has seen before
    // sends no second event but is still kept from the page, as TRUE is returned either way.
    if (dedupe.first_time(k)) shell->emit_to("shell", "pane-key", Json{{"key", *name}, {"pane", label}});
    return TRUE;
  }
  static void on_view_close(WebKitWebView* view, gpointer self) {
    // A page asking to close (WebDriver's session end among others) closes its window.
    auto* shell = static_cast<WebShell*>(self);
    std::string label = shell->label_of(view);
    std::string window;
    {
      std::lock_guard l(shell->registry_lock_);
      if (auto it = shell->views_.find(label); it != shell->views_.end()) window = it->second.window;
    }
    // Destroying the widget sends no delete-event, so on_delete and its question to the page are
    // bypassed. For a view that is not registered the label and the window name stay empty, and
    // nothing is destroyed.
    if (auto* w = shell->window(window)) gtk_widget_destroy(GTK_WIDGET(w));
  }
};

// The constructing thread is recorded as the main thread, and on_main_thread compares against it.
// The shell must therefore be made on the thread that runs the GTK main loop.
WebShell::WebShell(Options o) : o_(std::move(o)), main_thread_(std::this_thread::get_id()) {}

WebShell::~WebShell() = default;

// Made on first use and then kept, so the app's views share one store, "webview". No lock guards
// this, so it belongs to the main thread.
WebKitWebContext* WebShell::app_context() {
  if (app_context_) return app_context_.get();
  auto dm = persistent_data_manager("webview");
  app_context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(dm.get()));
  WebKitWebContext* ctx = app_context_.get();
  // The schemes must be known before a view of this context loads its first address, or the app's
  // own pages would not resolve.
  register_schemes(ctx);
  if (o_.automation) webkit_web_context_set_automation_allowed(ctx, TRUE);
  return ctx;
}

// Every context knows both schemes; the app scheme answers only the app's own views.
void WebShell::register_schemes(WebKitWebContext* ctx) {
  webkit_web_context_register_uri_scheme(ctx, std::string(build::kAppScheme).c_str(), WebShellCallbacks::app_scheme,
                                         this, nullptr);
  webkit_web_context_register_uri_scheme(ctx, std::string(build::kToolScheme).c_str(), WebShellCallbacks::tool_scheme,
                                         this, nullptr);
  // The security manager belongs to the context, so the flags have to be set again for each new
  // one. "Secure" spares the schemes mixed-content blocking on secure pages, and "CORS enabled"
  // lets cross-origin requests be made to them under the usual CORS checks.
  auto* security = webkit_web_context_get_security_manager(ctx);
  for (auto scheme : {build::kAppScheme, build::kToolScheme}) {
    std::string s(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, s.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.c_str());
  }
}

// Course pages live apart from the app's own pages: one persistent store for the child views, or one per named
// store. Under automation they share the app's context, the only one WebDriver can drive.
WebKitWebContext* WebShell::child_context(const std::string& store) {
  if (o_.automation) return app_context();
  // An empty name and the name "children" mean the same store, and both return the same context.
  std::string name = store.empty() ? "children" : store;
  if (auto it = child_contexts_.find(name); it != child_contexts_.end()) return it->second.get();
  auto dm = persistent_data_manager(name.c_str());
  auto ctx = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(dm.get()));
  register_schemes(ctx.get());
  // Kept by name, so a later view of the same store joins this context instead of opening a second
  // data manager on the same folders.
  child_contexts_[name] = ctx;
  return ctx.get();
}

void WebShell::serve_app_scheme(WebKitURISchemeRequest* req) {
  // Only the app's own views may read the app's files.
  WebKitWebView* requester = webkit_uri_scheme_request_get_web_view(req);
  bool own = false;
  {
    std::lock_guard l(registry_lock_);
    // The requesting view is matched by pointer against the registry. A view without a record
    // leaves `own` false, which is why a view must be registered before its first load.
    for (auto& [label, rec] : views_)
      if (rec.view == requester) own = rec.bridge;
  }
  if (!own || !o_.assets) {
    finish_with(req, 404, "text/plain", "not found", std::nullopt);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(req);
  // A missing path is served as "/". The status, type and policy header all come from the asset
  // lookup, so an unknown file is answered through the same call as a found one.
  assets::Served s = assets::serve(*o_.assets, path ? path : "/", o_.policy);
  finish_with(req, s.status, s.content_type, std::move(s.body), s.csp);
}

// Builds a window around a GtkOverlay: the first view becomes the overlay's main child and later
// ones lie on top. With no application given it is a plain top-level window. The label should not
// be in use, because its map entries are overwritten without a check.
GtkWindow* WebShell::create_window(GtkApplication* app, const WindowSpec& spec) {
  // Must run on the main thread.
  g_assert(on_main_thread());
  GtkWidget* w = app ? gtk_application_window_new(app) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(w), spec.width, spec.height);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry g{};
    g.min_width = spec.min_width;
    g.min_height = spec.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(w), nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  GtkWidget* overlay = gtk_overlay_new();
  g_signal_connect(overlay, "get-child-position", G_CALLBACK(WebShellCallbacks::child_position), this);
  gtk_container_add(GTK_CONTAINER(w), overlay);
  gtk_widget_show(overlay);
  g_signal_connect(w, "destroy", G_CALLBACK(WebShellCallbacks::on_destroy), this);
  g_signal_connect(w, "delete-event", G_CALLBACK(WebShellCallbacks::on_delete), this);
  // close_confirm_ has no lock: it is read and changed in signal handlers, timers and posted work,
  // all on the main thread. Code on another thread must go through post to touch it.
  if (!spec.confirm_view.empty()) close_confirm_[spec.label] = CloseConfirm{spec.confirm_view};
  g_signal_connect(w, "focus-in-event", G_CALLBACK(WebShellCallbacks::on_focus), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(WebShellCallbacks::on_focus), this);
  g_signal_connect(w, "configure-event", G_CALLBACK(WebShellCallbacks::on_configure), this);
  {
    std::lock_guard l(registry_lock_);
    windows_[spec.label] = GTK_WINDOW(w);
    overlays_[GTK_WINDOW(w)] = overlay;
  }
  // Showing comes last, so the events that follow already find the window's label in the registry.
  if (spec.visible) gtk_widget_show(w);
  return GTK_WINDOW(w);
}

// Makes one of the app's own views in the shared app context and starts its load. Null means that
// the window does not exist. The handlers, the bridge script and the registry record must be in
// place before the load: the script is injected at document start, and serve_app_scheme answers
// 404 to a view it cannot find.
WebKitWebView* WebShell::add_view(const ViewSpec& spec) {
  // Must run on the main thread.
  g_assert(on_main_thread());
  GtkWindow* win = window(spec.window);
  if (!win) return nullptr;
  auto ucm = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_context(), "user-content-manager",
                                            ucm.get(), "is-controlled-by-automation", o_.automation ? TRUE : FALSE,
                                            nullptr));
  g_object_set_data(G_OBJECT(view), "kelm-shell", this);
  if (spec.bridge) {
    // The handler is registered in the bridge's world, the same one the script below runs in;
    // registered elsewhere, the script would find no `kelm` handler and return at once.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm.get(), "kelm", kBridgeWorld);
    g_signal_connect(ucm.get(), "script-message-with-reply-received::kelm", G_CALLBACK(WebShellCallbacks::message),
                     view);
    auto script = webkit_user_script_new_for_world(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr,
                                                   nullptr);
    webkit_user_content_manager_add_script(ucm.get(), script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(WebShellCallbacks::decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(WebShellCallbacks::create), this);
  g_signal_connect(view, "close", G_CALLBACK(WebShellCallbacks::on_view_close), this);
  {
    std::lock_guard l(registry_lock_);
    ViewRecord rec;
    rec.view = view;
    rec.window = spec.window;
    rec.bridge = spec.bridge;
    rec.filter = spec.navigation_filter;
    views_[spec.label] = std::move(rec);
  }
  GtkWidget* overlay = nullptr;
  {
    std::lock_guard l(registry_lock_);
    overlay = overlays_[win];
  }
  // A GtkOverlay has a single main child, which fills it; a further view must be added as an
  // overlay. Either way the container takes over the new view's floating reference and so owns it
  // from here on.
  if (!gtk_bin_get_child(GTK_BIN(overlay))) gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  else gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  webkit_web_view_load_uri(view, spec.url.c_str());
  return view;
}

// The lock covers the lookup, not the use of the pointer that comes back. Windows are destroyed on
// the main thread, so the result should be used there, and null checked for a label that has gone.
GtkWindow* WebShell::window(const std::string& label) {
  std::lock_guard l(registry_lock_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

WebKitWebView* WebShell::view(const std::string& label) {
  std::lock_guard l(registry_lock_);
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second.view;
}

// Returns a copy, taken under the lock, so callers can run its callbacks without holding the lock.
// `label` is written just when the view is found.
std::optional<WebShell::ViewRecord> WebShell::record_of(WebKitWebView* v, std::string* label) {
  std::lock_guard l(registry_lock_);
  for (auto& [name, rec] : views_)
    if (rec.view == v) {
      if (label) *label = name;
      return rec;
    }
  return std::nullopt;
}

// Lays a course page over a window at a given rectangle. Unlike add_view it installs no message
// handler or script, so the page has no bridge, and it can be called from any thread because the
// work is taken to the main one. When the label is taken and the window is missing too, the taken
// label is the error reported.
std::expected<void, std::string> WebShell::create_child_view(const ChildViewSpec& spec) {
  std::expected<void, std::string> result = unsupported();
  bool ran = post_and_wait(
      [&] {
        GtkWindow* win = window(spec.window);
        GtkWidget* overlay = nullptr;
        {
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
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", child_context(spec.store),
                                                  "is-controlled-by-automation", o_.automation ? TRUE : FALSE,
                                                  nullptr));
        g_object_set_data(G_OBJECT(view), "kelm-shell", this);
        // GdkRGBA wants parts from 0 to 1, so 233 of 255 becomes about 0.914.
        GdkRGBA bg{233 / 255.0, 237 / 255.0, 236 / 255.0, 1.0};
        webkit_web_view_set_background_color(view, &bg);
        g_signal_connect(view, "decide-policy", G_CALLBACK(WebShellCallbacks::decide_policy), this);
        g_signal_connect(view, "create", G_CALLBACK(WebShellCallbacks::create), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(WebShellCallbacks::load_changed), this);
        if (spec.key_hooks) g_signal_connect(view, "key-press-event", G_CALLBACK(WebShellCallbacks::key_press), this);
        {
          // The record goes in before the widget is added and loaded: child_position reads `rect`
          // at the first layout, and decide_policy needs `child` and `guard` for the first
          // navigation.
          std::lock_guard l(registry_lock_);
          ViewRecord rec;
          rec.view = view;
          rec.window = spec.window;
          rec.child = true;
          rec.rect = spec.rect;
          rec.guard = spec.guard;
          rec.on_load_started = spec.on_load_started;
          rec.key_hooks = spec.key_hooks;
          views_[spec.label] = std::move(rec);
        }
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        webkit_web_view_load_uri(view, spec.url.c_str());
        result = {};
      },
      std::chrono::seconds(10));
  if (!ran) return unsupported();
  return result;
}

namespace {
// Queues one action on a view and returns at once. Success means that the action was queued, not
// that it happened: a label that is unknown when the work runs is skipped silently.
template <class F>
std::expected<void, std::string> on_view(WebShell& shell, const std::string& label, F f) {
  shell.post([&shell, label, f] {
    if (WebKitWebView* v = shell.view(label)) f(v);
  });
  return {};
}
}  // namespace

std::expected<void, std::string> WebShell::show_view(const std::string& label) {
  return on_view(*this, label, [](WebKitWebView* v) { gtk_widget_show(GTK_WIDGET(v)); });
}

std::expected<void, std::string> WebShell::hide_view(const std::string& label) {
  return on_view(*this, label, [](WebKitWebView* v) { gtk_widget_hide(GTK_WIDGET(v)); });
}

std::expected<void, std::string> WebShell::focus_view(const std::string& label) {
  return on_view(*this, label, [](WebKitWebView* v) { gtk_widget_grab_focus(GTK_WIDGET(v)); });
}

// The new rectangle is stored at once on the calling thread, and the queued resize then makes the
// overlay ask child_position for it again. An unknown label or a view that is not a child counts
// as success with nothing done.
std::expected<void, std::string> WebShell::set_view_rect(const std::string& label, Rect r) {
  {
    std::lock_guard l(registry_lock_);
    auto it = views_.find(label);
    if (it == views_.end() || !it->second.child) return {};
    it->second.rect = r;
  }
  return on_view(*this, label, [](WebKitWebView* v) { gtk_widget_queue_resize(GTK_WIDGET(v)); });
}

// Gives the rectangle last asked for, with its fractions, not the rounded one GTK allocated. After
// set_view_rect it is the new one, even before the layout has run.
std::optional<Rect> WebShell::view_rect(const std::string& label) {
  std::lock_guard l(registry_lock_);
  auto it = views_.find(label);
  if (it == views_.end() || !it->second.child) return std::nullopt;
  return it->second.rect;
}

double WebShell::scale_factor(const std::string& window_label) {
  double scale = 1.0;
  post_and_wait(
      [&] {
        if (GtkWindow* w = window(window_label)) scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      },
      std::chrono::seconds(2));
  // An unknown window leaves the scale at 1.0, so a caller can divide by the result.
  return scale > 0 ? scale : 1.0;
}

// The page's side calls this to say that it is handling the close. It stops the three-second timer
// from closing the window, which then stays open until destroy_window is called or a new request
// comes.
void WebShell::close_request_taken(const std::string& window_label) {
  post([this, window_label] {
    if (auto it = close_confirm_.find(window_label); it != close_confirm_.end() && it->second.asked) {
      it->second.taken = true;
      // The page answers only once per request: the next close asks again.
      it->second.asked = false;
    }
  });
}

// Closes without asking, whatever the page has answered. `closing` is set first so that on_delete
// lets a delete-event through instead of asking.
void WebShell::destroy_window(const std::string& window_label) {
  post([this, window_label] {
    if (auto it = close_confirm_.find(window_label); it != close_confirm_.end()) it->second.closing = true;
    if (GtkWindow* w = window(window_label)) gtk_widget_destroy(GTK_WIDGET(w));
  });
}

void WebShell::set_child_cookie(const Cookie& c) {
  post([this, c] {
    // libsoup takes the age as an int, so longer ones are capped: 3,000,000,000 seconds become
    // 2,147,483,647. A value of -1 makes a session cookie and 0 one that has already expired.
    SoupCookie* cookie = soup_cookie_new(c.name.c_str(), c.value.c_str(), c.domain.c_str(), c.path.c_str(),
                                         static_cast<int>(std::min<std::int64_t>(c.max_age_seconds, INT32_MAX)));
    soup_cookie_set_secure(cookie, c.secure);
    soup_cookie_set_http_only(cookie, c.http_only);
    if (c.same_site_lax) soup_cookie_set_same_site_policy(cookie, SOUP_SAME_SITE_POLICY_LAX);
    // The cookie goes to the default child store and not to the named ones; under automation
    // child_context returns the app's own context instead. Adding it is asynchronous with no
    // callback, so a failure goes unheard.
    WebKitWebsiteDataManager* dm = webkit_web_context_get_website_data_manager(child_context(""));
    webkit_cookie_manager_add_cookie(webkit_website_data_manager_get_cookie_manager(dm), cookie, nullptr, nullptr,
                                     nullptr);
    soup_cookie_free(cookie);
  });
}

std::string WebShell::label_of(WebKitWebView* v) {
  std::lock_guard l(registry_lock_);
  for (auto& [label, rec] : views_)
    if (rec.view == v) return label;
  return {};
}

// Turns one bridge message into a Call and hands it to on_invoke. Label, window and origin are
// taken from the registry and the view's current address, never from the message, so a page cannot
// name another view as the sender. Malformed calls and calls with no handler are answered too, so
// that the page's promise settles.
void WebShell::on_message(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply) {
  Call call;
  call.label = label_of(view);
  {
    std::lock_guard l(registry_lock_);
    if (auto it = views_.find(call.label); it != views_.end()) call.window = it->second.window;
  }
  const char* uri = webkit_web_view_get_uri(view);
  call.origin = permissions::origin_of(uri ? uri : "");
  // The reply must outlive this signal handler, since the answer may come much later. This
  // reference is paired with the unref at the end of `deliver`.
  webkit_script_message_reply_ref(reply);
  auto js = GRef<JSCContext>::share(jsc_value_get_context(value));
  call.respond = std::make_shared<Responder>([this, reply, js](Answer a) {
    // The reply object is bound to the sending document, so a late answer can never land in a later page.
    auto deliver = [reply, js, a = std::move(a)]() {
      if (a) {
        GRef<JSCValue> out;
        if (is_raw_json_answer(*a)) {
          // A long listing's text goes to the view as it is, without a copy.
          std::string_view raw = raw_json_text(*a);
          GBytes* bytes = g_bytes_new_static(raw.data(), raw.size());
          out = GRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(js.get(), bytes));
          g_bytes_unref(bytes);
        } else {
          std::string text = answer_text(*a);
          out = GRef<JSCValue>::adopt(jsc_value_new_string(js.get(), text.c_str()));
        }
        // The value must be JSON text, because the bridge script runs JSON.parse on what it
        // receives.
        webkit_script_message_reply_return_value(reply, out.get());
      } else {
        // The bridge script reads an error that starts with the character 0x1e as a JSON record
        // and passes any other text on unchanged.
        webkit_script_message_reply_return_error_message(reply, a.error().c_str());
      }
      webkit_script_message_reply_unref(reply);
    };
    // Answers may come from any thread, but the reply and the script values may be touched on the
    // main one alone.
    if (on_main_thread()) deliver();
    else post(std::move(deliver));
  });
  Json message;
  // A value that is not a string, or text that does not parse, leaves `message` null. The check
  // below then refuses it as malformed.
  if (jsc_value_is_string(value)) {
    GCharPtr text(jsc_value_to_string(value));
    try {
      message = Json::parse(text.c_str());
    } catch (...) {
    }
  }
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    call.answer(std::unexpected(std::string("malformed call")));
    return;
  }
  call.cmd = message["cmd"].get<std::string>();
  call.payload = message.contains("args") ? message["args"] : Json::object();
  if (o_.on_invoke) o_.on_invoke(std::move(call));
  else call.answer(std::unexpected(permissions::refusal(call.cmd)));
}

// Runs a script in the page's own world, where window.__kelmBridge cannot be seen, and gives the
// result to `done` on the main thread as JSON text: `1 + 1` yields "2". A missing view or a
// failing script gives an error instead.
void WebShell::evaluate(const std::string& label, const std::string& script,
                        std::function<void(std::expected<std::string, std::string>)> done) {
  post([this, label, script, done = std::move(done)]() mutable {
    WebKitWebView* v = view(label);
    if (!v) return done(std::unexpected(std::string("no such view")));
    // WebKit's callback carries one plain pointer, so the function moves to the heap; the
    // unique_ptr in the callback takes it back and frees it on both paths.
    auto* holder = new std::function<void(std::expected<std::string, std::string>)>(std::move(done));
    webkit_web_view_evaluate_javascript(
        v, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* src, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::function<void(std::expected<std::string, std::string>)>> cb(
              static_cast<std::function<void(std::expected<std::string, std::string>)>*>(data));
          GError* err = nullptr;
          JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(src), res, &err);
          if (!v) {
            std::string msg = err ? err->message : "script failed";
            if (err) g_error_free(err);
            return (*cb)(std::unexpected(msg));
          }
          // A result that JSON cannot express, such as undefined, gives a null pointer, which is
          // reported as "null".
          GCharPtr json(jsc_value_to_json(v, 0));
          g_object_unref(v);
          (*cb)(std::string(json.p ? json.p : "null"));
        },
        holder);
  });
}

// The list is a snapshot: a view may close before its label is used, so a user of the list must
// cope with a label that no longer resolves.
std::vector<std::string> WebShell::view_labels() {
  std::lock_guard l(registry_lock_);
  std::vector<std::string> out;
  for (auto& [label, _] : views_) out.push_back(label);
  return out;
}

std::vector<std::string> WebShell::window_labels() {
  std::lock_guard l(registry_lock_);
  std::vector<std::string> out;
  for (auto& [label, _] : windows_) out.push_back(label);
  return out;
}

// Empty if there is no such view or it has no address yet.
std::optional<std::string> WebShell::view_url(const std::string& label) {
  std::optional<std::string> out;
  auto read = [&] {
    if (WebKitWebView* v = view(label))
      if (const char* u = webkit_web_view_get_uri(v)) out = u;
  };
  if (on_main_thread()) read();
  else post_and_wait(read, std::chrono::milliseconds(2000));
  return out;
}

// The fire-and-forget form of evaluate: neither the script's result nor its failure is reported,
// and a missing view is skipped.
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
      // The record goes first, so handlers that run while the widget is torn down no longer find
      // the view, and the label is free again. The widget is destroyed outside the lock because
      // those handlers take it themselves.
      views_.erase(it);
    }
    gtk_widget_destroy(GTK_WIDGET(v));
  });
  return {};
}

std::expected<void, std::string> WebShell::request_close_window(const std::string& label) {
  post([this, label] {
    // gtk_window_close sends a delete-event, so on_delete may ask the page first; destroy_window
    // is the way past that question.
    if (GtkWindow* w = window(label)) gtk_window_close(w);
  });
  return {};
}

std::expected<void, std::string> WebShell::set_color_scheme(const std::string& label, const std::string& scheme) {
  post([this, label, scheme] {
    // GTK 3 has one dark-theme preference per process; the studio window is the only window that sets it.
    if (!view(label)) return;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    // Any other value, such as "system", drops the override and returns to the setting GTK had
    // without it.
    if (scheme == "dark" || scheme == "light")
      g_object_set(settings, "gtk-application-prefer-dark-theme", scheme == "dark" ? TRUE : FALSE, nullptr);
    else
      gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  });
  return {};
}

// `body` is the body of a function, and the keys of `args` become its parameters. Text travels as
// values and is not pasted into the script, so it needs no escaping. The call has to run in
// kBridgeWorld, as window.__kelmBridge exists there and not in the page's own world.
void WebShell::send_to_view(WebKitWebView* view, const char* body, GVariant* args) {
  webkit_web_view_call_async_javascript_function(view, body, -1, args, kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

void WebShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  // Made into text before posting, so the caller's payload need not live on. The `replace` handler
  // swaps invalid UTF-8 for the replacement character where dump would otherwise throw.
  std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  post([this, label, event, text] {
    WebKitWebView* v = nullptr;
    {
      std::lock_guard l(registry_lock_);
      auto it = views_.find(label);
      if (it == views_.end() || !it->second.bridge) return;
      v = it->second.view;
    }
    GVariantDict d;
    g_variant_dict_init(&d, nullptr);
    g_variant_dict_insert(&d, "name", "s", event.c_str());
    g_variant_dict_insert(&d, "payload", "s", text.c_str());
    send_to_view(v, "return window.__kelmBridge && window.__kelmBridge.emit(name, payload);", g_variant_dict_end(&d));
  });
}

// The labels are copied first and each match is then posted separately, so the registry lock is
// not held across the sends and a view closed meanwhile is skipped by emit_to.
void WebShell::emit_matching(const std::string& pattern, const std::string& event, const Json& payload) {
  for (const auto& label : view_labels())
    if (glob_match(pattern, label)) emit_to(label, event, payload);
}

void WebShell::emit_all(const std::string& event, const Json& payload) { emit_matching("*", event, payload); }

void WebShell::send_channel(const std::string& label, std::uint64_t channel, const Json& message) {
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  post([this, label, channel, text] {
    WebKitWebView* v = view(label);
    if (!v) return;
    GVariantDict d;
    g_variant_dict_init(&d, nullptr);
    // The number travels as text and the script turns it into a JavaScript Number, which is exact
    // for integers up to 2 to the power 53, or 9,007,199,254,740,992.
    g_variant_dict_insert(&d, "id", "s", std::to_string(channel).c_str());
    g_variant_dict_insert(&d, "message", "s", text.c_str());
    send_to_view(v, "return window.__kelmBridge && window.__kelmBridge.channel(id, message);", g_variant_dict_end(&d));
  });
}

bool WebShell::on_main_thread() { return std::this_thread::get_id() == main_thread_; }

// Queues work for the main thread and returns at once, even when called from that thread, so the
// work has not run when post returns. Work of this one priority runs in the order it was queued,
// which lets a load follow the creation of its view.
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

// Runs work on the main thread and waits for it. False means that the limit passed first; the
// queued work is not withdrawn. A caller must not hold registry_lock_, as the work usually needs
// it and would be stuck until the wait ended.
bool WebShell::post_and_wait(std::function<void()> work, std::chrono::milliseconds limit) {
  // Waiting here would block the very loop that has to run the work, so on the main thread it is
  // called directly and the limit does not apply.
  if (on_main_thread()) {
    work();
    return true;
  }
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared between both sides: if the wait ends early, the late work still finds a live mutex and
  // flag to signal.
  auto w = std::make_shared<Wait>();
  post([w, work = std::move(work)] {
    work();
    std::lock_guard l(w->m);
    w->done = true;
    w->cv.notify_all();
  });
  std::unique_lock l(w->m);
  // The flag makes the wait right in two cases: work that finished before the wait began, and a
  // wake-up without a signal.
  return w->cv.wait_for(l, limit, [&] { return w->done; });
}

void WebShell::open_external(const std::string& url) {
  // xdg-open is started and reaped in the background, so the main loop never waits for it.
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GPid pid = 0;
  GError* err = nullptr;
  // The child must be left unreaped for the watch below to collect its exit. If xdg-open cannot be
  // started, the error is freed and the caller hears nothing.
  if (g_spawn_async(nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                    nullptr, nullptr, &pid, &err)) {
    g_child_watch_add(pid, +[](GPid p, gint, gpointer) { g_spawn_close_pid(p); }, nullptr);
  } else if (err) {
    g_error_free(err);
  }
}

}  // namespace kelm
