#pragma once
// The HTTPS double's plain JSON answer, shared by every route family.
#include <chrono>
#include <nlohmann/json.hpp>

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

}  // namespace answers
