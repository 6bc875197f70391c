// The web-process module of the studio's views: stops a main-frame request that the studio has refused before it
// leaves (see main_frame_guard.h). It knows nothing of the rules; it only holds the studio's verdicts.
#include "platform/gtk/webext/main_frame_guard.h"

#include <webkit2/webkit-web-extension.h>

#include <set>
#include <string>

namespace {

using kelm::webext::kRefusedMessage;
using kelm::webext::kStoppedAddress;
using kelm::webext::kVerdictMessage;

using Refused = std::set<std::string>;

Refused& refused_of(WebKitWebPage* page) {
  return *static_cast<Refused*>(g_object_get_data(G_OBJECT(page), "kelm-refused"));
}

gboolean on_verdict(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kVerdictMessage) != 0) return FALSE;
  GVariant* p = webkit_user_message_get_parameters(message);
  if (!p || !g_variant_is_of_type(p, G_VARIANT_TYPE("(sb)"))) return TRUE;
  const gchar* uri = nullptr;
  gboolean refused = FALSE;
  g_variant_get(p, "(&sb)", &uri, &refused);
  if (refused)
    refused_of(page).insert(uri);
  else
    refused_of(page).erase(uri);
  return TRUE;
}

// The main frame's own request: its provisional address is the page's address from the moment its load starts,
// before the first request goes; a frame inside the page never has the page's address as its request. Redirects are
// judged by the studio when their response arrives.
gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected, gpointer) {
  if (redirected) return FALSE;
  const gchar* uri = webkit_uri_request_get_uri(request);
  const gchar* page_uri = webkit_web_page_get_uri(page);
  if (!uri || !page_uri || g_strcmp0(uri, page_uri) != 0) return FALSE;
  Refused& refused = refused_of(page);
  auto it = refused.find(uri);
  if (it == refused.end()) return FALSE;
  std::string address = *it;
  refused.erase(it);
  // Not cancelled (an empty request loads a blank page over the one shown): sent where nothing answers.
  webkit_uri_request_set_uri(request, kStoppedAddress);
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kRefusedMessage, g_variant_new("(s)", address.c_str())), nullptr, nullptr, nullptr);
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_object_set_data_full(
      G_OBJECT(page), "kelm-refused", new Refused, +[](gpointer data) { delete static_cast<Refused*>(data); });
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_verdict), nullptr);
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
