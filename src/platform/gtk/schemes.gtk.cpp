// The app's and the tools' URI schemes on every web context, their security flags, and the app scheme's answers.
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

}  // namespace

void WebShellCallbacks::app_scheme(WebKitURISchemeRequest* req, gpointer self) {
  static_cast<WebShell*>(self)->serve_app_scheme(req);
}

void WebShellCallbacks::tool_scheme(WebKitURISchemeRequest* req, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  if (shell->o_.tool_scheme) return shell->o_.tool_scheme(req);
  GErrorPtr err(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(req, err.get());
}

// Every context knows both schemes; the app scheme answers only the app's own views.
void WebShell::register_schemes(WebKitWebContext* ctx) {
  webkit_web_context_register_uri_scheme(ctx, std::string(build::kAppScheme).c_str(), WebShellCallbacks::app_scheme,
                                         this, nullptr);
  webkit_web_context_register_uri_scheme(ctx, std::string(build::kToolScheme).c_str(), WebShellCallbacks::tool_scheme,
                                         this, nullptr);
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
  {
    std::lock_guard l(registry_lock_);
    for (auto& [label, rec] : views_)
      if (rec.view == requester) own = rec.bridge;
  }
  if (!own || !o_.assets) {
    finish_with(req, 404, "text/plain", "not found", std::nullopt);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(req);
  assets::Served s = assets::serve(*o_.assets, path ? path : "/", o_.policy);
  finish_with(req, s.status, s.content_type, std::move(s.body), s.csp);
}

}  // namespace kelm
