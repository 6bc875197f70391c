#pragma once
// An HTTPS course-server double with scripted answers, listening on 127.0.0.1:443 inside the test network
// namespace (tests/netns-run.sh), where the test host names resolve to 127.0.0.1 and the test CA is trusted.
// Answers are chosen by the Host header and the path, so one server plays every test host.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CourseServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false;                // send the body without a length, in chunks of 4 KiB
    std::chrono::milliseconds delay{0};  // wait this long before answering
  };

  // True inside the namespace made by tests/netns-run.sh (it names the server certificate).
  static bool available();

  CourseServer();
  ~CourseServer();
  CourseServer(const CourseServer&) = delete;
  CourseServer& operator=(const CourseServer&) = delete;

  void answer(const std::string& host, const std::string& path, Answer a);
  void clear();
  // Requests that reached `host` at `path` (any method).
  int hits(const std::string& host, const std::string& path) const;
  // The request headers of the last request to `host` at `path`, names in lower case.
  std::vector<std::pair<std::string, std::string>> last_headers(const std::string& host, const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
