#pragma once
// The HTTPS double's plain JSON answer and the small readers every route family shares.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/course_server.h"

namespace answers {

// `delay`: how long the double waits before answering (a slow server).
inline CourseServer::Answer reply(int status, const nlohmann::json& body, std::chrono::milliseconds delay = {}) {
  CourseServer::Answer a;
  a.status = status;
  a.body = body.dump();
  a.delay = delay;
  return a;
}

// Milliseconds since the Unix epoch, as the pages' clocks count.
inline long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The non-empty parts of `text` between the separators.
inline std::vector<std::string> split(const std::string& text, char by = '/') {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, by);)
    if (!part.empty()) out.push_back(part);
  return out;
}

// A query parameter of the request, empty when it is not there.
inline std::string query_value(const CourseServer::Seen& s, const std::string& key) {
  auto it = s.query.find(key);
  return it == s.query.end() ? "" : it->second;
}

}  // namespace answers
