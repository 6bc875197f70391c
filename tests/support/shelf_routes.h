#pragma once
// The precedent shelf's and the labs' answers on the HTTPS double: a DOI's record on a Crossref stand-in
// (GET <crossref host>/works/<doi>), the shelf pushed to a course project (POST /v1/courses/<slug>/shelf, refused with
// "needsProject" while the test says the project does not exist), and the labs the platform lists (GET /v1/labs) with
// what was sent to a lab's own system (POST /v1/labs/<lab>/<machine>/send). A test sets the answers and reads back
// the posts the page made.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class ShelfRoutes {
 public:
  static constexpr const char* kCrossrefHost = "elsewhere.kelmtest.ac.in";

  explicit ShelfRoutes(CourseServer& server);

  // The record Crossref gives for a DOI (the `message` of its answer).
  void set_work(const std::string& doi, nlohmann::json message);
  void set_labs(nlohmann::json labs);
  void set_project_exists(bool exists);

  struct Post {
    std::string path;  // after /kelm-api
    nlohmann::json body;
  };
  std::vector<Post> posts() const;

 private:
  std::optional<CourseServer::Answer> serve_api(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> serve_crossref(const CourseServer::Seen& s);
  mutable std::mutex m_;
  std::vector<std::pair<std::string, nlohmann::json>> works_;
  nlohmann::json labs_ = {{"labs", nlohmann::json::array()}, {"me", {{"name", ""}, {"email", ""}}}};
  bool project_ = true;
  std::vector<Post> posts_;
};
