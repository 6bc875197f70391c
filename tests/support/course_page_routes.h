#pragma once
// The course server's answers for the course page family, on the HTTPS double: a course's outline (whose change
// operations it applies and records), its page, publishing, teachers, class code and video credit, the teachers' list
// of its lessons with their site addresses, the course site's page of each lesson (with its YouTube lecture and credit
// once a video is set) and a stand-in player page on the embed host that plays the lecture, the papers (answers kept
// across requests), the audio overviews with an episode and a script to check, and joining a course with a class code.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/course_server.h"

class CoursePageRoutes {
 public:
  CoursePageRoutes(CourseServer& server, std::string slug);

  // Sections of `lessons_each` lessons, titled "Section n" and "Lesson n" (numbered across the course).
  void set_outline(int sections, int lessons_each);
  nlohmann::json outline() const;
  // Every change operation the editor sent, in order.
  nlohmann::json ops() const;
  nlohmann::json papers_fields() const;
  int papers_saves() const;
  bool published() const;

  // The lecture clip the player page plays (WebM) and the episode the audio page offers (its bytes and type).
  void set_video(std::string id, std::string webm);
  void set_episode(std::string bytes, std::string content_type, int seconds);

  // Offers one script proposal (number 7, one of its two lines flagged) until it is approved or left out.
  void set_proposal(bool offered);
  // The script calls received ({"route": "audio/7/merge", "body": ...}), in order.
  nlohmann::json audio_posts() const;
  // The course's latest run, as the audio record and GET runs answer it (null for none).
  void set_run(nlohmann::json run);
  // The bodies of POST /v1/join, in order; each joins "drawing-201".
  nlohmann::json joins() const;
  static constexpr const char* kJoinedSlug = "drawing-201";
  // The course joined is the person's as a student: its teachers' routes (/v1/courses/drawing-201/...) refuse with
  // 403, as the server does; how many times the studio asked for its teachers' page (page and edits).
  int joined_course_asks() const;

  // The stand-in player page at the embed host's /embed/<id>.
  static std::string player_page();
  static constexpr const char* kEmbedHost = "www.youtube-nocookie.com";

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  nlohmann::json apply(const nlohmann::json& op);
  nlohmann::json outline_answer() const;
  nlohmann::json credit() const;
  std::optional<CourseServer::Answer> lesson_page(const std::string& lesson) const;
  mutable std::mutex m_;
  std::string slug_;
  nlohmann::json sections_ = nlohmann::json::array();
  nlohmann::json bin_ = nlohmann::json::array();
  nlohmann::json ops_ = nlohmann::json::array();
  nlohmann::json fields_ = nlohmann::json::object();
  int papers_saves_ = 0;
  int next_id_ = 1000;
  bool published_ = false;
  std::string video_id_;
  std::string webm_;
  std::string episode_;
  std::string episode_type_;
  int episode_seconds_ = 0;
  bool proposal_ = false;
  nlohmann::json run_ = nullptr;
  nlohmann::json audio_posts_ = nlohmann::json::array();
  nlohmann::json joins_ = nlohmann::json::array();
  int joined_asks_ = 0;
};
