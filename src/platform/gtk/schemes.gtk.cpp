// The app's and the tools' URI schemes on every web context, their security flags, and the app scheme's answers.
#include <algorithm>

#include "platform/buildconfig.h"
#include "platform/gtk/webshell_impl.h"

namespace kelm {

namespace {

void finish_with(WebKitURISchemeRequest* req, int status, const std::string& type, std::string body,
                 const std::optional<std::string>& csp) {
  GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto resp = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(resp.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(resp.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  webkit_uri_scheme_response_set_http_headers(resp.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(req, resp.get());
}

// A large call's arguments, read off the main thread and then kept for the call that names their token.
struct BodyRead {
  GRef<WebKitURISchemeRequest> req;
  GRef<GInputStream> stream;
  std::string label;
  std::string token;  // of the body this part continues (empty for a first part), then the body's new token
  std::string text;
  bool failed = false;
};

void read_body(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* read = static_cast<BodyRead*>(data);
  constexpr gsize kChunk = 1 << 20;
  for (;;) {
    std::size_t at = read->text.size();
    read->text.resize(at + kChunk);
    gssize n = g_input_stream_read(read->stream.get(), read->text.data() + at, kChunk, nullptr, nullptr);
    read->text.resize(at + static_cast<std::size_t>(std::max<gssize>(n, 0)));
    if (n <= 0) {
      read->failed = n < 0;
      break;
    }
  }
  // A further part joins the body so far, which then goes on under a new token.
  if (!read->failed && !read->token.empty()) {
    auto before = call_bodies().take(read->token, read->label);
    if (before) {
      before->append(read->text);
      read->text = std::move(*before);
    }
    read->failed = !before;
  }
  if (!read->failed) read->token = call_bodies().put(read->label, std::move(read->text));
  g_task_return_boolean(task, TRUE);
}

void body_read(GObject*, GAsyncResult* result, gpointer) {
  auto* read = static_cast<BodyRead*>(g_task_get_task_data(G_TASK(result)));
  if (read->failed) {
    finish_with(read->req.get(), 404, "text/plain", "not found", std::nullopt);
    return;
  }
  finish_with(read->req.get(), 200, "text/plain", std::move(read->token), std::nullopt);
}

// POST kCallBodyPath (a first part) or kCallBodyPath/<token> (a further part) from an app view: the part is read
// on a worker thread and the answer is the body's token, new with every part. Large bodies come in parts so that
// WebKit's own copy of each request on the main thread stays short.
void receive_call_body(WebKitURISchemeRequest* req, std::string label, std::string token) {
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  GInputStream* body =
      method && std::string_view(method) == "POST" ? webkit_uri_scheme_request_get_http_body(req) : nullptr;
  if (!body) {
    finish_with(req, 404, "text/plain", "not found", std::nullopt);
    return;
  }
  auto* read = new BodyRead();
  read->req = GRef<WebKitURISchemeRequest>::share(req);
  read->stream = GRef<GInputStream>::adopt(body);
  read->label = std::move(label);
  read->token = std::move(token);
  GTask* task = g_task_new(nullptr, nullptr, body_read, nullptr);
  g_task_set_task_data(task, read, [](gpointer p) { delete static_cast<BodyRead*>(p); });
  g_task_run_in_thread(task, read_body);
  g_object_unref(task);
}

}  // namespace

void WebShellCallbacks::app_scheme(WebKitURISchemeRequest* req, gpointer self) {
  static_cast<WebShell*>(self)->serve_app_scheme(req);
}

// Every context knows both schemes; the app scheme answers only the app's own views.
void WebShell::register_schemes(WebKitWebContext* ctx) {
  webkit_web_context_register_uri_scheme(ctx, std::string(build::kAppScheme).c_str(), WebShellCallbacks::app_scheme,
                                         this, nullptr);
  webkit_web_context_register_uri_scheme(ctx, std::string(build::kToolScheme).c_str(), WebShellCallbacks::tool_scheme,
                                         this, nullptr);
  g_signal_connect(ctx, "download-started", G_CALLBACK(WebShellCallbacks::download_started), this);
  auto* security = webkit_web_context_get_security_manager(ctx);
  for (auto scheme : {build::kAppScheme, build::kToolScheme}) {
    std::string s(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, s.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.c_str());
  }
}

void WebShell::serve_app_scheme(WebKitURISchemeRequest* req) {
  // Only the app's own views may read the app's files.
  WebKitWebView* requester = webkit_uri_scheme_request_get_web_view(req);
  bool own = false;
  std::string own_label;
  {
    std::lock_guard l(registry_lock_);
    for (auto& [label, rec] : views_)
      if (rec.view == requester) {
        own = rec.bridge;
        own_label = label;
      }
  }
  if (!own || !o_.assets) {
    finish_with(req, 404, "text/plain", "not found", std::nullopt);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(req);
  std::string_view p = path ? path : "";
  if (p == kCallBodyPath || (p.starts_with(kCallBodyPath) && p.substr(kCallBodyPath.size(), 1) == "/")) {
    const char* uri = webkit_web_view_get_uri(requester);
    if (!permissions::view_granted(own_label, permissions::origin_of(uri ? uri : ""), build::kAppOrigin)) {
      finish_with(req, 404, "text/plain", "not found", std::nullopt);
      return;
    }
    std::string_view token = p.substr(std::min(p.size(), kCallBodyPath.size() + 1));
    receive_call_body(req, std::move(own_label), std::string(token));
    return;
  }
  assets::Served s = assets::serve(*o_.assets, path ? path : "/", o_.policy);
  finish_with(req, s.status, s.content_type, std::move(s.body), s.csp);
}

}  // namespace kelm
