/*
 * Plays the course assistant: a POST is checked for a bearer the sign-in service accepts,
 * recorded, then answered from a queue for ask or with a fixed mark for marks. The queue, the
 * record and the count of refusals share one mutex, so a test can script and read them while
 * requests come in.
 */
#include "support/assistant_route.h"

#include <nlohmann/json.hpp>

namespace {
CourseServer::Answer plain(int status, std::string body) {
  CourseServer::Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}
}  // namespace

AssistantRoute::AssistantRoute(CourseServer& server, SignInService& service) : service_(service) {
  server.route(SignInService::kApiHost, "/kelm-api/v1/courses/",
               [this](const CourseServer::Seen& s) { return ask(s); });
}

void AssistantRoute::script(std::deque<CourseServer::Answer> answers) {
  std::lock_guard l(m_);
  answers_ = std::move(answers);
}

CourseServer::Answer AssistantRoute::stream(const std::string& body, std::size_t piece) {
  CourseServer::Answer a;
  a.content_type = "application/x-ndjson";
  // Ten bytes with a piece of 4 give pieces of 4, 4 and 2, and may split a line or a character.
  // The piece size must be above zero or the loop never advances.
  for (std::size_t at = 0; at < body.size(); at += piece) a.pieces.push_back(body.substr(at, piece));
  if (a.pieces.empty()) a.body = body;
  return a;
}

void AssistantRoute::reset() {
  std::lock_guard l(m_);
  answers_.clear();
  asked_.clear();
  refused_ = 0;
}

std::vector<AssistantRoute::Asked> AssistantRoute::asked() const {
  std::lock_guard l(m_);
  return asked_;
}

int AssistantRoute::refused() const {
  std::lock_guard l(m_);
  return refused_;
}

std::optional<CourseServer::Answer> AssistantRoute::ask(const CourseServer::Seen& s) {
  bool is_ask = s.path.ends_with("/ask"), is_marks = s.path.ends_with("/marks");
  // Other requests under this prefix get no answer from here.
  if (s.method != "POST" || (!is_ask && !is_marks)) return std::nullopt;
  std::string auth = s.header("authorization").value_or("");
  std::string bearer = auth.starts_with("Bearer ") ? auth.substr(7) : "";
  std::lock_guard l(m_);
  // Refused requests are counted but not added to the record, and leave the queue untouched.
  if (!service_.accepts(bearer)) {
    ++refused_;
    return plain(401, R"({"error":"expired"})");
  }
  asked_.push_back({s.path, s.body, bearer});
  if (is_marks) {
    auto req = nlohmann::json::parse(s.body, nullptr, false);
    // Echoes the request's answer text; a body that is not a JSON object, or has no answer, echoes
    // empty text.
    nlohmann::json out = {{"marks", nlohmann::json::array({{{"x", 1}, {"y", 2}}})},
                          {"answer", req.is_object() ? req.value("answer", "") : ""}};
    return plain(200, out.dump());
  }
  if (answers_.empty()) return plain(200, "");
  auto a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}
