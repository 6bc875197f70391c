// The teaching area in the real studio window, signed in as a teacher against the course-server double: Today across
// a week boundary and in the mid-semester break (the page's clock set by the test), a class card that follows the
// course pulse when the double's answer changes, the Courses place with thirty courses of thirty students, a class
// page's tabs, a semester set by hand that reaches the server, and a course room's desk kept across visits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/course_server.h"
#include "support/lesson_page.h"
#include "support/page_pointer.gtk.h"
#include "support/process_memory.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"
#include "support/teaching_routes.h"
#include "support/walk_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
TeachingRoutes* routes = nullptr;
std::string environment;  // the double's environment id once signed in

// Sets the page's clock to a local time that then runs on, as the page's own Date sees it.
void set_clock(int y, int m, int d, int h, int min) {
  char at[64];
  std::snprintf(at, sizeof at, "%d, %d, %d, %d, %d", y, m - 1, d, h, min);
  js(std::string("const Real = window.kelmRealDate ?? Date; window.kelmRealDate = Real;") + "const offset = new Real(" +
     at + ").getTime() - Real.now();" +
     "class Clock extends Real { constructor(...a) { super(...(a.length ? a : [Real.now() + offset])); }"
     " static now() { return Real.now() + offset; } }"
     "window.Date = Clock; return 1;");
}

// Opens a teaching place afresh from the sidebar (another place first, so the screen and its loads start again),
// choosing Teaching mode on the You page when the sidebar does not show the teacher's places yet.
void open_place(const std::string& place) {
  if (js("return !!document.querySelector('nav.side [data-place=t-courses]');") != true) {
    kelm::testing::walk::choose_mode("Teaching");
    ASSERT_TRUE(wait_for("return !!document.querySelector('nav.side [data-place=t-courses]');")) << page_text();
  }
  const std::string other = place == "t-courses" ? "t-today" : "t-courses";
  ASSERT_TRUE(kelm::testing::walk::click("nav.side [data-place=" + other + "]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('nav.side .is-here[data-place=" + other + "]');"));
  ASSERT_TRUE(kelm::testing::walk::click("nav.side [data-place=" + place + "]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=" + place + "]');")) << page_text();
}

Json course(const std::string& slug, const std::string& title, int students, const std::string& term) {
  Json people = Json::array();
  for (int i = 0; i < students; ++i) people.push_back({{"name", "Student " + std::to_string(i + 1)}});
  return {{"slug", slug},         {"title", title},   {"teaching", true},        {"status", "publish"},
          {"students", students}, {"people", people}, {"term", {{"key", term}}}, {"programme", {{"key", "bdes"}}}};
}

class Teaching : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    routes = new TeachingRoutes(*server);
    // tara teaches from the start: the studio reads her courses as it starts, and Teaching is offered for them.
    routes->set_courses(Json::array({course("form-101", "Form and Space", 24, "spring-2027")}));
    environment = start_signed_in_studio(*server, *service, "tara");
    ASSERT_FALSE(environment.empty());
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, routes, service, server); }
};

TEST_F(Teaching, TodayAcrossAWeekBoundaryAndTheBreak) {
  routes->set_courses(Json::array(
      {course("form-101", "Form and Space", 24, "spring-2027"), course("type-201", "Type Studio", 6, "spring-2027")}));
  routes->set_desk({{"name", "Spring 2027"}, {"week", 5}, {"of", 15}},
                   Json::array({{{"id", "c1"},
                                 {"kind", "crit"},
                                 {"part", "teach"},
                                 {"title", "Chair crit"},
                                 {"date", "2027-02-08"},
                                 {"time", "10:00"},
                                 {"course", "form-101"},
                                 {"courseTitle", "Form and Space"}},
                                {{"id", "d1"},
                                 {"kind", "due"},
                                 {"part", "teach"},
                                 {"title", "Hand in: Type specimen"},
                                 {"date", "2027-02-08"},
                                 {"time", "16:00"},
                                 {"course", "type-201"},
                                 {"courseTitle", "Type Studio"}}}));

  // Sunday evening of week 5: nothing more today; the week line names the coming hand-in and crit.
  set_clock(2027, 2, 7, 18, 0);
  open_place("t-today");
  ASSERT_TRUE(wait_text("[data-week-line]", "Week 5 of 15")) << page_text();
  EXPECT_TRUE(wait_text("[data-week-line]", "Type specimen is due Tomorrow"));
  EXPECT_NE(page_text().find("Nothing else today."), std::string::npos);
  screenshot("teaching-today-sunday");

  // Monday morning: week 6 (the page's own arithmetic), the crit on top and the hand-in later today.
  set_clock(2027, 2, 8, 9, 30);
  open_place("t-today");
  ASSERT_TRUE(wait_text("[data-week-line]", "Week 6 of 15")) << page_text();
  ASSERT_TRUE(wait_text(".tch-top", "Chair crit"));
  EXPECT_TRUE(wait_text("[data-later=due]", "Hand in: Type specimen"));
  screenshot("teaching-today-monday");

  // The mid-semester break: the server names the term without a week, and nothing is dated.
  routes->set_desk({{"name", "Spring 2027"}}, Json::array());
  set_clock(2027, 3, 1, 11, 0);
  open_place("t-today");
  ASSERT_TRUE(wait_text("[data-week-line]", "Mid-semester break")) << page_text();
  EXPECT_FALSE(js("return !!document.querySelector('.tch-top');") == true);
  screenshot("teaching-today-break");
}

TEST_F(Teaching, PulseUpdatesAClassCard) {
  routes->set_courses(Json::array({course("form-101", "Form and Space", 24, "spring-2027")}));
  routes->set_desk({{"name", "Spring 2027"}, {"week", 6}, {"of", 15}}, Json::array());
  routes->set_live("form-101", {{"activity", nullptr}});
  routes->set_waiting("form-101", {{"messages", 0}});
  set_clock(2027, 2, 9, 11, 0);
  open_place("t-classes");
  ASSERT_TRUE(wait_text("[data-class=form-101]", "24 students")) << page_text();
  // The first poll of a new watch comes at once; the card has nothing live.
  ASSERT_TRUE(run->pump_until([] { return routes->pulse_requests() > 0; }, std::chrono::seconds(10)));
  run->pump_for(std::chrono::milliseconds(500));
  EXPECT_EQ(page_text().find("Live now"), std::string::npos);

  // The class opens an activity: the next poll (within the 60 s ± 10 s period) brings it to the card.
  routes->set_live("form-101", {{"activity", {{"open", true}, {"title", "Quick sketch"}}}});
  ASSERT_TRUE(wait_text("[data-class=form-101]", "Live now", std::chrono::seconds(90))) << page_text();
  screenshot("teaching-classes-live");
}

TEST_F(Teaching, CoursesWithThirtyCoursesOfThirtyStudents) {
  Json many = Json::array();
  for (int i = 0; i < 30; ++i)
    many.push_back(
        course("c" + std::to_string(i), "Course " + std::to_string(i + 1), 30, i < 24 ? "spring-2027" : "autumn-2026"));
  routes->set_courses(many);
  set_clock(2027, 2, 9, 11, 0);
  long before_kib = kelm::testing::tree_pss_kib();
  auto started = std::chrono::steady_clock::now();
  open_place("t-courses");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-tile]').length === 24;")) << page_text();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("courses_draw_ms", static_cast<int>(took.count()));
  std::printf("Courses with 30 courses and 900 students drawn in %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_TRUE(wait_text("[data-view-line]", "Spring 2027 · 24 courses"));
  std::printf("Studio's process tree: %.1f MiB PSS before, %.1f MiB with Courses drawn\n", before_kib / 1024.0,
              kelm::testing::tree_pss_kib() / 1024.0);
  screenshot("teaching-courses");

  started = std::chrono::steady_clock::now();
  open_place("t-classes");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-class]').length === 30;")) << page_text();
  took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::printf("Classes with 30 courses and 900 students drawn in %lld ms\n", static_cast<long long>(took.count()));
  screenshot("teaching-classes");
}

// Clicks the first element matching `selector` whose text is `text` (any element when `text` is empty).
bool click(const std::string& selector, const std::string& text = "") {
  return js("const e = [...document.querySelectorAll(" + Json(selector).dump() + ")].find((x) => " +
            (text.empty() ? std::string("true") : "x.textContent.trim() === " + Json(text).dump()) +
            "); if (!e) return false; e.click(); return true;") == true;
}

// Chooses an option of a select as a person would, so the page hears the change.
bool choose(const std::string& selector, const std::string& value) {
  return js("const s = document.querySelector(" + Json(selector).dump() +
            "); if (!s) return false; s.value = " + Json(value).dump() +
            "; s.dispatchEvent(new Event('change', { bubbles: true })); return s.value === " + Json(value).dump() +
            ";") == true;
}

Json with_teams(Json c) {
  const char* teams[] = {"Blue", "Red"};
  int i = 0;
  for (auto& p : c["people"]) p["team"] = teams[i++ % 2];
  return c;
}

TEST_F(Teaching, AClassPageOpensEachTab) {
  routes->set_courses(Json::array({with_teams(course("form-101", "Form and Space", 8, "spring-2027"))}));
  routes->set_desk({{"name", "Spring 2027"}, {"week", 6}, {"of", 15}}, Json::array({{{"id", "k1"},
                                                                                     {"kind", "jury"},
                                                                                     {"part", "teach"},
                                                                                     {"title", "Mid-term jury"},
                                                                                     {"date", "2027-02-12"},
                                                                                     {"time", "14:00"},
                                                                                     {"course", "form-101"}}}));
  routes->set_pins({{"walks", Json::array({{{"slug", "form-101"}, {"pinned", 5}, {"students", 3}}})},
                    {"walls", Json::array({{{"slug", "form-101"}, {"items", 2}}})}});
  set_clock(2027, 2, 9, 11, 0);
  open_place("t-classes");
  ASSERT_TRUE(wait_text("[data-class=form-101]", "8 students")) << page_text();
  ASSERT_TRUE(click("[data-class=form-101] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=t-class]');")) << page_text();

  // Live first: the pin-up walk and the class wall.
  ASSERT_TRUE(wait_text("[data-walk]", "5 pinned, by 3 students")) << page_text();
  EXPECT_TRUE(wait_text("[data-wall]", "2 things on the class wall"));
  screenshot("teaching-class-live");

  // People: eight students, so the search field; it narrows the list by team.
  ASSERT_TRUE(click("[role=tab]", "People"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-person]').length === 8;")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tab-body=people] input');"));
  EXPECT_TRUE(wait_text("[data-teachers]", "Tara"));
  screenshot("teaching-class-people");
  js("const i = document.querySelector('[data-tab-body=people] input');"
     "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, 'red');"
     "i.dispatchEvent(new Event('input', { bubbles: true })); return 1;");
  EXPECT_TRUE(wait_for("return document.querySelectorAll('[data-person]').length === 4;")) << page_text();

  // Key dates and proof of making; no tab leads to a screen that is not there.
  ASSERT_TRUE(click("[role=tab]", "Key dates"));
  EXPECT_TRUE(wait_text("[data-tab-body=dates]", "Mid-term jury")) << page_text();
  ASSERT_TRUE(click("[role=tab]", "Proof of making"));
  EXPECT_TRUE(wait_for("return !!document.querySelector('[data-tab-body=proof]');"));
  EXPECT_EQ(js("return document.querySelectorAll('[role=tab]').length;"), Json(4));
  EXPECT_EQ(page_text().find("This screen is not built yet."), std::string::npos);

  // The tabs are part of the page's history: Back returns to the previous tab.
  ASSERT_TRUE(click("button.strip-btn", "←"));
  EXPECT_TRUE(wait_for("return !!document.querySelector('[data-tab-body=dates]');"));
}

TEST_F(Teaching, ASemesterSetByHandReachesTheServer) {
  Json unset = course("type-201", "Type Studio", 6, "spring-2027");
  unset.erase("term");
  unset.erase("programme");
  routes->set_courses(Json::array({course("form-101", "Form and Space", 24, "spring-2027"), unset}));
  set_clock(2027, 2, 9, 11, 0);
  open_place("t-courses");
  // Without key dates the course has no semester: the list offers it under "No semester set".
  ASSERT_TRUE(click("[role=group] button", "No semester set · 1")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tile=type-201]');")) << page_text();
  ASSERT_TRUE(click("[data-tile=type-201]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=t-course]');")) << page_text();
  ASSERT_TRUE(click("[data-row=termset]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=termset] select');")) << page_text();
  EXPECT_TRUE(wait_text("[data-hint=term]", "No semester (nothing set)"));

  ASSERT_TRUE(choose("[data-field=term]", "autumn-2027"));
  ASSERT_TRUE(choose("[data-field=programme]", "mdes"));
  screenshot("teaching-termset");
  ASSERT_TRUE(click("[data-act=save-term]"));
  ASSERT_TRUE(run->pump_until([] { return !routes->posted_term("type-201").is_null(); }, std::chrono::seconds(20)));
  EXPECT_EQ(routes->posted_term("type-201"), (Json{{"term", "autumn-2027"}, {"programme", "mdes"}}));
  ASSERT_TRUE(wait_text("[data-screen=termset]", "Saved.")) << page_text();
  // The course list is read again, and the hint names the semester the teacher set.
  EXPECT_TRUE(wait_text("[data-hint=term]", "Autumn 2027 (set by a teacher)")) << page_text();
  EXPECT_TRUE(wait_text("[data-hint=programme]", "M.Des (set by a teacher)"));
  screenshot("teaching-termset-saved");

  // Back to automatic: both keys go as null.
  ASSERT_TRUE(choose("[data-field=term]", ""));
  ASSERT_TRUE(choose("[data-field=programme]", ""));
  ASSERT_TRUE(click("[data-act=save-term]"));
  EXPECT_TRUE(run->pump_until(
      [] {
        return routes->posted_term("type-201") == Json{{"term", nullptr}, {"programme", nullptr}};
      },
      std::chrono::seconds(20)));
}

TEST_F(Teaching, ADeskArrangementIsKeptPerRoom) {
  Json form = course("form-101", "Form and Space", 24, "spring-2027");
  form["nextLesson"] = {{"title", "Planes"}, {"url", "https://lessons.kelmtest.ac.in/lesson/t1/"}};
  routes->set_courses(Json::array({form}));
  server->route(SignInService::kApiHost, "/lesson/t1/", [](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.content_type = "text/html";
    a.body = "<!doctype html><title>Planes</title><h1>Planes and volumes</h1>";
    return std::optional<CourseServer::Answer>(a);
  });
  const std::string key = "kelm-desk:" + environment + ":form-101";
  js("localStorage.removeItem(" + Json(key).dump() + "); return 1;");
  auto open_room = [] {
    return kelm::testing::open_course_room(*run, "Form and Space") &&
           wait_for("return !!document.querySelector('.lesson-room .room-views');");
  };
  auto leave_room = [] {
    js("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return 1;");
    return wait_for("return !document.querySelector('.lesson-room');");
  };
  auto pressed = [] {
    Json t = js("const b = document.querySelector('.room-views button[aria-pressed=true]'); return b ? b.title : '';");
    return t.is_string() ? t.get<std::string>() : "";
  };

  ASSERT_TRUE(open_room()) << page_text();
  EXPECT_EQ(pressed(), "Alt+1");  // a room never arranged shows the lesson alone
  // The teacher brings the Easel up large: the room keeps it.
  ASSERT_TRUE(click(".room-views button[title='Alt+3']"));
  ASSERT_TRUE(wait_for("return JSON.parse(localStorage.getItem(" + Json(key).dump() + ") ?? '{}').view === 'make';"));
  Json stored = js("return JSON.parse(localStorage.getItem(" + Json(key).dump() + "));");
  EXPECT_EQ(stored.value("easel", false), true);
  screenshot("teaching-desk-make");
  ASSERT_TRUE(leave_room());

  // Opened again, the room comes back as it was left.
  ASSERT_TRUE(open_room());
  EXPECT_EQ(pressed(), "Alt+3");
  // Beside the lesson now, then away again: each change is kept at once.
  ASSERT_TRUE(click(".room-views button[title='Alt+2']"));
  ASSERT_TRUE(wait_for("const d = JSON.parse(localStorage.getItem(" + Json(key).dump() +
                       ") ?? '{}'); return d.view === 'side' && d.easel === true;"));
  ASSERT_TRUE(leave_room());
  ASSERT_TRUE(open_room());
  EXPECT_EQ(pressed(), "Alt+2");
  screenshot("teaching-desk-side");
  ASSERT_TRUE(leave_room());
}

TEST_F(Teaching, TheFrontRoomOnHome) {
  routes->set_courses(Json::array({course("form-101", "Form and Space", 24, "spring-2027")}));
  routes->set_desk(
      {{"name", "Spring 2027"}, {"week", 6}, {"of", 15}},
      Json::array(
          {{{"kind", "due"},
            {"title", "Hand in: Chair"},
            {"date", "2027-02-10"},
            {"time", "17:00"},
            {"course", "form-101"}},
           {{"kind", "crit"},
            {"title", "Chair crit"},
            {"date", "2027-02-11"},
            {"time", "10:00"},
            {"course", "form-101"}},
           {{"kind", "pinup"}, {"title", "Wall"}, {"date", "2027-02-12"}, {"time", ""}, {"course", "form-101"}}}));
  routes->set_inbox(Json::array({{{"ts", 5},
                                  {"verb", "replied"},
                                  {"author", "Ravi"},
                                  {"subject", "About your chair"},
                                  {"course", "form-101"},
                                  {"courseTitle", "Form and Space"},
                                  {"thing", 7}}}));
  set_clock(2027, 2, 10, 9, 0);
  open_place("t-today");
  ASSERT_TRUE(click(".side-item", "Home")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-front-room]');")) << page_text();
  EXPECT_TRUE(wait_text("[data-front-week]", "Week 6 of 15 · Chair is due Today, 5:00 pm")) << page_text();
  EXPECT_TRUE(wait_text("[data-card-key=reply]", "From Ravi"));
  EXPECT_TRUE(wait_text("[data-card=for-you]", "A message from Ravi"));
  // Coming up lists the first two dated things only.
  EXPECT_TRUE(wait_text("[data-card=coming]", "Chair crit"));
  EXPECT_FALSE(js("return document.querySelector('[data-card=coming]').textContent.includes('Wall');") == true);
  screenshot("teaching-front-room");
}

TEST_F(Teaching, CoursesClassesACourseMenuAndMyStudio) {
  Json seed = course("seed-drawing", "Drawing from life (seed)", 0, "spring-2027");
  seed["seed"] = true;
  routes->set_courses(Json::array({course("form-101", "Form and Space", 24, "spring-2027"), seed}));
  routes->set_desk({{"name", "Spring 2027"}, {"week", 6}, {"of", 15}}, Json::array());
  server->route(SignInService::kApiHost, "/kelm-api/v1/forkable", [](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.content_type = "application/json";
    a.body = R"({"courses":[{"slug":"open-studio","title":"Open Studio Basics"}]})";
    return std::optional<CourseServer::Answer>(a);
  });
  set_clock(2027, 2, 9, 11, 0);

  // Courses: the teacher's course, then the seed courses, the five starts of a new course and adapting.
  open_place("t-courses");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tile=form-101]');")) << page_text();
  EXPECT_TRUE(wait_text("[data-seed-tile=seed-drawing]", "Drawing from life (seed)")) << page_text();
  EXPECT_EQ(js("return document.querySelectorAll('[data-new-start]').length;"), Json(5));
  EXPECT_TRUE(wait_text("[data-new-start=moodle]", "From a Moodle backup"));
  EXPECT_TRUE(wait_text("[data-adapt=open-studio]", "Open Studio Basics")) << page_text();
  EXPECT_TRUE(wait_text("[data-adapt=open-studio]", "Adapt"));
  screenshot("teaching-courses-start");

  // The course page's menu: who teaches, the project, key dates, teams and class code.
  ASSERT_TRUE(click("[data-tile=form-101]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=t-course]');")) << page_text();
  ASSERT_TRUE(click("[data-course-menu] button[aria-haspopup=menu]")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[role=menu] [role=menuitem]').length === 5;")) << page_text();
  for (const char* item : {"Who teaches", "Course project", "Key dates", "Teams", "Class code"})
    EXPECT_TRUE(wait_text("[role=menu]", item)) << item;
  EXPECT_TRUE(wait_text("[data-row=project]", "Course project"));
  EXPECT_TRUE(wait_text("[data-row=consents]", "Consent asks"));
  screenshot("teaching-course-menu");
  // Choosing an entry leads to that part of the class.
  ASSERT_TRUE(js("const e = [...document.querySelectorAll('[role=menu] [role=menuitem]')].find((x) => "
                 "x.textContent.includes('Key dates')); if (!e) return false; e.click(); return true;") == true);
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tab-body=dates]');")) << page_text();

  // Classes: "Across your classes" follows the course opened last.
  open_place("t-classes");
  ASSERT_TRUE(wait_text("[data-across=form-101]", "Across your classes")) << page_text();
  EXPECT_TRUE(wait_text("[data-across=form-101]", "For Form and Space, the class you opened last"));
  EXPECT_EQ(js("return document.querySelectorAll('[data-across-row]').length;"), Json(7));
  screenshot("teaching-classes-across");

  // My studio is a learner's place: the person turns to learning on the You page, then opens it from the sidebar.
  ASSERT_TRUE(click(".side-item", "You")) << page_text();
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('.v3-rcard')].some((c) => c.textContent.startsWith('Learning'));"))
      << page_text();
  ASSERT_TRUE(js("const c = [...document.querySelectorAll('.v3-rcard')].find((x) => x.textContent.startsWith('Learning'));"
                 " c.click(); return true;") == true);
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-place=studio]');")) << page_text();
  ASSERT_TRUE(click("[data-place=studio]")) << page_text();
  ASSERT_TRUE(wait_text(".pl-tiles", "Hand-ins and briefs")) << page_text();
  EXPECT_TRUE(wait_text("[data-go=projects]", "Projects"));
  EXPECT_TRUE(wait_text(".pl-projects", "Your projects"));
  EXPECT_TRUE(wait_text("[data-also=data]", "Your data"));
  EXPECT_TRUE(wait_text("[data-also=courses]", "Courses"));
  screenshot("my-studio");
}

}  // namespace
