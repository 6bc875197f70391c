// The navigation policy: the app's views ask their filter, child views their guard, and no view opens a second
// web window.
#include "platform/gtk/webshell_impl.h"
#include "platform/relaunch.h"
#include "platform/gtk/webext/main_frame_guard.h"

namespace kelm {

void load_web_process_module(WebKitWebContext* ctx) {
#ifdef KELM_WEB_EXTENSION_DIR
  webkit_web_context_set_web_extensions_directory(ctx, KELM_WEB_EXTENSION_DIR);
#else
  (void)ctx;
#endif
}

namespace {

// Tells the view's web process the verdict on a web address before the request for it can leave: the module there
// stops the main frame's request to a refused address (frames inside the page load it).
void send_main_frame_verdict(WebKitWebView* view, const std::string& uri, bool refused) {
  webkit_web_view_send_message_to_page(
      view,
      webkit_user_message_new(webext::kVerdictMessage, g_variant_new("(sb)", uri.c_str(), refused ? TRUE : FALSE)),
      nullptr, nullptr, nullptr);
}

}  // namespace

// Child views: WebKitGTK 4.1 does not say whether a navigation action is the main frame's. Non-web schemes are
// judged at once (whatever the frame); a web address the guard refuses is let through at the action, with the
// verdict sent ahead to the web process, whose module stops the main frame's request before it leaves
// (main_frame_refused then hands the address on). A redirect, or a build without the module, is judged again when
// its response arrives, where WebKit does say whether it is the main frame's main resource. So frames inside the
// page load anything, and a refused main-frame page is never shown.
gboolean WebShellCallbacks::child_policy(const WebShell::ViewRecord& rec, WebKitWebView* view, WebKitPolicyDecision* d,
                                         WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && rec.refuse_downloads &&
      !webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(d))) {
    webkit_policy_decision_ignore(d);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && rec.new_window) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    webkit_policy_decision_ignore(d);
    rec.new_window(raw ? raw : "");
    return TRUE;
  }
  if (!rec.guard) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* rd = WEBKIT_RESPONSE_POLICY_DECISION(d);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(rd)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(rd));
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
    if (v.allow)
      webkit_web_view_load_uri(view, uri.c_str());
    else if (v.then)
      v.then();
    return TRUE;
  }
  bool web = uri.rfind("http:", 0) == 0 || uri.rfind("https:", 0) == 0;
  if (v.allow || (web && !v.final)) {
    // Sent before the decision, on the same connection, so the web process has it when the request is made.
    if (web) send_main_frame_verdict(view, uri, !v.allow);
    webkit_policy_decision_use(d);
    return TRUE;
  }
  webkit_policy_decision_ignore(d);
  if (v.then) v.then();
  return TRUE;
}

gboolean WebShellCallbacks::decide_policy(WebKitWebView* view, WebKitPolicyDecision* d, WebKitPolicyDecisionType type,
                                          gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  std::string label;
  auto rec = shell->record_of(view, &label);
  if (rec && rec->crash_page && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw ? raw : "";
    // The crash page is the shell's own: it loads whatever the view's guard says, and only it can ask to restart.
    if (uri == kCrashPageAddress) {
      webkit_policy_decision_use(d);
      return TRUE;
    }
    if (uri.starts_with(kRestartAddress)) {
      webkit_policy_decision_ignore(d);
      shell->restart_studio(rec->window);
      return TRUE;
    }
  }
  if (rec && rec->child) return child_policy(*rec, view, d, type);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  if (!rec || !rec->filter) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (rec->filter(uri ? uri : "", new_window) && !new_window)
    webkit_policy_decision_use(d);
  else
    webkit_policy_decision_ignore(d);
  return TRUE;
}

void WebShell::restart_studio(const std::string& window) {
  std::function<void(const std::string&)> restart;
  {
    std::lock_guard l(registry_lock_);
    restart = restart_;
  }
  if (restart) return restart(window);
  relaunch_at_exit();
  destroy_window(window);
}

void WebShellCallbacks::download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto rec = view ? shell->record_of(view) : std::nullopt;
  if (rec && rec->refuse_downloads) webkit_download_cancel(download);
}

// The module stopped a main-frame request to a refused address: the guard's own follow-up runs (handing the address
// to the browser, say), as it would have when the response arrived.
gboolean WebShellCallbacks::main_frame_refused(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), webext::kRefusedMessage) != 0) return FALSE;
  GVariant* p = webkit_user_message_get_parameters(message);
  if (!p || !g_variant_is_of_type(p, G_VARIANT_TYPE("(s)"))) return TRUE;
  const gchar* uri = nullptr;
  g_variant_get(p, "(&s)", &uri);
  auto rec = static_cast<WebShell*>(self)->record_of(view);
  if (!rec || !rec->guard) return TRUE;
  NavVerdict v = rec->guard(uri);
  if (!v.allow && v.then) v.then();
  return TRUE;
}

// The stopped request's load fails at once; the view keeps its page, with no error page over it.
gboolean WebShellCallbacks::load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer) {
  return g_strcmp0(uri, webext::kStoppedAddress) == 0;
}

GtkWidget* WebShellCallbacks::create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // window.open and target=_blank: no second web window; the filter decides whether the opener gets it.
  return nullptr;
}

}  // namespace kelm
