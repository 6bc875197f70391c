#pragma once
// The course server's sign-in service and API gateway played on the HTTPS double: an authorize page with a form,
// the token endpoint for both grants (JWT-shaped access tokens), revocation, and an echo route under /v1/ that
// checks the bearer token and answers scripted statuses.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/course_server.h"

class SignInService {
 public:
  static constexpr const char* kSignHost = "sign.kelmtest.ac.in";
  static constexpr const char* kApiHost = "lessons.kelmtest.ac.in";
  static constexpr const char* kAuthBase = "https://sign.kelmtest.ac.in";
  static constexpr const char* kGateway = "https://lessons.kelmtest.ac.in/kelm-api";

  explicit SignInService(CourseServer& server);

  // A token whose payload is {"preferred_username": user, "n": n}.
  static std::string jwt_for(const std::string& user, int n);

  struct Script {
    int token_status = 200;                     // what the token endpoint answers (non-200: an error body)
    std::optional<std::string> token_body;      // answered as is instead of the made tokens
    bool rotate_refresh = false;                // a refresh grant answers a new refresh token
    bool send_refresh = true;                   // answers carry a refresh token at all
    std::optional<std::uint64_t> expires_in = 3600;
    std::deque<int> api_statuses;               // the echo route's next statuses (then 200)
    std::optional<std::string> api_error_body;  // body of a scripted failure
  };
  void script(Script s);
  Script& edit();  // while holding nothing else: tests change one member
  void reset();

  int code_grants() const;
  int refresh_grants() const;
  std::vector<std::string> revoked() const;
  // Makes a refresh token the service accepts, as if a sign-in had happened earlier.
  std::string issue_refresh(const std::string& user);
  // Makes an access token the gateway accepts.
  std::string issue_access(const std::string& user);
  // Whether the gateway accepts this access token (for other routes of the API host).
  bool accepts(const std::string& access) const;
  std::optional<std::string> last_view_as() const;
  std::optional<std::string> last_bearer() const;
  std::optional<std::string> last_idempotency_key() const;
  int api_hits() const;

 private:
  std::optional<CourseServer::Answer> authorize(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> token(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> revoke(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> echo(const CourseServer::Seen& s);

  mutable std::mutex m_;
  Script script_;
  struct Code {
    std::string challenge;
    std::string user;
  };
  std::vector<std::pair<std::string, Code>> codes_;
  std::vector<std::pair<std::string, std::string>> refresh_;  // token, user
  std::set<std::string> access_;
  std::vector<std::string> revoked_;
  int n_ = 0, code_grants_ = 0, refresh_grants_ = 0, api_hits_ = 0;
  std::optional<std::string> view_as_, bearer_, idem_;
};
