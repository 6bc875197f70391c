#pragma once
// The invoke channel's model of one page call: the call, its exactly-once responder, the argument readers
// with the shell's error texts, the registry of shared states, and the permission check.
#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/json.h"

namespace kelm {

// A command's result: a JSON value for the page (records keep their field order; free-form maps built as Json
// keep their sorted keys), or an error text that rejects the page's promise.
using Answer = std::expected<OrderedJson, std::string>;

// An answer whose JSON text is already written (a long listing re-encoded straight from its files): the reply
// channel sends the text as it is instead of building and writing a value tree again.
OrderedJson raw_json_answer(std::string text);
OrderedJson raw_json_answer(std::vector<std::uint8_t> text);
bool is_raw_json_answer(const OrderedJson& v);
// The text of a raw answer (empty for any other value).
std::string_view raw_json_text(const OrderedJson& v);
// The JSON text the page receives for an answer's value.
std::string answer_text(const OrderedJson& v);

// Answers a page call exactly once; later answers are dropped. Safe to call from any thread.
class Responder {
 public:
  explicit Responder(std::function<void(Answer)> send) : send_(std::move(send)) {}
  void operator()(Answer a);
  bool answered() const { return done_.load(); }

 private:
  std::function<void(Answer)> send_;
  std::atomic<bool> done_{false};
};

// Raw bytes, when the page sent a body of bytes instead of JSON.
using Bytes = std::vector<std::uint8_t>;

struct Call {
  std::string cmd;
  std::variant<Json, Bytes> payload = Json::object();
  // The payload's JSON text as the page sent it, until decode_payload reads it into `payload`: task commands
  // decode it on the runtime, never on the main thread.
  std::optional<std::string> payload_text;
  std::string label;   // the calling web view
  std::string window;  // the window that holds it
  std::string origin;  // the calling page's origin, e.g. "kelmtool://localhost"
  std::shared_ptr<Responder> respond = std::make_shared<Responder>([](Answer) {});

  void answer(Answer a) const { (*respond)(std::move(a)); }
};

// Deepest nesting a call's argument may have; deeper values are refused before anything is built from them.
inline constexpr std::size_t kMaxArgumentDepth = 128;
// Reads `payload_text` into `payload` (nothing to do without one). A lone UTF-16 surrogate escape reads as
// U+FFFD, as the page's own string conversion does. Fails with the invalid-arguments text naming the key and
// the command when a value nests deeper than kMaxArgumentDepth, a number is too large for a double, or the text is
// not JSON alone (anything after the value, a NUL anywhere). Throws nothing of the JSON reader's.
std::expected<void, std::string> decode_payload(Call& c);
// Rewrites each lone surrogate escape (\uD800-\uDFFF without its pair) of a JSON text as \uFFFD, in place.
void replace_lone_surrogates(std::string& json_text);
// At most this many bytes of what the caller sent are echoed in an error text.
inline constexpr std::size_t kEchoMax = 200;
// The caller's text for an error: whole when short, else cut at a character boundary and marked with "…".
std::string echo(std::string_view input);

// Arguments too large for a script message travel as the body of a POST to the app's own scheme; the call then
// names the body by the token that request answered, written after kCallBodyMark where the arguments' text would
// be. A token is random, single-use, bound to the view that sent the body, and lapses after kCallBodyLifetime.
inline constexpr char kCallBodyMark = '\x1e';
inline constexpr std::chrono::seconds kCallBodyLifetime{30};
class CallBodies {
 public:
  using Clock = std::chrono::steady_clock;
  // Keeps a body sent by the view `label`; answers its token.
  std::string put(std::string label, std::string body, Clock::time_point now = Clock::now());
  // The body of `token` if the view `label` sent it and it has not lapsed; a body is handed out once.
  std::optional<std::string> take(std::string_view token, std::string_view label, Clock::time_point now = Clock::now());
  std::size_t size() const;

 private:
  struct Held {
    std::string label;
    std::string body;
    Clock::time_point expires;
  };
  void drop_lapsed(Clock::time_point now);
  mutable std::mutex m_;
  std::map<std::string, Held, std::less<>> held_;
};
CallBodies& call_bodies();  // process-wide

// A rejection that carries a JSON record rather than a text: the page's promise rejects with the record itself.
// (The reply channel carries text; a record travels behind a record-separator mark.)
std::string record_rejection(const OrderedJson& record);
// The record a rejection carries, if it is one.
std::optional<OrderedJson> rejection_record(std::string_view error);

// A streamed-answer channel handed over by the page ("__CHANNEL__:<n>").
struct Channel {
  std::uint64_t id = 0;
  std::string label;  // the view that owns it
};

// A JSON object argument whose fields the owning subsystem reads itself.
struct JsonObject {
  Json value;
};

namespace args {

std::string invalid_args(std::string_view key, std::string_view cmd, std::string_view reason);
// The JSON reader's description of a value, as in "invalid type: <this>, expected ...".
std::string describe(const Json& v);

// Reads one argument by key. Defined for: std::string, bool, std::uint32_t, std::uint64_t, double (each also
// as std::optional, where a missing key and null both mean absent), std::vector<std::string>, Json,
// std::optional<Json>, JsonObject and Channel.
template <class T>
std::expected<T, std::string> read(const Call& c, std::string_view key);

#define KELM_ARG_READER(T) \
  template <>              \
  std::expected<T, std::string> read<T>(const Call& c, std::string_view key);
KELM_ARG_READER(std::string)
KELM_ARG_READER(std::optional<std::string>)
KELM_ARG_READER(bool)
KELM_ARG_READER(std::optional<bool>)
KELM_ARG_READER(std::uint32_t)
KELM_ARG_READER(std::optional<std::uint32_t>)
KELM_ARG_READER(std::uint64_t)
KELM_ARG_READER(std::optional<std::uint64_t>)
KELM_ARG_READER(double)
KELM_ARG_READER(std::optional<double>)
KELM_ARG_READER(std::vector<std::string>)
KELM_ARG_READER(Json)
KELM_ARG_READER(std::optional<Json>)
KELM_ARG_READER(JsonObject)
KELM_ARG_READER(Channel)
#undef KELM_ARG_READER

// Reads a required text argument by moving it out of the call, so a text of tens of megabytes is not copied; the
// call keeps an empty text in its place. Anything but a text goes to read<std::string> for its error.
std::expected<std::string, std::string> take_text(Call& c, std::string_view key);

// Reads several arguments in declared order; the first failure is the answer.
template <class... T, class... K>
std::expected<std::tuple<T...>, std::string> read_all(const Call& c, K... keys) {
  static_assert(sizeof...(T) == sizeof...(K));
  std::tuple<std::optional<T>...> parts;
  std::string error;
  bool ok = true;
  auto one = [&]<std::size_t I>(std::string_view key) {
    if (!ok) return;
    using V = std::tuple_element_t<I, std::tuple<T...>>;
    auto r = read<V>(c, key);
    if (!r) {
      ok = false;
      error = r.error();
      return;
    }
    std::get<I>(parts).emplace(std::move(*r));
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (one.template operator()<I>(std::string_view(keys)), ...);
  }(std::index_sequence_for<T...>{});
  if (!ok) return std::unexpected(error);
  return std::apply([](auto&... p) { return std::tuple<T...>(std::move(*p)...); }, parts);
}

}  // namespace args

// The registry of shared states, looked up by type. Registering a type twice keeps the first value.
class States {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard l(m_);
    map_.try_emplace(std::type_index(typeid(T)), std::move(value));
  }
  template <class T>
  std::shared_ptr<T> find() const {
    std::lock_guard l(m_);
    auto it = map_.find(std::type_index(typeid(T)));
    if (it == map_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(it->second);
  }
  void clear() {
    std::lock_guard l(m_);
    map_.clear();
  }

 private:
  mutable std::mutex m_;
  std::map<std::type_index, std::any> map_;
};

States& states();  // process-wide registry

// The state reader: the registered state, or the shell's state error naming the parameter and command.
template <class T>
std::expected<std::shared_ptr<T>, std::string> state(const Call& c, std::string_view param) {
  if (auto s = states().find<T>()) return s;
  return std::unexpected("state not managed for parameter `" + std::string(param) + "` on command `" + c.cmd +
                         "`; it must be registered before the command runs");
}

// Glob over a whole label: '*' matches any run of characters, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text);

namespace permissions {
// The web-view label patterns that may call commands.
inline constexpr std::string_view kGrantedViews[] = {"own-app-*", "shell"};
std::string refusal(std::string_view cmd);  // "Command {} not allowed by ACL"
std::string not_found(std::string_view cmd);  // "Command {} not found"
// True when a view with this label, showing a page of `origin`, may call commands at all. `app_origin` is the
// origin of the app's own pages.
bool view_granted(std::string_view label, std::string_view origin, std::string_view app_origin);
// The origin of an address as the check compares it: "scheme://host[:port]" in lower case; "" without a host.
std::string origin_of(std::string_view url);
// The opener's scope: mailto:*, tel:*, http://*, https://*.
bool opener_allows(std::string_view url);
}  // namespace permissions

}  // namespace kelm
