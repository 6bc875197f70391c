#include "support/library_question_routes.h"

using nlohmann::json;

namespace {
CourseServer::Answer reply(const json& body) {
  CourseServer::Answer a;
  a.body = body.dump();
  return a;
}
std::string query_value(const CourseServer::Seen& s, const std::string& key) {
  auto it = s.query.find(key);
  return it == s.query.end() ? "" : it->second;
}
}  // namespace

LibraryQuestionRoutes::LibraryQuestionRoutes(CourseServer& server, const std::string& api_host) {
  server.route(api_host, "/kelm-api/v1/library/words",
               [](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
                 std::string perm = query_value(s, "perm");
                 return reply({{"fp", "words-" + perm},
                               {"facts", json::array({json::array({"label", "Let it use " + perm + " for you"})})},
                               {"body", "It sends what you type in it to the course's " + perm + " service."}});
               });
  server.route(api_host, "/kelm-api/v1/library/grant",
               [this](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
                 json body = json::parse(s.body, nullptr, false);
                 std::lock_guard l(m_);
                 grants_.push_back(body);
                 return reply(json::object());
               });
  server.route(api_host, "/kelm-api/v1/library/grants",
               [this](const CourseServer::Seen&) -> std::optional<CourseServer::Answer> {
                 std::lock_guard l(m_);
                 return reply({{"grants", grants_}});
               });
  server.route(api_host, "/kelm-api/v1/library/notes",
               [](const CourseServer::Seen&) -> std::optional<CourseServer::Answer> {
                 return reply({{"notes", json::array()}});
               });
}

json LibraryQuestionRoutes::grants() const {
  std::lock_guard l(m_);
  return grants_;
}
