#pragma once
// The course server's answers for the teaching screens, on the HTTPS double: the course list (with terms), each
// course's key dates, details, lessons and page, the semester a teacher sets, the pins, the inbox, the home desk, and
// the course pulse in batches (/pulse) and one by one. A test sets what each answers and may change it while the studio
// runs; `batch_route` off answers the batch route with the server's no-such-route 404.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "support/course_server.h"

class TeachingRoutes {
 public:
  explicit TeachingRoutes(CourseServer& server);

  void set_courses(nlohmann::json courses, nlohmann::json terms = nullptr);
  void set_dates(const std::string& slug, nlohmann::json dates);
  // The desk: the current term's week ({name, week, of}, or null in a break) and the dated things.
  void set_desk(nlohmann::json term, nlohmann::json coming);
  void set_live(const std::string& slug, nlohmann::json live);  // {charrette, activity, presence}
  void set_waiting(const std::string& slug, nlohmann::json waiting);
  void set_batch_route(bool on);
  void set_lessons(const std::string& slug, nlohmann::json lessons);  // the prepare screen's lessons
  void set_pins(nlohmann::json pins);                                 // {walks, walls}
  void set_inbox(nlohmann::json items);                               // the inbox's items
  // The last body posted to a course's term route ({term, programme}), null when none came.
  nlohmann::json posted_term(const std::string& slug) const;

  int pulse_requests() const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  nlohmann::json course_pulse(const std::string& slug, bool live, bool waiting) const;
  mutable std::mutex m_;
  nlohmann::json courses_ = nlohmann::json::array();
  nlohmann::json terms_ = nullptr;
  std::map<std::string, nlohmann::json> dates_;
  nlohmann::json term_ = nullptr;
  nlohmann::json coming_ = nlohmann::json::array();
  std::map<std::string, nlohmann::json> live_;
  std::map<std::string, nlohmann::json> waiting_;
  std::map<std::string, nlohmann::json> lessons_;
  std::map<std::string, nlohmann::json> posted_terms_;
  nlohmann::json inbox_ = nlohmann::json::array();
  nlohmann::json pins_ = {{"walks", nlohmann::json::array()}, {"walls", nlohmann::json::array()}};
  bool batch_ = true;
  int pulse_requests_ = 0;
};
