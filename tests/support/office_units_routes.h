#pragma once
// The course server's units and rooms services for one made-up unit, on the HTTPS double: the person record of its
// head, the unit's joining requests and members, and two places whose bookings the double keeps and checks for
// clashes. Every call is recorded so a test can see what went through the gateway.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"
#include "support/office_answers.h"

// The answers and path reading shared by the Office doubles.
namespace office_double {
// The Office doubles' answers: a JSON answer, a refusal with the server's error code and message, a path's segments.
using office_answers::refuse;
using office_answers::reply;
using office_answers::split;
// The made-up unit's full record.
nlohmann::json unit_record();
}  // namespace office_double

class OfficeUnitsRoutes {
 public:
  static constexpr const char* kUnit = "varo-design";
  // A second unit of the same institution where the head also teaches, for switching between Office units.
  static constexpr const char* kOtherUnit = "varo-craft";

  // `today` is the rooms service's day (YYYY-MM-DD); bookings on it and later are taken.
  OfficeUnitsRoutes(CourseServer& server, std::string today);

  struct Call {
    std::string method;
    std::string path;  // below /v1/, without the query
    nlohmann::json body;
  };
  std::vector<Call> calls() const;
  int count(const std::string& method, const std::string& path) const;
  nlohmann::json requests() const;
  nlohmann::json bookings() const;
  nlohmann::json members() const;
  // The unit's record as the double keeps it (its names change with a rename).
  nlohmann::json unit() const;
  // A booking asked by someone else in a place whose approver the head is: it waits for the head's yes.
  void ask(const std::string& place, const std::string& from, const std::string& to, const std::string& title);
  // A booking already held in a place ("studio-1" or "room-5"), from and to as "YYYY-MM-DD HH:MM".
  void hold(const std::string& place, const std::string& from, const std::string& to, const std::string& title);
  // Replaces the places with `places` made-up rooms, each held three times every weekday for `weeks` weeks from
  // the Monday `first_monday` (two overlapping morning bookings and one in the afternoon).
  void set_term(int places, const std::string& first_monday, int weeks);

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  nlohmann::json mine() const;

  mutable std::mutex m_;
  std::string today_;
  nlohmann::json requests_;
  nlohmann::json places_;
  nlohmann::json members_;
  nlohmann::json unit_ = office_double::unit_record();
  nlohmann::json bookings_ = nlohmann::json::array();
  int next_ = 100;
  std::vector<Call> calls_;
};
