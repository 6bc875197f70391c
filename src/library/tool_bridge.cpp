/*
 * Answers a tool page's bridge requests. library_bridge_call sends each request to the trial's
 * sample data, to ask or to call, then passes the single result to the page through the request's
 * responder. Both ask and call are limited by the package's declared permissions and end in
 * deps.library_call, which server_library_call builds from the studio and the sign-in. Open
 * questions and the time each view's last one closed are kept in Packages, so they outlast a
 * single request.
 */
#include "library/tool_bridge.h"

#include <algorithm>
#include <array>

#include "servers/server_list.h"
#include "signin/api_client.h"

namespace kelm {

namespace {

constexpr std::array<std::string_view, 6> kAreas = {"ai", "teams", "dates", "handins", "project", "classlist"};

bool declares(const std::vector<std::string>& declared, std::string_view perm) {
  return std::find(declared.begin(), declared.end(), perm) != declared.end();
}

bool is_call_name(const Json& v) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  return s.size() <= 24 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '.'; });
}

rt::Awaitable<std::expected<Json, std::string>> ask(const BridgeDeps& deps, const BridgeRequest& req) {
  Json requested = req.body.is_object() && req.body.contains("perms") ? req.body["perms"] : Json();
  Json perms = declared_perms(requested, req.package->permissions);
  if (perms.empty()) co_return fail(kAskUndeclared);
  bool on_screen = deps.studio->shown_views.with([&](const auto& shown) { return shown.count(req.label) > 0; });
  if (!on_screen) co_return fail(kAskNotShown);
  std::uint64_t number = ++deps.packages->question_counter;
  auto signal = std::make_shared<QuestionSignal>();
  std::optional<std::string_view> refused = deps.packages->questions.with([&](auto& questions) {
    for (const auto& [n, q] : questions)
      if (q.label == req.label) return std::optional(kAskPending);
    // The pause counts from the moment the last question closed, not from when it was asked. With
    // the default of 60 seconds, an ask 59 seconds later is refused and one at 60 passes.
    bool too_soon = deps.packages->last_asked.with([&](auto& last) {
      auto it = last.find(req.label);
      return it != last.end() && deps.now() - it->second < deps.ask_spacing;
    });
    if (too_soon) return std::optional(kAskWait);
    questions.emplace(number, OpenQuestion(req.label, signal));
    return std::optional<std::string_view>();
  });
  if (refused) co_return fail(*refused);
  // Only the shell page answers questions; other pages (tools, panels showing outside content) never hear of them.
  if (deps.shell)
    deps.shell->emit_to("shell", "library-ask", Json{{"perms", perms}, {"req", number}, {"tool", req.tool_id}});
  auto until = std::chrono::steady_clock::now() + deps.question_limit;
  while (!signal->finished() && std::chrono::steady_clock::now() < until)
    co_await rt::sleep_for(std::chrono::milliseconds(50));
  // Runs after an answer and after a timeout alike. An entry left behind would make every later
  // ask from this view fail as pending.
  deps.packages->questions.with([&](auto& questions) { questions.erase(number); });
  deps.packages->last_asked.with([&](auto& last) { last[req.label] = deps.now(); });
  // The page receives the grants as the Library reports them now, not the answer itself, so a
  // timeout is not reported as a failure.
  co_return co_await deps.library_call(req.tool_id, "grants", Json::object());
}

rt::Awaitable<std::expected<Json, std::string>> call(const BridgeDeps& deps, const BridgeRequest& req) {
  if (!req.body.is_object() || !req.body.contains("call") || !is_call_name(req.body["call"]))
    co_return fail(kWhichCall);
  std::string name = req.body["call"].get<std::string>();
  // Names outside the known areas, such as "grants", have no area to check and go on to the
  // Library.
  if (auto area = call_area(name); area && !declares(req.package->permissions, *area)) co_return fail(kCallUndeclared);
  Json args = req.body.contains("args") ? req.body["args"] : Json::object();
  co_return co_await deps.library_call(req.tool_id, std::move(name), std::move(args));
}

}  // namespace

std::optional<std::string> call_area(std::string_view call) {
  std::string_view prefix = call.substr(0, call.find('.'));
  for (auto a : kAreas)
    if (prefix == a) return std::string(a);
  return std::nullopt;
}

// Keeps requested entries that are both a known area and declared, in their order and with
// repeats. Requesting ["teams", "x", 3] when ["teams", "x"] is declared gives ["teams"]. Anything
// but an array gives an empty list, which ask refuses.
Json declared_perms(const Json& requested, const std::vector<std::string>& declared) {
  Json out = Json::array();
  if (!requested.is_array()) return out;
  for (const auto& p : requested)
    if (p.is_string() && std::find(kAreas.begin(), kAreas.end(), p.get<std::string>()) != kAreas.end() &&
        declares(declared, p.get<std::string>()))
      out.push_back(p);
  return out;
}

std::pair<int, std::string> bridge_failure(std::string_view message) {
  if (message == kSignedOut) return {401, "signed-out"};
  if (message.starts_with('[')) {
    // For "[lib-ask-wait] ..." the bracket closes at index 13, so the 12 characters before it
    // become the code. A bracketed code without "lib-" or longer than 40 characters ends as
    // "other".
    std::size_t close = message.find(']');
    if (close != std::string_view::npos) {
      std::string_view code = message.substr(1, close - 1);
      if (code.starts_with("lib-") && code.size() >= 4 && code.size() <= 40)
        return {400, code == "lib-offline" ? "offline" : std::string(code)};
    }
  }
  if (message.starts_with("could not reach")) return {400, "offline"};
  return {400, "other"};
}

SchemeResponse bridge_answer(const std::expected<Json, std::string>& result) {
  if (result) return bridge_json_reply(200, *result);
  auto [status, code] = bridge_failure(result.error());
  return bridge_json_reply(status, Json{{"code", code}, {"error", result.error()}});
}

// Both parameters are taken by value so that they live in this coroutine's frame while ask and
// call, which only hold references to them, are suspended.
rt::Awaitable<void> library_bridge_call(BridgeDeps deps, BridgeRequest req) {
  std::expected<Json, std::string> result;
  if (req.trial)
    result = trial_answers(req.package->permissions, req.language, req.endpoint, req.body);
  else if (req.endpoint == "ask")
    result = co_await ask(deps, req);
  else if (req.endpoint == "call")
    result = co_await call(deps, req);
  else
    result = fail(kBridgeUnknown);
  req.respond(bridge_answer(result));
}

namespace {

rt::Awaitable<std::expected<Json, std::string>> post_library_call(Environment env, Auth& auth, Json body) {
  co_return co_await api_call(std::move(env), auth, "POST", "/v1/library/call", std::move(body));
}

}  // namespace

LibraryCall server_library_call(Studio& studio, Auth& auth) {
  // The environment is looked up at each call, so a later switch takes effect. The studio and the
  // sign-in are held by reference and must outlive the returned function.
  return [&studio, &auth](std::string tool, std::string call, Json args) {
    Json body{{"args", std::move(args)}, {"call", std::move(call)}, {"tool", std::move(tool)}};
    return post_library_call(current_environment(studio), auth, std::move(body));
  };
}

}  // namespace kelm
