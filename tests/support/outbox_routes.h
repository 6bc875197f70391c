#pragma once
// The routes the outbox sends to, on the HTTPS double: every POST under /kelm-api/v1/ from a bearer the sign-in
// service issued is a delivery, remembered with its idempotency key. Scripted failures come first (a 500, a 429 with
// retry-after, a dropped connection); a key already delivered answers 409; `down` drops every connection to the
// API host, as a server that has gone away.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/course_server.h"
#include "support/signin_service.h"

class OutboxRoutes {
 public:
  OutboxRoutes(CourseServer& server, SignInService& service);

  struct Delivery {
    std::string path;
    std::string key;
    std::string body;
    std::string bearer;  // whose access token delivered it: tells two studios apart
  };

  static CourseServer::Answer failure(int status);
  static CourseServer::Answer too_many(int retry_after_seconds);
  static CourseServer::Answer dropped();

  // The next answers to POSTs, in order, before any delivery is accepted.
  void script(std::deque<CourseServer::Answer> answers);
  void set_down(bool down);
  // Accepted deliveries are answered this much later, as a busy server would.
  void set_delay(std::chrono::milliseconds delay);

  std::vector<Delivery> delivered() const;
  int delivered_with(const std::string& key) const;
  // POSTs seen, whatever they were answered (dropped ones included), by idempotency key.
  int attempts_with(const std::string& key) const;
  int refused_repeats() const;  // 409s for a key already delivered

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  SignInService& service_;
  mutable std::mutex m_;
  bool down_ = false;
  std::chrono::milliseconds delay_{0};
  std::deque<CourseServer::Answer> answers_;
  std::vector<Delivery> delivered_;
  std::map<std::string, int> attempts_;
  int repeats_ = 0;
};
