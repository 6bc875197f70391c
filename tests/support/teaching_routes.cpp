/*
 * Answers the teaching screens' requests from JSON values that a test sets. The constructor puts
 * one handler on five path prefixes; serve() splits the path and picks the answer, and
 * course_pulse() builds the piece that batch and single pulse requests share. Setters, readers and
 * serve() take the same mutex, so a test can change an answer between two requests. A term POST is
 * the one request that changes an answer: it is kept for posted_term() and also rewrites the
 * course list. Requests it does not know yield nullopt.
 */
#include "support/teaching_routes.h"

#include <sstream>
#include <vector>

#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;

namespace {
// serve() cuts this prefix off by its length alone, so a route registered here has to start with
// it.
constexpr const char* kTeachingApi = "/kelm-api/v1/";

using answers::reply;


}  // namespace

TeachingRoutes::TeachingRoutes(CourseServer& server) {
  // The handler keeps a bare pointer to this object, which therefore has to outlive the last
  // request the server passes on.
  auto serve = [this](const CourseServer::Seen& s) { return this->serve(s); };
  for (const char* prefix : {"courses", "home", "pulse", "pins", "inbox"})
    server.route(SignInService::kApiHost, std::string(kTeachingApi) + prefix, serve);
}

void TeachingRoutes::set_courses(json courses, json terms) {
  std::lock_guard l(m_);
  courses_ = std::move(courses);
  terms_ = std::move(terms);
}

void TeachingRoutes::set_dates(const std::string& slug, json dates) {
  std::lock_guard l(m_);
  dates_[slug] = std::move(dates);
}

void TeachingRoutes::set_desk(json term, json coming) {
  std::lock_guard l(m_);
  term_ = std::move(term);
  coming_ = std::move(coming);
}

void TeachingRoutes::set_live(const std::string& slug, json live) {
  std::lock_guard l(m_);
  live_[slug] = std::move(live);
}

void TeachingRoutes::set_waiting(const std::string& slug, json waiting) {
  std::lock_guard l(m_);
  waiting_[slug] = std::move(waiting);
}

void TeachingRoutes::set_batch_route(bool on) {
  std::lock_guard l(m_);
  batch_ = on;
}

void TeachingRoutes::set_lessons(const std::string& slug, json lessons) {
  std::lock_guard l(m_);
  lessons_[slug] = std::move(lessons);
}

void TeachingRoutes::set_inbox(json items) {
  std::lock_guard l(m_);
  inbox_ = std::move(items);
}

void TeachingRoutes::set_pins(json pins) {
  std::lock_guard l(m_);
  pins_ = std::move(pins);
}

// A refused body (400) is not stored, so the earlier post, or null, stays.
json TeachingRoutes::posted_term(const std::string& slug) const {
  std::lock_guard l(m_);
  auto it = posted_terms_.find(slug);
  return it == posted_terms_.end() ? json(nullptr) : it->second;
}

int TeachingRoutes::pulse_requests() const {
  std::lock_guard l(m_);
  return pulse_requests_;
}

// Runs with m_ already held by serve() and must not lock it again: std::mutex is not recursive.
json TeachingRoutes::course_pulse(const std::string& slug, bool live, bool waiting) const {
  json c = json::object();
  if (live) {
    auto it = live_.find(slug);
    json v = it == live_.end() ? json::object() : it->second;
    // The three keys are present even for a course no test has set, with null as their value.
    for (const char* part : {"charrette", "activity", "presence"}) c[part] = v.value(part, json(nullptr));
  }
  if (waiting) {
    auto it = waiting_.find(slug);
    c["waiting"] = it == waiting_.end() ? json(nullptr) : it->second;
  }
  c["failed"] = json::array();
  return c;
}

std::optional<CourseServer::Answer> TeachingRoutes::serve(const CourseServer::Seen& s) {
  std::lock_guard l(m_);
  // For /kelm-api/v1/courses/algebra/dates?x=1 the parts are courses, algebra, dates. Without a
  // '?' find() gives npos and the whole path is kept.
  const std::string path = s.path.substr(std::string(kTeachingApi).size());
  auto parts = answers::split(path.substr(0, path.find('?')), '/');
  if (parts.empty()) return std::nullopt;
  if (s.method == "POST" && parts.size() == 3 && parts[0] == "courses" && parts[2] == "term") {
    // With exceptions off, a body that does not parse becomes a discarded value, which is no
    // object and so gets the 400.
    json body = json::parse(s.body, nullptr, false);
    if (!body.is_object())
      return reply(400, {{"error", "bad-body"}, {"message", "A term and a programme are needed."}});
    // Copied before the lookups below, because body["term"] adds a null entry when the key is
    // missing and posted_term() should show what came.
    posted_terms_[parts[1]] = body;
    // The course list follows what was set, as the server's would.
    for (auto& c : courses_) {
      if (c.value("slug", "") != parts[1]) continue;
      // A null term clears the course's term, yet termFrom still says "set". Without a programme
      // the old one stays and progFrom goes to "app".
      c["term"] = body["term"].is_string() ? json{{"key", body["term"]}} : json(nullptr);
      c["termFrom"] = "set";
      if (body["programme"].is_string()) c["programme"] = {{"key", body["programme"]}};
      c["progFrom"] = body["programme"].is_string() ? "set" : "app";
    }
    return reply(200, {{"ok", true}});
  }
  if (s.method != "GET") return std::nullopt;
  if (parts == std::vector<std::string>{"pins"}) return reply(200, pins_);
  // Every item counts as unseen: three items give unseen 3.
  if (parts == std::vector<std::string>{"inbox"}) return reply(200, {{"items", inbox_}, {"unseen", inbox_.size()}});
  if (parts == std::vector<std::string>{"home"}) {
    json desk = {{"today", answers::query_value(s, "today")}, {"coming", coming_}};
    // In a break the key is left out, not sent as null.
    if (!term_.is_null()) desk["term"] = term_;
    return reply(200, desk);
  }
  if (parts == std::vector<std::string>{"pulse"}) {
    // Counted before the batch check, so a batch request answered with 404 counts too.
    ++pulse_requests_;
    if (!batch_) return reply(404, {{"error", "no-route"}, {"message", "No such route."}});
    json courses = json::object();
    // With courses=a,b and waiting=b,c the answer holds a with live parts, b with both, and c with
    // waiting only.
    auto live = answers::split(answers::query_value(s, "courses"), ',');
    auto waiting = answers::split(answers::query_value(s, "waiting"), ',');
    for (const auto& slug : live) courses[slug] = course_pulse(slug, true, false);
    for (const auto& slug : waiting) {
      json w = course_pulse(slug, false, true);
      // A course in both lists gets just the waiting key added; assigning all of w would drop its
      // live parts.
      if (courses.contains(slug))
        courses[slug]["waiting"] = w["waiting"];
      else
        courses[slug] = w;
    }
    return reply(200, {{"courses", courses}});
  }
  if (parts[0] != "courses") return std::nullopt;
  if (parts.size() == 1) {
    json list = {{"known", true}, {"courses", courses_}};
    if (!terms_.is_null()) list["terms"] = terms_;
    return reply(200, list);
  }
  const std::string& slug = parts[1];
  if (parts.size() == 2) {
    for (const auto& c : courses_)
      if (c.value("slug", "") == slug)
        return reply(200, {{"slug", slug}, {"teachers", json::array({{{"name", "Tara"}}})}});
    return reply(404, {{"error", "not-found"}, {"message", "No such course."}});
  }
  if (parts.size() != 3) return std::nullopt;
  // Lessons and dates do not look the course up: an unknown slug gets 200 with an empty list,
  // while details and page answer 404.
  if (parts[2] == "prepare") {
    auto it = lessons_.find(slug);
    return reply(200, {{"lessons", it == lessons_.end() ? json::array() : it->second}});
  }
  if (parts[2] == "page") {
    for (const auto& c : courses_)
      if (c.value("slug", "") == slug)
        return reply(200, {{"status", c.value("status", "publish")},
                           {"students", c.value("students", 0)},
                           {"checks", json::array()}});
    return reply(404, {{"error", "not-found"}, {"message", "No such course."}});
  }
  if (parts[2] == "dates") {
    auto it = dates_.find(slug);
    return reply(200, {{"dates", it == dates_.end() ? json::array() : it->second}});
  }
  if (parts[2] == "pulse") {
    ++pulse_requests_;
    json c = course_pulse(slug, true, false);
    // The answer for one course has no failed list; that key belongs to the batch's entries.
    c.erase("failed");
    return reply(200, c);
  }
  if (parts[2] == "waiting") {
    ++pulse_requests_;
    auto it = waiting_.find(slug);
    return reply(200, it == waiting_.end() ? json(nullptr) : it->second);
  }
  return std::nullopt;
}
