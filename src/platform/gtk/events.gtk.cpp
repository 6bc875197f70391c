// Events with JSON payloads to the bridged views: to one label, to the labels a pattern matches, to all.
#include "platform/gtk/webshell_impl.h"

namespace kelm {

void WebShell::emit_to(const std::string& label, const std::string& event, const OrderedJson& payload) {
  std::string text = payload.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  post([this, label, event, text] {
    WebKitWebView* v = nullptr;
    {
      std::lock_guard l(registry_lock_);
      auto it = views_.find(label);
      if (it == views_.end() || !it->second.bridge) return;
      v = it->second.view;
    }
    send_to_view(v, "return window.__kelmBridge && window.__kelmBridge.emit(name, payload);",
                 {{"name", event}, {"payload", text}});
  });
}

void WebShell::emit_matching(const std::string& pattern, const std::string& event, const OrderedJson& payload) {
  for (const auto& label : view_labels())
    if (glob_match(pattern, label)) emit_to(label, event, payload);
}

void WebShell::emit_all(const std::string& event, const OrderedJson& payload) {
  emit_matching("*", event, payload);
}

}  // namespace kelm
