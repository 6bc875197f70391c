// School setup, roles and the follow-up of the timetable in the real studio window, against the course-server
// double: the Head renames the unit's short name on the Names tab and sets the studio pool (a refused entry first);
// a platform lead in a unit without a Head invites one; the Head gives a role and takes it back, and cannot take
// their own; the office records an acting-Head order (a reversed one refused first); the Head confirms for a silent
// teacher and reminds the batch again; the office marks a visiting-days query done. Fields are typed and buttons
// pressed with XTest; every call goes through the core's gateway.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "support/office_answers.h"
#include "support/office_more_routes.h"
#include "support/office_page.gtk.h"
#include "support/office_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
using nlohmann::json;
using office_answers::refuse;
using office_answers::reply;
using office_answers::split;

using namespace kelm::testing::shell;
using namespace kelm::testing::office;

namespace KELM_FILE_LOCAL {

// Both paths come from OfficeRoutes. The code below relies on the term path lying under the unit
// path: serve() cuts the unit path off every call and then expects "terms", one more segment, and
// the rest.
const std::string kUnitPath = OfficeRoutes::unit_path();
const std::string kTermPath = OfficeRoutes::term_path();

// The setup, roles, status and visiting calls, registered after the other Office routes so these paths are its own;
// the caller's identity (`/me`) is OfficeMoreRoutes'.
class SetupRoutes {
 public:
  // Fills the starting data first and registers the routes last, so a call that arrives finds
  // everything in place. The handlers capture this, so the object must not be moved or deleted
  // while the server can still call them.
  explicit SetupRoutes(CourseServer& server) {
    pack_ = {{"key", OfficeRoutes::kUnit},
             {"institute", "Sample Institute of Design"},
             {"name", "Tavrel School of Design"},
             {"short", "Tavrel"},
             {"words",
              {{"term", "Semester"},
               {"head", "Head"},
               {"week", "Week"},
               {"prog", {{"BDes", "BDes"}, {"MDes", "MDes"}}},
               {"disc", {{"ID", "Industrial Design"}}},
               {"rooms", json::object()}}},
             {"days", {{"Mon", "Studio"}, {"Tue", "Studio"}, {"Wed", "Lectures"}}},
             {"credit_rule", "1 credit = 14 hours"},
             {"slots", {{"studio_module", "Mon, Tue, Thu, Fri"}, {"lunch", "12:30-14:00"}}}};
    // The one Head at the start. A null "until" means the role has no end date, and the tests find
    // this row on the page by its id "h1".
    holders_ = json::array({{{"id", "h1"},
                             {"name", "Teacher One"},
                             {"role", "head"},
                             {"from", "2026-06-01"},
                             {"until", nullptr},
                             {"now", true},
                             {"by", "Platform lead"},
                             {"at", "2026-06-01 09:00:00"}}});
    silent_ = json::array({{{"name", "Teacher Five"}, {"courses", {"DE 701"}}}});
    // "n" must stay a number: the query in a PUT path is found by comparing the number's JSON text
    // with the path segment, and a string would carry its quotes into that comparison.
    queries_ = json::array({{{"n", 1},
                             {"batch", "BDes 1st Sem"},
                             {"text", "DE 602 shows 3 days; it was 2"},
                             {"at", "2026-08-19 10:00:00"},
                             {"state", "open"}}});
    // The people of the sheet with their records and invitations: Teacher Two visits until before the term ends,
    // Teacher Four has joined, Teacher Five's name is unclear.
    people_ = json::array(
        {{{"id", 2},
          {"name", "Teacher Two"},
          {"invite", "none"},
          {"record",
           {{"kind", "visiting"}, {"tenureFrom", "2026-01-05"}, {"tenureUntil", "2026-10-31"}, {"contract", "2 days a week"}, {"home", "Practice"}}}},
         {{"id", 3},
          {"name", "Teacher Three"},
          {"invite", "none"},
          {"record", {{"kind", "faculty"}, {"tenureFrom", nullptr}, {"tenureUntil", nullptr}, {"contract", ""}, {"home", "Design"}}}},
         {{"id", 4}, {"name", "Teacher Four"}, {"invite", "joined"}, {"record", nullptr}},
         {{"id", 5}, {"name", "Teacher Five"}, {"invite", "none"}, {"unclear", true}, {"record", nullptr}}});
    // One handler serves all the paths in the list. They have to work as prefixes, since serve()
    // also answers longer ones such as /people/2/invite, /roles/invite and /confirmations/for.
    auto route = [this](const CourseServer::Seen& s) { return serve(s); };
    for (const std::string& p :
         {kUnitPath + "/pack", kUnitPath + "/setup/rooms", kUnitPath + "/roles", kUnitPath + "/undo/",
          kUnitPath + "/people", kTermPath + "/steps", kTermPath + "/confirmations", kTermPath + "/visiting"})
      server.route(SignInService::kApiHost, p, route);
    // The unit's own member list, outside the Office's routes.
    server.route(SignInService::kApiHost, kMembersPath, [this](const CourseServer::Seen& s) {
      // This handler does not go through serve(), so it takes the lock and records the call
      // itself. The path is kept whole here, because there is no unit path to cut off, and the
      // body is recorded as an empty object.
      std::lock_guard l(m_);
      calls_.push_back({s.method, s.path, json::object()});
      return reply(200, {{"members", json::array({{{"id", 21}, {"name", "Teacher Six"}, {"role", "staff"}, {"state", "active"}},
                                                  {{"id", 22}, {"name", "Student One"}, {"role", "student"}, {"state", "active"}},
                                                  {{"id", 23}, {"name", "Teacher Seven"}, {"role", "faculty"}, {"state", "left"}}})}});
    });
  }
  // The full path, used both to register the route and to look its calls up again: calls() has to
  // be given exactly what the handler recorded.
  static inline const std::string kMembersPath = std::string("/kelm-api/v1/units/") + OfficeRoutes::kUnit + "/members";

  // Changes who is asking and nothing else: holders, pool, people and queries keep what earlier
  // tests did to them. The name is written as "by" in new role rows, the roles decide who may
  // record an acting Head, and headless opens the invitation route.
  void set_caller(std::string name, json roles, bool headless = false) {
    std::lock_guard l(m_);
    caller_ = std::move(name);
    roles_ = std::move(roles);
    headless_ = headless;
  }

  // One recorded call. For calls that come through serve() the path is the part below the unit
  // path, such as "/roles"; for the member list it is the full path. The body is always a JSON
  // object, empty when the call had none.
  struct Call {
    std::string method, path;
    json body;
  };
  // The calls to `path`, only those of `method` when one is named.
  std::vector<Call> calls(const std::string& path, const std::string& method = "") const {
    // The list is copied under the lock, so a test can go on reading its copy while further calls
    // are being recorded.
    std::lock_guard l(m_);
    std::vector<Call> out;
    // The path is compared whole, so asking for "/roles" does not count calls to "/roles/invite".
    for (const auto& c : calls_)
      if (c.path == path && (method.empty() || c.method == method)) out.push_back(c);
    return out;
  }
  json pack() const {
    std::lock_guard l(m_);
    return pack_;
  }
  json holders() const {
    std::lock_guard l(m_);
    return holders_;
  }
  json pool() const {
    std::lock_guard l(m_);
    return pool_;
  }
  json queries() const {
    std::lock_guard l(m_);
    return queries_;
  }
  std::vector<std::string> confirmed_for() const {
    std::lock_guard l(m_);
    return confirmed_for_;
  }
  int reminded() const {
    std::lock_guard l(m_);
    return reminded_;
  }
  json people() const {
    std::lock_guard l(m_);
    return people_;
  }

 private:
  // Builds the usual answer to a change that can be undone. Call it with the lock held, as it
  // takes the next number from the counter that role rows use too: after a row "h700" the next
  // undo is "u701".
  json undoable() { return {{"undo", "u" + std::to_string(next_++)}, {"undoInMs", 7000}}; }

  // The answer to a read of the roles, also used in part after each change. It takes no lock
  // because its callers already hold it and a std::mutex cannot be locked twice by one thread.
  json roles_answer() const {
    json rows = json::array();
    // In a unit without a Head the rows of sitting Heads are left out of the answer but stay in
    // holders_. With headless on, "h1" disappears while an invited Head is still listed; with it
    // off again, "h1" is back. Each row must have a "role", since reading a missing key of a const
    // json is undefined.
    for (const auto& h : holders_)
      if (!headless_ || h["role"] != "head" || h.value("invited", false)) rows.push_back(h);
    return {{"roles", rows},
            {"programmes", {"BDes"}},
            {"people", json::array({{{"id", 2}, {"name", "Teacher Two"}}, {{"id", 3}, {"name", "Teacher Three"}}})},
            {"headless", headless_},
            {"hasLead", true},
            {"matrix", {{"roles", json::array()}, {"caps", json::array()}, {"cells", json::object()}}}};
  }

  // Answers every call below the unit path except the member list. The lock is held for the whole
  // call, so the helpers it uses, roles(), term(), roles_answer() and undoable(), must not lock
  // again.
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s) {
    std::lock_guard l(m_);
    // Leaves "/people/2/invite" of the full path. It needs a path at least as long as the unit
    // path, or substr throws; each path registered for this handler starts with it.
    const std::string below = s.path.substr(kUnitPath.size());
    // With exceptions turned off, a body that does not parse gives a discarded value, which is not
    // an object and so becomes {} on the next line. The lookups with body.value() depend on this,
    // because they throw on anything but an object.
    json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
    if (!body.is_object()) body = json::object();
    // Recorded before any answer is chosen, so a refused call is counted as well. That is what
    // lets a test prove that the page itself stopped an entry: no call at all was recorded.
    calls_.push_back({s.method, below, body});
    const auto parts = split(below);
    if (parts.empty()) return refuse(404, "No such route.");
    const std::string& what = parts[0];
    if (what == "pack" && s.method == "GET") return reply(200, pack_);
    if (what == "pack" && s.method == "PUT") {
      // Only these keys can be changed; "key" and "slots" stay as they were set. A key missing
      // from the body keeps its old value, while one that is sent replaces the old value whole:
      // sending "words" with one entry would drop the others.
      for (const char* k : {"name", "short", "credit_rule", "days", "words", "institute"})
        if (body.contains(k)) pack_[k] = body[k];
      return reply(200, pack_);
    }
    if (what == "setup" && s.method == "GET")
      return reply(200, {{"pool", pool_}, {"bookable", "Studio 5"}, {"places", {"Studio 1", "Studio 2", "Studio 5"}}});
    if (what == "setup" && s.method == "PUT") {
      // A body without "pool" counts the same as one with null: no pool is set.
      pool_ = body.value("pool", json(nullptr));
      return reply(200, undoable());
    }
    // Only echoes the id from the path. Nothing is rolled back here, so a test must not expect the
    // earlier data to return after an undo.
    if (what == "undo") return reply(200, {{"undone", parts.size() > 1 ? parts[1] : ""}});
    if (what == "roles") return roles(s.method, parts, body);
    if (what == "people" && s.method == "GET")
      return reply(200, {{"mayEdit", true}, {"mayOk", true}, {"people", people_}, {"unavailable", json::array()}, {"recordsFrom", nullptr}});
    // The person's number is compared as JSON text: id 2 gives "2", which matches the middle
    // segment of /people/2/invite. The address in the body is not checked or stored with the
    // person; a test finds it in the recorded call.
    if (what == "people" && parts.size() == 3 && parts[2] == "invite" && s.method == "POST") {
      for (auto& p : people_)
        if (p["id"].dump() == parts[1]) {
          p["invite"] = "invited";
          return reply(200, json::object());
        }
      return refuse(404, "No such person.");
    }
    // Drops "terms" and the term's own segment, so term() sees only what follows, for example
    // {"confirmations", "for"}. The size check guarantees that this list has at least one entry,
    // which term() reads without asking.
    if (what == "terms" && parts.size() >= 3) return term(s.method, {parts.begin() + 2, parts.end()}, body);
    return refuse(404, "No such route.");
  }

  // The order of the cases matters: a read first, then an invitation, then a change to an existing
  // row, and whatever is left gives a new role. The method is not looked at again after the read,
  // so any other method counts as a change.
  CourseServer::Answer roles(const std::string& method, const std::vector<std::string>& parts, const json& body) {
    if (method == "GET") return reply(200, roles_answer());
    if (parts.size() == 2 && parts[1] == "invite") {
      // Inviting is possible only while the unit has no Head. The caller's flag decides this, not
      // the rows in holders_.
      if (!headless_) return refuse(403, "The department has a Head: the Head gives every role now.");
      // The invited row is not in force ("now" is false), and its "invited" mark is what keeps it
      // in the answer while the unit is headless. It stays in holders_ for the tests that follow.
      holders_.push_back({{"id", "h" + std::to_string(next_++)},
                          {"name", body.value("name", "")},
                          {"role", "head"},
                          {"invited", true},
                          {"now", false},
                          {"by", caller_},
                          {"at", "2026-08-20 10:00:00"},
                          {"email", body.value("email", "")}});
      return reply(200, {{"roles", roles_answer()["roles"]}});
    }
    if (body.contains("row")) {
      // Accepts the row id as a string or as a number, and compares it as text with the ids of
      // holders_, which are strings such as "h700".
      const std::string row = body["row"].is_string() ? body["row"].get<std::string>() : body["row"].dump();
      for (auto it = holders_.begin(); it != holders_.end(); ++it)
        if ((*it)["id"] == row && body.value("remove", false)) {
          // erase() makes the iterator invalid, so the answer is returned at once instead of going
          // on with the loop. A matching row without "remove": true is left alone and ends in the
          // 404 below.
          holders_.erase(it);
          return reply(200, {{"roles", roles_answer()["roles"]}});
        }
      return refuse(404, "No such role here.");
    }
    // Knows just the two people that roles_answer() offers: 2 is Teacher Two, and any other value,
    // a missing one included, becomes Teacher Three.
    const std::string name = body.value("person", json(0)) == 2 ? "Teacher Two" : "Teacher Three";
    json row = {{"id", "h" + std::to_string(next_++)},
                {"name", name},
                {"role", body.value("role", "")},
                {"from", body.value("from", "2026-08-20")},
                {"until", body.value("until", json(nullptr))},
                {"now", true},
                {"by", caller_},
                {"at", "2026-08-20 10:00:00"}};
    // An acting order is built from the ordinary row: update() overwrites "now", "from" and
    // "until" and adds the order's own fields. The row is therefore pending and not in force until
    // a Head confirms it. A caller without the office role is refused before anything is stored.
    if (body.value("acting", false)) {
      if (!office_answers::holds(roles_, "office")) return refuse(403, "Only the office records an acting-Head order.");
      row.update({{"acting", true},
                  {"pending", true},
                  {"now", false},
                  {"order", body.value("order", "")},
                  {"from", body.value("from", "")},
                  {"until", body.value("until", "")},
                  {"byMe", true}});
      holders_.push_back(row);
      // Unlike the other role changes, this answers with the number of people told and an undo id,
      // not with the new list of roles.
      return reply(200, {{"told", 2}, {"undo", "u" + std::to_string(next_++)}, {"undoInMs", 7000}});
    }
    holders_.push_back(row);
    return reply(200, {{"roles", roles_answer()["roles"]}});
  }

  // Receives the path below the term, never empty. A call that fits no case, including a
  // confirmation other than "for" or "remind", falls through to the 404 at the end.
  CourseServer::Answer term(const std::string& method, const std::vector<std::string>& rest, const json& body) {
    // A fixed picture in which the Head may act for a silent teacher: the answer was due on 18
    // August, a reminder went out on the 19th and today is the 20th. Only "silent" follows the
    // tests; the counts of 1 confirmed out of 2 teachers do not change.
    if (rest[0] == "steps" && method == "GET")
      return reply(200,
                   {{"today", "2026-08-20"},
                    {"term", {{"name", "Autumn 2026"}, {"start", "2026-08-03"}}},
                    {"steps", json::array({{{"key", "confirm"}, {"n", 1}, {"state", "now"}, {"due", "2026-08-18"}}})},
                    {"batches", json::array({{{"group", "MDes 1st Year ID"},
                                              {"label", "MDes 1st Year ID"},
                                              {"agreed", {{"by", "Teacher Five"}, {"at", "2026-08-05 10:00:00"}}},
                                              {"courses", 2},
                                              {"sent", {{"at", "2026-08-11 09:00:00"}, {"due", "2026-08-18"}}},
                                              {"confirmed", 1},
                                              {"teachers", 2},
                                              {"silent", silent_},
                                              {"late", true},
                                              {"reminded", {{"at", "2026-08-19 09:00:00"}}},
                                              {"mayActFor", true}}})}});
    if (rest[0] == "confirmations" && rest.size() == 2 && method == "POST") {
      if (rest[1] == "for") {
        const std::string name = body.value("name", "");
        confirmed_for_.push_back(name);
        // The name was noted above even if nobody silent has it. When it is found, the teacher
        // leaves the list, so the next read of the steps no longer shows them; the loop must stop
        // there because erase() invalidates the iterator.
        for (auto it = silent_.begin(); it != silent_.end(); ++it)
          if ((*it)["name"] == name) {
            silent_.erase(it);
            break;
          }
        return reply(200, undoable());
      }
      if (rest[1] == "remind") {
        ++reminded_;
        return reply(200, undoable());
      }
    }
    // Everything here is fixed except the queries, which are read from queries_ so that a query
    // marked done comes back with its new state.
    if (rest[0] == "visiting" && method == "GET")
      return reply(
          200, {{"term", {{"name", "Autumn 2026"}}},
                {"month", "2026-08"},
                {"monthName", "August 2026"},
                {"months", json::array({{{"month", "2026-08"}, {"state", "waiting"}}})},
                {"rows", json::array()},
                {"batches", json::array({{{"id", "BDes 1st Sem"}, {"name", "BDes 1st Sem"}, {"state", "checked"}}})},
                {"over", json::array()},
                {"afterTenure", json::array()},
                {"sent", nullptr},
                {"mayWrite", true},
                {"canSend", true},
                {"mayWithout", false},
                {"queries", queries_}});
    // One call works both ways: "done": true closes the query, and false or a missing value opens
    // it again. The last path segment is the query's number, as in /visiting/queries/1.
    if (rest[0] == "visiting" && rest.size() == 3 && rest[1] == "queries" && method == "PUT") {
      for (auto& q : queries_)
        if (q["n"].dump() == rest[2]) {
          q["state"] = body.value("done", false) ? "done" : "open";
          return reply(200, undoable());
        }
      return refuse(404, "No such query.");
    }
    return refuse(404, "No such route.");
  }

  // Guards all the fields below, which both the route handlers and the tests use. It is mutable so
  // that the const getters can lock it.
  mutable std::mutex m_;
  std::string caller_ = "Teacher One";
  json roles_ = json::array({"head"});
  bool headless_ = false;
  json pack_, holders_, silent_, queries_, people_;
  // Starts at 4, different from the 8 that the pool test saves, so that test cannot pass without a
  // real save.
  json pool_ = 4;
  std::vector<std::string> confirmed_for_;
  int reminded_ = 0;
  // One counter for role rows ("h") and undo ids ("u"), so no number is given out twice. Which
  // number a row gets depends on what ran before, and tests should read the id instead of assuming
  // it.
  int next_ = 700;
  std::vector<Call> calls_;
};

// A reference to the shell helper's own pointer, not a copy: once the studio has been started,
// this name sees the running window too.
StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeRoutes* office = nullptr;
OfficeMoreRoutes* more = nullptr;
SetupRoutes* setup = nullptr;

// The Office caller changes, with what each of these roles may do here beyond its defaults.
void become(const std::string& name, const Json& roles, bool headless = false) {
  // These are the rights added for the caller, on top of what OfficeMoreRoutes gives by default.
  // Both doubles are told about the new caller before roles_changed() is called; if only one knew,
  // the identity shown to the page and the answers to its role calls would belong to different
  // people.
  Json can = {{"office", true}, {"audit", true}};
  if (office_answers::holds(roles, "head")) can.update({{"setupEdit", true}, {"unitRooms", true}});
  if (office_answers::holds(roles, "office")) can.update({{"acting", true}, {"visit", true}, {"unitRooms", true}});
  if (headless) can["appoint"] = true;
  more->set_extra(can, headless);
  more->set_caller(name, roles);
  setup->set_caller(name, roles, headless);
  EXPECT_TRUE(kelm::testing::office::roles_changed());
}

// Replaces what a text field holds by typing, as a person would: select all, then the new words.
void retype(const std::string& selector, const std::string& text) {
  // The click puts the focus in the field, and Ctrl+A selects its old text so that typing replaces
  // it; without that, typing 61 into a field holding 4 would not leave 61. A failed ASSERT returns
  // only from this helper, and the calling test goes on.
  ASSERT_TRUE(kelm::testing::click_element(*run, selector)) << selector;
  kelm::testing::press_key(*run, XK_a, XK_Control_L);
  kelm::testing::type_text(*run, text);
}

// All tests share one studio window and one set of doubles, and nothing is reset between them.
// Each test therefore begins by becoming its own caller and opening its own place, and those that
// may follow other role changes compare call counts with a number taken at their start.
class OfficeSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    // Set before the studio starts below, in this same process, so that it is already there when
    // the studio looks for it.
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher One", Json::array({"head"}));
    more = new OfficeMoreRoutes(*server);
    setup = new SetupRoutes(*server);
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "hema", "Teacher One"));
  }
};

TEST_F(OfficeSetup, NamesTabAndStudioPoolSaved) {
  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-setup")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-field=\"short\"]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("Tavrel Office · Autumn 2026")) << page_text();

  retype("[data-field=\"short\"]", "TSD");
  // Leaving the field is what saves it: no button is pressed, yet one PUT of the pack is expected
  // next.
  kelm::testing::press_key(*run, XK_Tab);
  ASSERT_TRUE(wait_for("return document.querySelector('[data-previews]')?.innerText.includes('TSD Office');"))
      << page_text();
  // Counts from the start of the suite, so another test that saved the pack earlier would break
  // this line.
  ASSERT_EQ(setup->calls("/pack", "PUT").size(), 1u);
  EXPECT_EQ(setup->pack()["short"], "TSD");
  EXPECT_EQ(setup->pack()["name"], "Tavrel School of Design");
  EXPECT_EQ(setup->pack()["institute"], "Sample Institute of Design");

  // A pool of 61 is refused on the page; 8 is saved.
  retype("[data-pool]", "61");
  // Here the second argument of press() is a JavaScript expression that gives the element to
  // search in, not a CSS selector.
  ASSERT_TRUE(press("Save", "document.querySelector('[data-studio-pool]')"));
  ASSERT_TRUE(page_has("Say a whole number from 1 to 60, or leave it empty for none.")) << page_text();
  EXPECT_TRUE(setup->calls("/setup/rooms", "PUT").empty());
  retype("[data-pool]", "8");
  ASSERT_TRUE(press("Save", "document.querySelector('[data-studio-pool]')"));
  ASSERT_TRUE(page_has("Studio pool: 8 at once")) << page_text();
  EXPECT_TRUE(page_has("The bookable studio: Studio 5")) << page_text();
  // Compares with the number 8, so a pool sent as the text "8" would fail.
  EXPECT_EQ(setup->pool(), 8);
  js("document.querySelector('[data-place=\"setup\"]').scrollIntoView(); return 1;");
  screenshot("office-setup-names");
}

// With headless on, the double hides the sitting Head and accepts an invitation, and become() adds
// the right to appoint. The name alone is tried first and must not be sent; with the address
// added, exactly one invitation may arrive.
TEST_F(OfficeSetup, LeadInvitesTheHead) {
  become("Lead Person", Json::array({"lead"}), true);
  ASSERT_TRUE(open_office("tt-people")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-invite-head] input');", 60s)) << page_text();
  EXPECT_TRUE(page_has("No Head yet.")) << page_text();
  // Nothing is sent while the address is missing.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-invite-head] input"));
  kelm::testing::type_text(*run, "Meera Rao");
  ASSERT_TRUE(press("Invite", "document.querySelector('[data-invite-head]')"));
  ASSERT_TRUE(page_has("Write their name and their Dorvik address first.")) << page_text();
  EXPECT_TRUE(setup->calls("/roles/invite").empty());
  // The chooser-like address field takes the address the way the browser would fill it.
  set_value("[data-invite-head] input[type=email]", "meera.rao@tavrel.edu.in");
  ASSERT_TRUE(press("Invite", "document.querySelector('[data-invite-head]')"));
  ASSERT_TRUE(page_has("Meera Rao is invited to be the Head")) << page_text();
  auto sent = setup->calls("/roles/invite");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body["name"], "Meera Rao");
  EXPECT_EQ(sent[0].body["email"], "meera.rao@tavrel.edu.in");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-invitation]');")) << page_text();
  EXPECT_TRUE(page_has("The role is theirs when they first sign in with their Dorvik address.")) << page_text();
  screenshot("office-setup-invite");
}

TEST_F(OfficeSetup, RoleGivenAndTakenBack) {
  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-people")) << page_text();
  // The Head's own view: their row, and every role offered (the lead before could give only the Head's).
  ASSERT_TRUE(
      wait_for("return !!document.querySelector('[data-holder=\"h1\"]') && "
               "!!document.querySelector('[data-give-role] option[value=\"office\"]');",
               60s))
      << page_text();
  // Reads the double's own rows, not the page, so the test can tell what was stored from what is
  // merely shown.
  auto office_rows = [] {
    json out = json::array();
    for (const auto& h : setup->holders())
      if (h["role"] == "office") out.push_back(h);
    return out;
  };

  // The only Head cannot take their own role away; nothing is sent.
  const auto before = setup->calls("/roles", "PUT").size();
  ASSERT_TRUE(press("Take away", "document.querySelector('[data-holder=\"h1\"]')"));
  ASSERT_TRUE(page_has("You are the department's only Head: give the Head's role to someone else first."))
      << page_text();
  // Compared with the count taken just before, since calls from earlier tests are still in the
  // list.
  EXPECT_EQ(setup->calls("/roles", "PUT").size(), before);

  // The form is sent as it stands, without choosing a person or a role; the checks further down
  // expect its first choices, person 2 and the role "office".
  ASSERT_TRUE(press("Give the role", "document.querySelector('[data-give-role]')"));
  ASSERT_TRUE(page_has("Teacher Two is now"))
      << page_text() << "\nrole changes sent: " << setup->calls("/roles", "PUT").size() - before << ", the form: "
      << js("const f = document.querySelector('[data-give-role]'); return [...f.querySelectorAll('select, button')]"
            ".map((x) => x.tagName + '=' + (x.value ?? '') + (x.disabled ? ' (busy)' : '')).join(', ');")
             .dump()
      << " pressed on " << js("return window.__kelmLanded?.downOn ?? '';").dump();
  json given = office_rows();
  ASSERT_EQ(given.size(), 1u) << setup->holders().dump();
  EXPECT_EQ(given[0]["name"], "Teacher Two");
  // The id comes from the shared counter, so it is read from the stored row and then used to find
  // that row on the page.
  const std::string id = given[0]["id"];
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-holder=\"" + id + "\"]');")) << page_text();
  screenshot("office-setup-role-given");

  ASSERT_TRUE(press("Take away", "document.querySelector('[data-holder=\"" + id + "\"]')"))
      << js("return document.querySelector('[data-holder=\"" + id + "\"]')?.outerHTML ?? 'no row';").dump() << "\n"
      << page_text();
  ASSERT_TRUE(page_has("Teacher Two is no longer")) << page_text();
  EXPECT_TRUE(office_rows().empty());
  auto puts = setup->calls("/roles", "PUT");
  // Two more than before: one call that gave the role and one that took it back; the refused
  // attempt on the Head's own row added none. This must be an ASSERT, because the lines below
  // index the list up to before + 1.
  ASSERT_EQ(puts.size(), before + 2);
  EXPECT_EQ(puts[before].body["person"], 2);
  EXPECT_EQ(puts[before].body["role"], "office");
  EXPECT_EQ(puts[before + 1].body["row"], id);
  EXPECT_EQ(puts[before + 1].body["remove"], true);
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-holder=\"" + id + "\"]');")) << page_text();
  screenshot("office-setup-role-taken");

  // The place's audit list is its own tab.
  ASSERT_TRUE(press("Audit"));
  ASSERT_TRUE(page_has("Every change, refusal, publish and rename, newest first. Kept for one year.")) << page_text();
}

TEST_F(OfficeSetup, OfficeRecordsAnActingHeadOrder) {
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-people")) << page_text();
  ASSERT_TRUE(
      wait_for("return [...document.querySelectorAll('[role=tab]')].some((t) => t.textContent === 'Who has a "
               "role');",
               60s))
      << page_text();
  ASSERT_TRUE(press("Who has a role"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-acting-form] select');", 60s)) << page_text();
  EXPECT_TRUE(page_has("No acting Head is recorded.")) << page_text();

  // Earlier tests may have sent role changes already, so the refused and the accepted order are
  // both counted from here.
  const auto at_start = setup->calls("/roles", "PUT").size();
  set_value("[data-acting-form] select", "2");
  set_value("[data-acting-form] input[type=date]", "2026-09-01");
  // The third label holds the end date. 25 August lies before the start of 1 September, so the
  // page has to refuse the order without sending it.
  set_value("[data-acting-form] label:nth-of-type(3) input", "2026-08-25");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-acting-form] input[maxlength=\"120\"]"));
  kelm::testing::type_text(*run, "IDS 2026 41");
  ASSERT_TRUE(press("Record the order", "document.querySelector('[data-acting-card]')"));
  ASSERT_TRUE(page_has("The order ends before it starts.")) << page_text();
  EXPECT_EQ(setup->calls("/roles", "PUT").size(), at_start);

  // Only the end date is corrected. The other fields must have survived the refusal, which the
  // checks of the sent body confirm: person, start date and order number are still those entered
  // the first time.
  set_value("[data-acting-form] label:nth-of-type(3) input", "2026-09-30");
  ASSERT_TRUE(press("Record the order", "document.querySelector('[data-acting-card]')"));
  ASSERT_TRUE(page_has("The order for Teacher Two as acting Head")) << page_text();
  EXPECT_TRUE(page_has("It waits for the Head to confirm.")) << page_text();
  auto sent = setup->calls("/roles", "PUT");
  ASSERT_EQ(sent.size(), at_start + 1);
  json order = sent.back().body;
  EXPECT_EQ(order["person"], 2);
  EXPECT_EQ(order["role"], "head");
  EXPECT_EQ(order["acting"], true);
  EXPECT_EQ(order["from"], "2026-09-01");
  EXPECT_EQ(order["until"], "2026-09-30");
  EXPECT_EQ(order["order"], "IDS 2026 41");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-acting-card] [data-order]');")) << page_text();
  EXPECT_TRUE(page_has("Not in force yet")) << page_text();
  js("document.querySelector('[data-acting-card]').scrollIntoView(); return 1;");
  screenshot("office-setup-acting-head");
}

TEST_F(OfficeSetup, ConfirmedForASilentTeacherAndAVisitingQueryDone) {
  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-today")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-silent-teacher=\"Teacher Five\"]');", 60s))
      << page_text();
  EXPECT_TRUE(page_has("1 teachers of MDes 1st Year ID have not replied")) << page_text();
  ASSERT_TRUE(press("Confirm for them", "document.querySelector('[data-silent-teacher=\"Teacher Five\"]')"));
  ASSERT_TRUE(page_has("Confirmed for Teacher Five, after the deadline and a reminder.")) << page_text();
  // Compares the whole list, so a second confirmation or one for another name would fail too.
  ASSERT_EQ(setup->confirmed_for(), std::vector<std::string>{"Teacher Five"});
  // The row goes away because the double has taken the teacher off its silent list, which is now
  // empty.
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-silent-teacher]');")) << page_text();
  js("document.querySelector('[data-silent]').scrollIntoView(); return 1;");
  screenshot("office-setup-confirm-for");

  // The second half needs another caller: become() gives the right to the visiting days to the
  // office role, not to the Head.
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-visit")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-query=\"1\"]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("Something looks wrong: August 2026")) << page_text();
  EXPECT_TRUE(page_has("“DE 602 shows 3 days; it was 2”")) << page_text();
  ASSERT_TRUE(press("Done", "document.querySelector('[data-query=\"1\"]')"));
  ASSERT_TRUE(page_has("Marked done")) << page_text();
  EXPECT_EQ(setup->queries()[0]["state"], "done");
  // The button's new label shows that the page has taken over the query's new state, not just
  // shown a message.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-query=\"1\"] button')?.textContent === 'Open again';"))
      << page_text();
  screenshot("office-setup-visiting-query");
}

TEST_F(OfficeSetup, MembersWithoutARoleListedBesideTheHolders) {
  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-people")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-holder=\"member-21\"]');", 60s)) << page_text();
  EXPECT_FALSE(setup->calls(SetupRoutes::kMembersPath).empty());
  // Kept as a JavaScript expression because it is used twice: inside a larger script that reads
  // the cells, and as the place where press() looks for its button.
  const std::string row = "document.querySelector('[data-holder=\"member-21\"]')";
  // slice(1, 3) takes the second and third cells, which hold the role and where it comes from. The
  // first cell is left out.
  EXPECT_EQ(js("return [...(" + row + ").cells].slice(1, 3).map((c) => c.textContent);"),
            Json::array({"staff", "Unit role"}));
  // Students and members who left are not listed.
  EXPECT_EQ(js("return document.querySelector('[data-holders]').innerText.includes('Student One') || "
               "document.querySelector('[data-holders]').innerText.includes('Teacher Seven');"),
            Json(false));
  // A member's row comes from the unit's list, not from holders_, so "Take away" must only explain
  // where to change it; the count shows that no role change was sent.
  const auto before = setup->calls("/roles", "PUT").size();
  ASSERT_TRUE(press("Take away", row));
  ASSERT_TRUE(page_has("A unit role: changed in People › Members and joining.")) << page_text();
  EXPECT_EQ(setup->calls("/roles", "PUT").size(), before);
  js("document.querySelector('[data-holders]').scrollIntoView(); return 1;");
  screenshot("office-setup-members");
}

TEST_F(OfficeSetup, InvitationsOneAtATimeAndSampleStudentsWaitForTheServer) {
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-allot")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tab=\"invites\"]');", 60s)) << page_text();
  ASSERT_TRUE(click_found("document.querySelector('[data-tab=\"invites\"]')"));
  // Teacher Two and Three are ready; Four has joined; Five's name is unclear. Outside the sample every invitation
  // needs the person's address, so inviting everyone ready at once stays disabled and says why.
  ASSERT_TRUE(page_has("Invite everyone ready (2)")) << page_text();
  EXPECT_TRUE(page_has("Name unclear")) << page_text();
  // An expression, not an element: it is put into a script each time it is needed and so finds the
  // button as it is at that moment.
  const std::string all = "[...document.querySelectorAll('button')].find((b) => b.textContent.startsWith('Invite everyone'))";
  EXPECT_EQ(js("return " + all + ".disabled;"), Json(true));
  EXPECT_TRUE(page_has("Each invitation needs the person's Dorvik address: invite people one at a time.")) << page_text();
  EXPECT_TRUE(page_has("Unlink")) << page_text();

  const std::string two = "document.querySelector('[data-person=\"Teacher Two\"]')";
  // The first press only opens the address form in the person's row. The second one, limited to
  // that form, sends the invitation.
  ASSERT_TRUE(press("Invite", two));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-person=\"Teacher Two\"] input[type=email]');"))
      << page_text();
  // The address field takes the address the way the browser would fill it.
  ASSERT_TRUE(set_value("[data-person=\"Teacher Two\"] input[type=email]", "teacher.two@tavrel.edu.in"));
  ASSERT_TRUE(press("Invite", "document.querySelector('[data-person=\"Teacher Two\"] .om-writer')"));
  ASSERT_TRUE(page_has("Invited Teacher Two")) << page_text();
  auto sent = setup->calls("/people/2/invite", "POST");
  ASSERT_EQ(sent.size(), 1u);
  // Compares the whole body, so anything sent besides the address would fail.
  EXPECT_EQ(sent[0].body, json({{"email", "teacher.two@tavrel.edu.in"}}));
  EXPECT_EQ(setup->people()[0]["invite"], "invited");
  // The count falls from 2 to 1, since Teacher Two now has the state "invited" and only Teacher
  // Three is left to invite.
  ASSERT_TRUE(page_has("Invite everyone ready (1)")) << page_text();
  screenshot("office-setup-invitations");

  // Sample students are made by the test site's own server, which is not there: the button stays disabled.
  ASSERT_TRUE(click_found("document.querySelector('[data-tab=\"batches\"]')"));
  ASSERT_TRUE(page_has("Make 30 per group on the test site (")) << page_text();
  const std::string make = "[...document.querySelectorAll('button')].find((b) => b.textContent.startsWith('Make 30'))";
  EXPECT_EQ(js("return " + make + ".disabled;"), Json(true));
  EXPECT_TRUE(page_has("Sample students are made on the test site by the Office's server, which is not ready yet."))
      << page_text();
  screenshot("office-setup-sample-students");
}

// Uses the records set in the constructor. Teacher Three has no end date and Teachers Four and
// Five have no record, so exactly one tag may appear. The invitation sent in another test changes
// a person's "invite" but not their record.
TEST_F(OfficeSetup, RecordsTagATenureEndingBeforeTheTerm) {
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-records")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-records] [data-tenure-ends]');", 60s)) << page_text();
  // Only Teacher Two visits and their tenure ends on 31 October, before the term's 13 November.
  EXPECT_EQ(js("return document.querySelectorAll('[data-tenure-ends]').length;"), Json(1));
  const std::string tag = js("return document.querySelector('[data-tenure-ends]').textContent;").get<std::string>();
  // Checks only that the tag starts with "ends " and contains the day, leaving the way the rest of
  // the date is written open.
  EXPECT_TRUE(tag.rfind("ends ", 0) == 0 && tag.find("31") != std::string::npos) << tag;
  EXPECT_EQ(js("return document.querySelector('[data-tenure-ends]').closest('tr').cells[0].textContent;"),
            Json("Teacher Two"));
  screenshot("office-setup-records-tenure");
}

}  // namespace
