// Tool views and panes in the real studio window, showing pages of the HTTPS course-server double on the
// platform's real host names inside the test's network namespace; keys pressed for real through XTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/course_server.h"
#include "support/studio.gtk.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/keysym.h>

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

StudioRun* run = nullptr;
CourseServer* server = nullptr;
TempDir* bin = nullptr;



class Tools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    // A recording system opener comes first on PATH.
    bin = new TempDir();
    std::ofstream(bin->path() / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << (bin->path() / "opened").string()
                                            << "\"\n";
    std::filesystem::permissions(bin->path() / "xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", (bin->path().string() + ":" + getenv("PATH")).c_str(), 1);
    server = new CourseServer();
    server->answer("kelmhub.in", "/",
                   CourseServer::html("<html><body><h1 id=t>Lessons</h1>"
                        "<a id=other href='https://swayam.gov.in/course/7'>other tool</a>"
                        "<a id=studio href='kelm-studio://room/abc'>room</a>"
                        "<a id=away href='https://elsewhere.kelmtest.ac.in/page'>away</a>"
                        "<a id=more href='https://kelmhub.in/c1/lesson/2'>more</a>"
                        "<iframe id=f src='https://elsewhere.kelmtest.ac.in/frame'></iframe>"
                        "<input id=box></body></html>"));
    server->answer("kelmhub.in", "/c1/lesson/2", CourseServer::html("<p id=t>Lesson 2</p>"));
    server->answer("kelmhub.in", "/c1", CourseServer::html("<p id=t>Course 1</p>"));
    server->answer("elsewhere.kelmtest.ac.in", "/frame", CourseServer::html("<p>embedded</p>"));
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    // The test lays the tool views itself, so the page's own reports must be done first.
    ASSERT_TRUE(run->wait_shell_started());
    // The shell page keeps every core event it hears.
    ASSERT_TRUE(run->run_js("shell", "window.__heard = []; document.addEventListener('kelm:event', (e) => "
                                     "window.__heard.push(JSON.parse(e.detail))); return 1;"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, server, bin); }
};

std::string invoke_js(const std::string& cmd, const std::string& args) { return kelm::testing::invoke_script(cmd, args); }

Json call(const std::string& cmd, const std::string& args) {
  auto r = run->run_js("shell", invoke_js(cmd, args));
  return r ? *r : Json{{"error", r.error()}};
}

Json heard(const std::string& event) {
  auto r = run->run_js("shell", "return window.__heard.filter((e) => e.event === '" + event + "');");
  return r ? *r : Json::array();
}

bool wait_heard(const std::string& event, std::size_t n = 1) {
  return run->pump_until([&] { return heard(event).size() >= n; }, std::chrono::seconds(10));
}

std::string uri_of(const std::string& label) {
  WebKitWebView* v = run->shell().view(label);
  const char* u = v ? webkit_web_view_get_uri(v) : nullptr;
  return u ? u : "";
}

// The view has finished loading and shows `address` (a stopped load shows its own address until it has failed).
bool settled_at(const std::string& label, const std::string& address) {
  WebKitWebView* v = run->shell().view(label);
  return v && !webkit_web_view_is_loading(v) && uri_of(label) == address;
}

TEST_F(Tools, ToolOpensAtItsStartAddressAndLinksGoWhereTheyBelong) {
  ASSERT_EQ(call("set_content_rect", "{x: 100, y: 60, width: 700, height: 500}")["ok"], true);
  ASSERT_EQ(call("open_tool", "{toolId: 'lessons'}")["ok"], true);
  const std::string label = "tool-production-lessons";
  ASSERT_TRUE(run->wait_loaded(label));
  EXPECT_THAT(uri_of(label), ::testing::MatchesRegex(R"(https://kelmhub\.in/\?studio=1(&kelmlang=en)?)"));
  const std::string start = uri_of(label);
  auto title = run->run_js(label, "return document.getElementById('t').textContent;");
  ASSERT_TRUE(title) << title.error();
  EXPECT_EQ(*title, "Lessons");
  // The view lies over the content area.
  GtkWidget* w = GTK_WIDGET(run->shell().view(label));
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  EXPECT_EQ(a.width, 700);
  EXPECT_EQ(a.height, 500);

  // The frame to an outside host loads in place and is never sent to the browser.
  EXPECT_TRUE(run->pump_until([&] { return server->hits("elsewhere.kelmtest.ac.in", "/frame") > 0; }));

  ASSERT_TRUE(run->run_js(label, "document.getElementById('other').click(); return 1;"));
  ASSERT_TRUE(wait_heard("open-outside"));
  EXPECT_EQ(heard("open-outside")[0]["payload"], Json::array({"swayam", "https://swayam.gov.in/course/7"}));

  ASSERT_TRUE(run->run_js(label, "document.getElementById('studio').click(); return 1;"));
  ASSERT_TRUE(wait_heard("studio-link"));
  EXPECT_EQ(heard("studio-link")[0]["payload"], "kelm-studio://room/abc");

  ASSERT_TRUE(run->run_js(label, "document.getElementById('away').click(); return 1;"));
  auto opened = bin->path() / "opened";
  EXPECT_TRUE(run->pump_until([&] { return slurp(opened).find("/page") != std::string::npos; }));
  EXPECT_EQ(slurp(opened), "https://elsewhere.kelmtest.ac.in/page\n");
  // The tool page stayed where it was through all three (the stopped request's load is over once the view's
  // address is its page's again).
  EXPECT_TRUE(run->pump_until([&] { return uri_of(label) == start; })) << uri_of(label);

  // A link within the platform loads in the view itself.
  ASSERT_TRUE(run->run_js(label, "document.getElementById('more').click(); return 1;"));
  EXPECT_TRUE(run->pump_until([&] { return uri_of(label) == "https://kelmhub.in/c1/lesson/2"; }));
}

TEST_F(Tools, ARefusedMainFrameAddressIsNeverRequestedAndGoesToTheBrowser) {
  ASSERT_EQ(call("set_content_rect", "{x: 100, y: 60, width: 700, height: 500}")["ok"], true);
  ASSERT_EQ(call("open_tool", "{toolId: 'lessons'}")["ok"], true);
  const std::string label = "tool-production-lessons";
  ASSERT_TRUE(run->wait_loaded(label));
  server->answer("kelmhub.in", "/c1/forms",
                 CourseServer::html("<p id=t>Forms</p>"
                                    "<form id=post method=post action='https://elsewhere.kelmtest.ac.in/post'>"
                                    "<input name=secret value=s3cret></form>"
                                    "<a id=silent href='https://silent.kelmtest.ac.in/x'>no answer</a>"
                                    "<iframe id=f src='https://elsewhere.kelmtest.ac.in/frame?forms'></iframe>"));
  server->answer("elsewhere.kelmtest.ac.in", "/post", CourseServer::html("<p id=t>posted</p>"));
  const int frames = server->hits("elsewhere.kelmtest.ac.in", "/frame");
  ASSERT_TRUE(run->run_js(label, "location.href = 'https://kelmhub.in/c1/forms'; return 1;"));
  ASSERT_TRUE(run->pump_until([&] { return uri_of(label) == "https://kelmhub.in/c1/forms"; }));
  ASSERT_TRUE(run->wait_loaded(label));
  // A frame inside the page still loads from the outside host.
  EXPECT_TRUE(run->pump_until([&] { return server->hits("elsewhere.kelmtest.ac.in", "/frame") > frames; }));
  auto opened = bin->path() / "opened";
  std::filesystem::remove(opened);

  // The form's POST, with its body and the view's cookies, never reaches the outside host: the address goes to
  // the browser and the page stays.
  ASSERT_TRUE(run->run_js(label, "document.getElementById('post').submit(); return 1;"));
  EXPECT_TRUE(run->pump_until([&] { return slurp(opened).find("/post") != std::string::npos; }));
  EXPECT_EQ(slurp(opened), "https://elsewhere.kelmtest.ac.in/post\n");
  run->pump_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server->hits("elsewhere.kelmtest.ac.in", "/post"), 0);
  EXPECT_TRUE(run->pump_until([&] { return settled_at(label, "https://kelmhub.in/c1/forms"); })) << uri_of(label);

  // A host that never answers (its name does not resolve here) is handed on all the same.
  ASSERT_TRUE(run->run_js(label, "document.getElementById('silent').click(); return 1;"));
  EXPECT_TRUE(run->pump_until([&] { return slurp(opened).find("silent") != std::string::npos; }));
  EXPECT_EQ(slurp(opened), "https://elsewhere.kelmtest.ac.in/post\nhttps://silent.kelmtest.ac.in/x\n");
  EXPECT_TRUE(run->pump_until([&] { return settled_at(label, "https://kelmhub.in/c1/forms"); })) << uri_of(label);
  auto still = run->run_js(label, "return document.getElementById('t').textContent;");
  ASSERT_TRUE(still) << still.error();
  EXPECT_EQ(*still, "Forms");
  EXPECT_TRUE(run->save_screen("tool-refused-main-frame", label));
}

TEST_F(Tools, ChordsInAToolGoToTheShellPage) {
  const std::string label = "tool-production-lessons";
  ASSERT_EQ(call("open_tool", "{toolId: 'lessons'}")["ok"], true);
  ASSERT_TRUE(run->wait_loaded(label));
  GtkWindow* studio = run->shell().window("studio");
  gtk_window_present(studio);
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view(label)));
  ASSERT_TRUE(run->run_js(label, "window.__keys = []; addEventListener('keydown', (e) => __keys.push(e.key)); "
                                 "document.getElementById('box') && document.getElementById('box').focus(); return 1;"));
  run->pump_for(std::chrono::milliseconds(300));
  kelm::testing::press_chord(XK_Alt_L, XK_b);
  ASSERT_TRUE(wait_heard("pane-key"));
  EXPECT_EQ(heard("pane-key")[0]["payload"], (Json{{"key", "alt-b"}, {"pane", label}}));
  // A key that is not a chord reaches the page.
  kelm::testing::press_chord(XK_Shift_L, XK_q);
  EXPECT_TRUE(run->pump_until([&] {
    auto keys = run->run_js(label, "return window.__keys;");
    return keys && keys->dump().find("\"Q\"") != std::string::npos;
  }));
  auto keys = run->run_js(label, "return window.__keys;");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->dump().find("\"b\""), std::string::npos) << keys->dump();  // Alt+B never reached the page
}

TEST_F(Tools, PanesLieAtTheirRectanglesAndShowShellHidesThem) {
  ASSERT_EQ(call("show_panes", "{panes: [{key: 'c1-lessons', url: 'https://kelmhub.in/c1/lesson/2', x: 20, y: 30, "
                               "width: 400, height: 300}, ['c1-float', 'https://kelmhub.in/c1', 500, 40, 200, 150]]}")
                ["ok"],
            true);
  const std::string lessons = "pane-production-c1-lessons", fl = "pane-production-c1-float";
  ASSERT_TRUE(run->wait_loaded(lessons));
  ASSERT_TRUE(run->wait_loaded(fl));
  // The page set the site language at its start, so course addresses may carry it too.
  EXPECT_THAT(uri_of(lessons), ::testing::MatchesRegex(R"(https://kelmhub\.in/c1/lesson/2\?studio=1(&kelmlang=en)?&stage=1)"));
  EXPECT_THAT(uri_of(fl), ::testing::MatchesRegex(R"(https://kelmhub\.in/c1\?studio=1(&kelmlang=en)?)"));
  run->pump_for(std::chrono::milliseconds(200));
  auto where = [&](const std::string& label) {
    GtkWidget* w = GTK_WIDGET(run->shell().view(label));
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, gtk_bin_get_child(GTK_BIN(run->shell().window("studio"))), 0, 0, &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    return std::vector<int>{x, y, a.width, a.height};
  };
  EXPECT_EQ(where(lessons), (std::vector<int>{20, 30, 400, 300}));
  EXPECT_EQ(where(fl), (std::vector<int>{500, 40, 200, 150}));
  // The tool view went behind the room.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(run->shell().view("tool-production-lessons"))));

  ASSERT_EQ(call("show_shell", "{}")["ok"], true);
  run->pump_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(run->shell().view(lessons))));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(run->shell().view(fl))));
  if (const char* dir = std::getenv("KELM_SCREENSHOT_DIR")) {
    ASSERT_EQ(call("show_panes", "{panes: [['c1-lessons', 'https://kelmhub.in/x', 20, 30, 400, 300]]}")["ok"], true);
    run->pump_for(std::chrono::milliseconds(500));
    run->save_png(lessons, std::filesystem::path(dir) / "pane.png");
  }
}

}  // namespace
