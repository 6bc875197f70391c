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

class WireRoutes;

class AlbumRoutes {
 public:
  AlbumRoutes(CourseServer& server, std::string course, std::string title, int brief);

  struct Post {
    std::string path;  // after /kelm-api
    nlohmann::json body;
  };
  std::vector<Post> posts() const;

  // The brief's title, and the brief put on the course's wire: the course's page lists it, and it opens with its
  // text, due date and rubric.
  static constexpr const char* kBriefTitle = "Stool in bent plywood";
  void put_brief_on(WireRoutes& wire) const;

  // A pin's picture in one colour ({mime, data}), as the project and the pins keep pictures, and a teacher's markup
  // sheet over it (the picture's frame and one stroke across it): for a world that answers its own pins.
  static nlohmann::json picture(const std::string& colour);
  static std::string markup_sheet();

 private:
  std::optional<CourseServer::Answer> courses(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> pins(const CourseServer::Seen& s);
  mutable std::mutex m_;
  std::string course_;
  std::string title_;
  int brief_;
  std::vector<Post> posts_;
};

