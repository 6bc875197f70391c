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

}  // namespace office_answers
