#pragma once
// The HTTPS double's plain JSON answer, shared by every route family.
#include <nlohmann/json.hpp>

#include "support/course_server.h"

namespace answers {

inline CourseServer::Answer reply(int status, const nlohmann::json& body) {
  CourseServer::Answer a;
  a.status = status;
  a.body = body.dump();
  return a;
}

}  // namespace answers
