// The Kelmhub project pages and the versions screen in the real studio window, signed in against the course-server
// double: a project opened from the palette with its five tabs, a check run's page asked for through the Kelmhub tool
// view (never the system's browser), the projects list, and two versions of an Easel drawing compared in each of the
// five modes; two 10 MiB scenes compared, timed to the change picture drawn. In the course room of the project's name
// (the person's name shown has a blank in it): the room menu and the palette open the room project's versions and its
// page, and a drawing made on the room's Easel with the real pointer is kept under the user name and its outline sent
// to a lab.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/course_server.h"
#include "support/page_pointer.gtk.h"
#include "support/projects_routes.h"
#include "support/recording_opener.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"
#include "support/tempdir.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/keysym.h>

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;
using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
ProjectsRoutes* routes = nullptr;
TempDir* docs = nullptr;
std::string box_id;

void click(const std::string& selector) {
  ASSERT_TRUE(kelm::testing::click_element(*run, selector)) << selector << "\n" << page_text();
}

std::string quoted(const std::string& s) {
  return Json(s).dump();
}

// Chooses from the palette, as a person does: Ctrl+K, the words typed, and Enter once the first entry shows `shown`.
void choose_from_palette(const std::string& typed, const std::string& shown) {
  gtk_window_present(run->shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view("shell")));
  run->pump_for(200ms);
  kelm::testing::press_key(*run, XK_k, XK_Control_L);
  ASSERT_TRUE(wait_for("return !!document.querySelector('.palette input');")) << page_text();
  kelm::testing::type_text(*run, typed);
  ASSERT_TRUE(wait_for("return (document.querySelector('.palette [role=option]')?.textContent ?? '').includes(" +
                       quoted(shown) + ");"))
      << page_text();
  kelm::testing::press_key(*run, XK_Return);
}

// Opens the project's page from the palette by its name.
void open_project_from_palette() {
  ASSERT_NO_FATAL_FAILURE(choose_from_palette("roof", "roof"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-page=project] [role=tab]');")) << page_text();
}

// Marks the first button under `within` whose words are `text`, and clicks it with the real pointer.
bool click_button(const std::string& within, const std::string& text) {
  Json found = js("const b = [...document.querySelectorAll(" + quoted(within + " button") +
                  ")].find((x) => x.textContent.trim() === " + quoted(text) +
                  "); document.querySelectorAll('[data-picked]').forEach((x) => x.removeAttribute('data-picked')); "
                  "if (!b) return false; b.setAttribute('data-picked', '1'); return true;");
  return found == true && kelm::testing::click_element(*run, "[data-picked]");
}

// The course room named after the project, as the person opens it.
void open_room() {
  if (js("return !!document.querySelector('.lesson-room');") == true) return;
  ASSERT_TRUE(kelm::testing::open_course_room(*run, "Site and shelter")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('.room-menu-btn');", 60s)) << page_text();
}

// Opens the room menu and chooses an item by its words, waiting for it to be offered.
void room_menu(const std::string& item) {
  ASSERT_TRUE(kelm::testing::click_element(*run, ".room-menu-btn"));
  ASSERT_TRUE(
      wait_for("return [...document.querySelectorAll('.room-menu button')].some((b) => b.textContent.trim() === " +
               quoted(item) + ");"))
      << page_text();
  ASSERT_TRUE(click_button(".room-menu", item));
}

void choose_tab(const std::string& name) {
  click("[data-page=project] [role=tab]:nth-child(" +
        std::to_string(name == "work"      ? 1
                       : name == "history" ? 2
                       : name == "checks"  ? 3
                       : name == "people"  ? 4
                                           : 5) +
        ")");
  ASSERT_TRUE(wait_for("return document.querySelector('.gh-panel')?.dataset.tab === " + quoted(name) + ";"));
}

// Clicks a compare mode by its words and waits until the stage has drawn it.
void choose_mode(const std::string& words, const std::string& mode) {
  Json i = js("return [...document.querySelectorAll('.cmp-modes button')].findIndex((b) => b.textContent.endsWith(" +
              quoted(words) + ")) + 1;");
  ASSERT_TRUE(i.is_number() && i.get<int>() > 0) << page_text();
  click(".cmp-modes button:nth-child(" + std::to_string(i.get<int>()) + ")");
  ASSERT_TRUE(wait_for("return document.querySelector('.cmp')?.dataset.mode === " + quoted(mode) +
                           " && document.querySelector('.cmp')?.dataset.ready === 'yes';",
                       60s))
      << page_text();
}

class Versions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    routes = new ProjectsRoutes(*server);
    docs = new TempDir();
    setenv("XDG_DOCUMENTS_DIR", docs->path().c_str(), 1);
    // The person's name shown has a blank in it; the room's files go under the user name.
    server->route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = R"({"username":"tara","name":"Tara Iyer"})";
      return std::optional<CourseServer::Answer>(a);
    });
    server->answer(SignInService::kApiHost, "/lesson/l1/",
                   CourseServer::html("<!doctype html><title>Roofs</title><h1>Roofs and sites</h1>"));
    // The person's course, named after the project, whose next lesson is that one.
    CourseServer::Answer courses;
    courses.body = Json{{"courses", Json::array({{{"slug", ProjectsRoutes::kName},
                                                  {"title", "Site and shelter"},
                                                  {"nextLesson",
                                                   {{"title", "Roofs"},
                                                    {"url", "https://lessons.kelmtest.ac.in/lesson/l1/"}}}}})}}
                       .dump();
    server->answer(SignInService::kApiHost, "/kelm-api/v1/courses", courses);
    server->route(SignInService::kApiHost, "/kelm-api/v1/labs", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = Json{{"labs",
                     {{{"id", "fab"},
                       {"name", "FabLab"},
                       {"machines",
                        {{{"id", "laser"},
                          {"name", "Laser cutter"},
                          {"accepts", {"svg"}},
                          {"materials", {"Birch 3 mm"}},
                          {"channel", {{"type", "email"}, {"to", "fablab@kelmtest.ac.in"}}}}}}}}},
                    {"me", {{"name", "Tara Iyer"}, {"email", "tara@kelmtest.ac.in"}}}}
                   .dump();
      return std::optional<CourseServer::Answer>(a);
    });
    box_id = start_signed_in_studio(*server, *service, ProjectsRoutes::kOwner);
    ASSERT_FALSE(box_id.empty());
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, routes, service, server, docs); }
};

TEST_F(Versions, AProjectPageWithItsTabs) {
  ASSERT_NO_FATAL_FAILURE(open_project_from_palette());
  // Work: the Easel sheet, the pinned piece named by its date with the folder's sheet as its thumbnail, a precedent.
  // Every piece's thumbnail, the 10 MiB scene's too (timed; it stays in the page's thumbnail cache, so the timing of
  // the comparison below does not share the page with it).
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.gh-work .gh-thumb img').length === 4;", 300s))
      << page_text();
  std::printf(
      "figure: kelmhub_10mib_scene_thumbnail_ms %lld\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
  EXPECT_EQ(js("return document.querySelector('.gh-page h1').textContent;"), "Roof Study");
  EXPECT_EQ(js("return [...document.querySelectorAll('.gh-work h2')].map((h) => h.textContent);"),
            Json::array({"Sketchbook", "Pinned work", "Precedents"}));
  EXPECT_EQ(js("return document.querySelector('[data-part=pins] .gh-thumb').dataset.path;"),
            "pins/20261203-0915-roof/sheet.excalidraw");
  EXPECT_NE(page_text().find("villa savoye"), std::string::npos) << page_text();
  EXPECT_NE(page_text().find("Passed"), std::string::npos);
  screenshot("kelmhub-project-work");

  ASSERT_NO_FATAL_FAILURE(choose_tab("history"));
  ASSERT_TRUE(wait_text(".gh-history", "The project started")) << page_text();
  EXPECT_NE(page_text().find("Idea b saved"), std::string::npos);
  EXPECT_NE(page_text().find("1 file changed"), std::string::npos);
  EXPECT_EQ(js("return document.querySelector('.gh-history button.pane-btn');"), nullptr);  // no older versions
  screenshot("kelmhub-project-history");

  ASSERT_NO_FATAL_FAILURE(choose_tab("people"));
  ASSERT_TRUE(wait_text(".gh-people", "Asha Rao")) << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('.gh-badge')].map((b) => b.textContent);"),
            Json::array({"TA", "AS"}));

  ASSERT_NO_FATAL_FAILURE(choose_tab("files"));
  ASSERT_TRUE(wait_text(".gh-files", "tools/measure.py"));
  EXPECT_NE(page_text().find("1.0 MB"), std::string::npos) << page_text();
  screenshot("kelmhub-project-files");

  ASSERT_NO_FATAL_FAILURE(choose_tab("checks"));
  ASSERT_TRUE(wait_text(".gh-checks", "The checks · after a save")) << page_text();
  screenshot("kelmhub-project-checks");
  // The run's page goes to the Kelmhub tool view, whose guard the core applies; this server offers no Kelmhub
  // tool, so the core refuses and the page says so, and nothing is handed to the system's browser.
  click(".gh-run-main");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.err-strip, [role=alert]');", 10s)) << page_text();
  EXPECT_EQ(server->hits("code.kelmtest.ac.in", "/tara/roof-study/actions/runs/7"), 0);

  // Back to the list of projects: chosen by kind and searched.
  js("document.querySelector('.gh-project .gh-head button').click(); return 1;");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-page=projects] .gh-row').length === 4;"))
      << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('.gh-row')].map((r) => r.dataset.project);"),
            Json::array({"tara/roof-study", "studio-urban/site-team-a1b2c3", "studio-urban/course-urban-design",
                         "tara/github--tldraw--tldraw"}));
  ASSERT_TRUE(wait_text("[data-project='tara/roof-study']", "Idea b saved")) << page_text();
  screenshot("kelmhub-projects");
}

TEST_F(Versions, TwoVersionsOfAnEaselDrawingInEachMode) {
  const size_t asked_before = routes->files_asked().size();
  ASSERT_NO_FATAL_FAILURE(open_project_from_palette());
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-part=sketchbook] .gh-thumb');", 30s));
  click("[data-part=sketchbook] .gh-thumb");
  ASSERT_TRUE(wait_for("return document.querySelector('.cmp')?.dataset.ready === 'yes';", 60s)) << page_text();
  // The newest two versions, the scene's changes counted: the door moved, the window added, the sign gone.
  // The summary is drawn with the pictures; under load the page may show it a moment after the stage is ready.
  EXPECT_TRUE(wait_text(".cmp", "Shapes: 1 added, 1 removed, 1 changed")) << page_text();
  EXPECT_EQ(js("return document.querySelector('.ver-pic[aria-current=true]').dataset.path;"),
            "sketchbook/easel.excalidraw");
  EXPECT_EQ(js("return document.querySelector('.cmp').dataset.mode;"), "fade");
  screenshot("versions-fade");
  ASSERT_NO_FATAL_FAILURE(choose_mode("Side by side", "side"));
  screenshot("versions-side");
  ASSERT_NO_FATAL_FAILURE(choose_mode("Blink", "blink"));
  screenshot("versions-blink");
  ASSERT_NO_FATAL_FAILURE(choose_mode("Changes", "changes"));
  Json share = js("return Number(document.querySelector('.cmp-changes').dataset.share);");
  EXPECT_GT(share.get<double>(), 0.5);
  EXPECT_LT(share.get<double>(), 30.0);
  EXPECT_NE(page_text().find("of the picture changed"), std::string::npos);
  screenshot("versions-changes");
  ASSERT_NO_FATAL_FAILURE(choose_mode("Swipe", "swipe"));
  screenshot("versions-swipe");
  // Each version's file was fetched once by the versions screen (the pages' thumbnails have a cache of their own).
  auto all = routes->files_asked();
  std::vector<std::string> asked(all.begin() + static_cast<std::ptrdiff_t>(asked_before), all.end());
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "sketchbook/easel.excalidraw@b2c3d4e5f6a7"), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "sketchbook/easel.excalidraw@a1b2c3d4e5f6"), 1);

  // Two scenes of 10 MiB: from choosing the picture to the change picture drawn.
  auto t0 = std::chrono::steady_clock::now();
  click(std::string(".ver-pic[data-path='") + ProjectsRoutes::kBigPath + "']");
  ASSERT_TRUE(wait_for("return document.querySelector('.cmp')?.dataset.ready === 'yes';", 300s)) << page_text();
  auto t1 = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(choose_mode("Changes", "changes"));
  auto t2 = std::chrono::steady_clock::now();
  auto ms = [](auto a, auto b) { return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count(); };
  std::printf(
      "figure: versions_10mib_scenes_compared_ms %lld\nfigure: versions_10mib_changes_drawn_ms %lld\n"
      "figure: versions_10mib_to_changes_total_ms %lld\n",
      static_cast<long long>(ms(t0, t1)), static_cast<long long>(ms(t1, t2)), static_cast<long long>(ms(t0, t2)));
  screenshot("versions-big-changes");
}

TEST_F(Versions, TheRoomMenuAndThePaletteOpenTheRoomProjectsVersionsAndPage) {
  ASSERT_NO_FATAL_FAILURE(open_room());
  // The project exists, so the menu offers its versions.
  ASSERT_NO_FATAL_FAILURE(room_menu("Compare versions of my pictures"));
  ASSERT_TRUE(wait_for("return document.querySelector('.ver-screen .cmp')?.dataset.ready === 'yes';", 60s))
      << page_text();
  EXPECT_EQ(js("return document.querySelector('.ver-pic[aria-current=true]').dataset.path;"),
            "sketchbook/easel.excalidraw");
  const std::string screen_text = js("return document.querySelector('.ver-screen').innerText;").get<std::string>();
  EXPECT_NE(screen_text.find("Shapes: 1 added, 1 removed, 1 changed"), std::string::npos) << screen_text;
  // The screen names the room by its course.
  EXPECT_NE(screen_text.find("Site and shelter · pick a picture"), std::string::npos) << screen_text;
  screenshot("versions-room");
  click(".ver-screen .ver-head button");
  ASSERT_TRUE(wait_for("return !document.querySelector('.ver-screen');"));

  // The palette's action of the same name asks the open room for the screen.
  ASSERT_NO_FATAL_FAILURE(choose_from_palette("compare versions", "Compare versions of my pictures"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ver-screen .ver-pic');", 30s)) << page_text();
  click(".ver-screen .ver-head button");
  ASSERT_TRUE(wait_for("return !document.querySelector('.ver-screen');"));

  // The room's own project page, over the room.
  ASSERT_NO_FATAL_FAILURE(room_menu("My project on Kelmhub"));
  ASSERT_TRUE(wait_text("[data-page=project] h1", "Roof Study")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.gh-work .gh-thumb').length > 0;", 60s)) << page_text();
  screenshot("versions-room-project");
  js("document.querySelector('.gh-project .gh-head button').click(); return 1;");
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-page=project]');"));
}

TEST_F(Versions, ADrawingOnTheRoomsEaselIsKeptUnderTheUserNameAndItsOutlineGoesToTheLab) {
  RecordingOpener opener;
  ASSERT_NO_FATAL_FAILURE(open_room());
  ASSERT_TRUE(click_button(".room-views", "Easel beside")) << page_text();
  const std::string canvas = ".room-easel .excalidraw canvas.interactive";
  ASSERT_TRUE(wait_for(
      "const c = document.querySelector(" + quoted(canvas) + "); return !!c && c.getBoundingClientRect().width > 150;",
      60s))
      << page_text();
  run->pump_for(800ms);
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(300ms);
  // A click gives the whiteboard the keys; the pencil from its own toolbar; a stroke drawn across the sheet.
  // The stroke starts in the right part of the sheet, clear of the lesson's native pane beside it.
  Json box = js("const r = document.querySelector(" + quoted(canvas) +
                ").getBoundingClientRect(); "
                "return [r.left, r.top, r.width, r.height];");
  auto middle = kelm::testing::page_point(*run, canvas);
  ASSERT_GE(middle.first, 0);
  const int half_w = static_cast<int>(box[2].get<double>() / 2);
  std::pair<int, int> at{middle.first + half_w / 3, middle.second};
  kelm::testing::drag_between(*run, at, {at.first + 1, at.second + 1}, 1);
  ASSERT_TRUE(kelm::testing::click_element(*run, ".room-easel [data-testid='toolbar-freedraw']")) << page_text();
  run->pump_for(200ms);
  kelm::testing::drag_between(*run, at, {at.first + 120, at.second + 90}, 24);
  // The sheet reaches the Easel store under the user name, not the name shown (which has a blank).
  namespace fs = std::filesystem;
  fs::path sheet = run->home() / ".local/share/org.kelmhub.studio/easels" / (box_id + "--tara--roof-study.excalidraw");
  screenshot("versions-room-easel");
  ASSERT_TRUE(run->pump_until([&] { return fs::exists(sheet); }, 20s)) << "the stroke never reached the Easel store\n"
                                                                       << page_text();
  EXPECT_NE(slurp(sheet).find("\"freedraw\""), std::string::npos);
  EXPECT_EQ(page_text().find("bad easel name"), std::string::npos) << page_text();

  // Send to lab from the Easel's menu: the outline of the sheet, by e-mail.
  ASSERT_TRUE(kelm::testing::click_element(*run, ".room-easel .easel-menu > button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.room-easel .easel-menu-list');"));
  ASSERT_TRUE(click_button(".room-easel .easel-menu-list", "Send to lab"));
  ASSERT_TRUE(wait_text("[data-lab=file-line]", "roof-study-outline.svg")) << page_text();
  ASSERT_TRUE(wait_for("return (document.querySelector('.lab-dialog [data-lab=machine]')?.options.length ?? 0) > 1;"));
  ASSERT_EQ(js("const e = document.querySelector('.lab-dialog [data-lab=machine]'); "
               "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(e, 'fab/laser'); "
               "e.dispatchEvent(new Event('change', {bubbles: true})); return true;"),
            true);
  ASSERT_TRUE(wait_for("return document.querySelector('[data-lab=send]')?.disabled === false;")) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-lab=send]"));
  ASSERT_TRUE(wait_text("[data-lab=done]", "The draft is open in your mail program")) << page_text();
  screenshot("versions-room-lab-outline");
  std::vector<fs::path> drafts;
  for (const auto& f : fs::directory_iterator(docs->path() / "Kelm Studio" / "lab"))
    if (f.path().extension() == ".eml") drafts.push_back(f.path());
  ASSERT_EQ(drafts.size(), 1u);
  std::string mail = slurp(drafts[0]);
  EXPECT_NE(mail.find("roof-study-outline.svg"), std::string::npos) << mail.substr(0, 1200);
  EXPECT_NE(mail.find("Tara Iyer <tara@kelmtest.ac.in>"), std::string::npos) << mail.substr(0, 1200);
  EXPECT_EQ(opener.opened(), std::vector<std::string>{drafts[0].string()});
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lab-dialog [data-dismiss]"));
}

}  // namespace
