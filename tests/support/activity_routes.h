#pragma once
// Class activities and phone captures on the HTTPS double for one course. The person is read from the bearer token
// (its preferred_username): the teacher given here is the course's instructor, anyone else a student. It answers
// who is signed in (GET /v1/me, with the play switch on), the course list (GET /v1/courses, teaching for the teacher),
// the course's live pulse (the charrette a test set, else none), the activity with its items (GET
// /v1/courses/<slug>/activity?items=1, with the server's `now`), starts, adds, take-backs, unfolds and ends (POST
// .../activity), presence (POST .../activity/here), item pictures, and the field kit and scan captures (POST .../field
// and .../scan, polled by id, ended by POST .../end), whose next poll answers what a test reported, and pins (POST
// .../pins). A test reads back what was posted.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class ActivityRoutes {
 public:
  ActivityRoutes(CourseServer& server, std::string course, std::string title, std::string teacher);

  struct Post {
    std::string user;
    std::string path;  // after /kelm-api
    nlohmann::json body;
  };
  std::vector<Post> posts() const;
  // Sketch rounds started from now on last `round` seconds with `gap` seconds between them.
  void set_rounds(int round, int gap);
  // The next poll of an open field kit (from its second poll on) answers this item; of an open scan, this picture.
  void report_field_item(nlohmann::json item);
  void report_scan_picture(std::string base64, std::string mime);
  // A charrette on `brief` that ends `seconds` from now, shown in the course's live pulse.
  void set_charrette(std::string brief, int seconds);
  // The charrette set, as the pulse shows it (null when none runs).
  nlohmann::json charrette() const;
  // How many captures of that kind ("field" or "scan") were ended.
  int ended(const std::string& kind) const;
  nlohmann::json activity() const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  nlohmann::json answer_for(const std::string& user) const;
  mutable std::mutex m_;
  std::string course_;
  std::string title_;
  std::string teacher_;
  int round_ = 20;
  int gap_ = 5;
  nlohmann::json activity_;  // null when none was started
  nlohmann::json items_ = nlohmann::json::array();
  std::vector<Post> posts_;
  int next_id_ = 1;
  nlohmann::json field_items_ = nlohmann::json::array();
  int field_polls_ = 0;
  std::string scan_picture_;
  std::string scan_mime_;
  int scan_polls_ = 0;
  nlohmann::json charrette_;  // null when none runs
  std::vector<std::string> ended_;
};
