#pragma once
// The course server's proof-of-making calls on the HTTPS double, for the named courses (one state for all of them): the proof state (a student's and a
// teacher's reading of the same course), free times and booking, the call mailbox that signalling goes through, the
// teacher's setup, personal briefs, packs, certificates and check-ins, and the examiner pool. A caller's role in a
// call is the `as` query value when the page names one, else "student": both pages of a test are the same person.
#include <map>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class ProofRoutes {
 public:
  ProofRoutes(CourseServer& server, const std::vector<std::string>& courses);

  void set_state(nlohmann::json state);  // the proof state GET /courses/{course}/proof answers
  void set_slots(nlohmann::json slots);  // {slots, rooms, kinds, kind}
  void set_briefs(nlohmann::json briefs);
  void set_pool(nlohmann::json pool);

  nlohmann::json state() const;
  nlohmann::json bookings() const;  // the bodies of every booking, in order
  nlohmann::json setup() const;     // the last setup posted, null when none came
  nlohmann::json brief_posts() const;
  // The call's mailbox: every message posted, as {from, to, data}.
  nlohmann::json mailbox(const std::string& call) const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> course_call(const std::string& what, const CourseServer::Seen& s,
                                                  const nlohmann::json& body);
  std::optional<CourseServer::Answer> call(const std::vector<std::string>& parts, const CourseServer::Seen& s,
                                           const nlohmann::json& body);

  mutable std::mutex m_;
  nlohmann::json state_ = nlohmann::json::object();
  nlohmann::json slots_ = nlohmann::json::object();
  nlohmann::json briefs_ = {{"briefs", nlohmann::json::array()}, {"checks", nlohmann::json::array()}};
  nlohmann::json pool_ = {{"inPool", false}, {"admin", false}, {"hostStaff", false}};
  nlohmann::json bookings_ = nlohmann::json::array();
  nlohmann::json setup_ = nullptr;
  nlohmann::json brief_posts_ = nlohmann::json::array();
  std::map<std::string, nlohmann::json> calls_;
  int next_talk_ = 100;
};
