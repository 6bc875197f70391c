#pragma once
// The command table and the road of one page call. Each module registers its commands once, from its
// register_<module>_commands, through typed templates: the row names the shared states and the arguments in the
// order they are read, and the body gets plain values and answers `Result<T>`:
//
//   using namespace cmd;
//   c.quick("set_language", reads(shared<Studio>("studio"), arg<std::string>("language")),
//           [](Studio& studio, const std::string& language) -> Result<void> { ... });
//
// quick bodies run on the main thread, task bodies are coroutines on the runtime, blocking bodies run on the
// blocking pool. Reading stops at the first state or argument that fails, whose error text is the answer.
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/blocking.h"
#include "platform/ipc.h"
#include "platform/runtime.h"
#include "platform/try.h"

namespace kelm {

template <class T>
using Result = std::expected<T, std::string>;

// The error answer of a command or a step: `return fail(kNotAPanel);`
inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }
inline std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }
inline std::unexpected<std::string> fail(const char* text) { return std::unexpected(std::string(text)); }

enum class CommandKind { quick, task };

using QuickBody = std::function<Answer(const Call&)>;
using TaskBody = std::function<rt::Awaitable<Answer>(Call)>;

namespace cmd {

// What a command reads before its body runs.
template <class T>
struct SharedState {
  std::string_view param;  // named in the error when the state is not registered
};
template <class T>
struct Argument {
  std::string_view key;
};
// The call itself (its name, its view, its window), for bodies that need them. Not for blocking bodies.
struct Caller {};

template <class T>
constexpr SharedState<T> shared(std::string_view param) {
  return {param};
}
template <class T>
constexpr Argument<T> arg(std::string_view key) {
  return {key};
}
inline constexpr Caller caller{};
// A required text argument moved out of the call rather than copied, for texts that may run to megabytes. Only
// task and blocking commands own their call, so only they can take one.
struct TakenText {
  std::string_view key;
};
constexpr TakenText taken_text(std::string_view key) { return {key}; }

template <class... P>
struct Reads {
  std::tuple<P...> params;
};
template <class... P>
constexpr Reads<P...> reads(P... params) {
  return {{params...}};
}

// How one read is held between reading and the body, and how the body receives it.
template <class P>
struct Reader;
template <class T>
struct Reader<SharedState<T>> {
  using Held = std::shared_ptr<T>;
  static Result<Held> read(const Call& c, const SharedState<T>& p) { return state<T>(c, p.param); }
  static T& pass(Held& h, const Call&) { return *h; }
};
template <class T>
struct Reader<Argument<T>> {
  using Held = T;
  static Result<Held> read(const Call& c, const Argument<T>& p) { return args::read<T>(c, p.key); }
  static T& pass(Held& h, const Call&) { return h; }
};
template <>
struct Reader<TakenText> {
  using Held = std::string;
  static Result<Held> read(Call& c, const TakenText& p) { return args::take_text(c, p.key); }
  static std::string& pass(Held& h, const Call&) { return h; }
};
template <>
struct Reader<Caller> {
  using Held = std::monostate;
  static Result<Held> read(const Call&, const Caller&) { return Held{}; }
  static const Call& pass(Held&, const Call& c) { return c; }
};

template <class... P>
using Held = std::tuple<typename Reader<P>::Held...>;

// Reads every state and argument in order; the first failure is the answer. A quick command's call is const, so a
// taken text there does not compile.
template <class C, class... P>
Result<Held<P...>> read_all(C& c, const Reads<P...>& r) {
  std::tuple<std::optional<typename Reader<P>::Held>...> parts;
  std::optional<std::string> error;
  auto one = [&]<std::size_t I>() {
    if (error) return;
    using Param = std::tuple_element_t<I, std::tuple<P...>>;
    auto v = Reader<Param>::read(c, std::get<I>(r.params));
    if (!v) error = std::move(v.error());
    else std::get<I>(parts).emplace(std::move(*v));
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) { (one.template operator()<I>(), ...); }(
      std::index_sequence_for<P...>{});
  if (error) return std::unexpected(std::move(*error));
  return std::apply([](auto&... p) { return Held<P...>(std::move(*p)...); }, parts);
}

// Calls the body with what was read, each as its reader passes it.
template <class... P, class F>
decltype(auto) call_body(const F& body, Held<P...>& held, const Call& c) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    return body(Reader<std::tuple_element_t<I, std::tuple<P...>>>::pass(std::get<I>(held), c)...);
  }(std::index_sequence_for<P...>{});
}

// A body's result as the page's answer: nothing becomes null, any value becomes its JSON.
template <class T>
Answer to_answer(Result<T> r) {
  if constexpr (std::is_void_v<T>) {
    TRY(std::move(r));
    return OrderedJson(nullptr);
  } else {
    return OrderedJson(TRY(std::move(r)));
  }
}

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<std::expected<T, std::string>> : std::true_type {};

}  // namespace cmd

// The command table: each module registers its commands once (register_<module>_commands). A registered
// name is also granted to the app's own views; nothing else is.
class Commands {
 public:
  // The raw forms, for bodies that answer in their own way (streams, answers written as text).
  void quick(std::string name, QuickBody body);
  void task(std::string name, TaskBody body);

  // Runs on the main thread: body(values...) -> Result<T>.
  template <class... P, class F>
  void quick(std::string name, cmd::Reads<P...> reads, F body) {
    static_assert(cmd::IsResult<std::invoke_result_t<F&, decltype(cmd::Reader<P>::pass(
                                                             std::declval<typename cmd::Reader<P>::Held&>(),
                                                             std::declval<const Call&>()))...>>::value,
                  "a quick body answers Result<T>");
    quick(std::move(name), [reads = std::move(reads), body = std::move(body)](const Call& call) -> Answer {
      auto held = TRY(cmd::read_all(call, reads));
      return cmd::to_answer(cmd::call_body<P...>(body, held, call));
    });
  }

  // A coroutine on the runtime: body(values...) -> rt::Awaitable<Result<T>>.
  template <class... P, class F>
  void task(std::string name, cmd::Reads<P...> reads, F body) {
    task(std::move(name), [reads = std::move(reads), body = std::move(body)](Call call) -> rt::Awaitable<Answer> {
      auto held = CO_TRY(cmd::read_all(call, reads));
      // Named before the co_await: g++ 12 destroys a temporary awaited in place twice.
      auto work = cmd::call_body<P...>(body, held, call);
      auto result = co_await std::move(work);
      co_return cmd::to_answer(std::move(result));
    });
  }

  // File, keychain or other blocking work: body(values...) -> Result<T>, run on the blocking pool once every state
  // and argument has been read. A body that throws answers the fixed failure text.
  template <class... P, class F>
  void blocking(std::string name, cmd::Reads<P...> reads, F body) {
    static_assert((!std::is_same_v<P, cmd::Caller> && ...), "a blocking body does not get the call");
    task(std::move(name), [reads = std::move(reads), body = std::move(body)](Call call) -> rt::Awaitable<Answer> {
      auto held = CO_TRY(cmd::read_all(call, reads));
      std::function<Answer()> job = [body, held = std::move(held)]() mutable -> Answer {
        return cmd::to_answer(cmd::call_body<P...>(body, held, Call{}));
      };
      co_return co_await run_blocking<OrderedJson>(std::move(job), call.cmd);
    });
  }

  bool has(std::string_view name) const;
  std::optional<CommandKind> kind(std::string_view name) const;
  std::vector<std::string> names() const;

  // Runs a quick command at once, or starts a task command detached on the runtime; false for an unknown name.
  // A body that throws is answered with kCoreFailureText and logged; the process goes on.
  bool dispatch(Call call) const;

 private:
  struct Entry {
    CommandKind kind;
    QuickBody quick;
    TaskBody task;
  };
  std::map<std::string, Entry, std::less<>> table_;
};

// The whole road of one page call: permission check, then the dispatcher; no exception leaves it. Runs on the main
// thread. `app_origin` is the origin of the app's own pages.
void handle_invoke(const Commands& table, Call call, std::string_view app_origin);

}  // namespace kelm
