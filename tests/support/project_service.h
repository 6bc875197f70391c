#pragma once
// The course server's project routes played on the HTTPS double, behind the sign-in service's gateway: the
// sketchbook PUT of a sheet (kept with its exact path and body bytes, answered per course: a url, 404, 500, slow)
// and the project reads under /v1/projects/ and /v1/courses/{room}/ (answered with what they were asked).
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "servers/server_list.h"
#include "support/course_server.h"
#include "support/signin_service.h"

class ProjectService {
 public:
  ProjectService(CourseServer& server, SignInService& signin);

  struct Put {
    std::string path;  // without the gateway's /kelm-api
    std::string body;
  };
  // What the sketchbook PUT of a course answers (default: 200 with a url naming the sheet).
  struct Course {
    int status = 200;
    std::string body;  // empty: {"url": "https://code.kelmtest.ac.in/<slug>/<sheet>"}
    std::chrono::milliseconds delay{0};
  };
  void course(const std::string& slug, Course c);
  void reset();

  std::vector<Put> puts() const;

 private:
  std::optional<CourseServer::Answer> sketchbook(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> read(const CourseServer::Seen& s);

  SignInService& signin_;
  mutable std::mutex m_;
  std::map<std::string, Course> courses_;
  std::vector<Put> puts_;
};

// The double with its sign-in service and project routes, as a network test suite or benchmark holds it.
struct ProjectDouble {
  CourseServer server;
  SignInService signin{server};
  ProjectService projects{server, signin};
};

// An environment whose sign-in service and gateway are the double's.
kelm::Environment double_environment(const std::string& id);
