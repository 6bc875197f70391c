// The lesson room in the real studio window: the lesson of the HTTPS course-server double opens in its pane over
// the room's stage, and the pane gives way to anything the page draws over it.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "support/course_server.h"
#include "support/studio.gtk.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using namespace kelm;
using kelm::testing::StudioRun;

namespace {

constexpr const char* kPane = "pane-production-intro-design-lessons";

// A lesson page with the lesson hooks: a player whose clock runs while it plays, and its transcript.
constexpr const char* kLessonPage =
    R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>Lines and weight – Intro design</title>
<style>body{font:16px sans-serif;margin:0;background:#1d2330;color:#f4f1ea}
#player{height:300px;display:flex;align-items:center;justify-content:center;background:#0f131b;font-size:28px}
ul{padding:16px 24px}</style></head><body>
<div id="player">▶ Lines and weight</div>
<ul class="kelm-passages" data-lang="en">
<li data-t="0"><p>Welcome to the second week.</p></li>
<li data-t="10"><p>Lines carry weight. A heavier line comes forward.</p></li>
<li data-t="20"><p>Try three weights of one line.</p></li></ul>
<script>
let t = 0, playing = false, muted = false, loop = null;
setInterval(() => { if (playing) { t += 1; if (loop && t >= loop[1]) t = loop[0]; } }, 1000);
window.kxLessonPlay = (m) => { playing = true; muted = m === true; return true; };
window.kxLessonPause = () => { playing = false; };
window.kxLessonSeek = (s) => { t = s; return true; };
window.kxLessonLoop = (a, b) => { loop = a === null ? null : [a, b]; return true; };
window.kxLessonUnmute = () => { muted = false; return true; };
window.kxLessonMoment = () => ({ t, d: 300, playing, muted });
</script></body></html>)HTML";

CourseServer::Answer page(std::string html) {
  CourseServer::Answer a;
  a.body = std::move(html);
  a.content_type = "text/html";
  return a;
}

class LessonRoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    server = new CourseServer();
    server->answer("kelmhub.in", "/lesson/l1/", page(kLessonPage));
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    // The shell page's modules load after the page itself.
    ASSERT_TRUE(run->pump_until([] { return js("return !!document.querySelector('main.content');") == true; }));
  }
  static void TearDownTestSuite() {
    delete run;
    delete server;
  }
  static StudioRun* run;
  static CourseServer* server;

  static Json js(const std::string& body) {
    auto r = run->run_js("shell", body);
    return r ? *r : Json{{"error", r.error()}};
  }
  static std::string uri_of(const std::string& label) {
    WebKitWebView* v = run->shell().view(label);
    const char* u = v ? webkit_web_view_get_uri(v) : nullptr;
    return u ? u : "";
  }
  // The lesson-control and moment commands arrive separately; their checks wait for them.
  static Json gateway_probe() {
    return js("const t0 = performance.now(); const r = await (" + std::string("async () => {") +
              kelm::testing::invoke_script("gateway", "{path: '/v1/courses/intro-design/lessons/l1/video'}") +
              "})(); return { ms: performance.now() - t0, r };");
  }
  static bool has_command(const std::string& cmd) {
    Json r = js(kelm::testing::invoke_script(cmd, "{}"));
    // A name the core does not know is refused before anything runs.
    std::string e = r.contains("error") && r["error"].is_string() ? r["error"].get<std::string>() : "";
    return e.find("not found") == std::string::npos && e.find("not allowed") == std::string::npos;
  }
  static void open_room() {
    js("window.dispatchEvent(new CustomEvent('kelm-open-room', { detail: { slug: 'intro-design', url: "
       "'https://kelmhub.in/lesson/l1/' } })); return 1;");
    ASSERT_TRUE(run->pump_until([] { return pane_visible(); }));
    ASSERT_TRUE(run->wait_loaded(kPane));
  }
  static void leave_room() {
    js("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return 1;");
    run->pump_until([] { return js("return !document.querySelector('.lesson-room');") == true; });
  }
  static bool pane_visible() {
    WebKitWebView* v = run->shell().view(kPane);
    return v && gtk_widget_get_visible(GTK_WIDGET(v));
  }
};

StudioRun* LessonRoom::run = nullptr;
CourseServer* LessonRoom::server = nullptr;

// Draws the pane's own picture over the shell page's at the pane's place, so the saved screen shows what the
// person sees: the native pane lies above the page.
bool save_room_png(StudioRun& run, const std::filesystem::path& file) {
  auto shell_png = file.parent_path() / "lesson-room.shell.png";
  auto pane_png = file.parent_path() / "lesson-room.pane.png";
  if (!run.save_png("shell", shell_png) || !run.save_png(kPane, pane_png)) return false;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(run.shell().view(kPane)), GTK_WIDGET(run.shell().view("shell")), 0, 0, &x,
                                   &y);
  cairo_surface_t* base = cairo_image_surface_create_from_png(shell_png.c_str());
  cairo_surface_t* pane = cairo_image_surface_create_from_png(pane_png.c_str());
  cairo_t* cr = cairo_create(base);
  cairo_set_source_surface(cr, pane, x, y);
  cairo_paint(cr);
  bool ok = cairo_surface_write_to_png(base, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(pane);
  cairo_surface_destroy(base);
  std::filesystem::remove(shell_png);
  std::filesystem::remove(pane_png);
  return ok;
}

TEST_F(LessonRoom, OpensTheLessonPaneOverTheStageAndHidesItUnderOverlays) {
  std::cout << "the lecture's details while signed out: " << gateway_probe().dump() << "\n";
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(js("window.dispatchEvent(new CustomEvent('kelm-open-room', { detail: { slug: 'intro-design', url: "
               "'https://kelmhub.in/lesson/l1/' } })); return 1;"),
            1);
  ASSERT_TRUE(run->pump_until([] { return run->shell().view(kPane) != nullptr; }))
      << js("return document.body.innerText.slice(0, 600);").dump();
  ASSERT_TRUE(run->wait_loaded(kPane));
  // While the room asks whether the lecture can play in the page itself, the pane waits out of sight.
  ASSERT_TRUE(run->pump_until([] { return pane_visible(); }, std::chrono::seconds(40)));
  auto drawn = run->run_js(kPane,
                           "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); "
                           "return document.title;");
  ASSERT_TRUE(drawn) << drawn.error();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::cout << "opening a lesson to its pane drawn: " << ms << " ms\n";

  // The lessons pane carries the studio's query and its stage mode.
  EXPECT_TRUE(uri_of(kPane).starts_with("https://kelmhub.in/lesson/l1/?studio=1")) << uri_of(kPane);
  EXPECT_NE(uri_of(kPane).find("stage=1"), std::string::npos) << uri_of(kPane);

  // It lies exactly over the room's stage.
  Json stage =
      js("const r = document.querySelector('.room-stage').getBoundingClientRect(); "
         "return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];");
  ASSERT_TRUE(stage.is_array()) << stage.dump();
  int x = -1, y = -1;
  GtkAllocation a;
  EXPECT_TRUE(run->pump_until([&] {
    GtkWidget* pane = GTK_WIDGET(run->shell().view(kPane));
    gtk_widget_get_allocation(pane, &a);
    gtk_widget_translate_coordinates(pane, GTK_WIDGET(run->shell().view("shell")), 0, 0, &x, &y);
    return Json::array({x, y, a.width, a.height}) == stage;
  })) << stage.dump()
      << " vs " << x << "," << y << " " << a.width << "x" << a.height;
  EXPECT_TRUE(pane_visible());

  std::filesystem::create_directories(std::filesystem::path(KELM_BINARY_DIR) / "screens");
  run->pump_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(save_room_png(*run, std::filesystem::path(KELM_BINARY_DIR) / "screens" / "lesson-room.png"));

  // Something drawn over the stage puts the pane away, and closing it brings the pane back.
  js("window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'palette', open: true } })); return 1;");
  EXPECT_TRUE(run->pump_until([] { return !pane_visible(); }));
  Json still = js("await new Promise((r) => setTimeout(r, 300)); return !!document.querySelector('.room-still');");
  std::cout << "still picture over the stage: " << (still == true ? "shown" : "not shown (no snapshot command yet)")
            << "\n";
  js("window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'palette', open: false } })); return 1;");
  EXPECT_TRUE(run->pump_until([] { return pane_visible(); }));
  EXPECT_EQ(js("return !!document.querySelector('.room-still');"), false);

  // Leaving the room puts every pane away.
  js("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return 1;");
  EXPECT_TRUE(run->pump_until([] { return !pane_visible(); }));
  EXPECT_EQ(js("return !!document.querySelector('.lesson-room');"), false);
}

TEST_F(LessonRoom, PlayAndLoopGoThroughTheLessonHooks) {
  for (const char* cmd : {"lesson_play", "lesson_moment", "lesson_loop", "pane_info"})
    if (!has_command(cmd)) GTEST_SKIP() << cmd << " is not in the core yet";
  open_room();
  auto state = [] { return run->run_js(kPane, "return { playing, loop };").value_or(Json()); };
  js("document.querySelector('.room-control button').click(); return 1;");
  EXPECT_TRUE(run->pump_until([&] { return state()["playing"] == true; })) << state().dump();
  // The room hears the moment and offers the loop of the current line.
  EXPECT_TRUE(run->pump_until([] { return js("return !!document.querySelector('.room-lines li');") == true; }));
  js("[...document.querySelectorAll('.room-control button')].find((b) => b.textContent === 'Loop this line').click(); "
     "return 1;");
  EXPECT_TRUE(run->pump_until([&] { return state()["loop"].is_array(); })) << state().dump();
  leave_room();
}

TEST_F(LessonRoom, TheCatchKeyInAPaneCatchesUnlessThePageIsTyping) {
  for (const char* cmd : {"pane_typing", "clip_pane", "pane_info"})
    if (!has_command(cmd)) GTEST_SKIP() << cmd << " is not in the core yet";
  open_room();
  auto moments = [] { return js("return document.querySelectorAll('[data-moment]').length;").get<int>(); };
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  auto catch_key = [&] {
    KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), shift = XKeysymToKeycode(d, XK_Shift_L),
            c = XKeysymToKeycode(d, XK_c);
    for (KeyCode k : {ctrl, shift, c}) XTestFakeKeyEvent(d, k, True, CurrentTime);
    for (KeyCode k : {c, shift, ctrl}) XTestFakeKeyEvent(d, k, False, CurrentTime);
    XFlush(d);
  };
  gtk_window_present(run->shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view(kPane)));
  ASSERT_TRUE(run->run_js(kPane,
                          "const i = document.createElement('input'); i.id = 'box'; document.body.append(i); "
                          "i.focus(); return 1;"));
  run->pump_for(std::chrono::milliseconds(300));
  int before = moments();
  catch_key();
  run->pump_for(std::chrono::seconds(2));
  EXPECT_EQ(moments(), before);

  ASSERT_TRUE(run->run_js(kPane, "document.getElementById('box').blur(); return 1;"));
  auto started = std::chrono::steady_clock::now();
  catch_key();
  EXPECT_TRUE(run->pump_until([&] { return moments() == before + 1; }));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::cout << "catch key to the moment in the dock: " << ms << " ms\n";
  leave_room();
}

}  // namespace
