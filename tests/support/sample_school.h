#pragma once
// A small school on the HTTPS double that the walk tests share: one world, consistent across its routes. Two
// courses (Form and Space, taught by Tara; Type Studio), their lessons, a brief with hand-ins and a crit in the
// desk's term, a class code that joins a third course, pins and moments of the class walls, an inbox, Library items
// and an Office board. It answers for the person a test signs in as: the student Sam, the teacher Tara, the head of
// department Hema or the Office's Omar. Form and Space's wire holds the brief "Three chairs", open for Sam's hand-in
// (Sam's pin of the brief, with its picture and the teacher's markup, is the take he hands in); the hand-in he makes
// is kept on the wire, whose posts a test reads back.
#include <memory>
#include <mutex>
#include <string>

#include "platform/json.h"
#include "support/course_server.h"
#include "support/office_routes.h"
#include "support/signin_service.h"
#include "support/teaching_routes.h"
#include "support/wire_routes.h"

namespace kelm::testing {

enum class SchoolRole { student, teacher, head, office };

struct SchoolPerson {
  std::string user;   // the sign-in name
  std::string name;   // the display name
  std::string label;  // "student", "teacher", "head", "office": the screenshots' folder
};
SchoolPerson school_person(SchoolRole role);

class SampleSchool {
 public:
  static constexpr const char* kForm = "form-101";
  static constexpr const char* kType = "type-201";
  static constexpr const char* kJoined = "studio-2";
  static constexpr const char* kClassCode = "IBD-7K3Q";
  static constexpr const char* kLecture = "/lesson/seeing-form/";
  // Form and Space's brief on its wire, due in three days.
  static constexpr int kBrief = 7;
  static constexpr const char* kBriefTitle = "Three chairs";

  explicit SampleSchool(SchoolRole role);
  ~SampleSchool() { server.stop(); }
  SampleSchool(const SampleSchool&) = delete;
  SampleSchool& operator=(const SampleSchool&) = delete;

  CourseServer server;
  SignInService service{server};
  TeachingRoutes teaching{server};
  // After the teaching routes: the wire's inbox answers in place of theirs.
  WireRoutes wire{server};
  std::unique_ptr<OfficeRoutes> office;

  // The code the last join asked with (empty while none came), and whether the person joined.
  std::string join_code() const;

 private:
  Json courses(bool joined) const;
  SchoolRole role_;
  mutable std::mutex m_;
  std::string join_code_;
};

}  // namespace kelm::testing
