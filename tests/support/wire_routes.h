#pragma once
// The wire's answers on the HTTPS double: the inbox (GET /v1/inbox and its seen and digest posts), the things of a
// course (GET /v1/wire/<slug>/thing/<id>), their files (.../file/<n> as {name, data} in base64) and the held texts
// (.../hold and .../unhold; a brief lists its hand-ins' held texts and .../return-all returns them), the person's
// hand-in on a brief that takes one (.../handin: the hand-in with its receipts, listed on the brief), a course's wire
// (GET /v1/wire/<slug>) with the things made on it (POST .../things, kept as drafts the page can then open), replies
// (.../reply), consent requests (.../consent-request, joining the thing's consent record; a piece is asked once) and
// a course's field trials (GET and POST /v1/wire/<slug>/field-trials). A test sets the inbox, courses, things and
// files, and reads back the posts the page made.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class WireRoutes {
 public:
  explicit WireRoutes(CourseServer& server);

  void set_inbox(nlohmann::json inbox);
  void set_thing(const std::string& slug, int id, nlohmann::json thing);
  void set_course(const std::string& slug, nlohmann::json wire);
  // The n-th file of a thing: the name the server gives it, and its bytes.
  void set_file(const std::string& slug, int id, int n, std::string name, std::string bytes);

  struct Post {
    std::string path;  // after /kelm-api
    nlohmann::json body;
  };
  std::vector<Post> posts() const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  CourseServer::Answer hand_in(const std::string& slug, nlohmann::json& brief, const std::string& body);
  mutable std::mutex m_;
  nlohmann::json inbox_ = {{"items", nlohmann::json::array()}, {"unseen", 0}, {"digest", false}};
  std::map<std::string, nlohmann::json> things_;   // "<slug>/<id>"
  std::map<std::string, nlohmann::json> courses_;  // by slug
  std::map<std::string, nlohmann::json> trials_;   // by slug
  int next_id_ = 100;
  std::map<std::string, std::pair<std::string, std::string>> files_;  // "<slug>/<id>/<n>"
  std::vector<Post> posts_;
};
