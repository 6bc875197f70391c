/*
 * Answers for one student's evidence pack and portfolio in a single course, changing its replies
 * as things are posted. Requests under the course list's path come to serve, which strips the API
 * prefix, logs a POST and then matches the rest of the path. Consent and hand-in posts change the
 * stored fields and reply with state, built from those same fields, so a later GET agrees with the
 * reply. The mutex m_ guards them between the server's threads and the test.
 */
#include "support/evidence_routes.h"

#include <chrono>
#include <ctime>

#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;

namespace {
constexpr std::string_view kEvidenceApi = "/kelm-api";

using answers::reply;

// Moves the date by whole days in UTC and fixes the time at noon: two days from 23:50 on 1 March
// gives 12:00 on 3 March.
std::string iso_in_days(int days) {
  std::time_t t = std::time(nullptr) + days * 86400;
  std::tm tm = *std::gmtime(&t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT12:00:00Z", &tm);
  return buf;
}
}  // namespace

// The route holds a pointer to this object, so the server must stop before it goes. The prefix
// also takes the deeper course paths, and serve tells them apart.
EvidenceRoutes::EvidenceRoutes(CourseServer& server, std::string course, std::string title)
    : course_(std::move(course)), title_(std::move(title)), mine_(nullptr), pack_(nullptr) {
  portfolio_ = {{"intro", ""}, {"shared", false}, {"certificate", false}, {"items", json::array()}};
  auto serve = [this](const CourseServer::Seen& s) { return this->serve(s); };
  server.route(SignInService::kApiHost, "/kelm-api/v1/courses", serve);
  // Who the page's person is: the pack's draft is kept under this user name.
  server.route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
    return std::optional<CourseServer::Answer>(reply(200, {{"username", "sam"}, {"name", "Sam Iyer"}}));
  });
}

std::vector<EvidenceRoutes::Post> EvidenceRoutes::posts() const {
  std::lock_guard l(m_);
  return posts_;
}

void EvidenceRoutes::set_portfolio(json record) {
  std::lock_guard l(m_);
  portfolio_ = std::move(record);
}

// Takes no lock, because serve already holds m_. The consent, the hand-in and the talk's start
// vary; the rest is fixed.
json EvidenceRoutes::state() const {
  return {{"on", true},
          {"role", "student"},
          {"talks", json::array({{{"id", "t1"}, {"state", "booked"}, {"start", iso_in_days(2)}, {"minutes", 15}, {"when", "in two days"}}})},
          {"consent", consent_},
          {"words",
           {{"title", "Your making as evidence"},
            {"lead", "You may choose moments of your own work to show each outcome."},
            {"body", "Only what you choose is read.\n\nYou can withdraw until the due date."},
            {"fp", "words-v1"}}},
          {"outcomes",
           json::array({{{"id", "o1"}, {"name", "Form"}, {"what", "Shapes that carry their purpose"}},
                        {{"id", "o2"}, {"name", "Making"}, {"what", "Joints and materials tried by hand"}}})},
          {"min", 1},
          {"max", 8},
          {"dead", false},
          {"open", true},
          {"due", "2027-04-30"},
          {"mine", mine_},
          {"witnessesOn", false},
          {"witnesses", json::array()}};
}

std::optional<CourseServer::Answer> EvidenceRoutes::serve(const CourseServer::Seen& s) {
  std::string_view path = s.path;
  if (!path.starts_with(kEvidenceApi)) return std::nullopt;
  path.remove_prefix(kEvidenceApi.size());
  std::lock_guard l(m_);
  if (path == "/v1/courses") return reply(200, {{"courses", json::array({{{"slug", course_}, {"title", title_}}})}});
  const std::string base = "/v1/courses/" + course_;
  json body = json::parse(s.body, nullptr, false);
  // Logged before any check, so a post refused below with 400 or 409 is still in posts.
  if (s.method == "POST") posts_.push_back({std::string(path), body});
  if (path == base + "/proof" && s.method == "GET") return reply(200, state());
  if (path == base + "/proof/consent" && s.method == "POST") {
    std::string a = body.is_object() ? body.value("answer", "") : "";
    if (body.value("fp", "") != "words-v1") return reply(409, {{"error", "words-changed"}, {"message", "the words changed"}});
    // Reached only when the posted "fp" matches the one state gives out; a mismatch leaves the
    // consent as it was. "wd" is stored as "withdrawn", other answers as sent.
    consent_ = a == "wd" ? "withdrawn" : a;
    return reply(200, state());
  }
  if (path == base + "/proof/pack" && s.method == "POST") {
    if (!body.is_object() || !body.contains("pack")) return reply(400, {{"message", "no pack"}});
    // The first hand-in makes version 1 with id "p1" and receipt "R-1001"; the second makes "p2"
    // and "R-1002". Only the latest pack is kept.
    int versions = mine_.is_object() ? mine_.value("versions", 0) + 1 : 1;
    pack_ = body["pack"];
    mine_ = {{"id", "p" + std::to_string(versions)},
             {"receipt", "R-" + std::to_string(1000 + versions)},
             {"at", "2027-03-01 10:00"},
             {"sha256", "9f2c4e1ab37d55e0c1f8a9b2d4e6f70812a3b4c5d6e7f8091a2b3c4d5e6f7081"},
             {"versions", versions},
             {"withdrawn", false}};
    return reply(200, state());
  }
  // The id at the end of the path is not compared, so any id gets the latest pack once one is
  // handed in.
  if (path.starts_with(base + "/proof/pack/") && s.method == "GET")
    return mine_.is_object() ? reply(200, {{"pack", pack_}, {"canMark", false}}) : reply(404, {{"message", "no such pack"}});
  if (path == base + "/portfolio") {
    if (s.method == "POST") {
      json saved = body;
      saved.erase("newLink");
      if (saved.value("shared", false)) saved["url"] = "https://lessons.kelmtest.ac.in/p/abc";
      int n = 0;
      // Swaps each uploaded picture for an attachment name. Only items with a picture are counted:
      // with pictures on the first and third items, they become a1 and a2.
      for (auto& item : saved["items"]) {
        if (item.contains("picture")) {
          item.erase("picture");
          item["attachment"] = "a" + std::to_string(++n);
        }
      }
      portfolio_ = saved;
    }
    return reply(200, portfolio_);
  }
  return std::nullopt;
}
