#pragma once
// The course server's answers for course preparation and creation, on the HTTPS double: one course's preparation
// record with its agent runs (each started run plays a script: queued, running, then done or failed, optionally
// slow), its proposals and the teacher's actions on them, the project flag, the start list and week details of the
// new-course wizard with the course it makes, and the Moodle import with a scripted answer. The test sets what each
// answers and reads what reached it.
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/course_server.h"

class CoursePrepRoutes {
 public:
  // Registers its routes; made after any wider course routes, so these win for the paths they cover.
  CoursePrepRoutes(CourseServer& server, std::string slug);

  // `n` lessons in sections titled "Week 1", "Week 2", ... of `per_section` each; every third lesson lacks its
  // lecture text and every fifth has its key ideas in draft.
  void set_lessons(int n, int per_section);
  void set_project(bool on);
  void set_waiting(int key_ideas);

  // How the next started run plays: polls answered as queued (running, nothing done), polls while running (one lesson
  // done each), then its end state ("done" or "failed"); `slow` delays every answer of the run route.
  struct RunScript {
    int queued = 1;
    int running = 3;
    std::string end = "done";
    std::chrono::milliseconds slow{0};
  };
  void script_run(RunScript s);
  int run_reads() const;             // GET /runs answered
  int prepare_reads() const;         // GET /prepare answered
  nlohmann::json run_posts() const;  // every body posted to /runs, in order

  void set_proposals(nlohmann::json proposals, bool critic = true);
  // Every action on a proposal: {number, action, body}.
  nlohmann::json actions() const;

  // The design, review and draft-lesson records of the course, answered as set; posts to them are kept.
  void set_design(nlohmann::json record);
  void set_review(nlohmann::json record);
  void set_seed(nlohmann::json record);
  nlohmann::json posts(const std::string& route) const;  // bodies posted to design, review or seed/publish

  void set_seeds(nlohmann::json answer);  // {seeds, mine, nptel}
  void set_week_details(const std::string& id, nlohmann::json weeks);
  nlohmann::json new_course_body() const;  // null until a course was made

  // The import's next answer: its status and body.
  void script_import(int status, nlohmann::json body);
  nlohmann::json import_bodies() const;  // each posted body, its data replaced by its decoded length

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  std::optional<CourseServer::Answer> course(const CourseServer::Seen& s, const std::string& rest);
  nlohmann::json run_now();
  nlohmann::json prepare() const;

  mutable std::mutex m_;
  std::string slug_;
  nlohmann::json lessons_ = nlohmann::json::array();
  bool project_ = true;
  int waiting_ = 0;
  RunScript script_;
  nlohmann::json run_ = nullptr;  // the course's latest run
  int polls_ = 0;                 // reads of the run in play
  int run_reads_ = 0;
  int prepare_reads_ = 0;
  int next_run_ = 1;
  nlohmann::json run_posts_ = nlohmann::json::array();
  nlohmann::json proposals_ = nlohmann::json::array();
  bool critic_ = true;
  nlohmann::json actions_ = nlohmann::json::array();
  nlohmann::json design_ = {{"project", true}};
  nlohmann::json review_ = {{"project", true}, {"fresh", nlohmann::json::array()}};
  nlohmann::json seed_ = {{"sections", nlohmann::json::array()}};
  nlohmann::json posted_ = nlohmann::json::object();
  nlohmann::json seeds_ = nlohmann::json::object();
  nlohmann::json details_ = nlohmann::json::object();
  nlohmann::json made_ = nullptr;
  int import_status_ = 200;
  nlohmann::json import_answer_ = nlohmann::json::object();
  nlohmann::json imports_ = nlohmann::json::array();
};
