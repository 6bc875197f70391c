// The invoke channel: a reply-capable script message handler kept in the isolated world "kelm-bridge", the page
// calls it carries, their answers, and the streamed-answer channels fed through the same world.
#include "platform/buildconfig.h"
#include "platform/gtk/webshell_impl.h"

namespace kelm {

static_assert(build::kAppOrigin == "kelmapp://localhost" && kCallBodyPath == "/__call",
              "the bridge script names the call-body address");

// Runs in the isolated world "kelm-bridge" of the top frame only. Frames and the page's own scripts cannot see the
// message handler; the page reaches it through DOM events whose details are JSON strings.
const char* const kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelm;
  if (!handler) return;
  const send = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(detail) }));
  const failed = (id, error) => send('kelm:reply', { id, ok: false, error: String(error && error.message !== undefined ? error.message : error) });
  // A call is `{"id":…,"cmd":…}`, a newline, then the arguments' JSON text, which goes to the core as it is;
  // a plain `{id, cmd, args}` record is taken too.
  document.addEventListener('kelm:invoke', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const cut = detail.indexOf('\n');
    let request;
    try { request = JSON.parse(cut < 0 ? detail : detail.slice(0, cut)); } catch (_) { return; }
    if (!request || (typeof request.id !== 'string' && typeof request.id !== 'number')) return;
    const id = request.id;
    let head, args;
    try {
      args = cut >= 0 ? detail.slice(cut + 1) : request.args === undefined ? '{}' : JSON.stringify(request.args);
      head = JSON.stringify(String(request.cmd)) + '\n';
    } catch (error) { failed(id, error); return; }
    // Arguments over 256 KiB go first as the body of requests to the app's own scheme, in parts of at most 4 Mi
    // characters, read off the core's main thread; the call then carries only the body's token.
    if (typeof args === 'string' && args.length > 256 * 1024) {
      (async () => {
        let token = '';
        for (let at = 0; at < args.length;) {
          let end = Math.min(args.length, at + 4 * 1024 * 1024);
          // A surrogate pair stays within one part, so that each part is whole UTF-16.
          const last = args.charCodeAt(end - 1);
          if (end < args.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
          const r = await fetch('kelmapp://localhost/__call' + (token ? '/' + token : ''),
                                { method: 'POST', body: args.slice(at, end), cache: 'no-store' });
          if (!r.ok) throw new Error('the call could not be sent');
          token = await r.text();
          at = end;
        }
        return token;
      })().then((token) => post(id, head + '\x1e' + token), (error) => failed(id, error));
      return;
    }
    post(id, head + args);
  });
  const post = (id, message) => {
    let reply;
    try { reply = handler.postMessage(message); } catch (error) { failed(id, error); return; }
    reply.then(
      (text) => { try { send('kelm:reply', { id, ok: true, value: JSON.parse(text) }); } catch (error) { failed(id, error); } },
      (error) => {
        // The core's error texts arrive as JSON strings, so that every character survives the trip.
        let text = String(error && error.message !== undefined ? error.message : error);
        try { const t = JSON.parse(text); if (typeof t === 'string') text = t; } catch (_) { /* a text of the engine's own */ }
        let record;
        if (text.charCodeAt(0) === 0x1e) { try { record = JSON.parse(text.slice(1)); } catch (_) { record = undefined; } }
        send('kelm:reply', { id, ok: false, error: record !== undefined ? record : text });
      });
  };
  window.__kelmBridge = Object.freeze({
    emit(name, payload) { send('kelm:event', { event: name, payload: JSON.parse(payload) }); return true; },
    channel(id, message) { send('kelm:channel', { id: Number(id), message: JSON.parse(message) }); return true; },
  });
})();)JS";

gboolean WebShellCallbacks::message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer view) {
  auto* shell = static_cast<WebShell*>(g_object_get_data(G_OBJECT(view), "kelm-shell"));
  if (shell) shell->on_message(WEBKIT_WEB_VIEW(view), value, reply);
  return TRUE;
}

void WebShell::on_message(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply) {
  Call call;
  call.label = label_of(view);
  {
    std::lock_guard l(registry_lock_);
    if (auto it = views_.find(call.label); it != views_.end()) call.window = it->second.window;
  }
  const char* uri = webkit_web_view_get_uri(view);
  call.origin = permissions::origin_of(uri ? uri : "");
  // The reference travels to the delivery as a plain pointer and is dropped there: its count is not atomic, so
  // only the main thread may release it.
  webkit_script_message_reply_ref(reply);
  // So is the page's script context: the responder may be destroyed on the thread that answered, and the engine's
  // context must never be released off the main thread, or the page's values die under it.
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  call.respond = std::make_shared<Responder>([this, reply, js](Answer a) {
    // The reply object is bound to the sending document, so a late answer can never land in a later page.
    auto deliver = [reply, js, a = std::move(a)]() {
      ScriptReplyPtr held(reply);
      auto context = GRef<JSCContext>::adopt(js);
      if (a) {
        GBytesPtr bytes;
        if (is_raw_json_answer(*a)) {
          // A long listing's text goes to the view as it is, without a copy.
          std::string_view raw = raw_json_text(*a);
          bytes.reset(g_bytes_new_static(raw.data(), raw.size()));
        } else {
          auto* text = new std::string(answer_text(*a));
          bytes.reset(g_bytes_new_with_free_func(text->data(), text->size(),
                                                 [](gpointer p) { delete static_cast<std::string*>(p); }, text));
        }
        GRef<JSCValue> out = GRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(context.get(), bytes.get()));
        webkit_script_message_reply_return_value(reply, out.get());
      } else {
        // Sent as a JSON string: the engine takes the message as a C string, and an error text may hold a NUL.
        std::string text = Json(a.error()).dump(-1, ' ', false, Json::error_handler_t::replace);
        webkit_script_message_reply_return_error_message(reply, text.c_str());
      }
    };
    if (on_main_thread())
      deliver();
    else
      post(std::move(deliver));
  });
  // The message is the command name as a JSON string, a newline, then the arguments' JSON text. Only the name is
  // read here: the arguments are decoded where the command runs.
  std::string message;
  if (jsc_value_is_string(value)) {
    GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    if (data) message.assign(data, size);
  }
  std::size_t cut = message.find('\n');
  Json name;
  if (cut != std::string::npos) {
    std::string literal = message.substr(0, cut);
    replace_lone_surrogates(literal);
    name = Json::parse(literal, nullptr, false);
  }
  if (!name.is_string()) {
    call.answer(std::unexpected(std::string("malformed call")));
    return;
  }
  call.cmd = name.get<std::string>();
  message.erase(0, cut + 1);
  if (!message.empty() && message[0] == kCallBodyMark) {
    // Large arguments came ahead as a request body; only the view that sent them may name them, once.
    auto body = call_bodies().take(std::string_view(message).substr(1), call.label);
    if (!body) {
      call.answer(std::unexpected(std::string("malformed call")));
      return;
    }
    message = std::move(*body);
  }
  call.payload_text = std::move(message);
  if (o_.on_invoke)
    o_.on_invoke(std::move(call));
  else
    call.answer(std::unexpected(permissions::refusal(call.cmd)));
}

void WebShell::send_to_view(WebKitWebView* view, const char* body,
                            std::initializer_list<std::pair<const char*, std::string>> args) {
  GVariantDict d;
  g_variant_dict_init(&d, nullptr);
  for (const auto& [name, value] : args) g_variant_dict_insert(&d, name, "s", value.c_str());
  // The dictionary's floating value is taken by the call.
  webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_dict_end(&d), kBridgeWorld, nullptr, nullptr,
                                                 nullptr, nullptr);
}

void WebShell::send_channel(const std::string& label, std::uint64_t channel, const Json& message) {
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  post([this, label, channel, text] {
    WebKitWebView* v = view(label);
    if (!v) return;
    send_to_view(v, "return window.__kelmBridge && window.__kelmBridge.channel(id, message);",
                 {{"id", std::to_string(channel)}, {"message", text}});
  });
}

}  // namespace kelm
