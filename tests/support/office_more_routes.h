#pragma once
// The Office's calls around the board on the HTTPS double, beside OfficeRoutes: the caller's identity (which the test
// can switch between a teacher and the Head), the term data import (dry run and for real), a teacher's own courses
// with confirming, asking and away weeks, the asks the office answers, undo, claims, role holders and the permission
// matrix. Its routes are registered after OfficeRoutes', so they answer these paths and leave the board to it.
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/course_server.h"

class OfficeMoreRoutes {
 public:
  explicit OfficeMoreRoutes(CourseServer& server);

  // Who the Office takes the signed-in person for from now on.
  void set_caller(std::string name, nlohmann::json roles);
  // What the caller may do beyond their roles' defaults, and whether the unit has no Head (for `/me`).
  void set_extra(nlohmann::json can, bool headless);

  struct Call {
    std::string method;
    std::string path;  // below /v1/office/<unit>
    std::string key;
    nlohmann::json body;
  };
  std::vector<Call> calls() const;
  nlohmann::json courses() const;  // the teacher's courses as the server holds them
  nlohmann::json asks() const;     // the asks on the office's list
  nlohmann::json claims() const;
  nlohmann::json holders() const;
  int imported_offerings() const;  // offerings of the last term brought in for real

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  CourseServer::Answer me() const;
  CourseServer::Answer import(const nlohmann::json& body);
  CourseServer::Answer mine(const std::string& method, const std::vector<std::string>& rest,
                            const nlohmann::json& body);
  CourseServer::Answer visiting(const std::vector<std::string>& rest);
  CourseServer::Answer claim(const std::string& method, const std::vector<std::string>& rest,
                             const nlohmann::json& body);
  nlohmann::json undoable(const std::string& what);

  mutable std::mutex m_;
  std::string caller_ = "Teacher One";
  nlohmann::json roles_ = nlohmann::json::array({"head"});
  nlohmann::json extra_can_ = nlohmann::json::object();
  bool headless_ = false;
  nlohmann::json courses_;
  nlohmann::json away_ = nlohmann::json::array();
  nlohmann::json asks_ = nlohmann::json::array();
  nlohmann::json claims_ = nlohmann::json::array();
  nlohmann::json holders_;
  nlohmann::json imported_ = nullptr;
  struct Undo {
    std::string id;
    nlohmann::json courses, away, asks;
  };
  std::vector<Undo> undos_;
  int next_ = 500;
  std::vector<Call> calls_;
};
