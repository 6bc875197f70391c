// The Kelmhub project pages and the versions screen in the real studio window, signed in against the course-server
// double: a project opened from the palette with its five tabs, a check run's page asked for through the Kelmhub tool
// view (never the system's browser), the projects list, and two versions of an Easel drawing compared in each of the
// five modes; two 10 MiB scenes compared, timed to the change picture drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/box_studio.gtk.h"
#include "support/course_server.h"
#include "support/page_pointer.gtk.h"
#include "support/projects_routes.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/keysym.h>

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;
using namespace kelm::testing::shell;

namespace {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
ProjectsRoutes* routes = nullptr;

void click(const std::string& selector) {
  ASSERT_TRUE(kelm::testing::click_element(*run, selector)) << selector << "\n" << page_text();
}

std::string quoted(const std::string& s) {
  return Json(s).dump();
}

// Opens the project's page from the palette, as a person finds it: Ctrl+K, its name, Enter.
void open_project_from_palette() {
  gtk_window_present(run->shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view("shell")));
  run->pump_for(200ms);
  kelm::testing::press_key(*run, XK_k, XK_Control_L);
  ASSERT_TRUE(wait_for("return !!document.querySelector('.palette input');")) << page_text();
  kelm::testing::type_text(*run, "roof");
  ASSERT_TRUE(
      wait_for("return (document.querySelector('.palette [role=option]')?.textContent ?? '').includes('roof');"))
      << page_text();
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-page=project] [role=tab]');")) << page_text();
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
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
    auto box = kelm::testing::signed_in_box(*run, *server, *service, ProjectsRoutes::kOwner);
    ASSERT_FALSE(box.id.empty());
    js("window.kelmOldPage = 1; setTimeout(() => location.reload(), 0); return 1;");
    ASSERT_TRUE(wait_for("return !window.kelmOldPage;"));
    ASSERT_TRUE(run->wait_shell_started());
    ASSERT_TRUE(wait_for("return !!document.querySelector('.side-item');"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, routes, service, server); }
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
  EXPECT_NE(page_text().find("Shapes: 1 added, 1 removed, 1 changed"), std::string::npos) << page_text();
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

}  // namespace
