#pragma once
// What the files of the GTK shell share: the signal handlers (friends of WebShell, each defined in the file of its
// concern) and owning handles for the WebKit and libsoup values they hold.
#include <string>
#include <string_view>

#include "platform/webshell.h"

namespace kelm {

using UserScriptPtr = GHandle<WebKitUserScript, webkit_user_script_unref>;
using SoupCookiePtr = GHandle<SoupCookie, soup_cookie_free>;
// Where a bridged view POSTs arguments too large for a script message (answered with their token).
inline constexpr std::string_view kCallBodyPath = "/__call";

using ScriptReplyPtr = GHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// Lets the web processes of a context load the studio's module (the main-frame guard), when this build has one.
void load_web_process_module(WebKitWebContext* ctx);

struct WebShellCallbacks {
  // schemes
  static void app_scheme(WebKitURISchemeRequest* req, gpointer self);
  static void tool_scheme(WebKitURISchemeRequest* req, gpointer self);
  // invoke
  static gboolean message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer view);
  // navigation
  static gboolean child_policy(const WebShell::ViewRecord& rec, WebKitWebView* view, WebKitPolicyDecision* d,
                               WebKitPolicyDecisionType type);
  static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* d, WebKitPolicyDecisionType type,
                                gpointer self);
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static gboolean main_frame_refused(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  // window
  static void on_destroy(GtkWidget* w, gpointer self);
  static gboolean on_delete(GtkWidget* w, GdkEvent*, gpointer self);
  static gboolean on_focus(GtkWidget* w, GdkEvent* e, gpointer self);
  static gboolean on_configure(GtkWidget* w, GdkEvent*, gpointer self);
  static std::string window_label(WebShell* shell, GtkWidget* w);
  static void on_view_close(WebKitWebView* view, gpointer self);
  // webview
  static gboolean child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* out, gpointer self);
  static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean key_press(WebKitWebView* view, GdkEventKey* e, gpointer self);
  static void download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static void process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
};

}  // namespace kelm
