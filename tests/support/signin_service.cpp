/*
 * Answers the sign-in and API routes of a CourseServer so that tests can run a whole sign-in
 * without a real service. `authorize` hands out a form and then a code tied to a challenge,
 * `token` trades that code for tokens, and `echo` checks the access token it is sent as a bearer.
 * Tests steer the answers through the script and read back counters and last-seen headers. The
 * handlers lock `m_` around this shared state; the mutex is not recursive, so code that holds it
 * must not call another method that locks.
 */
#include "support/signin_service.h"

#include "platform/crypto.h"
#include "platform/json.h"
#include "support/answers.h"

namespace {

using Answer = CourseServer::Answer;
using Seen = CourseServer::Seen;

std::string param(const Seen& s, const std::string& name) {
  auto it = s.query.find(name);
  return it == s.query.end() ? std::string() : it->second;
}


// Makes text fit for a double-quoted attribute value, where a bare quote would end the value. It
// goes through the input once, so the & of an entity it has just written is not escaped again:
// a"b&c becomes a&quot;b&amp;c.
std::string html_escape(const std::string& t) {
  std::string out;
  for (char c : t) {
    if (c == '"') out += "&quot;";
    else if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

// Percent-encodes byte by byte, so a UTF-8 character of two bytes becomes two escapes. The loop
// variable is unsigned because `isalnum` and the index into `hex` need a value that is not
// negative.
std::string form_escape(const std::string& t) {
  std::string out;
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : t) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') out += static_cast<char>(c);
    else {
      out += '%';
      // The high four bits come first, then the low four: '/' is 0x2F, which gives digits 2 and 15
      // and so %2F.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

// The handlers keep `this`, so the service must stay alive, at the same address, for as long as
// the server can call these routes.
SignInService::SignInService(CourseServer& server) {
  server.route(kSignHost, "/application/o/authorize/", [this](const Seen& s) { return authorize(s); });
  server.route(kSignHost, "/application/o/token/", [this](const Seen& s) { return token(s); });
  server.route(kSignHost, "/application/o/revoke/", [this](const Seen& s) { return revoke(s); });
  server.route(kApiHost, "/kelm-api/v1/", [this](const Seen& s) { return echo(s); });
}

// The last part is a fixed text and no real signature, so a reader can decode the payload but not
// verify the token. A different `n` makes two tokens of one user differ.
std::string SignInService::jwt_for(const std::string& user, int n) {
  kelm::Json head = {{"alg", "none"}, {"typ", "JWT"}};
  kelm::Json body = {{"preferred_username", user}, {"n", n}};
  return kelm::crypto::base64url_encode(head.dump()) + "." + kelm::crypto::base64url_encode(body.dump()) + ".sig";
}

void SignInService::script(Script s) {
  std::lock_guard l(m_);
  script_ = std::move(s);
}
SignInService::Script& SignInService::edit() { return script_; }
// Puts the script back to its defaults and forgets issued tokens, but leaves `n_` running, so a
// token from before the reset cannot turn up again as a new one.
void SignInService::reset() {
  std::lock_guard l(m_);
  script_ = Script{};
  codes_.clear();
  refresh_.clear();
  access_.clear();
  revoked_.clear();
  code_grants_ = refresh_grants_ = api_hits_ = 0;
  view_as_.reset();
  bearer_.reset();
  idem_.reset();
}

int SignInService::code_grants() const {
  std::lock_guard l(m_);
  return code_grants_;
}
int SignInService::refresh_grants() const {
  std::lock_guard l(m_);
  return refresh_grants_;
}
std::vector<std::string> SignInService::revoked() const {
  std::lock_guard l(m_);
  return revoked_;
}
std::string SignInService::issue_refresh(const std::string& user) {
  std::lock_guard l(m_);
  // Codes, access tokens and refresh tokens draw on the same counter. After a fresh start one
  // sign-in gives code-1, an access token with n = 2, and rt-3.
  std::string t = "rt-" + std::to_string(++n_);
  refresh_.emplace_back(t, user);
  return t;
}
std::string SignInService::issue_access(const std::string& user) {
  std::lock_guard l(m_);
  std::string t = jwt_for(user, ++n_);
  access_.insert(t);
  return t;
}
bool SignInService::accepts(const std::string& access) const {
  std::lock_guard l(m_);
  return access_.contains(access);
}
std::optional<std::string> SignInService::last_view_as() const {
  std::lock_guard l(m_);
  return view_as_;
}
std::optional<std::string> SignInService::last_bearer() const {
  std::lock_guard l(m_);
  return bearer_;
}
std::optional<std::string> SignInService::last_idempotency_key() const {
  std::lock_guard l(m_);
  return idem_;
}
int SignInService::api_hits() const {
  std::lock_guard l(m_);
  return api_hits_;
}

// A GET gets the form; another method counts as the form being sent and is redirected with a new
// code. The form's action has no query, so the hidden inputs are what carries the state, redirect
// URI and challenge over to that second request.
std::optional<Answer> SignInService::authorize(const Seen& s) {
  if (s.method == "GET") {
    Answer a;
    a.content_type = "text/html";
    a.body = "<!doctype html><html><body><form id=\"signin\" method=\"post\" action=\"/application/o/authorize/\">"
             "<input type=\"hidden\" name=\"state\" value=\"" + html_escape(param(s, "state")) + "\">"
             "<input type=\"hidden\" name=\"redirect_uri\" value=\"" + html_escape(param(s, "redirect_uri")) + "\">"
             "<input type=\"hidden\" name=\"code_challenge\" value=\"" + html_escape(param(s, "code_challenge")) +
             "\"><input name=\"username\" id=\"username\" value=\"sam\"><button id=\"go\">Sign in</button>"
             "</form></body></html>";
    return a;
  }
  std::string code;
  {
    std::lock_guard l(m_);
    code = "code-" + std::to_string(++n_);
    codes_.emplace_back(code, Code{param(s, "code_challenge"), param(s, "username")});
  }
  Answer a;
  a.status = 302;
  a.content_type = "text/plain";
  // The state is escaped because it becomes part of a query. The redirect URI goes in as received
  // and must have no query of its own, since "?code=" is added to it.
  a.headers = {{"Location", param(s, "redirect_uri") + "?code=" + code + "&state=" + form_escape(param(s, "state"))}};
  return a;
}

// Counts the grant first, so scripted failures show up in the counters too. A scripted status
// comes before a scripted body, and both come before the grant is looked at, so they use up no
// code.
std::optional<Answer> SignInService::token(const Seen& s) {
  std::lock_guard l(m_);
  std::string grant = param(s, "grant_type");
  if (grant == "refresh_token") ++refresh_grants_;
  if (grant == "authorization_code") ++code_grants_;
  if (script_.token_status != 200) return answers::reply(script_.token_status, {{"error", "invalid_grant"}});
  if (script_.token_body) {
    Answer a;
    a.body = *script_.token_body;
    return a;
  }
  std::string user;
  bool rotate = true;
  if (grant == "authorization_code") {
    auto it = std::find_if(codes_.begin(), codes_.end(), [&](const auto& c) { return c.first == param(s, "code"); });
    if (it == codes_.end()) return answers::reply(400, {{"error", "invalid_grant"}});
    // The PKCE check: the unpadded base64url of the verifier's SHA-256 has to equal the challenge
    // stored by `authorize`. A wrong verifier leaves the code in place.
    auto h = kelm::crypto::sha256(param(s, "code_verifier"));
    if (kelm::crypto::base64url_encode(h.data(), h.size()) != it->second.challenge)
      return answers::reply(400, {{"error", "invalid_grant"}});
    user = it->second.user;
    // A code works once; a second try with it gets invalid_grant. `user` is copied first, as the
    // erase ends `it`.
    codes_.erase(it);
  } else if (grant == "refresh_token") {
    std::string rt = param(s, "refresh_token");
    auto it = std::find_if(refresh_.begin(), refresh_.end(), [&](const auto& r) { return r.first == rt; });
    if (it == refresh_.end() || std::find(revoked_.begin(), revoked_.end(), rt) != revoked_.end())
      return answers::reply(400, {{"error", "invalid_grant"}});
    user = it->second;
    // With the default script a refresh answers no new refresh token and the caller keeps its old
    // one. A code grant leaves `rotate` true, so there `send_refresh` alone decides.
    rotate = script_.rotate_refresh;
  } else {
    return answers::reply(400, {{"error", "unsupported_grant_type"}});
  }
  std::string access = jwt_for(user, ++n_);
  access_.insert(access);
  kelm::Json out = {{"access_token", access}, {"token_type", "Bearer"}};
  if (script_.expires_in) out["expires_in"] = *script_.expires_in;
  if (script_.send_refresh && rotate) {
    std::string rt = "rt-" + std::to_string(++n_);
    refresh_.emplace_back(rt, user);
    out["refresh_token"] = rt;
  }
  return answers::reply(200, out);
}

// Notes the token without checking that it was issued. `token` looks in this list on a refresh
// grant; `access_` is not changed here.
std::optional<Answer> SignInService::revoke(const Seen& s) {
  std::lock_guard l(m_);
  revoked_.push_back(param(s, "token"));
  Answer a;
  a.body = "";
  return a;
}

std::optional<Answer> SignInService::echo(const Seen& s) {
  std::lock_guard l(m_);
  ++api_hits_;
  // Overwritten on each request, so a request without the header clears what an earlier one left.
  view_as_ = s.header("x-kelm-view-as");
  idem_ = s.header("idempotency-key");
  auto auth = s.header("authorization").value_or("");
  bearer_ = auth.rfind("Bearer ", 0) == 0 ? std::optional(auth.substr(7)) : std::nullopt;
  // One scripted status is used up per request, before the bearer is checked. With 503 and 200
  // queued, the first request gets 503 whatever its token, and the second goes on to the token
  // check.
  if (!script_.api_statuses.empty()) {
    int st = script_.api_statuses.front();
    script_.api_statuses.pop_front();
    if (st != 200) {
      Answer a;
      a.status = st;
      a.body = script_.api_error_body.value_or("{\"error\":\"scripted\"}");
      return a;
    }
  }
  if (!bearer_ || !access_.contains(*bearer_)) return answers::reply(401, {{"error", "not signed in"}});
  kelm::Json out = {{"method", s.method}, {"path", s.path}, {"user", "ok"}};
  if (!s.body.empty()) out["body"] = s.body;
  return answers::reply(200, out);
}
