// The Easel in the real studio: strokes drawn for real through XTest on the whiteboard's canvas reach the Easel
// store, the next save keeps a history copy, and the sketchbook runner of the shell page pushes the sheet to the
// course project on the double (signed in through the double's sign-in service).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>
#include <sstream>

#include "support/box_studio.gtk.h"
#include "support/project_service.h"
#include "support/tempdir.h"

// X11 last: its macros (None, Bool) would break the test framework's headers.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

using namespace kelm;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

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
  StopServerFirst stop_first(server);
  ASSERT_TRUE(run.wait_loaded("shell"));
  auto box = kelm::testing::signed_in_box(run, server, service, "sam");
  ASSERT_FALSE(box.id.empty());

  // The page learns the sign-in when it starts again; the address names the room whose Easel opens.
  ASSERT_TRUE(run.restart_shell_page("#easel=design-101"));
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
  // Tools are chosen on the whiteboard's own toolbar, as a person would.
  auto tool_at = [&](const std::string& name) {
    auto r = run.run_js("shell", "const b = document.querySelector('[data-testid=\"toolbar-" + name +
                                     "\"]'); if (!b) return null; const r = b.getBoundingClientRect(); "
                                     "return {x: r.x + r.width / 2, y: r.y + r.height / 2};");
    EXPECT_TRUE(r && r->is_object()) << "no tool " << name;
    if (!r || !r->is_object()) return Screen{};
    return Screen{origin.x + static_cast<int>((*r)["x"].get<double>()), origin.y + static_cast<int>((*r)["y"].get<double>())};
  };
  auto choose = [&](const std::string& name) {
    Screen b = tool_at(name);
    pointer.stroke({b});
    run.pump_for(200ms);
  };
  choose("freedraw");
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
  choose("rectangle");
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

  // The room saved as one file carries the same scene as the Easel store.
  auto exported = run.run_js("shell", kelm::testing::invoke_script(
                                          "room_export", R"({"user":"sam","room":"design-101","title":"Design 101"})"));
  ASSERT_TRUE(exported && (*exported)["ok"] == true) << (exported ? exported->dump() : exported.error());
  Json room_file = Json::parse(slurp((*exported)["value"].get<std::string>()), nullptr, false);
  ASSERT_TRUE(room_file.is_object());
  EXPECT_EQ(room_file["format"], "kelm-room");
  EXPECT_EQ(room_file["sheets"]["easel"], Json::parse(slurp(sheet)));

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

  // Figures: a 10 MiB scene opened until drawn, and what the page's web processes hold with it open.
  // Made of the pen stroke drawn above, as the whiteboard itself wrote it, repeated across the sheet.
  Json drawn_sheet = Json::parse(slurp(sheet));
  Json pen;
  for (const auto& e : drawn_sheet["elements"])
    if (e["type"] == "freedraw") pen = e;
  ASSERT_FALSE(pen.is_null());
  Json big = drawn_sheet;
  big["elements"] = Json::array();
  for (size_t e = 0, size = 0; size < 10 * 1024 * 1024; ++e) {
    Json copy = pen;
    copy["id"] = "s" + std::to_string(e);
    copy["x"] = pen["x"].get<double>() + static_cast<double>(e % 40) * 60;
    copy["y"] = pen["y"].get<double>() + static_cast<double>(e / 40) * 40;
    copy.erase("index");
    size += copy.dump().size() + 1;
    big["elements"].push_back(std::move(copy));
  }
  std::string big_text = big.dump();
  {
    std::ofstream(easels / (box.id + "--sam--big-room.excalidraw"), std::ios::binary) << big_text;
  }
  // The Easel of the first room closes first, so the time counts only the new sheet.
  ASSERT_TRUE(run.run_js("shell", R"JS(
    history.replaceState(null, '', location.pathname); dispatchEvent(new HashChangeEvent('hashchange'));
    while (document.querySelector('.easel')) await new Promise((r) => setTimeout(r, 10));
    return 1;)JS"));
  auto opened = run.run_js("shell", R"JS(
    const t0 = performance.now();
    location.hash = '#easel=big-room';
    // Drawn: the whiteboard's picture canvas holds ink, not only its white page.
    const drawn = () => {
      const c = document.querySelector('.easel .excalidraw canvas.static');
      if (!c || !c.width) return false;
      const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let i = 0; i < px.length; i += 4 * 61) if (px[i] < 128 && px[i + 3] > 0) return true;
      return false;
    };
    while (!drawn()) await new Promise((r) => setTimeout(r, 20));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return performance.now() - t0;)JS",
                           120s);
  ASSERT_TRUE(opened) << opened.error();
  long rss_kb = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string status = slurp(e.path() / "status");
    if (status.find("PPid:\t" + std::to_string(getpid()) + "\n") == std::string::npos) continue;
    auto at = status.find("VmRSS:");
    if (at != std::string::npos) rss_kb += std::stol(status.substr(at + 6));
  }
  std::cout << "opening a " << big_text.size() / 1024 << " KiB scene until drawn: " << opened->get<double>()
            << " ms; the studio's web processes then hold " << rss_kb / 1024 << " MiB\n";
  EXPECT_TRUE(run.save_png("shell", screens / "easel-large.png"));
}

}  // namespace
