#pragma once
// A student's brief album on the HTTPS double, for one course: who is signed in, the course list and the course with
// its lessons, the room's project pictures (two saves of the Easel's picture, each a version of its own), the
// person's pins (one pinned for the brief, with its picture and a teacher's markup sheet), a look with a reply that
// names a take, the course's people, and the pins and looks the page posts, which a test reads back.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"
#include "support/wire_routes.h"

class AlbumRoutes {
 public:
  AlbumRoutes(CourseServer& server, std::string course, std::string title, int brief);

  struct Post {
    std::string path;  // after /kelm-api
    nlohmann::json body;
  };
  std::vector<Post> posts() const;

 private:
  std::optional<CourseServer::Answer> courses(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> pins(const CourseServer::Seen& s);
  mutable std::mutex m_;
  std::string course_;
  std::string title_;
  int brief_;
  std::vector<Post> posts_;
};

// The album's brief on the course's wire (its text, a hand-in for each student and a rubric), with the course listing
// it for a student.
void put_album_brief(WireRoutes& wire, const std::string& course, const std::string& title, int brief,
                     const std::string& brief_title);
