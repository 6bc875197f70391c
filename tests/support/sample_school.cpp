/*
 * Fills the test server with one small school as seen by the person of the chosen role. The
 * constructor does nearly all the work: it derives the person's record, then loads courses, desk,
 * lessons, pins, wire and inbox into the route helpers, and adds its own routes for the person,
 * joining, the library and the units. Dates are counted from the day of construction, and shared
 * ids and titles come from the class constants so the answers agree with each other. After that,
 * only a join changes what this class has set up: it records the code and may lengthen the course
 * list.
 */
#include "support/sample_school.h"

#include <ctime>

#include "support/album_routes.h"
#include "support/answers.h"

namespace kelm::testing {

namespace {

// Shifts the current time by whole days of 86400 seconds and formats the local date, so 3 gives
// the date three days ahead and -1 yesterday's. The text is ten characters and its ending null,
// which fits in the 16 bytes; a longer format would need a larger buffer.
std::string day_from_today(int offset) {
  std::time_t t = std::time(nullptr) + offset * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

// Builds one row of the course list. The names are taken in order until there are as many as
// students, so 3 gives Sam, Ravi and Meera. There are four names to take from: a higher count
// would still be written to students, but people would stop at four.
Json course(const std::string& slug, const std::string& title, bool teaching, int students) {
  Json people = Json::array();
  for (const char* n : {"Sam", "Ravi", "Meera", "Anil"})
    if (static_cast<int>(people.size()) < students) people.push_back({{"name", n}});
  return {{"slug", slug},         {"title", title},   {"teaching", teaching},          {"status", "publish"},
          {"students", students}, {"people", people}, {"term", {{"key", "autumn-2026"}}}, {"programme", {{"key", "bdes"}}}};
}


}  // namespace

SchoolPerson school_person(SchoolRole role) {
  switch (role) {
    case SchoolRole::student:
      return {"sam", "Sam Iyer", "student"};
    case SchoolRole::teacher:
      return {"tara", "Tara Menon", "teacher"};
    case SchoolRole::head:
      return {"hema", "Hema Rao", "head"};
    case SchoolRole::office:
      return {"omar", "Omar Khan", "office"};
  }
  // Every named role returns inside the switch; this covers a value outside the enum with empty
  // strings.
  return {};
}

// Builds the list afresh on each call, so the lists before and after joining differ only by the
// third course. The teacher and the head teach Form and Space; the student and the office person
// do not. Nobody teaches the other two.
Json SampleSchool::courses(bool joined) const {
  const bool teaches = role_ == SchoolRole::teacher || role_ == SchoolRole::head;
  // Form and Space's next lesson is its lecture, which its room opens on.
  Json form = course(kForm, "Form and Space", teaches, 4);
  // The address is built from the same kLecture path that the constructor gives the lecture page,
  // so following the next lesson reaches that page.
  form["nextLesson"] = {{"title", "Lecture 1: Seeing form"}, {"url", std::string("https://") + SignInService::kApiHost + kLecture}};
  Json list = Json::array({form, course(kType, "Type Studio", false, 3)});
  if (joined) list.push_back(course(kJoined, "Studio 2", false, 2));
  return list;
}

// The route helpers were built on the server before this body runs, in the order the members are
// declared, so their setters can be used at once. The join handler added here keeps a pointer to
// this object; the destructor stops the server before any member is destroyed.
SampleSchool::SampleSchool(SchoolRole role) : role_(role) {
  const SchoolPerson me = school_person(role);
  const bool staff = role != SchoolRole::student;
  const std::string host = SignInService::kApiHost;

  // The person, as /v1/me tells the studio who is signed in and what they may use.
  Json record = {{"username", me.user}, {"name", me.name}, {"staff", staff}, {"tools", {{"sketch", true}}}};
  // Only the head and the office person carry a roles list. The teacher is known as staff by the
  // staff flag alone, and the student has neither.
  if (role == SchoolRole::head) record["roles"] = Json::array({"head"});
  if (role == SchoolRole::office) record["roles"] = Json::array({"office"});
  server.route(host, "/kelm-api/v1/me", [record](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
    // Declines longer paths that begin the same way, so another route can answer them. The handler
    // owns a copy of the record, because the local one is gone when the constructor returns.
    if (s.path != "/kelm-api/v1/me") return std::nullopt;
    return answers::reply(200, record);
  });

  // The term, its dates and the desk: a crit tomorrow in Form and Space, the chair brief's hand-in in three days.
  teaching.set_courses(courses(false), Json::array({{{"key", "autumn-2026"}, {"name", "Autumn 2026"}}}));
  // The same two events are shown to everyone; only part changes, to teach for all staff and learn
  // for the student. The days given here are used again below for the course dates, the brief and
  // its crit, so a change to one offset must be made in all of them.
  teaching.set_desk({{"name", "Autumn 2026"}, {"week", 5}, {"of", 15}},
                    Json::array({{{"id", "crit-1"},
                                  {"kind", "crit"},
                                  {"part", staff ? "teach" : "learn"},
                                  {"title", "Chair crit"},
                                  {"date", day_from_today(1)},
                                  {"time", "10:00"},
                                  {"course", kForm},
                                  {"courseTitle", "Form and Space"}},
                                 {{"id", "due-1"},
                                  {"kind", "due"},
                                  {"part", staff ? "teach" : "learn"},
                                  {"title", "Hand in: Three chairs"},
                                  {"date", day_from_today(3)},
                                  {"time", "16:00"},
                                  {"course", kForm},
                                  {"courseTitle", "Form and Space"}}}));
  // Repeats the desk's crit at one day and hand-in at three, so the course page and the desk show
  // the same dates.
  teaching.set_dates(kForm, Json::array({{{"kind", "crit"}, {"title", "Chair crit"}, {"date", day_from_today(1)}},
                                         {{"kind", "due"}, {"title", "Three chairs"}, {"date", day_from_today(3)}}}));
  // The lecture's page on the lessons site, with its captions.
  server.answer(host, kLecture,
                CourseServer::html("<!doctype html><html lang=en><title>Lecture 1: Seeing form</title><h1>Seeing "
                                   "form</h1><ol class=kelm-passages><li data-t=0>A form is seen from many sides."
                                   "</li><li data-t=10>Walk around it before you draw.</li></ol></html>"));
  // Lessons: a lecture with captions and a studio session.
  teaching.set_lessons(kForm, Json::array({{{"id", 1}, {"title", "Lecture 1: Seeing form"}, {"status", "publish"}},
                                           {{"id", 2}, {"title", "Studio: Three chairs"}, {"status", "draft"}}}));
  // A null charrette and activity stand for nothing running, while Ravi is listed as present.
  teaching.set_live(kForm, {{"charrette", nullptr}, {"activity", nullptr}, {"presence", Json::array({"Ravi"})}});
  teaching.set_waiting(kForm, {{"handins", 2}, {"messages", 1}});
  // The class walls: Sam's take pinned for the brief, with the teacher's markup, and the walk of Form and Space.
  teaching.set_pins({{"mine", Json::array({{{"owner", "sam"},
                                            {"course", kForm},
                                            {"id", 4},
                                            {"title", "Three chairs"},
                                            {"at", day_from_today(-1)},
                                            {"brief", {{"id", kBrief}, {"title", kBriefTitle}}},
                                            {"marks", 1}}})},
                     {"walks", Json::array({{{"slug", kForm}, {"title", "Form and Space"}, {"pinned", 3}, {"students", 4}}})},
                     {"walls", Json::array({{{"slug", kForm}, {"title", "Form and Space"}, {"items", 2}}})}});
  // The pin's picture and its markup sheet, as the album family keeps them.
  const std::string pin = std::string("/kelm-api/v1/pins/sam/") + kForm + "/4";
  // The path is made of the pin's owner, course and id, so it has to match the pin set above: sam,
  // form-101 and 4.
  server.answer(host, pin + "/picture", answers::reply(200, AlbumRoutes::picture("#2f9e44")));
  server.answer(host, pin, answers::reply(200, {{"sheet", AlbumRoutes::markup_sheet()}}));

  // Form and Space's wire: the brief, open for the student's hand-in (due with the desk's date, its crit the desk's).
  const std::string role_in_course = staff ? "teacher" : "student";
  // The short form of the brief, used as it is in the course's list of things and as the base of
  // the full brief. Sharing it keeps the title, state and due text the same in both places.
  const Json brief_row = {{"id", kBrief},          {"kind", "brief"},    {"kindName", "Brief"}, {"title", kBriefTitle},
                          {"state", "open"},        {"stateName", "Open"}, {"by", "Tara Menon"},
                          {"dueText", day_from_today(3) + " 16:00"}};
  Json brief = brief_row;
  // Adds to the copied row. None of these keys is in the row already, so nothing from it is
  // overwritten. Only the student may hand in; staff get an empty list in can.
  brief.update({{"owner", "Tara Menon"},
                {"body", "Draw three chairs you sit on each week, then make one of them at a tenth of its size.\n\n"
                         "Show where the weight goes."},
                {"role", role_in_course},
                {"can", staff ? Json::array() : Json::array({"handin"})},
                {"children", Json::array()},
                {"events", Json::array({{{"id", 1}, {"text", "Tara Menon opened the brief"}, {"verb", "published"}}})},
                {"data",
                 {{"team", false},
                  {"due", day_from_today(3) + " 16:00"},
                  {"crit", day_from_today(1) + " 10:00"},
                  {"rubric", Json::array({{{"criterion", "Observation"},
                                           {"strong", "Three chairs, each from its telling side"},
                                           {"developing", "Three chairs, one side each"},
                                           {"beginning", "One chair"}}})}}}});
  // Only the student hands in, so only the student's copy names who the work is handed in as.
  if (!staff) brief["handinAs"] = me.name;
  wire.set_thing(kForm, kBrief, brief);
  wire.set_course(kForm, {{"title", "Form and Space"},
                          {"role", role_in_course},
                          {"things", Json::array({brief_row})},
                          {"stream", Json::array()}});
  // The inbox: the brief as it was posted (the teacher's own item for the staff).
  const long long now = static_cast<long long>(std::time(nullptr));
  // The item is dated one day back, 86400 seconds before now. It counts as the person's own only
  // for the teacher, not for the head, though both are staff. The unseen count of 1 matches the
  // single item with seen false and has to follow if items are added.
  wire.set_inbox({{"items", Json::array({{{"id", 41},
                                           {"verb", "published"},
                                           {"text", "Tara Menon posted a brief: Three chairs"},
                                           {"by", "Tara Menon"},
                                           {"ts", now - 86400},
                                           {"seen", false},
                                           {"mine", role == SchoolRole::teacher},
                                           {"course", kForm},
                                           {"courseTitle", "Form and Space"},
                                           {"thing", {{"id", kBrief}, {"kind", "brief"}, {"kindName", "Brief"}, {"title", kBriefTitle}}}}})},
                  {"unseen", 1},
                  {"digest", false}});

  // Joining with the class code: the third course, then in the person's list.
  server.route(host, "/kelm-api/v1/join", [this](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
    if (s.method != "POST") return std::nullopt;
    Json body = Json::parse(s.body, nullptr, false);
    // A body that is not an object, which includes one that could not be parsed, gives an empty
    // code and so the 404 below. Asking such a value for a key would throw.
    std::string code = body.is_object() ? body.value("code", "") : "";
    {
      // The block releases the lock before the course list is changed. The code is stored before
      // it is checked, so join_code() also shows a code that was refused.
      std::lock_guard l(m_);
      join_code_ = code;
    }
    // The comparison is exact: the right code in lower case or with a space around it is refused.
    if (code != kClassCode) return answers::reply(404, {{"error", "no-class"}, {"message", "No class has this code."}});
    // Puts in the whole list again with the third course at its end, rather than adding to the
    // present one. Joining twice therefore leaves three courses, and the second answer also says
    // already false.
    teaching.set_courses(courses(true), Json::array({{{"key", "autumn-2026"}, {"name", "Autumn 2026"}}}));
    return answers::reply(200, {{"title", "Studio 2"}, {"slug", kJoined}, {"already", false}});
  });

  // The Library: a course, a tool and a reading.
  Json items = Json::array({{{"id", "form-basics"}, {"name", "Form basics"}, {"about", "A short course on form."}, {"kind", "course"}, {"shelf", "courses"}},
                            {{"id", "sketch-kit"}, {"name", "Sketch kit"}, {"about", "Pens and grids for quick sketches."}, {"kind", "tool"}, {"shelf", "tools"}},
                            {{"id", "chairs-reader"}, {"name", "Chairs: a reader"}, {"about", "Twelve chairs and why they stand."}, {"kind", "reading"}, {"shelf", "reading"}}});
  server.route(host, "/kelm-api/v1/library", [items](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
    // Answers only the listing itself; a longer path or another method is declined.
    if (s.path != "/kelm-api/v1/library" || s.method != "GET") return std::nullopt;
    return answers::reply(200, {{"items", items}});
  });

  // The Office of the unit, with its board: the head and the Office person work in it.
  if (role == SchoolRole::head || role == SchoolRole::office) {
    // For the student and the teacher office stays null, so a test must not use it with those
    // roles. The office person's role is coord on the board but office in the membership below.
    office = std::make_unique<OfficeRoutes>(server, me.name, Json::array({role == SchoolRole::head ? "head" : "coord"}));
    // The person's membership of the unit: what offers the Office in the studio.
    Json unit = {{"slug", OfficeRoutes::kUnit},
                 {"name", "Tavrel School of Design"},
                 {"short", "Tavrel"},
                 {"kind", "school"},
                 {"institution", {{"slug", "tavrel"}, {"name", "Tavrel Institute"}}},
                 {"domains", Json::array({{{"domain", "tavrel.edu"}, {"subdomains", true}}})},
                 {"words", {{"head", "Head of department"}}}};
    // The same unit object goes into the membership and into the list of units, so the two cannot
    // disagree.
    Json mine = {{"on", true},
                 {"memberships", Json::array({{{"unit", unit},
                                               {"role", role == SchoolRole::head ? "head" : "office"},
                                               {"state", "active"},
                                               {"home", true}}})},
                 {"units", Json::array({unit})}};
    // Like the person's record, the answer is copied into the handler and given for the exact path
    // only.
    server.route(host, "/kelm-api/v1/units/me", [mine](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
      if (s.path != "/kelm-api/v1/units/me") return std::nullopt;
      return answers::reply(200, mine);
    });
  }
}

// Returns a copy taken under the lock. It is empty before the first join and also after a join
// that sent no code.
std::string SampleSchool::join_code() const {
  std::lock_guard l(m_);
  return join_code_;
}

}  // namespace kelm::testing
