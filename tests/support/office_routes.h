#pragma once
// The course server's Office service for one made-up unit, on the HTTPS double: a compact in-memory copy of the
// sample Office server's behaviour for the calls the Office page makes while a Head reads the board, keeps changes in
// draft A or in a draft B made from it, keeps one of the two, publishes it and takes the publish back. Every call is recorded (method, path, idempotency key) so a test
// can see what went through the gateway. The units service answers the person's membership of the unit, so the Office
// sidebar offers the unit's places.
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/course_server.h"

class OfficeRoutes {
 public:
  static constexpr const char* kUnit = "tavrel";
  static constexpr const char* kTerm = "autumn-2026";
  // The gateway paths of the unit and of its term, as the suites' own routes are registered under them.
  static std::string unit_path();
  static std::string term_path();

  // `caller` is the display name the Office knows the signed-in person by; `roles` their Office roles.
  OfficeRoutes(CourseServer& server, std::string caller, nlohmann::json roles);

  struct Call {
    std::string method;
    std::string path;  // below /v1/office/<unit>, with its query
    std::string key;   // the Idempotency-Key header, empty when none came
    nlohmann::json body;
  };
  std::vector<Call> calls() const;
  int count(const std::string& method, const std::string& path_prefix) const;

  nlohmann::json published_ops() const;
  nlohmann::json draft_ops() const;
  // Draft B's changes, or null while there is no draft B.
  nlohmann::json draft_b_ops() const;
  // The clashes accepted with a note: [{key, choice, draft, by, at, id}].
  nlohmann::json accepted() const;
  // The check list the server answers before publishing (what blocks sending and what goes as a warning).
  void set_checks(nlohmann::json checks);
  // How long a publish can be taken back (the server's window).
  void set_undo_window(std::chrono::milliseconds window);
  // Replaces the sheet's batches and offerings with a large made-up term: `offerings` studio blocks of one to four
  // weeks spread over `batches` batches, `teachers` teachers and `rooms` rooms, the same every time.
  void set_large_term(int offerings, int teachers, int rooms, int batches);
  // Adds a studio block of one batch, one teacher and one room in weeks `w` to `we` to the sheet.
  void add_offering(const std::string& id, const std::string& code, const std::string& title, const std::string& batch,
                    const std::string& teacher, const std::string& room, int w, int we);

 private:
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s);
  CourseServer::Answer get(const std::vector<std::string>& parts, const std::string& draft_query);
  CourseServer::Answer change(const std::string& method, const std::vector<std::string>& parts,
                              const nlohmann::json& body);
  nlohmann::json board(const std::string& draft) const;
  std::string version(const std::string& draft = "A") const;
  // The changes of draft `key` ("A" or "B"); null for a draft B that is not there.
  nlohmann::json& ops_of(const std::string& key);

  mutable std::mutex m_;
  std::string caller_;
  nlohmann::json roles_;
  nlohmann::json checks_;
  nlohmann::json sheet_;
  std::chrono::milliseconds window_{7000};
  nlohmann::json pub_ops_ = nlohmann::json::array();
  nlohmann::json pub_at_ = nullptr;
  nlohmann::json draft_ = nlohmann::json::array();
  nlohmann::json draft_b_ = nullptr;
  nlohmann::json accepted_ = nlohmann::json::array();
  int next_ = 1000;
  struct Token {
    std::string version;
    std::string draft;
    std::chrono::steady_clock::time_point until;
  };
  std::vector<std::pair<std::string, Token>> tokens_;
  struct Publish {
    std::string id;
    std::chrono::steady_clock::time_point until;
    nlohmann::json before_pub, before_at, before_draft, before_b;
    bool undone = false;
  };
  std::optional<Publish> last_;
  std::vector<Call> calls_;
};
