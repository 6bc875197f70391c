/*
 * Answers signed-in requests for courses and projects on the double. A PUT under the courses
 * prefix is recorded and answered from that course's settings, while other requests get their own
 * method, path and query back. Tests set answers and read the recorded PUTs through the same mutex
 * the handlers take.
 */
#include "support/project_service.h"

#include "platform/json.h"
#include "support/answers.h"

namespace {

using Answer = CourseServer::Answer;
using Seen = CourseServer::Seen;

constexpr std::string_view kGatewayPath = "/kelm-api";


// A missing header becomes an empty text and fails the prefix test; otherwise the seven characters
// of "Bearer " come off and the sign-in service judges the rest.
bool signed_in(const SignInService& signin, const Seen& s) {
  auto auth = s.header("authorization").value_or("");
  return auth.starts_with("Bearer ") && signin.accepts(auth.substr(7));
}

}  // namespace

ProjectService::ProjectService(CourseServer& server, SignInService& signin) : signin_(signin) {
  const std::string api = SignInService::kApiHost;
  // Registered after the sign-in service's echo route, so these prefixes win for their paths.
  server.route(api, "/kelm-api/v1/courses/",
               [this](const Seen& s) { return s.method == "PUT" ? sketchbook(s) : read(s); });
  server.route(api, "/kelm-api/v1/projects/", [this](const Seen& s) { return read(s); });
}

void ProjectService::course(const std::string& slug, Course c) {
  std::lock_guard l(m_);
  courses_[slug] = std::move(c);
}

void ProjectService::reset() {
  std::lock_guard l(m_);
  courses_.clear();
  puts_.clear();
}

std::vector<ProjectService::Put> ProjectService::puts() const {
  std::lock_guard l(m_);
  return puts_;
}

std::optional<Answer> ProjectService::sketchbook(const Seen& s) {
  if (!signed_in(signin_, s)) return answers::reply(401, {{"error", "not signed in"}});
  // /kelm-api/v1/courses/{slug}/sketchbook/{sheet}
  std::string path = s.path.substr(kGatewayPath.size());
  // With /v1/courses/roof/sketchbook/a the rest is roof/sketchbook/a, which splits into slug roof
  // and sheet a.
  std::string rest = path.substr(std::string_view("/v1/courses/").size());
  auto slash = rest.find("/sketchbook/");
  if (slash == std::string::npos) return answers::reply(404, {{"error", "no such route"}});
  std::string slug = rest.substr(0, slash);
  std::string sheet = rest.substr(slash + std::string_view("/sketchbook/").size());
  Course c;
  {
    // The PUT is kept before its answer is chosen, so puts() also shows attempts at a course set
    // to fail. An unknown slug leaves c at its defaults, a 200.
    std::lock_guard l(m_);
    puts_.push_back(Put{path, s.body});
    if (auto it = courses_.find(slug); it != courses_.end()) c = it->second;
  }
  Answer a;
  a.status = c.status;
  a.delay = c.delay;
  // A body the test set wins whatever the status; the made-up ones below only fill in for an empty
  // one.
  if (!c.body.empty()) {
    a.body = c.body;
  } else if (c.status == 200) {
    a.body = kelm::Json{{"url", "https://code.kelmtest.ac.in/" + slug + "/" + sheet}}.dump();
  } else {
    a.body = kelm::Json{{"error", c.status == 404 ? "no project for this course" : "the server failed"}}.dump();
  }
  return a;
}

// Echoes the request without the gateway prefix, so a test can check which path and query the
// client built.
std::optional<Answer> ProjectService::read(const Seen& s) {
  if (!signed_in(signin_, s)) return answers::reply(401, {{"error", "not signed in"}});
  kelm::Json query = kelm::Json::object();
  for (const auto& [k, v] : s.query) query[k] = v;
  return answers::reply(200, {{"method", s.method}, {"path", s.path.substr(kGatewayPath.size())}, {"query", query}});
}

kelm::Environment double_environment(const std::string& id) {
  kelm::Environment env;
  env.id = id;
  env.auth = SignInService::kAuthBase;
  env.gateway = SignInService::kGateway;
  return env;
}
