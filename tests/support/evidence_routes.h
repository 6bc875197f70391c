#pragma once
// Sam's Diziv av Irarar answers on the HTTPS double for one course: who is signed in (GET /v1/me), the course list
// (GET /v1/courses), the
// proof state (GET /v1/courses/<slug>/proof, with one talk booked two days ahead so Live lists it), consent and
// hand-in posts (each answered with the new state; a hand-in gets a receipt and a new version), the handed-in pack
// as an examiner reads it, and the person's portfolio (GET and POST /v1/courses/<slug>/portfolio). A test reads back
// what was posted.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class EvidenceRoutes {
 public:
  EvidenceRoutes(CourseServer& server, std::string course, std::string title);

  struct Post {
    std::string path;  // after /kelm-api
    nlohmann::json body;
  };
  std::vector<Post> posts() const;
  // The portfolio as the next GET answers it.
  void set_portfolio(nlohmann::json record);

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  nlohmann::json state() const;
  mutable std::mutex m_;
  std::string course_;
  std::string title_;
  std::string consent_;
  nlohmann::json mine_;  // null until handed in
  nlohmann::json pack_;
  nlohmann::json portfolio_;
  std::vector<Post> posts_;
};
