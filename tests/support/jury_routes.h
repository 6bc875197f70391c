#pragma once
// A unit's juries on the HTTPS double, beside OfficeRoutes: the batch coordinator's identity, the batch list, one
// batch's stage presentations with their panels, days, checks and sending, and each panel's live day with its
// actions, notes and handed-in work. Registered after OfficeRoutes, so it answers the identity and these paths.
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/course_server.h"

class JuryRoutes {
 public:
  static constexpr const char* kBatch = "BDes 7th Sem";

  JuryRoutes(CourseServer& server, int students);

  struct Call {
    std::string method;
    std::string path;  // below /v1/office/<unit>
    nlohmann::json body;
  };
  std::vector<Call> calls() const;
  nlohmann::json jury() const;  // the jury as the server holds it (null before one is started)
  // A jury already started, with `panels` panels of two jurors each, two days and every room booked.
  void seed(int panels);
  // What another juror does on a panel's day from their own screen: the next student comes up.
  void next_elsewhere(int panel);

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  nlohmann::json record() const;
  nlohmann::json day(int panel) const;
  nlohmann::json order(int panel) const;
  void split();
  std::vector<std::string> ids_of(int panel) const;
  void live(int panel, const std::string& action);

  mutable std::mutex m_;
  nlohmann::json students_;                          // [{id, name, guide, co}]
  nlohmann::json jury_;                              // null until started
  nlohmann::json panels_ = nlohmann::json::array();  // [{jurors, chair, roomKey, shared}]
  nlohmann::json place_ = nlohmann::json::object();  // student id -> panel number
  nlohmann::json live_ = nlohmann::json::object();   // panel -> {phase, cur, done}
  nlohmann::json notes_ = nlohmann::json::object();
  std::vector<Call> calls_;
};
