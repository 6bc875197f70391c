// The screens people are sent to, reached in the real studio window against the course-server double the way a
// person reaches them, in English and in Hindi: You › Report a bug leading to the course site's bug form (a report
// sent and listed), You › Bug reports and Testers for a member of the team, You › My consents (a waiting question answered, a
// choice opened with its history), the course view after joining with a class code on Learn, and Home's My week.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "support/answers.h"
#include "support/box_studio.gtk.h"
#include "support/course_page_routes.h"
#include "support/course_server.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;
using answers::reply;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

constexpr const char* kSlug = "form-101";

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
CoursePageRoutes* routes = nullptr;
std::string env_id;

// What the pages and consent routes received, in order: {"method", "path", "body"}.
std::mutex seen_m;
Json seen = Json::array();

Json seen_posts() {
  std::lock_guard l(seen_m);
  Json out = Json::array();
  for (const auto& s : seen)
    if (s["method"] == "POST") out.push_back(s);
  return out;
}

Json bugs = Json::array();

Json words(const std::string& purpose, const std::string& title, const std::string& fp) {
  return {{"lang", "en"}, {"purpose", purpose}, {"title", title}, {"lead", "The words of " + title + "."},
          {"items", Json::array()}, {"facts", Json::array()}, {"body", ""}, {"never", ""}, {"check", ""}, {"fp", fp}};
}

// The consent state: joined, Ask turned on earlier, and one course waiting for the AI-reading answer until it is
// given.
Json consent_state(const std::string& ai) {
  Json course = {{"id", 7}, {"slug", kSlug}, {"title", "Form and Space"}, {"words", words("ai-reading", "AI reading in Form and Space", "fp-ai")}};
  course["aiReading"] = ai.empty() ? Json(nullptr) : Json(ai);
  Json mine = Json::array();
  if (!ai.empty())
    mine.push_back({{"id", 3}, {"purpose", "ai-reading"}, {"courseId", 7}, {"course", "Form and Space"}, {"answer", ai},
                    {"fp", "fp-ai"}, {"how", "desktop app"}, {"atIso", "2026-12-18T09:00:00Z"}, {"at", 0}});
  mine.push_back({{"id", 2}, {"purpose", "ask-abroad"}, {"answer", "yes"}, {"fp", "fp-ask"}, {"how", "website"},
                  {"atIso", "2026-11-02T10:00:00Z"}, {"at", 0}, {"words", words("ask-abroad", "Ask, answered abroad", "fp-ask")}});
  mine.push_back({{"id", -1}, {"purpose", "join"}, {"answer", "yes"}, {"fp", "fp-join"}, {"how", ""}, {"at", 0}});
  return {{"joined", true}, {"page", "https://lessons.kelmtest.ac.in/my-consents/"}, {"ask", "yes"},
          {"askWords", words("ask-abroad", "Ask, answered abroad", "fp-ask")}, {"waiting", ai.empty() ? 1 : 0},
          {"mine", mine}, {"courses", Json::array({course})}, {"requests", Json::array()}};
}
std::string ai_answer;

std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s) {
  std::lock_guard l(seen_m);
  Json body = s.body.empty() ? Json(nullptr) : Json::parse(s.body, nullptr, false);
  seen.push_back({{"method", s.method}, {"path", s.path}, {"body", body}});
  if (s.path == "/kelm-api/v1/consent") {
    if (s.method == "POST" && body.is_object()) ai_answer = body.value("answer", "");
    Json state = consent_state(ai_answer);
    return reply(200, s.method == "POST" ? Json{{"state", state}} : state);
  }
  if (s.path == "/kelm-api/v1/pages/bugs" && s.method == "POST") {
    bugs.insert(bugs.begin(), Json{{"id", "b" + std::to_string(bugs.size() + 1)}, {"at", "2026-12-18"}, {"state", "new"},
                                   {"where", body.value("where", "")}, {"what", body.value("what", "")},
                                   {"from", body.value("from", "")}, {"version", body.value("v", "")}, {"by", "tara"}});
    return reply(200, {{"ok", true}});
  }
  if (s.path == "/kelm-api/v1/pages/testers")
    return reply(200, {{"count", 2}, {"limit", 40}, {"round", 2}, {"demo", kSlug},
                       {"links", {{"student", "https://lessons.kelmtest.ac.in/beta/s-7f3a"}, {"teacher", ""}}},
                       {"testers", Json::array({{{"name", "Asha"}, {"kind", "teacher"}, {"since", "2026-10-01"}},
                                                {{"name", "Ravi"}, {"kind", "student"}, {"since", "2026-11-12"}}})}});
  if (s.path == "/kelm-api/v1/pages/beta" && s.method == "POST") return reply(200, {{"round", body.value("round", 0)}});
  if (s.path == "/kelm-api/v1/pages/bugs") {
    bool all = s.query.count("all") > 0;
    return reply(200, {{"bugs", bugs}, {"admin", all}});
  }
  return std::nullopt;
}

void click(const std::string& selector) {
  ASSERT_TRUE(kelm::testing::click_element(*run, selector)) << selector << "\n" << page_text();
}

// Presses, with the real pointer, the element under `scope` whose text is `text`, once the page has drawn it.
void press(const std::string& scope, const std::string& text) {
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll(" + Json(scope).dump() + ")].some((e) => e.textContent.trim() === " +
                       Json(text).dump() + ");"))
      << scope << " " << text << "\n" << page_text();
  ASSERT_TRUE(press_in(scope, text)) << scope << " " << text << "\n" << page_text();
}

// The page's error log, for failure messages.
std::string errors() {
  auto r = run->run_js("shell", kelm::testing::invoke_script("errlog_read", Json{{"env", env_id}}.dump()));
  return r ? r->dump() : "";
}

bool has(const std::string& selector) {
  return wait_for("return !!document.querySelector(" + Json(selector).dump() + ");");
}

void set_language(const std::string& lang) {
  auto r = run->run_js("shell", kelm::testing::invoke_script("set_language", Json{{"language", lang}}.dump()));
  ASSERT_TRUE(r && (*r)["ok"] == true);
  ASSERT_TRUE(restart_page()) << page_text();
}

// You › Report a bug, then the form it leads to, a report typed and sent, and the person's reports listed.
void report_a_bug(const std::string& you, const std::string& report, const std::string& open, const std::string& shot) {
  press(".side-item", you);
  press("button.set-open > span", report);
  ASSERT_TRUE(has("[data-act=report]")) << page_text();
  click("[data-act=report]");
  ASSERT_TRUE(has("form[data-form=bug] textarea[name=what]")) << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('form[data-form=bug] input[name=where]').value === 'you';"));
  click("form[data-form=bug] textarea[name=what]");
  kelm::testing::type_text(*run, "The Easel lost my sheet");
  ASSERT_TRUE(wait_for("return document.querySelector('form[data-form=bug] textarea[name=what]').value === 'The Easel lost my sheet';"));
  const size_t before = seen_posts().size();
  click("form[data-form=bug] button[type=submit]");
  ASSERT_TRUE(run->pump_until([&] { return seen_posts().size() == before + 1; }, 10s)) << page_text();
  Json sent = seen_posts().back();
  EXPECT_EQ(sent["path"], "/kelm-api/v1/pages/bugs");
  EXPECT_EQ(sent["body"]["what"], "The Easel lost my sheet");
  EXPECT_EQ(sent["body"]["from"], "app");
  EXPECT_EQ(sent["body"]["where"], "you");
  ASSERT_TRUE(has("[data-bug]")) << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('form[data-form=bug] textarea[name=what]').value === '';"));
  EXPECT_TRUE(wait_text(".site-page", open)) << page_text();
  screenshot(shot);
}

// Home › My week, brought to the middle of the page, clear of the studio bar along the bottom. The shared click
// waits until the row has stopped moving, as Home settles its rows when late answers arrive.
void open_my_week() {
  ASSERT_TRUE(has("[data-row=week]")) << page_text();
  js("document.querySelector('[data-row=week]')?.scrollIntoView({ block: 'center' }); return 1;");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-row=week]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-my-week]');")) << "My week did not open\n" << page_text();
}

// Learn › Join a class with the course's code, typed as a person writes it; once the server has the join (`joins` in
// all) the course opens as a student meets it, in its room, and no teacher's page was asked for.
void join_with_code(std::size_t joins) {
  click("[data-place=learn]");
  ASSERT_TRUE(has(".pl-learn button.link[aria-expanded]")) << page_text();
  click(".pl-learn button.link[aria-expanded]");
  ASSERT_TRUE(wait_for("return document.activeElement?.matches('form[data-join] input[name=code]') === true;")) << page_text();
  kelm::testing::type_text(*run, "zev7a3d");
  ASSERT_TRUE(wait_for("return document.querySelector('form[data-join] input[name=code]').value === 'ZEV7A3D';"));
  click("form[data-join] button[type=submit]");
  ASSERT_TRUE(run->pump_until([&] { return routes->joins().size() == joins; }, 10s)) << page_text();
  ASSERT_TRUE(has(std::string("[data-room=") + CoursePageRoutes::kJoinedSlug + "]")) << page_text() << errors();
  EXPECT_EQ(js("return !!document.querySelector('[data-screen=course-page]');"), Json(false));
  EXPECT_EQ(routes->joined_course_asks(), 0);
}

// The room's own way out, which puts its panes away and goes Home.
void leave_room(const std::string& leave) {
  press(".lesson-room button", leave);
  ASSERT_TRUE(wait_for("return !document.querySelector('.lesson-room');")) << page_text();
}

class DeadEnds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    server = new CourseServer();
    service = new SignInService(*server);
    routes = new CoursePageRoutes(*server, kSlug);
    server->route(SignInService::kApiHost, "/kelm-api/v1/consent", serve);
    server->route(SignInService::kApiHost, "/kelm-api/v1/pages/", serve);
    // tara is on the team (the View-as record) and studies in a unit with a timetable.
    server->answer(SignInService::kApiHost, "/kelm-api/v1/me", reply(200, {{"username", "tara"}, {"name", "Tara Rao"}, {"admin", true}}));
    server->answer(SignInService::kApiHost, "/kelm-api/v1/units/me",
                   reply(200, {{"memberships", Json::array({{{"unit", {{"slug", "arch"}, {"short", "Arch"}}}, {"role", "student"}, {"state", "active"}, {"home", true}}})}}));
    env_id = start_signed_in_studio(*server, *service, "tara");
    ASSERT_FALSE(env_id.empty());
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, routes, service, server); }
};

TEST_F(DeadEnds, EachViewAPersonIsSentToDrawsItsScreen) {
  // You › Report a bug: the course site's bug form, drawn by the studio.
  report_a_bug("You", "Report a bug", "Your reports", "page-bug");
  EXPECT_EQ(page_text().find("This screen is not built yet."), std::string::npos);

  // You › Bug reports, for the team: every report, with its state to set.
  press(".side-item", "You");
  press("button.set-open > span", "Bug reports");
  ASSERT_TRUE(has("[data-bug] select")) << page_text();
  EXPECT_NE(page_text().find("The Easel lost my sheet"), std::string::npos) << page_text();
  screenshot("page-bugs");

  // You › Testers: the beta's testers, their links and the open round, changed on the spot.
  press(".side-item", "You");
  press("button.set-open > span", "Testers");
  ASSERT_TRUE(has("[data-testers]")) << page_text();
  EXPECT_TRUE(wait_text("[data-testers]", "Testers: 2 of 40")) << page_text();
  js("const s = document.querySelector('[data-testers] select'); s.value = '3'; s.dispatchEvent(new Event('change', { bubbles: true })); return 1;");
  ASSERT_TRUE(run->pump_until([] { return !seen_posts().empty() && seen_posts().back()["path"] == "/kelm-api/v1/pages/beta"; }, 10s));
  EXPECT_EQ(seen_posts().back()["body"], (Json{{"do", "round"}, {"round", 3}}));
  screenshot("page-testers");

  // You › My consents: the waiting question answered, then the choice opened with its words and history.
  press(".side-item", "You");
  press("button.set-open > span", "My consents");
  ASSERT_TRUE(has("[data-consents]")) << page_text();
  ASSERT_TRUE(wait_text("[data-consents]", "Waiting for your answer")) << page_text();
  press("[data-consents] button", "Yes, they may");
  ASSERT_TRUE(run->pump_until([] { return ai_answer == "yes"; }, 10s)) << page_text();
  EXPECT_EQ(seen_posts().back()["body"], (Json{{"purpose", "ai-reading"}, {"answer", "yes"}, {"fp", "fp-ai"}, {"course", kSlug}}));
  ASSERT_TRUE(has("[data-waiting=none]")) << page_text();
  click("[data-choice=ask-abroad] button.room-line");
  ASSERT_TRUE(has("[data-choice-open] [data-history] li")) << page_text();
  EXPECT_NE(page_text().find("on the website"), std::string::npos) << page_text();
  screenshot("you-consents");

  // Learn › Join a class: the course joined opens as its student meets it, in its room.
  join_with_code(1);
  if (HasFatalFailure()) return;
  screenshot("course-view");
  leave_room("Leave the room");

  // Home › My week: the person's week, drawn by the timetable's own page.
  press(".side-item", "Home");
  open_my_week();
  ASSERT_TRUE(has("[data-my-week] h2")) << page_text();
  EXPECT_EQ(page_text().find("This screen is not built yet."), std::string::npos);
  screenshot("home-week");

  // The same in Hindi.
  set_language("hi");
  report_a_bug("आप", "गड़बड़ी की रिपोर्ट करें", "आपकी रिपोर्टें", "page-bug-hi");
  press(".side-item", "आप");
  press("button.set-open > span", "मेरी सहमतियाँ");
  ASSERT_TRUE(has("[data-consents]")) << page_text();
  ASSERT_TRUE(wait_text("[data-consents]", "आपके अभी के चुनाव")) << page_text();
  screenshot("you-consents-hi");
  press(".side-item", "आप");
  press("button.set-open > span", "गड़बड़ी की रिपोर्टें");
  ASSERT_TRUE(has("[data-bug] select")) << page_text();
  screenshot("page-bugs-hi");
  press(".side-item", "आप");
  press("button.set-open > span", "परीक्षक");
  ASSERT_TRUE(wait_text("[data-testers]", "परीक्षक: 40 में से 2")) << page_text();
  screenshot("page-testers-hi");
  join_with_code(2);
  if (HasFatalFailure()) return;
  screenshot("course-view-hi");
  leave_room("कमरे से बाहर जाएँ");
  press(".side-item", "होम");
  open_my_week();
  ASSERT_TRUE(has("[data-my-week] h2")) << page_text();
  screenshot("home-week-hi");
  set_language("en");
}

}  // namespace KELM_FILE_LOCAL
