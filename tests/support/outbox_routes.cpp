/*
 * Plays the receiving end of the outbox: each request passes a fixed series of checks, and a POST
 * that gets through them is stored as a delivery. Tests set the failures beforehand and read the
 * counts afterwards, under the same lock as the handler.
 */
#include "support/outbox_routes.h"

#include <nlohmann/json.hpp>

#include "support/answers.h"

OutboxRoutes::OutboxRoutes(CourseServer& server, SignInService& service) : service_(service) {
  server.route(SignInService::kApiHost, "/kelm-api/v1/", [this](const CourseServer::Seen& s) { return serve(s); });
}

CourseServer::Answer OutboxRoutes::failure(int status) {
  return answers::reply(status, {{"error", "scripted failure"}});
}

CourseServer::Answer OutboxRoutes::too_many(int retry_after_seconds) {
  auto a = answers::reply(429, {{"error", "slow down"}});
  a.headers.emplace_back("Retry-After", std::to_string(retry_after_seconds));
  return a;
}

CourseServer::Answer OutboxRoutes::dropped() {
  // Half a body and then the connection goes: the client never gets an answer.
  CourseServer::Answer a;
  a.pieces = {"{\"id\":"};
  a.cut = true;
  return a;
}

// Replaces whatever answers were still waiting rather than adding to them.
void OutboxRoutes::script(std::deque<CourseServer::Answer> answers) {
  std::lock_guard l(m_);
  answers_ = std::move(answers);
}

void OutboxRoutes::set_down(bool down) {
  std::lock_guard l(m_);
  down_ = down;
}

void OutboxRoutes::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard l(m_);
  delay_ = delay;
}

std::vector<OutboxRoutes::Delivery> OutboxRoutes::delivered() const {
  std::lock_guard l(m_);
  return delivered_;
}

int OutboxRoutes::delivered_with(const std::string& key) const {
  std::lock_guard l(m_);
  int n = 0;
  for (const auto& d : delivered_) n += d.key == key ? 1 : 0;
  return n;
}

int OutboxRoutes::attempts_with(const std::string& key) const {
  std::lock_guard l(m_);
  auto it = attempts_.find(key);
  return it == attempts_.end() ? 0 : it->second;
}

int OutboxRoutes::refused_repeats() const {
  std::lock_guard l(m_);
  return repeats_;
}

// Attempts are counted first, so dropped and refused POSTs count too. Scripted answers come before
// the repeat check and store nothing. With one 500 scripted, three POSTs with the same key get
// 500, 200 and 409: three attempts, one delivery, one refused repeat.
std::optional<CourseServer::Answer> OutboxRoutes::serve(const CourseServer::Seen& s) {
  std::string auth = s.header("authorization").value_or("");
  std::string bearer = auth.starts_with("Bearer ") ? auth.substr(7) : "";
  std::string key = s.header("idempotency-key").value_or("");
  std::lock_guard l(m_);
  if (s.method == "POST") ++attempts_[key];
  if (down_) return dropped();
  if (!service_.accepts(bearer)) return answers::reply(401, {{"error", "not signed in"}});
  if (s.method != "POST") return answers::reply(200, nlohmann::json::object());
  if (!answers_.empty()) {
    auto a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  // POSTs without a key are never taken for repeats, so each is stored.
  if (!key.empty()) {
    for (const auto& d : delivered_) {
      if (d.key != key) continue;
      ++repeats_;
      return answers::reply(409, {{"error", "already delivered"}});
    }
  }
  delivered_.push_back({s.path, key, s.body, bearer});
  // The id is the count after storing, so the first delivery gets 1. Only this answer carries the
  // delay.
  auto a = answers::reply(200, {{"id", delivered_.size()}});
  a.delay = delay_;
  return a;
}
