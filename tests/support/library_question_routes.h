#pragma once
// The Library's question routes on the HTTPS double, beside the listing of library_packages: the words of a
// permission (GET /v1/library/words), grants posted (POST /v1/library/grant) and read back (GET /v1/library/grants),
// and an item page's classroom notes (POST /v1/library/note adds one, GET /v1/library/notes lists a tool's). Grants posted here are what `grants()` answers, so the bridge's own
// read of a tool's grants after the question sees them.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "support/course_server.h"

class LibraryQuestionRoutes {
 public:
  LibraryQuestionRoutes(CourseServer& server, const std::string& api_host);
  nlohmann::json grants() const;
  nlohmann::json notes() const;  // the notes added, each with its tool and course

 private:
  mutable std::mutex m_;
  nlohmann::json grants_ = nlohmann::json::array();
  nlohmann::json notes_ = nlohmann::json::array();
};
