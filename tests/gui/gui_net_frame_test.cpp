// The studio frame in the real studio window against the course-server double: signing in from Home through the
// double's sign-in service, a tool opened from the sidebar lying exactly over its slot and following it through a
// resize, the palette finding the courses, briefs and teachers read at sign-in, the quick question standing beside
// the content, the peek over a tool and the room's menu showing the tool's still, Alt+Up pressed in the tool going
// Home, the sidebar's edge dragged wider and back, the palette opened with Ctrl+K finding a project by what is typed,
// the menu bar opened with F10 sending the page Home, a tool carried into its own window and back, an own-app page
// answering the flush in time, and signing out from Home. The pointer and the keys are real (XTest).
#include <gtest/gtest.h>

#include <cstdlib>

#include "signin/signin.h"
#include "support/box_studio.gtk.h"
#include "support/course_server.h"
#include "support/page_pointer.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

StudioRun* run = nullptr;
CourseServer* server = nullptr;
SignInService* service = nullptr;
std::string env;

std::string tool_label() {
  return "tool-" + env + "-lessons";
}

Json js(const std::string& body) {
  auto r = run->run_js("shell", body);
  return r ? *r : Json{{"error", r.error()}};
}

bool page_has(const std::string& selector) {
  return js("return !!document.querySelector(" + Json(selector).dump() + ");") == true;
}

bool wait_page_has(const std::string& selector, bool present = true) {
  return run->pump_until([&] { return page_has(selector) == present; }, std::chrono::seconds(20));
}

void click(const std::string& selector) {
  ASSERT_EQ(js("const e = document.querySelector(" + Json(selector).dump() +
               "); if (!e) return false; e.click(); return true;"),
            true)
      << selector;
}

// An element's rectangle in the page, in the page's pixels.
std::vector<int> page_rect(const std::string& selector) {
  Json r = js("const b = document.querySelector(" + Json(selector).dump() +
              ")?.getBoundingClientRect(); return b ? [Math.round(b.left), Math.round(b.top), Math.round(b.width), "
              "Math.round(b.height)] : null;");
  return r.is_array() ? r.get<std::vector<int>>() : std::vector<int>{};
}

// Where a child view lies over the studio's content, and its size.
std::vector<int> view_rect(const std::string& label) {
  GtkWidget* w = GTK_WIDGET(run->shell().view(label));
  GtkWidget* shell = GTK_WIDGET(run->shell().view("shell"));
  if (!w || !shell) return {};
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(w, shell, 0, 0, &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  return {x, y, a.width, a.height};
}

bool tool_visible() {
  WebKitWebView* v = run->shell().view(tool_label());
  return v && gtk_widget_get_visible(GTK_WIDGET(v));
}

Display* display() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// The middle of a page element on the screen, in the desktop's pixels.
std::pair<int, int> screen_point(const std::string& selector) {
  auto r = page_rect(selector);
  if (r.size() != 4) return {-1, -1};
  GtkWidget* shell = GTK_WIDGET(run->shell().view("shell"));
  GtkWidget* top = gtk_widget_get_toplevel(shell);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(shell, top, r[0] + r[2] / 2, r[1] + r[3] / 2, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return {ox + x, oy + y};
}

// Moves the real pointer to the middle of a page element.
void point_at(const std::string& selector) {
  auto [x, y] = screen_point(selector);
  ASSERT_GE(x, 0) << selector;
  XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
  XFlush(display());
}

// Drags with the real pointer from the middle of an element, `dx` pixels sideways, in small steps.
void drag_sideways(const std::string& selector, int dx) {
  auto [x, y] = screen_point(selector);
  ASSERT_GE(x, 0) << selector;
  XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
  XFlush(display());
  run->pump_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(display(), 1, True, CurrentTime);
  XFlush(display());
  run->pump_for(std::chrono::milliseconds(100));
  for (int i = 1; i <= 8; i++) {
    XTestFakeMotionEvent(display(), -1, x + dx * i / 8, y, CurrentTime);
    XFlush(display());
    run->pump_for(std::chrono::milliseconds(40));
  }
  XTestFakeButtonEvent(display(), 1, False, CurrentTime);
  XFlush(display());
  run->pump_for(std::chrono::milliseconds(200));
}

void screenshot(const std::string& name) {
  EXPECT_TRUE(run->save_screen("frame-" + name));
}

// The whole screen, native menus and other windows included.
void screenshot_screen(const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(KELM_BINARY_DIR) / "screens";
  std::filesystem::create_directories(folder);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / ("frame-" + name + ".png")).c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
}

void press_key(unsigned long key) {
  KeyCode k = XKeysymToKeycode(display(), key);
  XTestFakeKeyEvent(display(), k, True, CurrentTime);
  XTestFakeKeyEvent(display(), k, False, CurrentTime);
  XFlush(display());
}

// The events the shell page has heard since it was set to listen.
void listen_shell() {
  ASSERT_EQ(js("window.__heard = []; document.addEventListener('kelm:event', (e) => "
               "window.__heard.push(JSON.parse(e.detail))); return true;"),
            true);
}
Json heard(const std::string& event) {
  Json r = js("return (window.__heard || []).filter((e) => e.event === " + Json(event).dump() + ");");
  return r.is_array() ? r : Json::array();
}

using kelm::testing::menu_item;

std::string panel_window_of(const std::string& prefix) {
  for (const auto& label : run->shell().window_labels())
    if (label.starts_with(prefix)) return label;
  return {};
}

class SignedInFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);  // read when the studio starts
    server = new CourseServer();
    service = new SignInService(*server);
    server->answer("lessons.kelmtest.ac.in", "/",
                   CourseServer::html("<html><body style='background:#d9ecff'><h1 id=t>Lessons of the test school</h1>"
                                      "<input id=box></body></html>"));
    // The person's projects, which the palette lists.
    server->route(SignInService::kApiHost, "/kelm-api/v1/projects", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = R"({"projects":[{"owner":"sam","name":"reading-chairs","kind":"own","private":false,)"
               R"("description":"Chairs for the reading room","empty":false,"url":""}]})";
      return std::optional<CourseServer::Answer>(a);
    });
    // The person's courses and inbox, read once they have signed in.
    CourseServer::Answer courses;
    courses.body = R"({"known":true,"courses":[{"slug":"form-studio","title":"Form Studio","teaching":false,)"
                   R"("progress":25,"lessons":8,"done":2,"teachers":[{"name":"Asha Rao"}],)"
                   R"("nextLesson":{"title":"Week 3: Looking closely","url":""}}]})";
    server->answer(SignInService::kApiHost, "/kelm-api/v1/courses", courses);
    CourseServer::Answer inbox;
    inbox.body = R"({"items":[{"id":1,"verb":"published","course":"form-studio","courseTitle":"Form Studio",)"
                 R"("text":"A new brief","thing":{"id":41,"kind":"brief","kindName":"Brief",)"
                 R"("title":"Stool in bent plywood"}}],"unseen":1,"digest":false,"guestCourses":[]})";
    server->answer(SignInService::kApiHost, "/kelm-api/v1/inbox", inbox);
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
    env = kelm::testing::box_environment(*run, *server);
    ASSERT_FALSE(env.empty());
    // The page reads the environment when it starts.
    ASSERT_TRUE(run->restart_shell_page());
    ASSERT_TRUE(wait_page_has(".env-badge"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, service, server); }
};

TEST_F(SignedInFrame, SignsInFromHome) {
  ASSERT_TRUE(wait_page_has("[data-act=sign-in]"));
  click("[data-act=sign-in]");
  const std::string label = "tool-" + env + "-signin";
  ASSERT_TRUE(run->pump_until([&] { return run->shell().view(label) != nullptr; }));
  ASSERT_TRUE(run->wait_loaded(label));
  // While the sign-in runs the header says so and offers to cancel.
  EXPECT_TRUE(wait_page_has(".strip-title strong"));
  EXPECT_EQ(js("return document.querySelector('.strip-title strong').textContent;"), "Signing in to the studio");
  screenshot("signin");
  ASSERT_TRUE(run->pump_until([&] {
    auto r = run->run_js(label, "return !!document.getElementById('go');");
    return r && *r == true;
  }));
  ASSERT_TRUE(run->run_js(label, "document.getElementById('go').click(); return true;"));
  ASSERT_TRUE(wait_page_has(".side-toggle")) << "never signed in";
  EXPECT_TRUE(wait_page_has("[data-greeting]"));
  EXPECT_FALSE(page_has(".strip-title strong"));
  EXPECT_EQ(js("return document.querySelector('.side [data-tool=lessons]') !== null;"), true);
}

// The text of the palette's first entry, once it is there.
std::string first_option() {
  Json t = js("const o = document.querySelector('.palette [role=option]'); return o ? o.textContent : '';");
  return t.is_string() ? t.get<std::string>() : "";
}

// Opens the palette with Ctrl+K in the studio window and types into it.
void palette_find(const std::string& text) {
  gtk_window_present(run->shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view("shell")));
  run->pump_for(std::chrono::milliseconds(200));
  kelm::testing::press_chord(XK_Control_L, XK_k);
  ASSERT_TRUE(wait_page_has(".palette input"));
  kelm::testing::type_text(*run, text);
}

TEST_F(SignedInFrame, ThePaletteListsTheCoursesBriefsAndTeachersReadAtSignIn) {
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
  // No screen of courses has been shown: the loader filled them at sign-in.
  ASSERT_NO_FATAL_FAILURE(palette_find("form"));
  ASSERT_TRUE(run->pump_until([&] { return first_option() == "Form StudioCourse"; })) << first_option();
  screenshot("palette-course");
  press_key(XK_Escape);
  ASSERT_TRUE(wait_page_has(".palette", false));
  ASSERT_NO_FATAL_FAILURE(palette_find("asha"));
  EXPECT_TRUE(run->pump_until([&] { return first_option() == "Asha RaoTeaches Form StudioPerson"; })) << first_option();
  press_key(XK_Escape);
  ASSERT_TRUE(wait_page_has(".palette", false));
  ASSERT_NO_FATAL_FAILURE(palette_find("plywood"));
  EXPECT_TRUE(run->pump_until([&] { return first_option() == "Stool in bent plywoodBrief"; })) << first_option();
  press_key(XK_Escape);
  ASSERT_TRUE(wait_page_has(".palette", false));
}

TEST_F(SignedInFrame, TheQuickQuestionSitsBesideTheContent) {
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
  auto alone = page_rect("#kelm-main");
  ASSERT_EQ(alone.size(), 4u);
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view("shell")));
  kelm::testing::press_chord(XK_Control_L, XK_semicolon);
  const std::string aside = ".studio > .pframe[data-kind=aside]";
  ASSERT_TRUE(wait_page_has(aside)) << "Ctrl+; opened no quick question";
  EXPECT_FALSE(page_has("#kelm-main .pframe"));
  // The content gives up the width the panel takes, and the panel stands right of it, over the same height.
  ASSERT_TRUE(run->pump_until([&] { return page_rect("#kelm-main")[2] < alone[2]; }));
  auto main = page_rect("#kelm-main");
  auto side = page_rect(aside);
  EXPECT_EQ(side[0], main[0] + main[2]) << Json(main).dump() << " " << Json(side).dump();
  EXPECT_EQ(side[1], main[1]);
  EXPECT_EQ(side[3], main[3]);
  EXPECT_EQ(main[2] + side[2], alone[2]);
  run->pump_for(std::chrono::milliseconds(300));
  screenshot("quick-question");
  kelm::testing::press_chord(XK_Control_L, XK_semicolon);
  ASSERT_TRUE(wait_page_has(aside, false));
  EXPECT_TRUE(run->pump_until([&] { return page_rect("#kelm-main") == alone; }));
}

TEST_F(SignedInFrame, ToolFromTheSidebarLiesOverItsSlotThroughResizes) {
  ASSERT_TRUE(wait_page_has("[data-tool=lessons]"));
  click("[data-tool=lessons]");
  ASSERT_TRUE(run->pump_until([&] { return run->shell().view(tool_label()) != nullptr; }));
  ASSERT_TRUE(run->wait_loaded(tool_label()));
  ASSERT_TRUE(wait_page_has("[data-tool-slot]"));
  ASSERT_TRUE(run->pump_until([&] { return view_rect(tool_label()) == page_rect("[data-tool-slot]"); }))
      << "slot " << Json(page_rect("[data-tool-slot]")).dump() << " view " << Json(view_rect(tool_label())).dump();
  auto wide = page_rect("[data-tool-slot]");
  EXPECT_GT(wide[0], 100);  // the sidebar is beside it
  screenshot("tool");

  // Narrower than 1100 pixels the sidebar steps aside and the slot grows; the core hears of every change.
  gtk_window_resize(run->shell().window("studio"), 1000, 700);
  ASSERT_TRUE(
      run->pump_until([&] { return js("return document.querySelector('.studio').dataset.side;") == "hidden"; }));
  ASSERT_TRUE(run->pump_until([&] {
    auto slot = page_rect("[data-tool-slot]");
    return slot.size() == 4 && slot[0] == 0 && view_rect(tool_label()) == slot;
  })) << "slot "
      << Json(page_rect("[data-tool-slot]")).dump() << " view " << Json(view_rect(tool_label())).dump();
  EXPECT_EQ(view_rect(tool_label())[3], page_rect("[data-tool-slot]")[3]);

  // Wide again, the sidebar hidden by the width comes back.
  gtk_window_resize(run->shell().window("studio"), 1360, 860);
  ASSERT_TRUE(run->pump_until([&] { return js("return document.querySelector('.studio').dataset.side;") == "full"; }));
  // The sidebar slides back in; the tool follows the slot to where it was.
  EXPECT_TRUE(run->pump_until([&] { return page_rect("[data-tool-slot]") == wide && view_rect(tool_label()) == wide; }))
      << "slot " << Json(page_rect("[data-tool-slot]")).dump() << " view " << Json(view_rect(tool_label())).dump();
}

TEST_F(SignedInFrame, PeekShowsTheStillAndTheToolComesBack) {
  ASSERT_TRUE(tool_visible());
  click(".side-toggle");
  ASSERT_TRUE(
      run->pump_until([&] { return js("return document.querySelector('.studio').dataset.side;") == "hidden"; }));
  ASSERT_TRUE(run->pump_until([&] { return view_rect(tool_label()) == page_rect("[data-tool-slot]"); }));
  Json probe = js(kelm::testing::invoke_script("snapshot_tool", "{toolId: 'lessons'}"));
  ASSERT_EQ(probe["ok"], true) << probe.dump();
  EXPECT_TRUE(probe["value"].get<std::string>().starts_with("data:image/")) << probe.dump().substr(0, 80);

  point_at(".side-toggle");
  ASSERT_TRUE(wait_page_has(".studio.side-peek")) << "no peek";
  ASSERT_TRUE(run->pump_until([&] { return !tool_visible(); })) << "the tool stayed over the peek";
  // The tool's still lies where the tool was.
  EXPECT_TRUE(wait_page_has("img[data-still]"));
  EXPECT_EQ(page_rect("img[data-still]"), page_rect("[data-tool-slot]"));
  run->pump_for(std::chrono::milliseconds(300));
  screenshot("peek");

  // The pointer goes over the content: the peek closes and the same tool comes back, without its still.
  point_at("#kelm-main");
  ASSERT_TRUE(wait_page_has(".studio.side-peek", false));
  ASSERT_TRUE(run->pump_until([&] { return tool_visible(); })) << "the tool did not come back";
  EXPECT_TRUE(wait_page_has("img[data-still]", false));
  EXPECT_EQ(view_rect(tool_label()), page_rect("[data-tool-slot]"));
  click(".side-toggle");
  ASSERT_TRUE(run->pump_until([&] { return js("return document.querySelector('.studio').dataset.side;") == "full"; }));
}

TEST_F(SignedInFrame, TheRoomMenuShowsTheStillAndTheToolComesBack) {
  ASSERT_TRUE(tool_visible());
  // The sidebar has come back and the tool lies over its slot again.
  ASSERT_TRUE(run->pump_until([&] {
    auto slot = page_rect("[data-tool-slot]");
    return slot.size() == 4 && slot[0] == 224 && view_rect(tool_label()) == slot;
  }));
  EXPECT_TRUE(page_has(".v3room-strip h1"));
  click(".v3room-strip .v3-more");
  ASSERT_TRUE(wait_page_has("[role=menu]"));
  ASSERT_TRUE(run->pump_until([&] { return !tool_visible(); })) << "the tool stayed over the menu";
  ASSERT_TRUE(wait_page_has("img[data-still]"));
  EXPECT_EQ(page_rect("img[data-still]"), page_rect("[data-tool-slot]"));
  run->pump_for(std::chrono::milliseconds(300));
  screenshot("toolroom");
  click(".v3room-strip .v3-more");
  ASSERT_TRUE(wait_page_has("[role=menu]", false));
  ASSERT_TRUE(run->pump_until([&] { return tool_visible(); })) << "the tool did not come back";
  EXPECT_TRUE(wait_page_has("img[data-still]", false));
  EXPECT_EQ(view_rect(tool_label()), page_rect("[data-tool-slot]"));
}

TEST_F(SignedInFrame, AltUpInAToolGoesHome) {
  ASSERT_TRUE(tool_visible());
  ASSERT_TRUE(page_has("[data-tool-slot]"));
  gtk_window_present(run->shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view(tool_label())));
  ASSERT_TRUE(run->run_js(tool_label(), "document.getElementById('box').focus(); return 1;"));
  run->pump_for(std::chrono::milliseconds(300));
  kelm::testing::press_chord(XK_Alt_L, XK_Up);
  ASSERT_TRUE(wait_page_has("[data-tool-slot]", false)) << "still in the tool";
  EXPECT_TRUE(wait_page_has("[data-greeting]"));  // Home
  EXPECT_TRUE(run->pump_until([&] { return !tool_visible(); })) << "the tool stayed in front of Home";
  screenshot("home");
}

TEST_F(SignedInFrame, TheSidebarEdgeDragsWiderAndThePaletteFindsAProject) {
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
  ASSERT_TRUE(wait_page_has(".side-edge"));
  run->pump_until([&] { return page_rect("#kelm-main").size() == 4 && page_rect("#kelm-main")[0] == 224; });
  ASSERT_EQ(page_rect("#kelm-main")[0], 224);

  // Dragging the edge 80 pixels right widens the sidebar; the width is kept when the drag ends and the content
  // area, whose rectangle the core hears of, follows.
  drag_sideways(".side-edge", 80);
  EXPECT_TRUE(run->pump_until([&] { return page_rect("#kelm-main")[0] == 304; }))
      << Json(page_rect("#kelm-main")).dump();
  EXPECT_EQ(js("return localStorage.getItem('kelm-side-w');"), "304");
  EXPECT_EQ(page_rect(".studio > .side")[2], 304);
  screenshot("side-wide");
  // Past the widest the drag stops at 360; back 136 pixels returns it to where it was.
  drag_sideways(".side-edge", 200);
  EXPECT_TRUE(run->pump_until([&] { return page_rect("#kelm-main")[0] == 360; }));
  EXPECT_EQ(js("return localStorage.getItem('kelm-side-w');"), "360");
  drag_sideways(".side-edge", -136);
  EXPECT_TRUE(run->pump_until([&] { return page_rect("#kelm-main")[0] == 224; }));
  EXPECT_EQ(js("return localStorage.getItem('kelm-side-w');"), "224");

  // Ctrl+K opens the palette; typing finds the person's project, and Enter opens it.
  ASSERT_NO_FATAL_FAILURE(palette_find("chairs"));
  ASSERT_TRUE(run->pump_until([&] { return first_option() == "reading-chairsChairs for the reading roomProject"; }))
      << js("return document.querySelector('.palette ul')?.textContent ?? '';").dump();
  screenshot("palette");
  press_key(XK_Return);
  ASSERT_TRUE(wait_page_has(".palette", false));
  EXPECT_TRUE(wait_page_has("[data-screen=kelmhub]"));
  // Ctrl+0 goes Home again.
  kelm::testing::press_chord(XK_Control_L, XK_0);
  EXPECT_TRUE(wait_page_has("[data-greeting]"));
}

TEST_F(SignedInFrame, F10OpensTheMenuBarAndItsItemReachesThePage) {
  // The studio window carries the menu bar; the page draws no second menu.
  EXPECT_FALSE(page_has("[data-app-menu]"));
  EXPECT_FALSE(page_has(".win-btns"));
  click(".side .side-item:last-child");  // You
  ASSERT_TRUE(wait_page_has("[data-greeting]", false));
  GtkWindow* studio = run->shell().window("studio");
  GtkMenuShell* bar = kelm::testing::find_menu_bar(GTK_WIDGET(studio));
  ASSERT_NE(bar, nullptr);
  GtkWidget* view = menu_item(bar, "View");
  ASSERT_NE(view, nullptr) << "the page's menu is not in the bar";
  gtk_window_present(studio);
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view("shell")));
  point_at("#kelm-main");
  run->pump_for(std::chrono::milliseconds(300));
  press_key(XK_F10);
  ASSERT_TRUE(
      run->pump_until([&] { return gtk_menu_shell_get_selected_item(bar) != nullptr; }, std::chrono::seconds(5)))
      << "F10 did not open the menu bar";
  // Over to the View menu, as a person would with the arrow keys.
  for (int i = 0; i < 8 && gtk_menu_shell_get_selected_item(bar) != view; ++i) {
    press_key(XK_Right);
    run->pump_for(std::chrono::milliseconds(150));
  }
  ASSERT_EQ(gtk_menu_shell_get_selected_item(bar), view);
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(view));
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(run->pump_until([&] { return gtk_widget_get_mapped(sub); }, std::chrono::seconds(5)));
  GtkWidget* home = menu_item(GTK_MENU_SHELL(sub), "Home");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(gtk_widget_is_sensitive(home)) << "Home is enabled away from Home";
  gtk_menu_shell_select_item(GTK_MENU_SHELL(sub), home);
  run->pump_for(std::chrono::milliseconds(300));
  screenshot_screen("menu");
  press_key(XK_Return);
  ASSERT_TRUE(wait_page_has("[data-greeting]")) << "the menu's Home did not reach the page";
  EXPECT_TRUE(run->pump_until([&] { return gtk_menu_shell_get_selected_item(bar) == nullptr; }));
  // At Home the page turns the item off in the bar.
  EXPECT_TRUE(run->pump_until([&] { return !gtk_widget_is_sensitive(home); }, std::chrono::seconds(5)));
}

TEST_F(SignedInFrame, AToolGoesIntoItsOwnWindowAndComesBackWhenItCloses) {
  listen_shell();
  click("[data-tool=lessons]");
  ASSERT_TRUE(wait_page_has(".v3room-own"));
  ASSERT_TRUE(run->pump_until([&] { return tool_visible(); }));
  click(".v3room-own");
  ASSERT_TRUE(run->pump_until([&] { return !panel_window_of("own-page-tool").empty(); })) << "no window of its own";
  const std::string window = panel_window_of("own-page-tool");
  // The room is left once the window is open; the tool is in its window, not over the page.
  ASSERT_TRUE(wait_page_has("[data-tool-slot]", false));
  EXPECT_TRUE(run->pump_until([&] { return !tool_visible(); }));
  // Its window shows the tool's home page.
  const std::string view = "own-page-view-" + window.substr(std::string("own-page-").size());
  ASSERT_TRUE(run->pump_until([&] { return run->shell().view(view) != nullptr; })) << view;
  ASSERT_TRUE(run->wait_loaded(view));
  EXPECT_TRUE(run->pump_until([&] {
    auto r = run->run_js(view, "return document.getElementById('t')?.textContent || '';");
    return r && *r == "Lessons of the test school";
  }));
  run->pump_for(std::chrono::milliseconds(800));
  screenshot_screen("panel-window");

  gtk_window_close(run->shell().window(window));
  ASSERT_TRUE(run->pump_until([&] { return panel_window_of("own-page-tool").empty(); }, std::chrono::seconds(8)));
  ASSERT_TRUE(run->pump_until([&] { return !heard("panel-window-closed").empty(); }));
  EXPECT_EQ(heard("panel-window-closed").back()["payload"], "tool:lessons");
  // Back in the studio window, over its slot.
  click("[data-tool=lessons]");
  ASSERT_TRUE(wait_page_has("[data-tool-slot]"));
  ASSERT_TRUE(
      run->pump_until([&] { return tool_visible() && view_rect(tool_label()) == page_rect("[data-tool-slot]"); }));
  click(".side .side-item");  // Home
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
}

TEST_F(SignedInFrame, AnOwnAppPageAnswersTheFlushInTime) {
  const char* s1 = R"({key: 'wall:s1', title: 'Class wall', target: {t: 'app', query: {own: 'wall', slug: 's1'}}})";
  const char* s2 = R"({key: 'wall:s1', title: 'Class wall', target: {t: 'app', query: {own: 'wall', slug: 's2'}}})";
  ASSERT_EQ(js(kelm::testing::invoke_script("panel_window_open", s1))["ok"], true);
  const std::string label = panel_window_of("own-app-wall");
  ASSERT_FALSE(label.empty());
  ASSERT_TRUE(run->wait_loaded(label));
  // The own-app page has started and listens for the flush.
  ASSERT_TRUE(run->pump_until([&] {
    auto r = run->run_js(label, "return document.querySelector('#root, body > div')?.childElementCount > 0;");
    return r && *r == true;
  }));
  // The wall's screen loads as its own script: let it load and draw first, so the page is at rest when the flush comes
  // (a loaded machine may take seconds over that script, which is not what this measures).
  (void)run->pump_until(
      [&] {
        auto r = run->run_js(label, "return !!document.querySelector('[data-wall]');");
        return r && *r == true;
      },
      std::chrono::seconds(15));
  run->pump_for(std::chrono::milliseconds(300));
  // Another identity under the same key: the core asks the page to flush before it replaces it.
  auto start = std::chrono::steady_clock::now();
  Json other = js(kelm::testing::invoke_script("panel_window_open", s2));
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(other["ok"], true) << other.dump();
  EXPECT_LT(took, std::chrono::milliseconds(3500)) << "the page never answered; the core waited out its limit";
  ASSERT_TRUE(run->wait_loaded(label));
  EXPECT_NE(std::string(webkit_web_view_get_uri(run->shell().view(label))).find("slug=s2"), std::string::npos);
  run->pump_for(std::chrono::milliseconds(800));
  EXPECT_TRUE(run->save_png(label, std::filesystem::path(KELM_BINARY_DIR) / "screens/frame-own-app.png"));
  ASSERT_EQ(js(kelm::testing::invoke_script("panel_window_close", "{key: 'wall:s1'}"))["ok"], true);
  EXPECT_TRUE(run->pump_until([&] { return panel_window_of("own-app-wall").empty(); }, std::chrono::seconds(8)));
}

TEST_F(SignedInFrame, SignsOutFromHome) {
  click(".side .side-item:last-child");  // You, whose sign-out opens Home's card
  ASSERT_TRUE(wait_page_has("[data-act=sign-out]"));
  auto keyring = secret_service_keychain(keychain_service());
  ASSERT_TRUE(keyring->read("refresh-" + env).value());
  click("[data-act=sign-out]");
  ASSERT_TRUE(wait_page_has(".signout-card [data-act=sign-out-go]"));
  screenshot("signout");
  click(".signout-card [data-act=sign-out-go]");
  ASSERT_TRUE(wait_page_has("[data-act=sign-in]")) << "the page never showed the person signed out";
  EXPECT_FALSE(page_has(".side-toggle"));
  EXPECT_FALSE(page_has(".signout-card"));
  auto kept = keyring->read("refresh-" + env);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_FALSE(*kept);
  EXPECT_EQ(js(kelm::testing::invoke_script("auth_state", "{}"))["value"], false);
  screenshot("signed-out");
}

}  // namespace
