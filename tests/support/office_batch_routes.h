#pragma once
// My batch, Project rounds and the committees' meeting series on the HTTPS double, beside OfficeRoutes: the caller's
// identity (a batch coordinator of BDes 3rd Sem, or the office), one batch page with its rounds, panels and
// co-guiding groups, every batch's rounds, and the series with the unit's shared meeting number. Registered after
// OfficeRoutes, so these paths answer here and the board stays with it. Every call is recorded.
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/course_server.h"

class OfficeBatchRoutes {
 public:
  explicit OfficeBatchRoutes(CourseServer& server);

  // Who the Office takes the signed-in person for from now on; a coordinator coordinates BDes 3rd Sem.
  void set_caller(std::string name, nlohmann::json roles);
  // Whether the coordinator may ask the drafting assistant from the batch page; the assistant is on and ready then,
  // and answers every ask with one way out.
  void set_wrenna(bool on);

  struct Call {
    std::string method;
    std::string path;  // below /v1/office/<unit>
    std::string key;
    nlohmann::json body;
  };
  std::vector<Call> calls() const;
  nlohmann::json rounds() const;  // BDes 3rd Sem's rounds as the server holds them
  nlohmann::json panels() const;
  nlohmann::json series() const;
  int next_number() const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  CourseServer::Answer me() const;
  CourseServer::Answer batch_page(const std::string& month) const;
  CourseServer::Answer committees(const std::string& method, const std::vector<std::string>& parts,
                                  const nlohmann::json& body);
  nlohmann::json undoable();

  mutable std::mutex m_;
  std::string caller_ = "Teacher Three";
  nlohmann::json roles_ = nlohmann::json::array({"coord", "faculty"});
  nlohmann::json rounds_ = nlohmann::json::array();
  nlohmann::json panels_ = nlohmann::json::array();
  nlohmann::json series_;
  int next_no_ = 41;
  bool agreed_ = false;
  bool wrenna_ = false;
  struct Undo {
    std::string id;
    nlohmann::json rounds, panels;
  };
  std::vector<Undo> undos_;
  int next_ = 700;
  std::vector<Call> calls_;
};
