// The kelmtool scheme's GTK side: each request handed to the core's handler with the requesting view's label and
// its body (read on a worker thread), and the core's answer, whenever and from whichever thread it comes, finished
// on the main thread with its status and headers in order.
#include "platform/gtk/webshell_impl.h"

namespace kelm {

namespace {

// A bridge body is at most 200,000 bytes; one byte more is enough to know it is too long.
constexpr gsize kBodyReadLimit = 200'001;

struct ToolRequest {
  WebShell* shell = nullptr;
  GRef<WebKitURISchemeRequest> req;
  GRef<GInputStream> stream;
  SchemeRequest request;
};

void finish(WebKitURISchemeRequest* req, const SchemeResponse& r) {
  GBytesPtr bytes(g_bytes_new(r.body.data(), r.body.size()));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto resp = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(r.body.size())));
  webkit_uri_scheme_response_set_status(resp.get(), static_cast<guint>(r.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(resp.get(), value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(resp.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(req, resp.get());
}

// The request's reference travels as a plain pointer and is dropped on the main thread, where WebKit's objects
// must be finalised.
void hand_over(WebShell* shell, const GRef<WebKitURISchemeRequest>& req, SchemeRequest request) {
  auto* held = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(req.get()));
  auto respond = [shell, held](SchemeResponse r) {
    auto done = [held, answer = std::move(r)] {
      finish(held, answer);
      g_object_unref(held);
    };
    if (shell->on_main_thread())
      done();
    else
      shell->post(std::move(done));
  };
  shell->options().tool_scheme(std::move(request), std::move(respond));
}

void read_body(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* t = static_cast<ToolRequest*>(data);
  std::string& body = t->request.body;
  while (body.size() < kBodyReadLimit) {
    std::size_t at = body.size();
    body.resize(kBodyReadLimit);
    gssize n = g_input_stream_read(t->stream.get(), body.data() + at, kBodyReadLimit - at, nullptr, nullptr);
    body.resize(at + static_cast<std::size_t>(std::max<gssize>(n, 0)));
    if (n <= 0) break;
  }
  g_task_return_boolean(task, TRUE);
}

}  // namespace

void WebShellCallbacks::tool_scheme(WebKitURISchemeRequest* req, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  if (!shell->o_.tool_scheme) {
    GErrorPtr err(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(req, err.get());
    return;
  }
  SchemeRequest request;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(req);
  request.label = view ? shell->label_of(view) : std::string();
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  request.method = method ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(req);
  request.path = path ? path : "";
  GInputStream* body = webkit_uri_scheme_request_get_http_body(req);
  if (!body) return hand_over(shell, GRef<WebKitURISchemeRequest>::share(req), std::move(request));
  auto* t = new ToolRequest{shell, GRef<WebKitURISchemeRequest>::share(req), GRef<GInputStream>::adopt(body),
                            std::move(request)};
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* done = static_cast<ToolRequest*>(g_task_get_task_data(G_TASK(result)));
        hand_over(done->shell, done->req, std::move(done->request));
      },
      nullptr);
  g_task_set_task_data(task, t, [](gpointer p) { delete static_cast<ToolRequest*>(p); });
  g_task_run_in_thread(task, read_body);
  g_object_unref(task);
}

}  // namespace kelm
