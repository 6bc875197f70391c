// The companion's decision trail and AI map in the real studio window against the HTTPS double: a decision noted
// through the form (with the pointer and the keyboard) is stored on disk and its sync reaches the double; the options
// of a decision are compared and the matrix drawn; a line typed on the AI map is kept although the screen is left at
// once. The trail with 300 decisions in its course is timed as it is first drawn and as its comparison is drawn.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "support/box_studio.gtk.h"
#include "support/companion_page.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/walk_page.gtk.h"
#include "support/wire_routes.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

constexpr const char* kCourse = "form-101";
constexpr const char* kQuestion = "Steel tube or teak for the lean bar";
constexpr const char* kMapLine = "Asked for three precedents, then sketched my own";
// A course the same person teaches: its teachers' view of the shared trails.
constexpr const char* kTaught = "form-301";

struct Post {
  std::string path;
  Json body;
  std::string key;
};

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
WireRoutes* wire = nullptr;
std::mutex posts_lock;
std::vector<Post> posts;
int view_reads = 0;

std::string main_text() {
  Json t = js("return document.querySelector('.qovi-main')?.innerText ?? '';");
  return t.is_string() ? t.get<std::string>() : "";
}

std::vector<Post> posts_to(const std::string& tail) {
  std::lock_guard l(posts_lock);
  std::vector<Post> out;
  for (const auto& p : posts)
    if (p.path.ends_with(tail)) out.push_back(p);
  return out;
}

// The first regular file under the studio's data whose path has `part` and whose text has `text`.
bool file_holds(const std::string& part, const std::string& text) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(run->home(), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().string().find(part) != std::string::npos &&
        slurp(it->path()).find(text) != std::string::npos)
      return true;
  return false;
}

Json brief_item(int n, const std::string& title) {
  return {{"id", "b" + std::to_string(n)},
          {"verb", "published"},
          {"text", "Asha Rao published " + title},
          {"by", "Asha Rao"},
          {"ts", 1},
          {"at", "2027-02-01T09:00:00Z"},
          {"seen", true},
          {"course", kCourse},
          {"courseTitle", "Form and Space"},
          {"label", "Brief"},
          {"thing", {{"id", n}, {"kind", "brief"}, {"kindName", "Brief"}, {"title", title}}}};
}

// A stored decision of 8 options and 10 scored criteria, as the bench uses.
Json big_decision(int brief, int i) {
  Json opts = Json::array();
  for (int k = 0; k < 8; ++k) opts.push_back({{"t", "Option " + std::to_string(k) + " of " + std::to_string(i)}});
  Json crit = Json::array();
  Json mx = Json::array();
  for (int k = 0; k < 10; ++k) {
    crit.push_back("criterion " + std::to_string(k));
    Json s = Json::array();
    Json u = Json::array();
    for (int o = 0; o < 8; ++o) {
      s.push_back((o + k) % 4);
      u.push_back(o % 2 == 0);
    }
    mx.push_back({{"name", "criterion " + std::to_string(k)}, {"w", k % 3 + 1}, {"s", s}, {"u", u}});
  }
  return {{"id", "d" + std::to_string(brief) + "x" + std::to_string(i)},
          {"at", 1800000000000.0 + i * 3600000.0},
          {"topic", "material"},
          {"q", "Question " + std::to_string(i) + " of brief " + std::to_string(brief)},
          {"opts", opts},
          {"choice", i % 8},
          {"why", "Because the workshop has it."},
          {"sure", i % 3 + 1},
          {"pct", 75},
          {"crit", crit},
          {"mx", mx},
          {"out", i % 4 ? Json{{"o", "as"}, {"at", 1800000000000.0}, {"line", "It held."}} : Json(nullptr)},
          {"links", Json::array()},
          {"prompt", nullptr},
          {"aiq", nullptr},
          {"qovi", nullptr}};
}

// Opens the companion from its sidebar entry and one of its views from the picker, with the real pointer.
void open_view(const std::string& view) {
  if (js("return !!document.querySelector('.qovi-picker');") != true) {
    ASSERT_TRUE(wait_for("return !!document.querySelector('[data-side=qovi]');"));
    ASSERT_TRUE(kelm::testing::click_element(*run, "[data-side=qovi]"));
    ASSERT_TRUE(wait_for("return !!document.querySelector('.qovi-picker');", 30s));
  }
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-qovi-view=" + view + "]"));
}

class CompanionTrail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    wire = new WireRoutes(*server);
    Json items = Json::array();
    items.push_back(brief_item(3, "Stool in bent plywood"));
    for (int n = 4; n <= 8; ++n) items.push_back(brief_item(n, "Bench brief " + std::to_string(n)));
    wire->set_inbox({{"items", items}, {"unseen", 0}, {"digest", false}, {"guestCourses", Json::array()}});
    const Json view = {{"role", "student"}, {"teachers", {"Asha Rao"}}, {"shared", nullptr}};
    server->route(
        SignInService::kApiHost, std::string("/kelm-api/v1/courses/") + kCourse + "/dtrail",
        [view](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
          CourseServer::Answer a;
          a.status = 200;
          a.body = view.dump();
          if (s.method == "GET") {
            ++view_reads;
            return a;
          }
          std::lock_guard l(posts_lock);
          posts.push_back({s.path, Json::parse(s.body, nullptr, false), s.header("idempotency-key").value_or("")});
          return a;
        });
    // The course the person learns in, so the Make place lists its brief.
    CourseServer::Answer courses;
    courses.body =
        Json{{"known", true},
             {"courses",
              Json::array(
                  {{{"slug", kCourse}, {"title", "Form and Space"}, {"status", "publish"}},
                   {{"slug", kTaught}, {"title", "Furniture Studio"}, {"teaching", true}, {"status", "publish"}}})}}
            .dump();
    server->answer(SignInService::kApiHost, "/kelm-api/v1/courses", courses);
    // The taught course: a brief on its wire, and the teachers' view of the trails shared for it.
    wire->set_course(
        kTaught, {{"things",
                   Json::array({{{"id", 5}, {"kind", "brief"}, {"title", "Reading room chair"}, {"state", "open"}}})}});
    wire->set_thing(kTaught, 5,
                    {{"id", 5},
                     {"kind", "brief"},
                     {"kindName", "Brief"},
                     {"title", "Reading room chair"},
                     {"body", "A chair for the library's reading room"},
                     {"state", "open"},
                     {"stateName", "Open"},
                     {"role", "teacher"},
                     {"can", Json::array()}});
    const Json shared = {{"id", "u7"},
                         {"name", "Ravi Kumar"},
                         {"shared", true},
                         {"sure", true},
                         {"decisions", Json::array({{{"id", "d1"},
                                                     {"date", "2027-02-03"},
                                                     {"topic", "material"},
                                                     {"q", "Cane seat or upholstered"},
                                                     {"opts", Json::array({{{"t", "Cane"}}, {{"t", "Upholstered"}}})},
                                                     {"choice", 0},
                                                     {"why", "Breathes in the heat"},
                                                     {"sure", 3},
                                                     {"out", nullptr},
                                                     {"links", Json::array()}}})},
                         {"term", nullptr}};
    const Json teaching = {
        {"role", "teacher"},
        {"teachers", {"Sam Iyer"}},
        {"students", Json::array({shared, {{"id", "u8"}, {"name", "Meena Das"}, {"shared", false}}})},
        {"size", 2},
        {"pool", {{"students", 0}, {"topics", Json::array()}}}};
    server->route(SignInService::kApiHost, std::string("/kelm-api/v1/courses/") + kTaught + "/dtrail",
                  [teaching](const CourseServer::Seen&) -> std::optional<CourseServer::Answer> {
                    CourseServer::Answer a;
                    a.body = teaching.dump();
                    return a;
                  });
    wire->set_thing(kCourse, 3,
                    {{"id", 3},
                     {"kind", "brief"},
                     {"kindName", "Brief"},
                     {"title", "Stool in bent plywood"},
                     {"body", "Which wood for the lean bar"},
                     {"state", "open"},
                     {"stateName", "Open"},
                     {"role", "student"},
                     {"can", Json::array()}});
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
    ASSERT_TRUE(run->add_page_start_script("shell", kelm::testing::companion_start_script()));
    ASSERT_TRUE(kelm::testing::signed_in_page(*run, *server, *service, "sam"));
    ASSERT_TRUE(wait_for("return !!document.querySelector('[data-greeting]');", 30s)) << "not signed in";
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, wire, service, server); }
};

TEST_F(CompanionTrail, ADecisionNotedThroughTheFormIsStoredAndShared) {
  open_view("trail");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-trail=add]');", 30s)) << main_text();
  EXPECT_GE(view_reads, 1) << "the server's view of the trail was not read";
  // Sharing first, so that every later save tells the server what is shared.
  ASSERT_TRUE(kelm::testing::click_element(*run, ".trail-who input[role=switch]"));
  ASSERT_TRUE(run->pump_until([] { return !posts_to("/dtrail/share").empty(); }, 15s)) << main_text();

  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-trail=add]"));
  ASSERT_TRUE(wait_for("return document.activeElement?.getAttribute('data-trail') === 'q';"));
  kelm::testing::type_text(*run, kQuestion);
  // Keys arrive after the call returns: the next press waits for the whole question.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-trail=q]').value === " + Json(kQuestion).dump() + ";"));
  // The checks come in order: with a question and one option, the options are what is missing.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-trail=opt]"));
  kelm::testing::type_text(*run, "Steel tube");
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.trail-optrow').length === 1;"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-trail=keep]"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-trail=need]')?.textContent === 'Add at least two options.';"));
  EXPECT_EQ(js("return document.activeElement?.getAttribute('data-trail');"), "opt");
  kelm::testing::type_text(*run, "Teak");
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.trail-optrow').length === 2;"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-trail=keep]"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-trail=need]')?.textContent === 'Press the option you chose.';"));
  ASSERT_TRUE(press_in(".trail-optlist button", "Teak"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-trail=keep]"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-trail=need]')?.textContent === 'Say how sure you are.';"));
  ASSERT_TRUE(press_in(".trail-radio", "Very sure"));
  EXPECT_TRUE(run->save_screen("trail-add-form"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-trail=keep]"));

  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('.trail-card .trail-q')].some((e) => e.textContent === " +
                       Json(kQuestion).dump() + ");"))
      << main_text();
  EXPECT_TRUE(file_holds("/trails/", kQuestion)) << "the trail page is not on disk";
  // The save's sync reached the double with the new decision, under a fresh idempotency key.
  ASSERT_TRUE(run->pump_until(
      [] {
        for (const auto& p : posts_to("/dtrail/share"))
          if (p.body.is_object() && p.body.value("decisions", Json::array()).size() == 1) return true;
        return false;
      },
      15s));
  auto shared = posts_to("/dtrail/share");
  const Json& last = shared.back().body;
  EXPECT_EQ(last["brief"], 3);
  EXPECT_EQ(last["title"], "Stool in bent plywood");
  EXPECT_EQ(last["decisions"][0]["q"], kQuestion);
  EXPECT_EQ(last["decisions"][0]["opts"], Json::parse(R"([{"t":"Steel tube"},{"t":"Teak"}])"));
  EXPECT_EQ(last["decisions"][0]["choice"], 1);
  EXPECT_FALSE(last["decisions"][0].contains("sure")) << "how sure is not shared unless asked";
  EXPECT_TRUE(shared.back().key.starts_with("dt-")) << shared.back().key;
  EXPECT_NE(shared.front().key, shared.back().key);
  EXPECT_TRUE(run->save_screen("trail-tab"));

  // Its options compared: a criterion typed, scored with the pointer, the ranges drawn.
  ASSERT_TRUE(press_in(".trail-card .trail-q", kQuestion));
  ASSERT_TRUE(press_in(".trail-inspect button", "Compare options"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.trail-compare');"));
  ASSERT_TRUE(kelm::testing::click_element(*run, ".trail-compare input[placeholder='Another criterion']"));
  kelm::testing::type_text(*run, "Warm to the touch");
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.trail-matrix tbody tr').length === 1;"));
  js("const s = document.querySelectorAll('.trail-matrix tbody select')[2]; s.value = '3';"
     "s.dispatchEvent(new Event('change', { bubbles: true })); return 1;");
  ASSERT_TRUE(
      wait_for("return document.querySelectorAll('.trail-result li').length === 2 && "
               "document.querySelector('.trail-result li:last-child').textContent === 'Teak6';"))
      << main_text();
  EXPECT_TRUE(run->save_screen("trail-compare"));
}

TEST_F(CompanionTrail, AMapLineTypedAndTheScreenLeftAtOnceIsKept) {
  open_view("aimap");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.aimap-rows [data-stage=I] button');", 30s)) << main_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, ".aimap-rows [data-stage=I] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-aimap=line]');"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-aimap=line]"));
  EXPECT_TRUE(run->save_screen("aimap-close-up"));
  // The page notes when the last key changed the line, when the save carrying the whole line was sent (a loaded
  // machine may pause long enough between keys for a save of part of it), and when the map's screen went.
  js("const f = document.querySelector('[data-aimap=line]'); f.addEventListener('input', () => { window.kelmLastKey = "
     "performance.now(); });"
     "document.addEventListener('kelm:invoke', (e) => { const d = String(e.detail); if (d.includes('aihelp_map_save') "
     "&& d.includes(" +
     Json(kMapLine).dump() +
     ") && !window.kelmSavedAt)"
     " window.kelmSavedAt = performance.now(); }, true);"
     "new MutationObserver((_, o) => { if (!document.querySelector('.aimap')) { window.kelmMapGone = "
     "performance.now(); o.disconnect(); } })"
     ".observe(document.body, { childList: true, subtree: true }); return 1;");
  // Out of the companion with the last key: the map's screen goes before its wait for more typing has ended.
  js("[...document.querySelectorAll('.side-item')].find((e) => e.textContent.trim() === 'Home')"
     ".setAttribute('data-home', '1'); return 1;");
  auto home = kelm::testing::page_point(*run, "[data-home]");
  ASSERT_GE(home.first, 0);
  const std::string line = kMapLine;
  kelm::testing::type_text(*run, line.substr(0, line.size() - 1));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-aimap=line]')?.value === " +
                           Json(line.substr(0, line.size() - 1)).dump() + ";",
                       10s));
  kelm::testing::type_text(*run, line.substr(line.size() - 1));
  kelm::testing::click_at(*run, home);
  ASSERT_TRUE(wait_for("return !!window.kelmMapGone;"));
  ASSERT_TRUE(wait_for("return !!window.kelmSavedAt;"));
  Json t = js("return [window.kelmLastKey, window.kelmMapGone, window.kelmSavedAt];");
  ASSERT_TRUE(t.is_array() && t.size() == 3) << t.dump();
  const double last_key = t[0].get<double>(), gone = t[1].get<double>(), saved = t[2].get<double>();
  std::printf("after the last key: the map's screen went at %.0f ms, its save was sent at %.0f ms\n", gone - last_key,
              saved - last_key);
  // When the screen went before the wait for more typing ended (350 ms after the last key), the save went with the
  // screen; on a loaded machine the click may come later, and then the wait has saved it already.
  if (gone - last_key < 350.0) {
    EXPECT_GE(saved, gone) << "the screen went before its wait ended, yet the save did not go with it";
  }
  ASSERT_TRUE(run->pump_until([] { return file_holds("/aihelp/", kMapLine); }, 10s))
      << "the line typed last was not saved";
  EXPECT_TRUE(run->save_screen("aimap-left"));
  // Back on the map, the line is there.
  open_view("aimap");
  ASSERT_TRUE(wait_for("return (document.querySelector('.aimap-rows [data-stage=I]')?.textContent ?? '').includes(" +
                           Json(kMapLine).dump() + ");",
                       20s))
      << main_text();
  js("document.querySelector('.aimap-rows').scrollIntoView(); return 1;");
  EXPECT_TRUE(run->save_screen("aimap-page"));
}

// The brief's page in its course, reached from the brief's album: its Decisions tab, and the command menu's "Note a decision" taking the words
// selected in the brief as the question; then the AI map as a place of its own, from My studio's tile.
TEST_F(CompanionTrail, TheBriefPageHasADecisionsTabAndTheMapAPlace) {
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=make]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-brief=\"3\"]');", 20s))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-brief=\"3\"]"));
  // A student who opens a brief sees its album; the brief's own page is asked for from the album's brief tab.
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-album=\"3\"] [role=tab]');", 20s))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(press_in("[data-album=\"3\"] [role=tab]", "The brief"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-album=brief-page]');"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=brief-page]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-brief-tabs=\"3\"] [role=tab]');", 20s))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(
      wait_for("return (document.querySelector('.wire-body')?.textContent ?? '') === 'Which wood for the lean bar';"));
  EXPECT_TRUE(run->save_screen("trail-brief-page"));

  // Three clicks select the brief's paragraph.
  auto words = kelm::testing::page_point(*run, ".wire-body");
  ASSERT_GE(words.first, 0);
  for (int i = 0; i < 3; ++i) kelm::testing::click_at(*run, words);
  ASSERT_TRUE(wait_for("return document.getSelection().toString().trim() === 'Which wood for the lean bar';"))
      << js("return document.getSelection().toString();").dump();
  kelm::testing::press_key(*run, XK_k, XK_Control_L);
  ASSERT_TRUE(wait_for("return !!document.querySelector('.palette-scrim input');"));
  kelm::testing::type_text(*run, "Note a decision");
  run->pump_for(200ms);
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-brief-tabs=\"3\"] [role=tab][aria-selected=true]')"
               "?.textContent === 'Decisions';"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-trail=q]')?.value === 'Which wood for the lean bar';", 20s))
      << js("return document.querySelector('[data-tab-body=decisions]')?.innerText ?? '';").dump();
  EXPECT_EQ(js("return document.activeElement?.getAttribute('data-trail');"), "opt");
  EXPECT_TRUE(run->save_screen("trail-brief-note-decision"));
  // Back on the brief's own tab, with the pointer.
  ASSERT_TRUE(press_in("[data-brief-tabs=\"3\"] [role=tab]", "Brief"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.wire-body');"));

  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=studio]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-also=aimap]');", 20s));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-also=aimap]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.aimap');", 20s))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_TRUE(run->save_screen("aimap-place"));
}

// The same person teaches another course: its page leads to a brief's shared trails, read only.
TEST_F(CompanionTrail, ATeacherFollowsTheCoursePagesTrailLinkToTheSharedTrails) {
  ASSERT_TRUE(kelm::testing::walk::open_teaching_place(*run, "t-courses"))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-tile=") + kTaught + "]');", 20s))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(kelm::testing::click_element(*run, std::string("[data-tile=") + kTaught + "]"));
  ASSERT_TRUE(wait_for(std::string("return [...document.querySelectorAll('[data-trail-links=") + kTaught +
                           "] button')].some((b) => b.textContent.trim() === 'Reading room chair');",
                       20s))
      << js("return document.body.innerText.slice(0, 2000);").dump();
  EXPECT_TRUE(run->save_screen("trail-teacher-course-page"));
  ASSERT_TRUE(press_in(std::string("[data-trail-links=") + kTaught + "] button", "Reading room chair"));
  // The brief's page opens on its Decisions tab with the teachers' view.
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-brief-tabs=\"5\"] [role=tab][aria-selected=true]')"
               "?.textContent === 'Decisions';",
               20s))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(wait_for("return !!document.querySelector('.trail-teachers .trail-students');", 20s))
      << js("return document.querySelector('[data-tab-body=decisions]')?.innerText ?? '';").dump();
  ASSERT_TRUE(press_in(".trail-students button", "Ravi Kumar · Trail shared with you"))
      << js("return document.querySelector('.trail-students')?.innerText ?? '';").dump();
  ASSERT_TRUE(wait_text(".trail-teachers .trail-cards", "Cane seat or upholstered"))
      << js("return document.querySelector('.trail-teachers')?.innerText ?? '';").dump();
  EXPECT_EQ(js("return !!document.querySelector('.trail-teachers [data-trail=keep], .trail-teachers textarea');"),
            false);
  EXPECT_TRUE(run->save_screen("trail-teacher-view"));
  // A student who has not shared stays locked.
  ASSERT_TRUE(press_in(".trail-students button", "Meena Das · Not shared"));
  EXPECT_TRUE(wait_text(".trail-teachers", "Meena Das"));
  // Back to the learner's studio, as the person switches back on the You page.
  EXPECT_TRUE(kelm::testing::walk::choose_mode_on(*run, "Learning"));
}

// Five more briefs of the course with 60 decisions each (the most a brief keeps): 300 in the course.
TEST_F(CompanionTrail, ThreeHundredDecisionsDrawnAndCompared) {
  for (int brief = 4; brief <= 8; ++brief) {
    Json decisions = Json::array();
    for (int i = 0; i < 60; ++i) decisions.push_back(big_decision(brief, i));
    Json page = {{"v", 1},
                 {"key", std::string(kCourse) + "--" + std::to_string(brief)},
                 {"course", kCourse},
                 {"brief", brief},
                 {"title", "Bench brief " + std::to_string(brief)},
                 {"decisions", decisions},
                 {"share", {{"trail", false}, {"sure", false}}}};
    kelm::testing::page_call(*run, "qovi_item_save", {{"kind", "trail"}, {"key", page["key"]}, {"json", page.dump()}});
  }
  open_view("aimap");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.aimap');"));
  // The brief chooser's fourth brief, timed from the choice to its 60 cards drawn.
  Json first = js(R"JS(return new Promise((done) => {
    const t0 = performance.now();
    document.querySelector('[data-qovi-view=trail]').click();
    const pick = () => {
      const s = document.querySelector('.trail-host select');
      if (!s) return requestAnimationFrame(pick);
      s.value = '1';
      s.dispatchEvent(new Event('change', { bubbles: true }));
      const drawn = () => document.querySelectorAll('.trail-card').length >= 60 ? requestAnimationFrame(() => done(performance.now() - t0)) : requestAnimationFrame(drawn);
      drawn();
    };
    pick();
  });)JS");
  ASSERT_TRUE(first.is_number()) << first.dump();
  EXPECT_EQ(js("return document.querySelectorAll('.trail-card').length;"), 60);
  ASSERT_TRUE(press_in(".trail-head button", "Say what happened"));
  ASSERT_TRUE(
      wait_for("const m = /(\\d+) decisions this term/.exec(document.querySelector('.trail-term')?.textContent ?? '');"
               "return !!m && Number(m[1]) >= 300;"))
      << main_text();
  js("document.querySelector('.trail-term').scrollIntoView(); return 1;");
  EXPECT_TRUE(run->save_screen("trail-term-300"));
  ASSERT_TRUE(press_in(".trail-back", "‹ Decision trail"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.trail-card').length >= 60;"));
  ASSERT_TRUE(kelm::testing::click_element(*run, ".trail-card .trail-q"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.trail-inspect');"));
  Json compare = js(R"JS(return new Promise((done) => {
    const t0 = performance.now();
    [...document.querySelectorAll('.trail-inspect button')].find((b) => b.textContent === 'Compare options').click();
    const drawn = () => document.querySelectorAll('.trail-result li').length === 8 && document.querySelectorAll('.trail-matrix tbody tr').length === 10 ? requestAnimationFrame(() => done(performance.now() - t0)) : requestAnimationFrame(drawn);
    drawn();
  });)JS");
  ASSERT_TRUE(compare.is_number()) << compare.dump();
  js("document.querySelector('.trail-result').scrollIntoView({ block: 'center' }); return 1;");
  EXPECT_TRUE(run->save_screen("trail-compare-8x10"));
  std::printf("figure: trail_first_draw_300_window %.1f ms\nfigure: trail_compare_drawn_8x10_window %.1f ms\n",
              first.get<double>(), compare.get<double>());
}

}  // namespace
