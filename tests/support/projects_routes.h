#pragma once
// The Kelmhub project pages' answers on the HTTPS double, behind the sign-in service's gateway: the person's project
// list, one project ("tara/roof-study") with its summary, history, checks, people, and the versions and files of its
// pictures (two versions of the Easel sheet, and two large scenes for timing), and the copy from GitHub; the course
// room of the project's name reads the same pictures.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class ProjectsRoutes {
 public:
  explicit ProjectsRoutes(CourseServer& server);

  static constexpr const char* kOwner = "tara";
  static constexpr const char* kName = "roof-study";
  static constexpr const char* kRunUrl = "https://code.kelmtest.ac.in/tara/roof-study/actions/runs/7";
  static constexpr const char* kBigPath = "sketchbook/site-survey.excalidraw";

  // A whiteboard scene of about `bytes` bytes: freehand strokes laid on a grid; `moved` shifts every other stroke
  // (a new version number) and adds a few.
  static std::string big_scene(std::size_t bytes, bool moved);

  // The paths of every file request, in order (decoded).
  std::vector<std::string> files_asked() const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  // A picture's versions ("versions") or one version's file ("file"), for the project and its course room alike.
  std::optional<CourseServer::Answer> versions_or_file(const std::string& what, const std::string& path,
                                                       const std::string& ref);
  mutable std::mutex m_;
  std::vector<std::string> files_asked_;
  // path -> versions, newest first, each {sha, at, message, mime, text}
  std::map<std::string, nlohmann::json> pictures_;
};
