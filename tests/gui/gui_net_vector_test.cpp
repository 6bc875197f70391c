// Vector mode and the Markup screen in the real studio window, signed in against the course-server double: a drawing
// made with the pen, the brush and a rectangle through the real pointer, kept as the room's vector sheet, opened
// again equal and saved as SVG in Documents; the pan and zoom frame times of a drawing of 5,000 paths; and a kept
// picture of a tool marked up on a new sheet of trace and kept with its sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/course_server.h"
#include "support/page_pointer.gtk.h"
#include "support/page_stroke.gtk.h"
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
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
std::string box_id;

void click(const std::string& selector) {
  ASSERT_TRUE(kelm::testing::click_element(*run, selector)) << selector << "\n" << page_text();
}

fs::path easels() { return run->home() / ".local/share/org.kelmhub.studio/easels"; }
fs::path sheet_file(const std::string& room) { return easels() / (box_id + "--sam--" + room + ".excalidraw"); }

Json read_json(const fs::path& p) { return Json::parse(slurp(p), nullptr, false); }

// Opens a room's Easel from the page's address and turns it to vector mode.
void open_vector(const std::string& room) {
  js("history.replaceState(null, '', location.pathname); dispatchEvent(new HashChangeEvent('hashchange')); return 1;");
  ASSERT_TRUE(wait_for("return !document.querySelector('.easel');"));
  js("location.hash = '#easel=" + room + "'; return 1;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.easel [data-mode=vector]');", 60s)) << page_text();
  click(".easel [data-mode=vector]");
  ASSERT_TRUE(wait_for("return document.querySelector('.vec')?.dataset.ready === 'yes';", 60s)) << page_text();
  run->pump_for(300ms);
}

void choose_tool(const std::string& tool) {
  click(".vec-tools [data-tool=" + tool + "]");
  ASSERT_TRUE(wait_for("return document.querySelector('.vec-canvas')?.dataset.tool === '" + tool + "';"));
}

class Vector : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    server->route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = R"({"username":"sam","name":"Sam Iyer"})";
      return std::optional<CourseServer::Answer>(a);
    });
    box_id = start_signed_in_studio(*server, *service, "sam");
    ASSERT_FALSE(box_id.empty());
    gtk_window_present(run->shell().window("studio"));
    run->pump_for(300ms);
  }
  static void TearDownTestSuite() {
    kelm::testing::stop_studio_then(run, service, server);
  }
};

TEST_F(Vector, APenDrawingIsKeptOpensEqualAndLeavesAsSvg) {
  ASSERT_NO_FATAL_FAILURE(open_vector("design-101"));
  const fs::path sheet = sheet_file("design-101--mark-vector");
  EXPECT_FALSE(fs::exists(sheet)) << "nothing is written before the first change";
  auto board = kelm::testing::element_box(*run, ".vec-canvas");
  ASSERT_GT(board.w, 300);

  // A closed pen path: four corners, the last click on the first point closes it.
  ASSERT_NO_FATAL_FAILURE(choose_tool("pen"));
  for (auto [fx, fy] : std::vector<std::pair<double, double>>{{0.3, 0.3}, {0.5, 0.3}, {0.5, 0.5}, {0.3, 0.5}, {0.3, 0.3}})
    kelm::testing::click_at(*run, board.at(fx, fy));
  // An open pen path with a curve pulled from its middle point, ended with Enter.
  kelm::testing::click_at(*run, board.at(0.6, 0.3));
  kelm::testing::drag_through(*run, {board.at(0.7, 0.4), board.at(0.75, 0.45)});
  kelm::testing::click_at(*run, board.at(0.8, 0.3));
  kelm::testing::press_key(*run, XK_Return);
  // A brush stroke and a rectangle.
  ASSERT_NO_FATAL_FAILURE(choose_tool("brush"));
  std::vector<std::pair<int, int>> wave;
  for (int i = 0; i <= 16; ++i) wave.push_back(board.at(0.3 + i * 0.02, 0.65 + ((i % 2) ? 0.02 : -0.02)));
  kelm::testing::drag_through(*run, wave);
  ASSERT_NO_FATAL_FAILURE(choose_tool("rect"));
  kelm::testing::drag_through(*run, {board.at(0.6, 0.6), board.at(0.7, 0.7), board.at(0.8, 0.75)});

  // Kept 800 ms after the last change, as the room's marked sheet "vector".
  ASSERT_TRUE(run->pump_until(
      [&] {
        Json s = read_json(sheet);
        if (!s.is_object() || !s["vector"].is_object()) return false;
        std::string svg = s["vector"]["svg"].get<std::string>();
        size_t paths = 0;
        for (auto at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++paths;
        return paths == 4;
      },
      20s))
      << slurp(sheet) << "\n" << page_text();
  // A save may have started while the rectangle was still being dragged: wait for the one after letting go.
  run->pump_for(1500ms);
  Json kept = read_json(sheet);
  EXPECT_EQ(kept["source"], "kelm-studio-vector");
  EXPECT_EQ(kept["vector"]["board"], "laser");
  EXPECT_EQ(kept["elements"][0]["id"], "vector-artboard");
  EXPECT_EQ(kept["elements"][0]["width"], 2268);
  const std::string svg = kept["vector"]["svg"].get<std::string>();
  EXPECT_NE(svg.find(R"(width="600mm" height="400mm" viewBox="0 0 600 400" data-board="laser")"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"(<g id="drawing" data-layer="Drawing">)"), std::string::npos);
  EXPECT_NE(svg.find("z\""), std::string::npos) << "the closed pen path ends closed: " << svg;
  screenshot("vector-drawing");

  // Opened again: the drawing is the same, and nothing is written while nothing changes.
  auto written = fs::last_write_time(sheet);
  ASSERT_NO_FATAL_FAILURE(open_vector("design-101"));
  EXPECT_EQ(fs::last_write_time(sheet), written) << "closing after the last save wrote again";
  click(".vec-tabs [data-tab=layers]");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.vec-items li').length === 4;")) << page_text();
  run->pump_for(1200ms);
  EXPECT_EQ(fs::last_write_time(sheet), written);

  // Save SVG: the drawing at its real size in Documents › Kelm Studio › Drawings, the same SVG that was kept.
  click(".vec-tabs [data-tab=export]");
  EXPECT_NE(page_text().find("The SVG is the real size: 600 × 400 mm."), std::string::npos) << page_text();
  click("[data-act=save-svg]");
  const fs::path out = run->home() / "Documents/Kelm Studio/Drawings/design-101-laser.svg";
  ASSERT_TRUE(run->pump_until([&] { return fs::exists(out) && fs::file_size(out) > 0; }, 20s)) << page_text();
  EXPECT_EQ(slurp(out), svg);
  ASSERT_TRUE(wait_text(".vec", "Saved in Documents › Kelm Studio › Drawings › design-101-laser.svg")) << page_text();
  screenshot("vector-export");
  // A second save keeps the first file and says so.
  click("[data-act=save-svg]");
  ASSERT_TRUE(wait_text(".vec", "was already there, so this one is saved as")) << page_text();
  EXPECT_EQ(slurp(out), svg);
}

TEST_F(Vector, FiveThousandPathsPanAndZoom) {
  // A kept drawing of 5,000 small closed paths over the laser sheet.
  std::string inner;
  for (int i = 0; i < 5000; ++i) {
    double x = 5 + (i % 100) * 5.9, y = 5 + (i / 100) * 7.8;
    char d[160];
    std::snprintf(d, sizeof d, R"(<path d="M%.1f,%.1fh4v3c-1,1 -3,1 -4,0z" fill="none" stroke="#1e1e1e" stroke-width="0.5"/>)", x, y);
    inner += d;
  }
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="600mm" height="400mm" viewBox="0 0 600 400" data-board="laser"><g id="drawing" data-layer="Drawing">)" +
                    inner + R"(</g><g id="ai" data-layer="AI"></g></svg>)";
  Json scene = {{"type", "excalidraw"}, {"version", 2}, {"source", "kelm-studio-vector"}, {"elements", Json::array()},
                {"appState", Json::object()}, {"files", Json::object()}, {"vector", {{"v", 1}, {"board", "laser"}, {"svg", svg}}}};
  fs::create_directories(easels());
  std::ofstream(sheet_file("bench-5000--mark-vector"), std::ios::binary) << scene.dump();

  auto t0 = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(open_vector("bench-5000"));
  auto opened_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  click(".vec-tabs [data-tab=layers]");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.vec-items li').length === 40;")) << page_text();
  // Each step: one wheel turn on the stage (pan, or zoom with Ctrl), timed until the frame after it is drawn.
  auto timed = run->run_js("shell", R"JS(
    const c = document.querySelector('.vec-canvas');
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const step = async (init) => {
      const t0 = performance.now();
      c.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, ...init }));
      await frame();
      return performance.now() - t0;
    };
    await frame();
    const pan = [], zoom = [];
    for (let i = 0; i < 40; i++) pan.push(await step({ deltaX: i % 2 ? 24 : -24, deltaY: 12 }));
    for (let i = 0; i < 40; i++) zoom.push(await step({ deltaY: i % 2 ? 100 : -100, ctrlKey: true }));
    const q = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];
    return { panMedian: q(pan, 0.5), panP95: q(pan, 0.95), zoomMedian: q(zoom, 0.5), zoomP95: q(zoom, 0.95) };)JS",
                           180s);
  ASSERT_TRUE(timed && timed->is_object() && (*timed)["panMedian"].is_number()) << (timed ? timed->dump() : timed.error());
  const Json& frames = *timed;
  std::printf("figure: vector_5000_open_ms %lld\n", static_cast<long long>(opened_ms));
  std::printf("figure: vector_5000_pan_frame_median_ms %.1f\nfigure: vector_5000_pan_frame_p95_ms %.1f\n",
              frames["panMedian"].get<double>(), frames["panP95"].get<double>());
  std::printf("figure: vector_5000_zoom_frame_median_ms %.1f\nfigure: vector_5000_zoom_frame_p95_ms %.1f\n",
              frames["zoomMedian"].get<double>(), frames["zoomP95"].get<double>());
  screenshot("vector-5000");
}

TEST_F(Vector, AKeptPictureIsMarkedUpOnANewSheetOfTrace) {
  // A kept marked sheet of the tool "figma": its frozen picture at the bottom, the person's one sheet over it.
  Json picture = js(R"JS(
    const c = document.createElement('canvas'); c.width = 800; c.height = 500;
    const g = c.getContext('2d'); g.fillStyle = '#f4efe6'; g.fillRect(0, 0, 800, 500);
    g.fillStyle = '#3a6ea5'; g.fillRect(80, 80, 300, 200); g.fillStyle = '#222'; g.font = '32px sans-serif';
    g.fillText('Figma page', 420, 200);
    return c.toDataURL('image/jpeg', 0.9);)JS");
  ASSERT_TRUE(picture.is_string());
  Json base = {{"id", "base-picture"}, {"type", "image"}, {"x", 0}, {"y", 0}, {"width", 800}, {"height", 500},
               {"angle", 0}, {"strokeColor", "transparent"}, {"backgroundColor", "transparent"}, {"fillStyle", "solid"},
               {"strokeWidth", 1}, {"strokeStyle", "solid"}, {"roughness", 0}, {"opacity", 100},
               {"groupIds", Json::array()}, {"frameId", nullptr}, {"roundness", nullptr}, {"seed", 1}, {"version", 1},
               {"versionNonce", 1}, {"isDeleted", false}, {"boundElements", nullptr}, {"updated", 1765000000000},
               {"link", "https://figma.kelmtest.ac.in/file/1"}, {"locked", true}, {"fileId", "pic1"},
               {"status", "saved"}, {"scale", {1, 1}},
               {"customData", {{"source", "https://figma.kelmtest.ac.in/file/1"},
                               {"layers", Json::array({{{"id", "l1"}, {"author", "sam"}, {"made", 1765000000}}})}}}};
  Json scene = {{"type", "excalidraw"}, {"version", 2}, {"source", "kelm-studio"}, {"elements", Json::array({base})},
                {"appState", Json::object()},
                {"files", {{"pic1", {{"id", "pic1"}, {"mimeType", "image/jpeg"}, {"dataURL", picture}, {"created", 1}}}}}};
  Json args = {{"user", "sam"}, {"room", "design-101--mark-figma"}, {"json", scene.dump()}};
  auto saved = run->run_js("shell", kelm::testing::invoke_script("easel_save", args.dump()));
  ASSERT_TRUE(saved && (*saved)["ok"] == true) << (saved ? saved->dump() : saved.error());

  js("history.replaceState(null, '', location.pathname); dispatchEvent(new HashChangeEvent('hashchange')); "
     "location.hash = '#markup=design-101/figma'; return 1;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-testid=markup] .excalidraw canvas.interactive');", 60s))
      << page_text();
  EXPECT_NE(page_text().find("Your marked sheet."), std::string::npos);
  run->pump_for(800ms);
  auto canvas = kelm::testing::element_box(*run, "[data-testid=markup] .excalidraw canvas.interactive");
  ASSERT_GT(canvas.w, 300);
  auto zigzag = [&](double fy) {
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i <= 20; ++i) pts.push_back(canvas.at(0.3 + i * 0.015, fy + ((i % 2) ? 0.03 : -0.03)));
    return pts;
  };
  // The free-drawing tool is chosen on opening: a stroke on the person's sheet (the window takes the first click).
  click("[data-testid=markup] h1");
  run->pump_for(300ms);
  kelm::testing::drag_through(*run, zigzag(0.4));
  run->pump_for(300ms);
  // A new sheet of trace over everything, and a stroke on it.
  click("[data-act=new-sheet]");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.markup-sheets [data-sheet]').length === 2;")) << page_text();
  EXPECT_NE(page_text().find("drawing here"), std::string::npos);
  kelm::testing::drag_through(*run, zigzag(0.6));
  run->pump_for(300ms);
  screenshot("markup-trace");

  click("[data-act=done]");
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-testid=markup]');", 20s)) << page_text();
  Json kept = read_json(sheet_file("design-101--mark-figma"));
  ASSERT_TRUE(kept.is_object());
  const Json& elements = kept["elements"];
  ASSERT_GE(elements.size(), 4u) << kept.dump().substr(0, 2000);
  EXPECT_EQ(elements[0]["id"], "base-picture") << "the picture stays first";
  const Json& layers = elements[0]["customData"]["layers"];
  ASSERT_EQ(layers.size(), 2u) << layers.dump();
  EXPECT_EQ(layers[0]["id"], "l1");
  const std::string second = layers[1]["id"].get<std::string>();
  EXPECT_TRUE(second.starts_with("l2-")) << second;
  EXPECT_EQ(layers[1]["author"], "sam");
  // Sheet by sheet: the first stroke on l1 (locked by the new sheet), then the paper and the second stroke.
  std::vector<std::string> order;
  for (size_t i = 1; i < elements.size(); ++i) {
    const Json& e = elements[i];
    order.push_back(e["type"].get<std::string>() + "@" + e["customData"]["layer"].get<std::string>());
    EXPECT_EQ(e["customData"]["by"], "sam");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"freedraw@l1", "rectangle@" + second, "freedraw@" + second}))
      << kept.dump().substr(0, 2000);
  EXPECT_EQ(elements[1]["locked"], true);
  EXPECT_EQ(elements[2]["customData"]["paper"], true);
}

}  // namespace
