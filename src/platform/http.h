#pragma once
// HTTPS clients over libcurl. A client is a set of settings plus a connection pool (a curl share handle) that
// every request made through it uses, from any thread. TLS always checks the server against the system's trust
// store; nothing here can switch that off.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime.h"

namespace kelm::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ClientSettings {
  std::chrono::milliseconds connect_timeout{0};              // 0: the library's default
  std::optional<std::chrono::milliseconds> request_timeout;  // whole request; none: no limit
  std::optional<std::chrono::seconds> idle_keep;             // how long an idle pooled connection is kept
  std::optional<std::string> user_agent;
  bool follow_redirects = false;
  long max_redirects = 10;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::optional<std::string> body;
  std::optional<std::chrono::milliseconds> timeout;  // replaces the client's whole-request time-out
};

struct ResponseHead {
  long status = 0;
  Headers headers;                                                 // of the final answer, names as sent
  std::optional<std::uint64_t> content_length;                     // when the answer declares it
  std::optional<std::string> header(std::string_view name) const;  // case-insensitive
};

enum class FailureKind { connect, timeout, tls, transport, stopped };

struct Failure {
  FailureKind kind = FailureKind::transport;
  std::string text;           // the library's description, e.g. "Connection timed out after 5001 milliseconds"
  bool body_started = false;  // the failure came while the body was being read
};

// Receives the answer as it arrives: the head once (before any body), then the body chunk by chunk. Returning
// false from either stops the transfer; the request then fails with FailureKind::stopped.
struct Sink {
  std::function<bool(const ResponseHead&)> on_head;
  std::function<bool(std::string_view)> on_chunk;
};

class Client {
 public:
  explicit Client(ClientSettings settings);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const ClientSettings& settings() const { return settings_; }

  // Sends one request and blocks until it ends. Runs on any thread.
  std::expected<ResponseHead, Failure> send_blocking(const Request& req, Sink& sink) const;
  // The whole answer in memory, refused past `cap` bytes (declared or read) with FailureKind::stopped.
  struct Whole {
    ResponseHead head;
    std::string body;
    bool too_large = false;
  };
  std::expected<Whole, Failure> fetch_blocking(const Request& req, std::size_t cap) const;

  // The same from a coroutine: the transfer runs on the blocking pool.
  rt::Awaitable<std::expected<ResponseHead, Failure>> send(Request req, std::shared_ptr<Sink> sink) const;
  rt::Awaitable<std::expected<Whole, Failure>> fetch(Request req, std::size_t cap) const;

 private:
  struct Pool;
  ClientSettings settings_;
  std::unique_ptr<Pool> pool_;
};

// The API client, for everything that carries the person's sign-in: connection set-up 15 s, idle connections
// kept 60 s, no whole-request limit (each caller sets its own), redirects followed up to 10.
const Client& build_api_client();
// The descriptor client, for public signed documents: whole request 10 s, connection set-up 5 s, user agent
// "Kelm-Studio/0.5.10", redirects never followed (a 3xx answer reaches the caller).
const Client& build_descriptor_client();

ClientSettings api_client_settings();
ClientSettings descriptor_client_settings();

}  // namespace kelm::http
