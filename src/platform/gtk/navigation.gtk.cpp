// The navigation policy: the app's views ask their filter, child views their guard, and no view opens a second
// web window.
#include "platform/gtk/webshell_impl.h"
#include "platform/relaunch.h"

namespace kelm {

// Child views: WebKitGTK 4.1 does not say whether a navigation action is the main frame's. Non-web schemes are
// judged at once (whatever the frame); a web address the guard refuses is let through at the action and judged
// again when its response arrives, where WebKit does say whether it is the main frame's main resource. So
// sub-frames load anything, and a refused main-frame page is stopped before it is shown.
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

GtkWidget* WebShellCallbacks::create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // window.open and target=_blank: no second web window; the filter decides whether the opener gets it.
  return nullptr;
}

}  // namespace kelm
