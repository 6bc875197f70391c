#pragma once
// Small pieces every Office route family of the HTTPS double uses: a JSON answer, a refusal in the service's shape,
// a path split into its parts and a role test.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/answers.h"
#include "support/course_server.h"

namespace office_answers {

using answers::reply;

inline CourseServer::Answer refuse(int status, const std::string& message) {
  return reply(status, {{"error", message}, {"message", message}});
}

// A refusal that carries the service's error code beside its words.
inline CourseServer::Answer refuse(int status, const std::string& code, const std::string& message) {
  return reply(status, {{"error", message}, {"code", code}});
}

inline std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, '/');)
    if (!part.empty()) out.push_back(part);
  return out;
}

inline bool holds(const nlohmann::json& roles, const std::string& role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// The capabilities that open the Office's places, as the timetable service's identity answer grants them to the
// caller's first Office role by default: term data, loads, lists, running courses, batches, juries, rounds, visiting
// days, meetings, committees and records. What a coordinator may do in their own batches the server says from their
// batches, so those stay with each double.
inline nlohmann::json place_caps(const nlohmann::json& roles) {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> kGranted = {
      {"head", {"setupRead", "loads", "plan", "running", "batch", "juries", "roundsRead", "meetings", "committeesRead",
                "visit", "records"}},
      {"ttc", {"loads", "plan", "running", "batch", "juries", "roundsRead", "meetings", "committeesRead", "visit",
               "records"}},
      {"office", {"running", "roundsRead", "meetings", "committeesRead", "visit", "records"}},
      {"coord", {"roundsRead", "meetings"}},
      {"lead", {"setupRead"}},
  };
  nlohmann::json can = nlohmann::json::object();
  for (const auto& [role, caps] : kGranted) {
    if (!holds(roles, role)) continue;
    for (const auto& c : caps) can[c] = true;
    break;
  }
  return can;
}

}  // namespace office_answers
