#pragma once
// The server API client: every call of the core and of the pages to a course server's gateway, with the
// person's token, the View-as role, the idempotency key, per-request time-outs, the one retry with a fresh token
// and one error record for every failure; and the `gateway` command through which the pages reach it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "signin/signin.h"
#include "platform/http.h"
#include "platform/json.h"

namespace kelm {

struct ApiError {
  std::string kind;  // http, signed_out, offline, other; invalid for the gateway's own refusals
  std::optional<std::uint16_t> status;
  std::optional<std::string> code;
  std::string message;
  std::optional<std::uint64_t> retry_after;
};

inline constexpr std::string_view kViewAsRefusal = "Not in View as: nothing you do here is real.";

// The View-as slot: one role for the whole process, never written to disk.
std::optional<std::string> current_view_as();
void set_view_as_slot(std::optional<std::string> role);
bool is_view_as_role(std::string_view role);

// 1 to 40 bytes: lower-case letters and digits in parts joined by single '-', beginning with a letter.
bool is_accepted_code(std::string_view code);
ApiError api_error_from_body(std::uint16_t status, const Json& body);
std::string api_error_text(const ApiError& e);
// The typed form: kind, status, code, message, retryAfter (nulls for what is absent).
void to_json(OrderedJson& j, const ApiError& e);
// The whole body as JSON; an empty body reads as null.
std::expected<Json, std::string> response_json(const http::Client::Whole& answer);
std::chrono::seconds api_timeout(std::string_view path, bool has_body);

rt::Awaitable<std::expected<Json, ApiError>> api_request(Environment env, Auth& auth, std::string method,
                                                         std::string path, std::optional<Json> body,
                                                         std::optional<std::string> key);
rt::Awaitable<std::expected<Json, std::string>> api_call(Environment env, Auth& auth, std::string method,
                                                         std::string path, std::optional<Json> body);

// The gateway's checks, in order: the key, the method, the route and query, the tool-call route. Answers the
// method to send.
std::expected<std::string, ApiError> gateway_check(const std::optional<std::string>& key,
                                                   const std::optional<std::string>& method, std::string_view path);

// gateway, set_view_as.
void register_api_client_commands(Commands& c);

}  // namespace kelm
