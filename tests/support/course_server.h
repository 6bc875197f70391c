#pragma once
// An HTTPS course-server double with scripted answers, listening on 127.0.0.1:443 inside the test network
// namespace (tests/netns-run.sh), where the test host names resolve to 127.0.0.1 and the test CA is trusted.
// Answers are chosen by the Host header and the path, so one server plays every test host.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    // A streamed body: these pieces in order, each written and flushed on its own, `gap` apart; `cut` drops the
    // connection after the last piece instead of ending the body.
    std::vector<std::string> pieces;
    std::chrono::milliseconds gap{0};
    bool cut = false;
  };
  // A page of HTML, answered with 200.
  static Answer html(std::string body) {
    Answer a;
    a.body = std::move(body);
    a.content_type = "text/html";
    return a;
  }

  // True inside the namespace made by tests/netns-run.sh (it names the server certificate).
  static bool available();

  CourseServer();
  ~CourseServer();
  // Stops listening and waits for the answers under way; no handler runs after it. A suite stops its server before
  // the services behind the server's routes go, since the core may still call while the suite ends.
  void stop();
  CourseServer(const CourseServer&) = delete;
  CourseServer& operator=(const CourseServer&) = delete;

  void answer(const std::string& host, const std::string& path, Answer a);

  // One request as the double saw it, for answers made on the spot.
  struct Seen {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query;  // the query pairs, decoded
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::optional<std::string> header(const std::string& lower_name) const;
  };
  // Answers every request to `host` whose path begins with `prefix` (a scripted answer set with `answer` for the
  // exact path wins); none from the handler gives 404.
  void route(const std::string& host, const std::string& prefix, std::function<std::optional<Answer>(const Seen&)> h);
  // Forgets scripted answers, hits and headers; routes stay.
  void clear();
  // Requests that reached `host` at `path` (any method).
  int hits(const std::string& host, const std::string& path) const;
  // The request headers of the last request to `host` at `path`, names in lower case.
  std::vector<std::pair<std::string, std::string>> last_headers(const std::string& host, const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Stops a server when its scope ends. Declared after a test's studio and doubles, it goes before them: the server
// stops answering before the studio and the services behind its routes go, while the core may still call.
class StopServerFirst {
 public:
  explicit StopServerFirst(CourseServer& server) : server_(server) {}
  ~StopServerFirst() { server_.stop(); }
  StopServerFirst(const StopServerFirst&) = delete;
  StopServerFirst& operator=(const StopServerFirst&) = delete;

 private:
  CourseServer& server_;
};

