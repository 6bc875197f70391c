/*
 * Answers the Library's questions about permissions and keeps the grants and classroom notes
 * posted to it. What a POST stores, the matching GET route and the test's own accessors read back,
 * all from two arrays under one mutex. The handlers hold a pointer to this object, so it must live
 * as long as the server may call them.
 */
#include "support/library_question_routes.h"

#include "support/answers.h"

using answers::reply;
using nlohmann::json;

namespace {
}  // namespace

LibraryQuestionRoutes::LibraryQuestionRoutes(CourseServer& server, const std::string& api_host) {
  server.route(api_host, "/kelm-api/v1/library/words",
               [](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
                 // Both the fingerprint and the wording come from the permission asked about:
                 // "mail" gives the fp "words-mail". Nothing stored is read, so no lock is taken.
                 std::string perm = answers::query_value(s, "perm");
                 return reply(200, {{"fp", "words-" + perm},
                                    {"facts", json::array({json::array({"label", "Let it use " + perm + " for you"})})},
                                    {"body", "It sends what you type in it to the course's " + perm + " service."}});
               });
  server.route(api_host, "/kelm-api/v1/library/grant",
               [this](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
                 json body = json::parse(s.body, nullptr, false);
                 std::lock_guard l(m_);
                 // Grants are appended as posted, so granting the same thing twice leaves two
                 // entries.
                 grants_.push_back(body);
                 return reply(200, json::object());
               });
  server.route(api_host, "/kelm-api/v1/library/grants",
               [this](const CourseServer::Seen&) -> std::optional<CourseServer::Answer> {
                 std::lock_guard l(m_);
                 return reply(200, {{"grants", grants_}});
               });
  // Registered before the list, whose longer path also begins with it: the later route answers that one.
  server.route(api_host, "/kelm-api/v1/library/note",
               [this](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
                 // The exact path is checked because a route also receives longer paths that begin
                 // with its own.
                 if (s.method != "POST" || s.path != "/kelm-api/v1/library/note") return std::nullopt;
                 json body = json::parse(s.body, nullptr, false);
                 // value() throws on anything but an object, so other bodies are turned away
                 // before the fields are read.
                 if (!body.is_object()) return std::nullopt;
                 std::lock_guard l(m_);
                 // Counting gives "n1", "n2" and so on; the ids stay unique because notes are
                 // never removed.
                 std::string id = "n" + std::to_string(notes_.size() + 1);
                 notes_.push_back({{"id", id},
                                   {"tool", body.value("tool", "")},
                                   {"course", body.value("course", "")},
                                   {"text", body.value("text", "")},
                                   {"by", "Sam"},
                                   {"at", "today"},
                                   {"mine", true}});
                 return reply(200, {{"id", id}});
               });
  server.route(api_host, "/kelm-api/v1/library/notes",
               [this](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
                 std::lock_guard l(m_);
                 json out = json::array();
                 // Notes come back in the order they were added, whichever course they belong to.
                 for (const json& n : notes_)
                   if (n.value("tool", "") == answers::query_value(s, "tool")) out.push_back(n);
                 return reply(200, {{"notes", out}});
               });
}

// Returns a copy made under the lock, so a test can go through it while further requests arrive.
json LibraryQuestionRoutes::notes() const {
  std::lock_guard l(m_);
  return notes_;
}

json LibraryQuestionRoutes::grants() const {
  std::lock_guard l(m_);
  return grants_;
}
