#pragma once
// The course server's agency, rules library, handovers, office radar and projects, and sign-up review services for
// the made-up unit of OfficeUnitsRoutes, on the HTTPS double. Registered after OfficeUnitsRoutes, so its more
// specific unit paths (rules, handovers, members) win. Every call is recorded with its body and query.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/office_units_routes.h"

class OfficeAgencyRoutes {
 public:
  // `today` is the server's day (YYYY-MM-DD); the radar's items are placed around it.
  OfficeAgencyRoutes(CourseServer& server, std::string today);

  struct Call {
    std::string method;
    std::string path;  // below /v1/, without the query
    nlohmann::json body;
    std::multimap<std::string, std::string> query;
  };
  std::vector<Call> calls() const;
  int count(const std::string& method, const std::string& path) const;
  // The last call to `path` with `method`; an empty call when there was none.
  Call last(const std::string& method, const std::string& path) const;

  nlohmann::json assistants() const;
  nlohmann::json rules() const;
  nlohmann::json packs() const;
  nlohmann::json schools() const;

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  CourseServer::Answer agency(const std::string& method, const std::vector<std::string>& p, const nlohmann::json& body);
  CourseServer::Answer units(const std::string& method, const std::vector<std::string>& p, const nlohmann::json& body,
                             const CourseServer::Seen& s);
  CourseServer::Answer office(const std::vector<std::string>& p);
  CourseServer::Answer signup(const std::string& method, const std::vector<std::string>& p, const nlohmann::json& body);
  nlohmann::json chart() const;
  nlohmann::json rules_answer(const std::string& q) const;
  std::string day(int offset) const;

  mutable std::mutex m_;
  std::string today_;
  nlohmann::json assistants_ = nlohmann::json::array();
  nlohmann::json rules_;
  nlohmann::json packs_;
  nlohmann::json members_;
  nlohmann::json applications_;
  nlohmann::json joining_;
  nlohmann::json schools_;
  // One draft on the board, waiting for the committee's yes and then the head's.
  nlohmann::json draft_;
  int next_ = 100;
  std::vector<Call> calls_;
};
