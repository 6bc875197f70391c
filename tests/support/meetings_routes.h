#pragma once
// The Office's meetings on the HTTPS double, beside OfficeRoutes: one faculty meeting series of four members, the
// meetings planned in it with their items, papers, attendance, notes, minutes and corrections. The test says who the
// caller is (chair, keeper of the minutes or a member) and which day the server takes as today.
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/course_server.h"

class MeetingsRoutes {
 public:
  explicit MeetingsRoutes(CourseServer& server);

  // The caller's name and seat in the series.
  void set_caller(std::string name, bool chair, bool secretary);
  void set_today(std::string day);

  nlohmann::json meeting(int id) const;  // the meeting as the server holds it, null when none
  nlohmann::json calls() const;          // [{method, path}] below /v1/office/<unit>

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  CourseServer::Answer list() const;
  CourseServer::Answer get(const nlohmann::json& m) const;
  CourseServer::Answer change(const std::string& method, nlohmann::json& m, const std::vector<std::string>& rest,
                              const nlohmann::json& body);
  std::string stage(const nlohmann::json& m) const;

  mutable std::mutex m_;
  std::string caller_ = "Teacher One";
  bool chair_ = true;
  bool secretary_ = false;
  std::string today_ = "2026-08-20";
  nlohmann::json meetings_ = nlohmann::json::array();
  nlohmann::json calls_ = nlohmann::json::array();
  int next_ = 700;
};
