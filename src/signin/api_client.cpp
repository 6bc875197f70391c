/*
 * Sends JSON requests to an environment's gateway with the signed-in user's token and turns
 * failures into ApiError. The gateway command first passes its key, method and path through
 * gateway_check, then calls api_request, which gets a token, sends, and tries a second time after
 * most 401 answers. A caller gets the error as plain text or, when it asks for the typed form, as
 * a JSON record. The role slot is shared by the whole process: while it is set, requests carry the
 * role and only GET is let through.
 */
#include "signin/api_client.h"

#include <cmath>

#include "core/guarded.h"

#include "platform/text.h"

namespace kelm {

namespace {

// The shift gives 268,435,456, which is 256 MiB when counted in bytes.
constexpr std::size_t kApiAnswerCap = 256u << 20;
constexpr std::string_view kNotAViewAsRole = "not a View as role";

// The role the studio views the platform as, for every server call.
Guarded<std::optional<std::string>>& view_as_slot() {
  static Guarded<std::optional<std::string>> slot;
  return slot;
}

// The kind "invalid" carries no status, as the request was refused before anything was sent.
ApiError invalid(std::string message) { return ApiError{"invalid", std::nullopt, std::nullopt, std::move(message), {}}; }

bool hex_digit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Passes "/v1/a%20b". Refuses "/v1/a%2Fb", whose segment decodes to one holding a slash,
// "/v1/%2e%2e", which decodes to "..", and "/v1/a%4", whose escape is cut short.
bool route_ok(std::string_view route) {
  if (route.size() <= 3 || !route.starts_with("/v1/")) return false;
  if (route.find("..") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < route.size(); ++i) {
    char ch = route[i];
    if (ascii_alnum(ch) || ch == '.' || ch == '_' || ch == '-' || ch == '/') continue;
    // A percent-escape lets a route carry a name with blanks or other characters; it must be whole.
    if (ch == '%' && i + 2 < route.size() && hex_digit(route[i + 1]) && hex_digit(route[i + 2])) {
      i += 2;
      continue;
    }
    return false;
  }
  // The leading slash is dropped so that the first segment is "v1" and not an empty one. A
  // trailing slash leaves an empty last segment and is refused.
  std::string_view rest = route.substr(1);
  while (true) {
    auto slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // What the server sees after decoding decides: no empty, ".", ".." or slash-holding segment.
    std::string decoded = url::percent_decode(part);
    if (decoded.empty() || decoded == "." || decoded == ".." || decoded.find('/') != std::string::npos) return false;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return true;
}

// An empty query passes. A second "?" and a "#" are not in the set, so the query can neither
// restart nor begin a fragment.
bool query_ok(std::string_view q) {
  for (char ch : q)
    if (!(ascii_alnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~' || ch == '%' || ch == '=' ||
          ch == '&' || ch == '+'))
      return false;
  return true;
}

// The key is put unchanged into the Idempotency-Key header, so blanks and line breaks are refused
// along with other characters.
bool key_ok(std::string_view key) {
  if (key.size() < 8 || key.size() > 100) return false;
  for (char ch : key)
    if (!(ascii_alnum(ch) || ch == '.' || ch == '_' || ch == ':' || ch == '-')) return false;
  return true;
}

}  // namespace

std::optional<std::string> current_view_as() {
  return view_as_slot().get();
}

// Stores whatever it is given; the set_view_as command checks the role with is_view_as_role before
// calling it.
void set_view_as_slot(std::optional<std::string> role) {
  view_as_slot().set(std::move(role));
}

bool is_view_as_role(std::string_view role) {
  return role == "student" || role == "faculty" || role == "hod" || role == "office";
}

// Accepts lower-case words and digits joined by single dashes, beginning with a letter, such as
// "step-up-required". "lib--x", "lib-" and "9a" fail.
bool is_accepted_code(std::string_view code) {
  if (code.empty() || code.size() > 40 || !(code[0] >= 'a' && code[0] <= 'z')) return false;
  bool after_dash = false;
  for (char ch : code) {
    if (ch == '-') {
      if (after_dash) return false;
      after_dash = true;
    } else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      after_dash = false;
    } else {
      return false;
    }
  }
  return !after_dash;
}

// Each field is taken only if it has the expected type, so a malformed body still gives an error
// with its status. A body that is not an object leaves the message "no answer".
ApiError api_error_from_body(std::uint16_t status, const Json& body) {
  ApiError e{"http", status, std::nullopt, "no answer", std::nullopt};
  if (!body.is_object()) return e;
  if (auto it = body.find("error"); it != body.end() && it->is_string()) e.message = it->get<std::string>();
  if (auto it = body.find("code"); it != body.end() && it->is_string() && is_accepted_code(it->get<std::string>()))
    e.code = it->get<std::string>();
  if (auto it = body.find("retryAfter"); it != body.end() && it->is_number()) {
    double s = it->get<double>();
    // Rounded up so that the wait is never shorter than asked: 1.2 becomes 2. The bounds come
    // before the cast and drop 0, negative and very large values.
    if (s > 0 && s < 10'000'000) e.retry_after = static_cast<std::uint64_t>(std::ceil(s));
  }
  return e;
}

// Only codes beginning with "lib-" or "crit-" are shown: code "lib-full", message "No room" and
// status 409 give "[lib-full] No room (409)". Another code is left out of the text.
std::string api_error_text(const ApiError& e) {
  if (e.kind == "http" && e.status) {
    std::string status = std::to_string(*e.status);
    if (e.code && (e.code->starts_with("lib-") || e.code->starts_with("crit-")))
      return "[" + *e.code + "] " + e.message + " (" + status + ")";
    return e.message + " (" + status + ")";
  }
  return e.message;
}

void to_json(OrderedJson& j, const ApiError& e) {
  j = {{"kind", e.kind},
       {"status", or_null(e.status)},
       {"code", or_null(e.code)},
       {"message", e.message},
       {"retryAfter", or_null(e.retry_after)}};
}

std::expected<Json, std::string> response_json(const http::Client::Whole& answer) {
  if (answer.too_large) return std::unexpected(std::string("the answer is too large"));
  // An empty body is no valid JSON and would fail to parse, yet it counts as null here, for
  // example after a 204 answer.
  if (answer.body.empty()) return Json(nullptr);
  try {
    return Json::parse(answer.body);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// The import path is tested first and gets its longer limit with or without a body.
std::chrono::seconds api_timeout(std::string_view path, bool has_body) {
  if (path.starts_with("/v1/courses/import-moodle")) return std::chrono::seconds(200);
  return std::chrono::seconds(has_body ? 120 : 40);
}

// The coroutine owns its copies of the environment, path, body and key while it waits, but auth is
// a reference and must outlive the call.
rt::Awaitable<std::expected<Json, ApiError>> api_request(Environment env, Auth& auth, std::string method,
                                                         std::string path, std::optional<Json> body,
                                                         std::optional<std::string> key) {
  // Read once, so the read-only test and the header of both attempts agree even if the role
  // changes during a wait.
  auto role = current_view_as();
  if (role && method != "GET")
    co_return std::unexpected(ApiError{"http", 403, std::string("view-as-read-only"), std::string(kViewAsRefusal), {}});
  std::string verb = method == "PUT" || method == "POST" || method == "DELETE" ? method : "GET";
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The last argument is true only in the second round, after the gateway answered 401 to the
    // first token.
    auto token = co_await access_token(auth, env, attempt == 1);
    if (!token) {
      const std::string& t = token.error();
      // The kind is derived from the wording of the error text, so changing that text in
      // access_token would change the kind reported here.
      std::string kind = t == kSignedOut ? "signed_out" : t.starts_with("could not reach") ? "offline" : "other";
      co_return std::unexpected(ApiError{kind, std::nullopt, std::nullopt, t, std::nullopt});
    }
    // Built anew in each round, because the request is moved into fetch and the second round needs
    // the new token.
    http::Request req;
    req.method = verb;
    req.url = env.gateway + path;
    if (body) {
      req.body = body->dump();
      req.headers.emplace_back("Content-Type", "application/json");
    }
    if (key) req.headers.emplace_back("Idempotency-Key", *key);
    if (role) req.headers.emplace_back("X-Kelm-View-As", *role);
    req.headers.emplace_back("Authorization", "Bearer " + *token);
    req.timeout = api_timeout(path, body.has_value());
    auto answer = co_await http::build_api_client().fetch(std::move(req), kApiAnswerCap);
    if (!answer)
      co_return std::unexpected(ApiError{"offline", std::nullopt, std::nullopt,
                                         "could not reach the Kelm gateway: " + answer.error().text, std::nullopt});
    // A body that is not JSON becomes null, so an error status that comes with an HTML page is
    // still reported by its status.
    Json value = response_json(*answer).value_or(Json(nullptr));
    auto status = static_cast<std::uint16_t>(answer->head.status);
    if (status == 401) {
      // This 401 asks for a further sign-in step and not for a new token, so it is returned with
      // its code instead of being tried again.
      if (value.is_object() && value.value("code", Json()) == Json("step-up-required"))
        co_return std::unexpected(api_error_from_body(status, value));
      if (attempt == 0) continue;
      co_return std::unexpected(ApiError{"signed_out", std::nullopt, std::nullopt, std::string(kSignedOut), {}});
    }
    if (status < 200 || status > 299) co_return std::unexpected(api_error_from_body(status, value));
    co_return value;
  }
  co_return std::unexpected(ApiError{"signed_out", std::nullopt, std::nullopt, std::string(kSignedOut), {}});
}

// Sends no idempotency key and reduces the error to its text; a caller that needs the status or
// code uses api_request.
rt::Awaitable<std::expected<Json, std::string>> api_call(Environment env, Auth& auth, std::string method,
                                                         std::string path, std::optional<Json> body) {
  auto r = co_await api_request(std::move(env), auth, std::move(method), std::move(path), std::move(body),
                                std::nullopt);
  if (!r) co_return std::unexpected(api_error_text(r.error()));
  co_return std::move(*r);
}

// Returns the method to send, GET when none was given. Names are compared exactly, so "get" is
// refused. The route and the query are checked separately, split at the first "?".
std::expected<std::string, ApiError> gateway_check(const std::optional<std::string>& key,
                                                   const std::optional<std::string>& method, std::string_view path) {
  if (key && !key_ok(*key)) return std::unexpected(invalid("not a send's key"));
  std::string verb = method.value_or("GET");
  if (verb != "GET" && verb != "PUT" && verb != "POST" && verb != "DELETE")
    return std::unexpected(invalid("not a gateway method"));
  auto q = path.find('?');
  std::string_view route = path.substr(0, q);
  std::string_view query = q == std::string_view::npos ? std::string_view() : path.substr(q + 1);
  if (!route_ok(route) || !query_ok(query)) return std::unexpected(invalid("not a gateway route"));
  std::string_view trimmed = route;
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  if (trimmed.starts_with("/v1/library/call"))
    return std::unexpected(invalid("a tool's call comes only through its own pane"));
  return verb;
}

void register_api_client_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.task("gateway",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("path"), arg<std::optional<S>>("method"),
               arg<std::optional<Json>>("body"), arg<std::optional<S>>("key"), arg<std::optional<bool>>("typed")),
         [](Studio& studio, Auth& auth, const S& path, const std::optional<S>& method, std::optional<Json>& body,
            const std::optional<S>& key, std::optional<bool> typed) -> rt::Awaitable<Result<Json>> {
           // A JSON null counts as no body; otherwise the request would carry the text "null" and
           // get the longer timeout.
           if (body && body->is_null()) body.reset();
           auto reject = [typed = typed.value_or(false)](const ApiError& e) {
             return fail(typed ? record_rejection(OrderedJson(e)) : api_error_text(e));
           };
           auto verb = gateway_check(key, method, path);
           if (!verb) co_return reject(verb.error());
           Environment env = current_environment(studio);
           auto r = co_await api_request(std::move(env), auth, *verb, path, std::move(body), key);
           if (!r) co_return reject(r.error());
           co_return std::move(*r);
         });

  // No role clears the slot and allows writing again. An unknown role is refused and leaves the
  // slot as it was. A request already under way keeps the role it started with.
  c.quick("set_view_as", reads(arg<std::optional<S>>("role")), [](const std::optional<S>& role) -> Result<void> {
    if (role && !is_view_as_role(*role)) return fail(kNotAViewAsRole);
    set_view_as_slot(role);
    return {};
  });
}

}  // namespace kelm
