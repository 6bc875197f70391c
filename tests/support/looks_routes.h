#pragma once
// Looks on the HTTPS double, for one course, beside the brief album's routes (registered after them, so its paths win):
// the network's mentors, the person's looks (their own, and one a teacher asked them about, with a classmate's reply
// already on it), that look's record, and the replies the page posts, which a test reads back.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class LooksRoutes {
 public:
  static constexpr const char* kAskedId = "20261210-093000-a1b2";

  LooksRoutes(CourseServer& server, std::string course);

  struct Post {
    std::string path;  // after /kelm-api
    nlohmann::json body;
  };
  std::vector<Post> posts() const;

 private:
  std::optional<CourseServer::Answer> looks(const CourseServer::Seen& s);
  mutable std::mutex m_;
  std::string course_;
  std::vector<Post> posts_;
};
