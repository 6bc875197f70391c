#pragma once
// The course assistant's routes on the HTTPS double: POST /v1/courses/<slug>/ask answers scripted streams of JSON
// lines (pieces split anywhere, slow pieces, a stream cut half-way) to a bearer the sign-in service issued, and
// POST /v1/courses/<slug>/marks answers scripted marks.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "support/course_server.h"
#include "support/signin_service.h"

class AssistantRoute {
 public:
  AssistantRoute(CourseServer& server, SignInService& service);

  // The next answers to ask, in order; when none is left, 200 with an empty body. A bearer the service does not
  // accept gets 401 without using an answer.
  void script(std::deque<CourseServer::Answer> answers);
  // An answer of 200 whose body is `body` cut into pieces of `piece` bytes.
  static CourseServer::Answer stream(const std::string& body, std::size_t piece);
  void reset();

  struct Asked {
    std::string path;
    std::string body;
    std::string bearer;
  };
  std::vector<Asked> asked() const;
  int refused() const;  // 401s for an unknown bearer

 private:
  std::optional<CourseServer::Answer> ask(const CourseServer::Seen& s);
  SignInService& service_;
  mutable std::mutex m_;
  std::deque<CourseServer::Answer> answers_;
  std::vector<Asked> asked_;
  int refused_ = 0;
};
