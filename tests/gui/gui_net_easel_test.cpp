// The Easel in the real studio: strokes drawn for real through XTest on the whiteboard's canvas reach the Easel
// store, the next save keeps a history copy, and the sketchbook runner of the shell page pushes the sheet to the
// course project on the double (signed in through the double's sign-in service).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/box_studio.gtk.h"
#include "support/project_service.h"

// X11 last: its macros (None, Bool) would break the test framework's headers.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

using namespace kelm;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t count_of(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Screen position of a point of the shell page given in the page's own coordinates.
struct Screen {
  int x = 0, y = 0;
};
Screen page_origin(StudioRun& run) {
  GtkWidget* view = GTK_WIDGET(run.shell().view("shell"));
  GtkWidget* top = gtk_widget_get_toplevel(view);
  int wx = 0, wy = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(view, top, 0, 0, &wx, &wy);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return {ox + wx, oy + wy};
}

class Pointer {
 public:
  explicit Pointer(StudioRun& run) : run_(run), d_(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())) {}
  void key(KeySym sym) {
    KeyCode k = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, k, True, CurrentTime);
    XTestFakeKeyEvent(d_, k, False, CurrentTime);
    XFlush(d_);
    run_.pump_for(150ms);
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    XFlush(d_);
    run_.pump_for(16ms);
  }
  // A stroke along the given points, pressed at the first and let go at the last.
  void stroke(const std::vector<Screen>& points) {
    move(points.front().x, points.front().y);
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XFlush(d_);
    for (const auto& p : points) {
      // small steps, so the canvas sees a real drag
      move(p.x, p.y);
    }
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XFlush(d_);
    run_.pump_for(50ms);
  }

 private:
  StudioRun& run_;
  Display* d_;
};

std::vector<Screen> zigzag(Screen at, int width, int rise) {
  std::vector<Screen> pts;
  for (int i = 0; i <= 24; ++i) pts.push_back({at.x + i * width / 24, at.y + ((i % 2) ? -rise : rise)});
  return pts;
}

TEST(GuiEasel, StrokesAreKeptLocallyWithHistoryAndReachTheProject) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  CourseServer server;
  SignInService service(server);
  ProjectService projects(server, service);
  // Who the page's person is: the sheet belongs to this user name.
  server.route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.body = R"({"username":"sam","name":"Sam Iyer"})";
    return std::optional<CourseServer::Answer>(a);
  });
  setenv("KELM_SERVERS", "on", 1);  // read when the studio starts
  StudioRun run;
  ASSERT_TRUE(run.wait_loaded("shell"));
  auto box = kelm::testing::signed_in_box(run, server, service, "sam");
  ASSERT_FALSE(box.id.empty());

  // The page learns the sign-in when it starts again; the address names the room whose Easel opens.
  ASSERT_TRUE(run.run_js("shell", "setTimeout(() => { location.hash = '#easel=design-101'; location.reload(); }, 20); "
                                  "return 1;"));
  run.pump_for(500ms);
  ASSERT_TRUE(run.wait_loaded("shell"));
  const std::string canvas_rect = R"JS(
    const c = document.querySelector('.excalidraw canvas.interactive');
    if (!c) return null;
    const r = c.getBoundingClientRect();
    return {x: r.x, y: r.y, w: r.width, h: r.height};)JS";
  ASSERT_TRUE(run.pump_until(
      [&] {
        auto r = run.run_js("shell", canvas_rect);
        return r && !r->is_null() && (*r)["w"].get<double>() > 200;
      },
      60s))
      << "the whiteboard never appeared";
  run.pump_for(800ms);
  auto rect = *run.run_js("shell", canvas_rect);
  // The drawing canvas is announced as one picture; the pointer's canvas is hidden from assistive technology.
  auto named = run.run_js("shell", "const s = document.querySelector('.excalidraw canvas.static'); "
                                   "const i = document.querySelector('.excalidraw canvas.interactive'); "
                                   "return [s && s.getAttribute('role'), i && i.getAttribute('aria-hidden')];");
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, Json::array({"img", "true"}));

  gtk_window_present(run.shell().window("studio"));
  run.pump_for(300ms);
  Screen origin = page_origin(run);
  Screen at{origin.x + static_cast<int>(rect["x"].get<double>() + rect["w"].get<double>() * 0.25),
            origin.y + static_cast<int>(rect["y"].get<double>() + rect["h"].get<double>() * 0.35)};
  Pointer pointer(run);
  pointer.move(at.x, at.y);
  pointer.stroke({at, {at.x + 1, at.y + 1}});  // a first click gives the canvas the keys
  pointer.key(XK_p);                             // the pen
  pointer.stroke(zigzag(at, 220, 30));

  fs::path easels = run.home() / ".local/share/org.kelmhub.studio/easels";
  fs::path sheet = easels / (box.id + "--sam--design-101.excalidraw");
  ASSERT_TRUE(run.pump_until([&] { return count_of(slurp(sheet), "\"freedraw\"") >= 1; }, 20s))
      << "the stroke never reached the Easel store";
  auto first = Json::parse(slurp(sheet), nullptr, false);
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["type"], "excalidraw");
  for (const auto& e : first["elements"]) {
    EXPECT_EQ(e["customData"]["by"], "sam") << "every element carries its author";
    EXPECT_EQ(e["customData"]["origin"], "drawn");
  }

  // A second stroke, a second save: the first content goes to the history. Timed from the letting go of the
  // stroke until the sheet on disk holds it.
  run.pump_for(1100ms);
  pointer.key(XK_r);
  auto before = count_of(slurp(sheet), "\"rectangle\"");
  Screen below{at.x, at.y + 120};
  pointer.stroke({below, {below.x + 60, below.y + 40}, {below.x + 160, below.y + 90}});
  auto let_go = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.pump_until([&] { return count_of(slurp(sheet), "\"rectangle\"") > before; }, 20s));
  auto safe_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - let_go);
  std::cout << "last stroke to sheet on disk: " << safe_ms.count() << " ms (the Easel waits 800 ms after a change)\n";
  size_t copies = 0;
  std::string copy_text;
  for (const auto& e : fs::directory_iterator(easels / "history")) {
    if (e.path().filename().string().starts_with(sheet.filename().string() + ".")) {
      ++copies;
      copy_text = slurp(e.path());
    }
  }
  EXPECT_GE(copies, 1u);
  EXPECT_GE(count_of(copy_text, "\"freedraw\""), 1u);

  fs::path screens = fs::path(KELM_BINARY_DIR) / "screens";
  fs::create_directories(screens);
  EXPECT_TRUE(run.save_png("shell", screens / "easel.png"));

  // The runner pushes the sheet once its file has stood for a minute.
  ASSERT_TRUE(run.pump_until(
      [&] {
        for (const auto& p : projects.puts())
          if (p.path.find("/v1/courses/design-101/sketchbook/easel") != std::string::npos) return true;
        return false;
      },
      200s))
      << "the sheet never reached the project";
  for (const auto& p : projects.puts()) {
    if (p.path.find("/sketchbook/easel") == std::string::npos) continue;
    EXPECT_NE(p.body.find("rectangle"), std::string::npos) << "the pushed sheet holds the last stroke";
  }
  // The Easel's line follows the push.
  EXPECT_TRUE(run.pump_until(
      [&] {
        auto t = run.run_js("shell", "return document.querySelector('.easel-line')?.textContent ?? '';");
        return t && t->get<std::string>().starts_with("In your project");
      },
      20s));
  EXPECT_TRUE(run.save_png("shell", screens / "easel.png"));
}

}  // namespace
