#pragma once
// A course's live crit on the HTTPS double: its state as the crit room polls it (the test moves the phase), the
// actions posted to it with their idempotency keys, a call ticket naming the loopback media service, caption lines,
// and the course's class wall of `pins` pieces with their pictures and comment threads.
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/course_server.h"

class CritRoutes {
 public:
  static constexpr const char* kCourse = "design-101";
  static constexpr const char* kCrit = "crit2026a";

  // `me` is the signed-in person's login; `can` their capabilities in the crit.
  CritRoutes(CourseServer& server, std::string me, std::vector<std::string> can, int pins);

  struct Action {
    std::string action;
    nlohmann::json body;
    std::string key;
  };
  // The signed-in person (`user`, `name`) and their one course with its class wall, as the Live place reads them.
  static void person_routes(CourseServer& server, const std::string& user, const std::string& name);

  std::vector<Action> actions() const;
  // "later", "ready" (where it starts), "running" (the first presenter up) or "ended"; each change is a new version.
  void set_phase(const std::string& phase);
  int polls() const;
  int picture_reads() const;

  // A comment posted on a pin-up: the pin's path below /v1/pins/, the body and its idempotency key.
  struct Comment {
    std::string pin;
    nlohmann::json body;
    std::string key;
  };
  std::vector<Comment> comments_posted() const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  nlohmann::json state() const;
  nlohmann::json wall() const;

  mutable std::mutex m_;
  std::string me_;
  std::vector<std::string> can_;
  int pins_;
  int v_ = 1;
  std::string phase_ = "ready";
  int at_ = -1;
  double ended_at_ = 0;
  nlohmann::json notes_ = nlohmann::json::array();
  std::vector<Action> actions_;
  int polls_ = 0;
  int pictures_ = 0;
  std::vector<Comment> comments_;
};
