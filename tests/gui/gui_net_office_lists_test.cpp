// My timetable's tabs, the course lists and the running courses in the real studio window, against the course-server
// double: a visiting teacher reads My days and the published board and exports their weeks as CSV; a batch
// coordinator agrees their batch's course list; the office writes the running-courses sheet. Buttons are pressed with
// XTest; every call goes through the core's gateway, and the sheets are read back from the exports folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/answers.h"
#include "support/office_answers.h"
#include "support/office_more_routes.h"
#include "support/office_page.gtk.h"
#include "support/office_routes.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
using namespace kelm::testing::shell;
using namespace kelm::testing::office;
using nlohmann::json;

namespace KELM_FILE_LOCAL {

// serve() cuts this prefix off, so the paths compared there and given to calls_to() begin below
// the unit, as in "/me" or "/terms/<term>/plan".
const std::string kUnitPath = OfficeRoutes::unit_path();
const std::string kTermPath = OfficeRoutes::term_path();

using answers::reply;

// The calls of these screens on the double: the caller's identity, the teacher's published board and days, one
// term's course lists with agreeing, and the running courses. Registered after the board's and the teacher's routes,
// so these paths answer here.
class ListsRoutes {
 public:
  // One handler takes all six paths and what lies below them: "/plan" also brings in the deadline,
  // the reminders and the agreeing. It keeps `this`, so the object has to live as long as the
  // server may call it.
  explicit ListsRoutes(CourseServer& server) {
    auto route = [this](const CourseServer::Seen& s) { return serve(s); };
    for (const std::string& p : {kUnitPath + "/me", kTermPath + "/my", kTermPath + "/mine/days", kTermPath + "/plan",
                                 kTermPath + "/layout", kTermPath + "/running"})
      server.route(SignInService::kApiHost, p, route);
  }
  // Name, roles and rights change under one lock, so a request sees either the old identity or the
  // new one, not a mixture.
  void set_caller(std::string name, json roles, json can) {
    std::lock_guard l(m_);
    caller_ = std::move(name);
    roles_ = std::move(roles);
    can_ = std::move(can);
  }
  // `key` is the idempotency-key header, empty when the request had none. `body` is null when
  // nothing was sent, unlike an empty object.
  struct Call {
    std::string method, path, key;
    json body;
  };
  // Gives a copy of the whole suite's record, so a test can loop over it without holding the lock
  // while new requests come in.
  std::vector<Call> calls() const {
    std::lock_guard l(m_);
    return calls_;
  }
  // The state of BDes 3rd Sem's list only; the MDes list keeps its own in `silent_state_`.
  std::string list_state() const {
    std::lock_guard l(m_);
    return state_;
  }
  json deadline() const {
    std::lock_guard l(m_);
    return deadline_;
  }
  // The calls of `method` whose path (below the unit) starts with `path`.
  std::vector<Call> calls_to(const std::string& method, const std::string& path) const {
    std::lock_guard l(m_);
    std::vector<Call> out;
    // rfind with start 0 can match only at the beginning, which makes it a prefix test.
    // "/plan/agree/" therefore also finds the calls that end in "/for".
    for (const auto& c : calls_)
      if (c.method == method && c.path.rfind(path, 0) == 0) out.push_back(c);
    return out;
  }

 private:
  // Holds the lock for the whole answer; the private builders it calls read the state without
  // locking and must not go through the public readers, which would lock the same mutex again. The
  // order of the branches matters where one path is the beginning of another.
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s) {
    std::lock_guard l(m_);
    const std::string path = s.path.substr(kUnitPath.size());
    json body = s.body.empty() ? json(nullptr) : json::parse(s.body, nullptr, false);
    // Recorded before any branch is taken, so calls answered with 409 or 404 are in the record
    // too.
    calls_.push_back({s.method, path, s.header("idempotency-key").value_or(""), body});
    if (path == "/me") return me();
    const std::string term = "/terms/" + std::string(OfficeRoutes::kTerm);
    if (path == term + "/my") return reply(200, board());
    if (path == term + "/mine/days") return reply(200, days());
    if (path == term + "/plan") return reply(200, plan());
    if (path == term + "/plan/deadline" && s.method == "PUT") {
      deadline_ = body.value("due", json(nullptr));
      // Undo handles are made unique by counting up before use: `next_` starts at 900, so the
      // first is "u901" and the next, from whichever branch, "u902".
      return reply(200, {{"undo", "u" + std::to_string(++next_)}, {"undoInMs", 7000}});
    }
    if (path.rfind(term + "/plan/remind/", 0) == 0 && s.method == "POST") {
      // The time joins the list that plan() gives as the MDes batch's `reminded`, which is how the
      // page learns of the reminder when it reads the plan again. The answer's `n` is 1 for the
      // batch's single coordinator.
      reminded_.push_back("2026-08-20 11:00:00");
      return reply(200, {{"undo", "u" + std::to_string(++next_)}, {"n", 1}});
    }
    // Has to stand before the general agree branch: "/plan/agree/<batch>/for" has the same
    // beginning, and would otherwise be held against "h1" and change the BDes list instead of the
    // MDes one.
    if (path.rfind(term + "/plan/agree/", 0) == 0 && path.ends_with("/for") && s.method == "POST") {
      // The hash is the version of the list the page was showing. plan() gives "h2" for the MDes
      // batch, so any other value, or none, counts as a list that has changed.
      if (body.value("hash", "") != "h2") return reply(409, {{"error", "The list changed meanwhile."}});
      silent_state_ = "agreed";
      return reply(200, {{"undo", "u" + std::to_string(++next_)}, {"undoInMs", 7000}});
    }
    if (path.rfind(term + "/plan/agree/", 0) == 0) {
      // The method is tested first so that the body is read only for a POST. A DELETE may come
      // with no body, which is kept as null, and value() throws on null.
      if (s.method == "POST" && body.value("hash", "") != "h1")
        return reply(409, {{"error", "The list changed meanwhile."}, {"message", "The list changed meanwhile."}});
      state_ = s.method == "DELETE" ? "reopened" : "agreed";
      return reply(200, {{"undo", "u" + std::to_string(++next_)}});
    }
    if (path == term + "/running") return reply(200, running());
    // Reached by paths that are routed here but have no branch, such as "/layout".
    return reply(404, {{"error", "No such route."}});
  }

  CourseServer::Answer me() const {
    // Starts from what the roles give and lays the test's own rights over them; where both name
    // the same right, the value from set_caller() wins.
    json can = office_answers::place_caps(roles_);
    can.update(can_);
    // The day is fixed at 20 August 2026, and the deadline test picks its dates around it: 19
    // August is past, 31 August is still to come.
    return reply(200, {{"off", false},
                       {"dept",
                        {{"key", OfficeRoutes::kUnit},
                         {"name", "Tavrel School of Design"},
                         {"short", "Tavrel"},
                         {"words", {{"term", "Semester"}, {"head", "Head"}, {"week", "Week"}}}}},
                       {"roles", roles_},
                       {"modes", json::array()},
                       {"can", can},
                       {"person", {{"name", caller_}}},
                       {"name", caller_},
                       {"programmes", json::array()},
                       {"lanes", json::array()},
                       {"delegations", json::array()},
                       {"today", "2026-08-20"},
                       {"term", {{"key", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}}},
                       {"claim", json::object()},
                       {"turnedOff", json::object()},
                       {"headless", false},
                       {"hasLead", true},
                       {"coordProgrammes", json::array()}});
  }

  // The published timetable as a teacher reads it: Teacher Two teaches DE 602 in weeks 5-7.
  json board() const {
    // Fifteen Mondays, seven days apart; week n begins at starts[n - 1]. Weeks 5 to 7 are thus
    // those of 31 August, 7 September and 14 September, and week 15 begins on 9 November, inside
    // the term's end on 13 November.
    const char* starts[] = {"2026-08-03", "2026-08-10", "2026-08-17", "2026-08-24", "2026-08-31",
                            "2026-09-07", "2026-09-14", "2026-09-21", "2026-09-28", "2026-10-05",
                            "2026-10-12", "2026-10-19", "2026-10-26", "2026-11-02", "2026-11-09"};
    json weeks = json::array();
    // Each week has 4 days except the one at i == 7, week 8 from 21 September, whose days are null
    // rather than 0.
    for (int i = 0; i < 15; ++i)
      weeks.push_back({{"n", i + 1}, {"start", starts[i]}, {"end", starts[i]}, {"days", i == 7 ? json(nullptr) : json(4)}});
    // `w` and `we` are the first and last week, both included. The single values in braces, such
    // as {group} and {fac}, become JSON arrays of one element, because the sheet allows several
    // groups, teachers and rooms for an offering.
    auto offering = [](const char* id, const char* code, const char* title, const char* group, const char* fac,
                       const char* room, int w, int we) {
      return json{{"id", id},        {"code", code},   {"title", title},         {"type", "Course"},
                  {"block", "studio_calendar"},        {"groups", {group}},      {"fac", {fac}},
                  {"venues", {room}}, {"w", w},        {"we", we},               {"slot", "studio"},
                  {"hours", 42},     {"hpw", 14},      {"credit", {{"C", 3}}}};
    };
    // Three offerings by three teachers, so that choosing by person can be seen: Teacher Two has
    // only o2, and the export of their weeks must hold that one line and neither of the others.
    json sheet = {
        {"term", {{"id", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}, {"start", "2026-08-03"}, {"end", "2026-11-13"}}},
        {"source", "Sample sheet (made up)"},
        {"weeks", weeks},
        {"groups", json::array({{{"id", "BDes 1st Sem"}, {"short", "B1"}, {"prog", "BDes"}, {"col", 1}},
                                {{"id", "BDes 3rd Sem"}, {"short", "B3"}, {"prog", "BDes"}, {"col", 2}}})},
        {"offerings", json::array({offering("o1", "DE 601", "Form and Space", "BDes 1st Sem", "Teacher One", "Studio 1", 1, 3),
                                   offering("o2", "DE 602", "Drawing Studio", "BDes 1st Sem", "Teacher Two", "Studio 2", 5, 7),
                                   offering("o3", "DE 611", "Material Studies", "BDes 3rd Sem", "Teacher Three", "Workshop", 1, 2)})},
        {"people", {"Teacher One", "Teacher Two", "Teacher Three"}},
        {"coordinators", json::array()},
        {"ctx", nullptr},
        {"rooms", {"Studio 1", "Studio 2", "Workshop"}},
        {"venues", json::object()},
        {"marks", {{"approvals", json::array()}, {"exams", json::array()}}}};
    // No operations lie on top of the published sheet and nothing waits to be published. Only
    // `mine` depends on the caller.
    return {{"sheet", sheet},
            {"published", {{"ops", json::array()}, {"at", "2026-08-10 09:00:00"}}},
            {"version", "|"},
            {"unpublished", false},
            {"mine", {{"name", caller_}}}};
  }

  // The numbers fit together: weeks 5, 6 and 7 at the board's 4 days make 12. The contract allows
  // 10 a month, so September pays 10 and carries 2 out. It uses none of the object's state, so the
  // answer is the same for each caller, and `visiting` stays true.
  static json days() {
    return {{"visiting", true},
            {"history", false},
            {"term", {{"name", "Autumn 2026"}}},
            {"total", 12},
            {"lines", json::array({{{"kind", "course"},
                                    {"code", "DE 602"},
                                    {"title", "Drawing Studio"},
                                    {"weeks", {5, 6, 7}},
                                    {"days", 12},
                                    {"payable", 12},
                                    {"key", "l1"}}})},
            {"over", 0},
            {"afterTenure", 0},
            {"contract", {{"kind", "months"}, {"perMonth", 10}, {"text", "visiting, 2026"}}},
            {"rules", {{"perCredit", 2}}},
            {"months", json::array({{{"month", "2026-08"}, {"paid", 0}, {"paidFrom", json::array()}, {"batches", json::array()}},
                                    {{"month", "2026-09"},
                                     {"paid", 10},
                                     {"paidFrom", json::array({{{"code", "DE 602"}, {"from", "2026-09"}, {"days", 10}}})},
                                     {"carriedOut", 2},
                                     {"batches", json::array({{{"name", "BDes 1st Sem"}, {"state", "waiting"}}})}}})}};
  }

  json plan() const {
    // Who agreed is kept after the list is reopened; it is null only while the list is still
    // waiting for its first agreement.
    json agreed = state_ == "agreed" || state_ == "reopened"
                      ? json{{"by", "Teacher Three"}, {"at", "2026-08-20 10:00:00"}, {"forNote", ""}}
                      : json(nullptr);
    auto row = [](const char* id, const char* code, const char* title, json credits, json teachers, const char* kind,
                  const char* basket, const char* source, json weeks) {
      json r = {{"id", id},       {"code", code},   {"title", title},   {"credits", credits},
                {"teachers", teachers}, {"kind", kind}, {"basket", basket}, {"runsTogether", false},
                {"weeks", weeks}, {"source", source}, {"off", nullptr}};
      // The std::string is needed because `source` is a char pointer, and comparing it with a
      // literal directly would compare addresses. Only a new course, here r3 with no code, teacher
      // or weeks, carries the committee it waits for.
      if (std::string(source) == "new") r["newCourse"] = {{"state", "waiting"}, {"committee", "DUGC"}};
      return r;
    };
    // The batch whose coordinator does answer. Its `hash` "h1" is the value the agree branch in
    // serve() expects back, so the two must be changed together.
    json b3 = {{"id", "BDes 3rd Sem"},
               {"key", "b3"},
               {"name", "BDes 3rd Sem"},
               {"prog", "BDes"},
               {"year", 2},
               {"kind", "coursework"},
               {"state", state_},
               {"agreed", agreed},
               {"coordinators", {"Teacher Three"}},
               {"rows", json::array({row("r1", "DE 611", "Material Studies", 3, {"Teacher Three"}, "core", "", "catalogue",
                                         json::array({json::array({1, 2})})),
                                     row("r2", "DE 612", "Type and Image", 3, {"Teacher Four"}, "elective", "A", "past",
                                         json::array({json::array({4, 6})})),
                                     row("r3", "", "Soft Goods", 4, json::array(), "core", "", "new", json::array())})},
               {"may", {{"plan", true}, {"agree", true}, {"agreeFor", false}, {"remind", false}}},
               {"hash", "h1"},
               {"onBoard", false},
               {"reminded", nullptr}};
    // A batch whose coordinator has not answered: the timetable coordinator may remind them and agree for them.
    const bool silent = office_answers::holds(roles_, "ttc");
    json m1_may = {{"plan", true}, {"agree", false}};
    // `silent` tells whether the caller holds the "ttc" role, not whether anybody has answered.
    // Without that role both rights are left out altogether, rather than given as false.
    if (silent) m1_may.update({{"agreeFor", true}, {"remind", true}});
    // The `hash` "h2" differs from the other batch's, so agreeing with the wrong list's version is
    // refused. `reminded` is an array of times, empty until a reminder is sent.
    json m1 = {{"id", "MDes 1st Year ID"}, {"key", "m1"},          {"name", "MDes 1st Year ID"}, {"prog", "MDes"},
               {"year", 1},                {"disc", "industrial"}, {"state", silent_state_},     {"agreed", nullptr},
               {"coordinators", {"Teacher Five"}}, {"rows", json::array()},
               {"may", m1_may}, {"hash", "h2"}, {"onBoard", false}, {"reminded", reminded_}};
    // The note is put together when the plan is read, from the caller at that moment. For Office
    // Person it gives "for Teacher Five by Office Person, after the deadline and a reminder", the
    // words the test looks for on the page after "Agreed".
    if (silent_state_ == "agreed")
      m1["agreed"] = {{"by", caller_}, {"at", "2026-08-20 11:05:00"},
                      {"forNote", "for Teacher Five by " + caller_ + ", after the deadline and a reminder"}};
    return {{"term", {{"key", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}}},
            {"deadline", deadline_},
            {"batches", json::array({b3, m1})},
            {"canLayout", false},
            {"layout", nullptr},
            {"agreed", state_ == "agreed" ? 1 : 0},
            {"all", 2},
            {"catalogue", json::array({{{"code", "DE 611"}, {"title", "Material Studies"}, {"credits", 3}}})}};
  }

  json running() const {
    // An empty code marks a new course and brings in the committee; a course with a code gets an
    // empty committee.
    auto r = [](const char* code, const char* title, json credits, json teachers, json batches, const char* state) {
      return json{{"code", code},   {"title", title}, {"credits", credits}, {"teachers", teachers},
                  {"batches", batches}, {"state", state}, {"isNew", std::string(code).empty()},
                  {"committee", std::string(code).empty() ? "DUGC" : ""}};
    };
    // The counts agree with the rows below: one ready, one without a code, one whose list is not
    // agreed, none lacking only a teacher. The title with quotation marks is there for the export,
    // which has to double them.
    return {{"term", {{"key", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}}},
            {"deadline", "2026-09-01"},
            {"counts", {{"ready", 1}, {"code", 1}, {"teacher", 0}, {"list", 1}}},
            {"lists", {{"waiting", {"MDes 1st Year ID"}}}},
            {"rows", json::array({r("DE 611", "Material Studies", 3, {"Teacher Three", "Teacher One"},
                                    {"BDes 3rd Sem", "BDes 1st Sem"}, "ready"),
                                  r("", "Soft \"Goods\"", 4, json::array(), {"BDes 3rd Sem"}, "code"),
                                  r("DE 701", "Product Research", 6, {"Teacher Five"}, {"MDes 1st Year ID"}, "list")})}};
  }

  // Guards the fields below against the test and the request handler using them at once. Mutable
  // so that the const readers can lock it.
  mutable std::mutex m_;
  // The identity until the first become(); it agrees with the person the suite signs in, so what
  // the studio reads while starting fits the session.
  std::string caller_ = "Teacher Two";
  json roles_ = json::array({"faculty"});
  json can_ = {{"pubView", true}, {"request", true}};
  // Goes from "waiting" to "agreed", and to "reopened" after a DELETE. Neither this nor the other
  // state here is put back between tests.
  std::string state_ = "waiting";
  std::string silent_state_ = "waiting";
  json deadline_ = "2026-08-28";
  json reminded_ = json::array();
  int next_ = 900;
  std::vector<Call> calls_;
};

// Bound to the pointer the shell helpers use, so that a studio started by them is the one seen
// here.
StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeRoutes* office = nullptr;
OfficeMoreRoutes* more = nullptr;
ListsRoutes* lists = nullptr;

// Both doubles are told the name and roles, since each answers some of the Office's paths; the
// extra rights go only to ListsRoutes, which answers "/me". roles_changed() comes last, when both
// are ready to be read again.
void become(const std::string& name, const json& roles, const json& can) {
  more->set_caller(name, roles);
  lists->set_caller(name, roles, can);
  EXPECT_TRUE(kelm::testing::office::roles_changed());
}

// Gives the whole text of a file in the exports folder, or an empty string if it cannot be opened,
// which then fails the caller's comparison. Call it after the page has reported the export, or the
// file may not be there yet.
std::string exported(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(std::getenv("HOME")) / "Documents" / "Kelm Studio" / "Office exports" / name;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Finds the tab by its `data-tab` id within the teacher's own place, so neither a changed label
// nor a tab list elsewhere on the page affects it.
bool tab(const std::string& id) {
  return click_found("document.querySelector('[data-place=\"mine\"] [role=tab][data-tab=\"" + id + "\"]')");
}

// The tests share one studio and one set of doubles, with nothing renewed in between: an agreed
// list, a new deadline and the record of calls all carry over to the tests that follow.
class OfficeLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher Two", json::array({"faculty"}));
    more = new OfficeMoreRoutes(*server);
    // Made last on purpose: its paths overlap those of the doubles above, and being registered
    // after them is what lets it answer.
    lists = new ListsRoutes(*server);
    ASSERT_TRUE(start_signed_in(*server, *service, "tomas", "Teacher Two"));
  }
};

TEST_F(OfficeLists, TeacherReadsDaysAndBoardAndExportsWeeks) {
  become("Teacher Two", json::array({"faculty"}), {{"pubView", true}, {"request", true}});
  ASSERT_TRUE(open_office("tt-my")) << page_text();
  // My days is offered only to a visiting teacher: the tab appears once the days are read.
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-place=\"mine\"] [data-tab=\"days\"][role=tab]');", 60s))
      << page_text();
  ASSERT_TRUE(page_has("Published")) << page_text();
  ASSERT_TRUE(tab("days"));
  ASSERT_TRUE(page_has("12 days this term")) << page_text();
  EXPECT_TRUE(page_has("DE 602 Drawing Studio")) << page_text();
  // September is the month with days carried out; August has no paid days and would show no limit
  // passed.
  set_value("[data-days-month]", "2026-09");
  ASSERT_TRUE(page_has("Above your monthly limit of 10: 2 move to the next month.")) << page_text();
  EXPECT_TRUE(page_has("Waiting for BDes 1st Sem's coordinator to check.")) << page_text();
  screenshot("office-lists-my-days");

  ASSERT_TRUE(tab("board"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-my-board] .tt-page[data-place=\"board\"]');", 60s))
      << page_text();
  EXPECT_TRUE(page_has("Read-only · published")) << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('[data-my-board]').innerText.includes('DE 602');")) << page_text();
  screenshot("office-lists-board");

  // The export button belongs to the teaching tab, so the test leaves the board before pressing
  // it.
  ASSERT_TRUE(tab("teaching"));
  ASSERT_TRUE(page_has("offerings allotted to you")) << page_text();
  ASSERT_TRUE(press("Export my weeks (CSV)"));
  // One row, because just one of the published offerings is Teacher Two's. Waiting for this
  // message also makes sure the file is written before it is read.
  ASSERT_TRUE(page_has("Exported 1 rows")) << page_text();
  const std::string csv = exported("my_timetable.csv");
  // Compares the file to the last character: each field is in quotation marks, the weeks 5 and 7
  // are joined as "5-7", the group's "Sem" is written out as "Semester", and no line break follows
  // the last row.
  EXPECT_EQ(csv,
            "\"Code\",\"Course\",\"Groups\",\"Weeks\",\"Slot\",\"Rooms\"\n"
            "\"DE 602\",\"Drawing Studio\",\"BDes 1st Semester\",\"5-7\",\"studio\",\"Studio 2\"");
  screenshot("office-lists-my-teaching");
}

TEST_F(OfficeLists, CoordinatorAgreesTheBatchList) {
  become("Teacher Three", json::array({"coord", "faculty"}), {{"plan", true}, {"agree", true}});
  ASSERT_TRUE(open_office("tt-lists")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-list=\"BDes 3rd Sem\"]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("BDes 3rd Sem · coursework · coordinator Teacher Three")) << page_text();
  // These lines each come from something in plan(): the waiting state, the basket "A" of r2, the
  // source "new" of r3 and its empty list of teachers.
  EXPECT_TRUE(page_has("Not agreed yet. Agree it when the courses and teachers are right.")) << page_text();
  EXPECT_TRUE(page_has("Electives, basket A")) << page_text();
  EXPECT_TRUE(page_has("New · needs the DUGC")) << page_text();
  EXPECT_TRUE(page_has("teacher to be named")) << page_text();
  screenshot("office-lists-course-list");

  ASSERT_TRUE(press("Agree this list"));
  ASSERT_TRUE(page_has("Agreed BDes 3rd Sem's list")) << page_text();
  EXPECT_EQ(lists->list_state(), "agreed");
  int agrees = 0;
  // Goes through the record of the whole suite, so the count of one also relies on no earlier test
  // having agreed a list.
  for (const auto& c : lists->calls())
    if (c.method == "POST" && c.path.find("/plan/agree/") != std::string::npos) {
      ++agrees;
      EXPECT_EQ(c.body.value("hash", ""), "h1");
    }
  EXPECT_EQ(agrees, 1);
  // The press changed only the double's state; the name shown here comes from `agreed`, which
  // plan() fills once the state has changed.
  ASSERT_TRUE(page_has("Agreed by Teacher Three")) << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('[data-list]')?.dataset.state === 'agreed';")) << page_text();
  EXPECT_TRUE(page_has("Reopen")) << page_text();
  screenshot("office-lists-agreed");
}

TEST_F(OfficeLists, DeadlineSetAndAListAgreedForASilentCoordinator) {
  // The "ttc" role matters as much as the rights given here: plan() looks at the role when it
  // decides whether to offer reminding and agreeing for the MDes batch.
  become("Office Person", json::array({"ttc"}), {{"plan", true}, {"agreeFor", true}, {"layout", true}});
  ASSERT_TRUE(open_office("tt-lists")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-deadline] input[type=date]');", 60s)) << page_text();
  const std::string term = "/terms/" + std::string(OfficeRoutes::kTerm);

  // A day before today is refused on the page; nothing is sent.
  ASSERT_TRUE(set_value("[data-field=\"lists-due\"]", "2026-08-19"));
  ASSERT_TRUE(page_has("Choose today or a later day: the deadline cannot be in the past.")) << page_text();
  EXPECT_EQ(js("return document.querySelector('[data-deadline] button').disabled;"), json(true));
  ASSERT_TRUE(set_value("[data-field=\"lists-due\"]", "2026-08-31"));
  ASSERT_TRUE(press("Save", "document.querySelector('[data-deadline]')"));
  ASSERT_TRUE(page_has("Course lists due 31")) << page_text();
  // Exactly one PUT shows that the refused date before it stayed on the page and that only the
  // second one was sent.
  auto due = lists->calls_to("PUT", term + "/plan/deadline");
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].body, json({{"due", "2026-08-31"}}));
  EXPECT_FALSE(due[0].key.empty());
  EXPECT_EQ(lists->deadline(), "2026-08-31");
  screenshot("office-lists-deadline");

  // The silent coordinator's batch: reminded first, then its list agreed for them with the list's version.
  ASSERT_TRUE(click_found("document.querySelector('[data-batch=\"MDes 1st Year ID\"]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-silent-coordinator=\"MDes 1st Year ID\"]');"))
      << page_text();
  EXPECT_TRUE(page_has("Its coordinators have not been reminded yet.")) << page_text();
  ASSERT_TRUE(press("Remind MDes 1st Year ID's coordinators"));
  ASSERT_TRUE(page_has("1 coordinator of MDes 1st Year ID reminded")) << page_text();
  auto reminded = lists->calls_to("POST", term + "/plan/remind/");
  ASSERT_EQ(reminded.size(), 1u);
  // The batch's name has spaces, which a URL path carries in encoded form, so only its first word
  // is looked for.
  EXPECT_NE(reminded[0].path.find("MDes"), std::string::npos) << reminded[0].path;
  // The capital letter and the space tell this line from the receipt above, which has "reminded"
  // in small letters at its end.
  ASSERT_TRUE(page_has("Reminded ")) << page_text();

  ASSERT_TRUE(press("Agree for them"));
  ASSERT_TRUE(page_has("MDes 1st Year ID's list agreed for its coordinator")) << page_text();
  std::vector<ListsRoutes::Call> agreed;
  // The prefix also matches a coordinator's own agreeing, which an earlier test may have left in
  // the record; the "/for" ending keeps only what was agreed on someone's behalf.
  for (const auto& c : lists->calls_to("POST", term + "/plan/agree/"))
    if (c.path.ends_with("/for")) agreed.push_back(c);
  ASSERT_EQ(agreed.size(), 1u);
  EXPECT_NE(agreed[0].path.find("MDes"), std::string::npos) << agreed[0].path;
  // The page must send back the version of the list it showed, here the MDes batch's "h2"; with
  // another value the double would have answered 409.
  EXPECT_EQ(agreed[0].body["hash"], "h2");
  ASSERT_TRUE(page_has("Agreed for Teacher Five by Office Person, after the deadline and a reminder.")) << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('[data-list]')?.dataset.state === 'agreed';")) << page_text();
  screenshot("office-lists-agreed-for");
}

TEST_F(OfficeLists, OfficeWritesTheRunningCourses) {
  become("Office Person", json::array({"office"}), {{"office", true}, {"running", true}, {"export", true}});
  ASSERT_TRUE(open_office("tt-running")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-running]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("Waiting for the lists of MDes 1st Year ID.")) << page_text();
  EXPECT_TRUE(page_has("no code yet")) << page_text();
  ASSERT_TRUE(press("Export (CSV)"));
  ASSERT_TRUE(page_has("Exported 3 rows")) << page_text();
  // The file's name holds the unit and the term. Several teachers or batches are joined with "; ",
  // the title Soft "Goods" has its quotation marks doubled, and an empty code or teacher stays as
  // an empty quoted field. The states are written in words: "ready" as Ready, "code" as Waiting
  // for a code, "list" as List not agreed.
  EXPECT_EQ(exported("tavrel_running_courses_autumn-2026.csv"),
            "\"Code\",\"Course\",\"Credits\",\"Teachers\",\"Batches\",\"State\"\n"
            "\"DE 611\",\"Material Studies\",\"3\",\"Teacher Three; Teacher One\",\"BDes 3rd Sem; BDes 1st "
            "Sem\",\"Ready\"\n"
            "\"\",\"Soft \"\"Goods\"\"\",\"4\",\"\",\"BDes 3rd Sem\",\"Waiting for a code\"\n"
            "\"DE 701\",\"Product Research\",\"6\",\"Teacher Five\",\"MDes 1st Year ID\",\"List not agreed\"");
  screenshot("office-lists-running");
}

}  // namespace
