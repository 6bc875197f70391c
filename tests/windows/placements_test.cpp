/*
 * Checks how window placements are named, chosen, stored and replayed. The pure parts come first:
 * a display arrangement becomes a text key, a Saved holds one placement per key plus the last key
 * used, and clamp_placement turns that into a rectangle that suits the current displays. The
 * StudioWindow tests then drive recording, saving and restoring through FakeWindow, whose call
 * list shows which window operations ran and in what order. Those tests share one process-wide
 * store with a dirty flag, so the fixture resets it before each test.
 */
#include "windows/placements.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "core/files.h"
#include "support/fake_shell.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

MonitorArea mon(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale, bool primary = false) {
  return {x, y, w, h, scale, primary};
}


// A window whose answers the test sets; it records what it was asked to do.
struct FakeWindow : WindowOps {
  // An empty optional stands for a question the window system could not answer, which is different
  // from an answer of false.
  std::optional<bool> minimized = false, maximized = false, fullscreen = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> position = std::make_pair(10, 20);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size = std::make_pair(1000u, 700u);
  // StudioWindow::key spells out this display, so the two must change together.
  std::vector<MonitorArea> screens = {mon(0, 50, 2880, 1750, 2.0, true)};
  // Maps a requested inner size to the one the window system takes (default: exact).
  std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t, std::uint32_t)> takes;
  std::vector<std::string> calls;

  std::optional<bool> is_minimized() override { return minimized; }
  std::optional<bool> is_maximized() override { return maximized; }
  std::optional<bool> is_fullscreen() override { return fullscreen; }
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() override { return position; }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> inner_size() override { return size; }
  bool set_inner_size(std::uint32_t w, std::uint32_t h) override {
    calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    // The taken size is kept, not the requested one, so a later inner_size() call reveals any
    // rounding to the code being tested.
    size = takes ? takes(w, h) : std::make_pair(w, h);
    return true;
  }
  bool set_outer_position(std::int32_t x, std::int32_t y) override {
    // Only the call is recorded: position keeps its value, just as maximize() leaves the maximized
    // answer alone. Tests set those answers by hand.
    calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  bool maximize() override {
    calls.push_back("maximize");
    return true;
  }
  bool enter_fullscreen() override {
    calls.push_back("fullscreen");
    return true;
  }
  bool show() override {
    calls.push_back("show");
    return true;
  }
  std::vector<MonitorArea> monitors() override { return screens; }
};

// Displays are ordered by their text, not by their numbers: "1440,..." comes before "200,..."
// because '1' sorts before '2'. The order in which the displays are passed in therefore does not
// change the key, and the scale is written with two decimals.
TEST(SetupKey, FormatAndByteOrder) {
  EXPECT_EQ(setup_key({mon(0, 50, 2880, 1750, 2)}), "0,50,2880x1750@2.00");
  EXPECT_EQ(setup_key({mon(0, 50, 2880, 1750, 2), mon(-1920, 0, 1920, 1080, 1)}),
            "-1920,0,1920x1080@1.00;0,50,2880x1750@2.00");
  EXPECT_EQ(setup_key({mon(200, 0, 10, 10, 1.25), mon(1440, 0, 10, 10, 1)}), "1440,0,10x10@1.00;200,0,10x10@1.25");
  EXPECT_EQ(setup_key({}), "");
}

// The primary display is matched on its full bounds, while the result carries the work area, hence
// y is 25 and not 0. Without a known primary no display is flagged, and without a display list the
// result is empty even when a primary is given.
TEST(ListMonitors, PrimaryByPositionAndSize) {
  DisplayInfo a{0, 0, 1920, 1080, mon(0, 25, 1920, 1055, 1)};
  DisplayInfo b{1920, 0, 1920, 1080, mon(1920, 0, 1920, 1080, 1)};
  auto got = list_monitors(std::vector{a, b}, b);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0].primary);
  EXPECT_TRUE(got[1].primary);
  EXPECT_EQ(got[0].y, 25);
  EXPECT_FALSE(list_monitors(std::vector{a}, std::nullopt)[0].primary);
  EXPECT_TRUE(list_monitors(std::nullopt, a).empty());
}

// The keys b to i fill the eight places. Adding "a" drops "b", the smallest key apart from the new
// one; dropping simply the first key in order would have thrown away "a" itself. Recording "c"
// again replaces an entry, so nothing is dropped and "d" stays.
TEST(RememberPlacement, KeepsEightAndNeverTheOneJustRecorded) {
  Saved s;
  for (char c = 'b'; c <= 'i'; ++c) remember_placement(s, std::string(1, c), {});
  ASSERT_EQ(s.setups.size(), 8u);
  remember_placement(s, "a", {});
  EXPECT_EQ(s.setups.size(), 8u);
  EXPECT_TRUE(s.setups.contains("a"));
  EXPECT_FALSE(s.setups.contains("b"));
  EXPECT_EQ(s.last, "a");
  remember_placement(s, "c", {{1, 1, 1, 1}});
  EXPECT_EQ(s.setups.size(), 8u);
  EXPECT_TRUE(s.setups.contains("d"));
}

TEST(ClampPlacement, Table) {
  const MonitorArea retina = mon(0, 50, 2880, 1750, 2, true);
  const std::string retina_key = "0,50,2880x1750@2.00";
  struct Case {
    const char* name;
    Saved saved;
    std::vector<MonitorArea> monitors;
    std::optional<Placement> want;
  };
  // Sizes passed to clamp_placement are multiplied by the display scale: on the retina display the
  // default 1360x860 becomes 2720x1720, centred at x = (2880 - 2720) / 2 = 80 and y = 50 + (1750 -
  // 1720) / 2 = 65. The minimum 960x620 becomes 1920x1240, so a window at 2500,1500 is pulled back
  // to x = 2880 - 1920 = 960 and y = 1800 - 1240 = 560. A window that fits in size may still hang
  // over the right edge, as the one from 2000 to 4000 does.
  const Case cases[] = {
      {"no monitors", {}, {}, std::nullopt},
      {"defaults centred", {}, {retina}, Placement{{80, 65, 2720, 1720}}},
      {"too large is shrunk into the work area",
       {{{retina_key, {{100, 100, 3000, 2000}}}}, retina_key},
       {retina},
       Placement{{0, 50, 2880, 1750}}},
      {"too small grows to the minimum and is clamped",
       {{{retina_key, {{2500, 1500, 1000, 700}, true}}}, retina_key},
       {retina},
       Placement{{960, 560, 1920, 1240}, true}},
      {"visible and fitting keeps its position",
       {{{retina_key, {{2000, 100, 2000, 1300}}}}, std::nullopt},
       {retina},
       Placement{{2000, 100, 2000, 1300}}},
      {"top band above every work area is centred",
       {{{retina_key, {{100, 20, 2000, 1300}, false, true}}}, retina_key},
       {retina},
       Placement{{440, 275, 2000, 1300}, false, true}},
      {"new arrangement scales the last placement",
       {{{retina_key, {{0, 50, 2000, 1200}, true, true}}}, retina_key},
       {mon(0, 25, 1440, 875, 1)},
       Placement{{220, 152, 1000, 620}, true, false}},
      {"unreadable scale in last gives ratio 1",
       {{{"x@abc", {{0, 0, 1000, 700}}}}, "x@abc"},
       {mon(0, 0, 1920, 1080, 1)},
       Placement{{460, 190, 1000, 700}}},
  };
  // In the new arrangement the old scale 2 is read from the last key, so 2000x1200 becomes
  // 1000x600 at scale 1. The height is then raised to 620, and the centre is x = (1440 - 1000) / 2
  // = 220 and y = 25 + 255 / 2 = 152, rounded down. Maximized carries over to another arrangement,
  // fullscreen does not.
  for (const auto& c : cases) EXPECT_EQ(clamp_placement(c.saved, c.monitors, 1360, 860, 960, 620), c.want) << c.name;
}

TEST(ClampPlacement, EqualOverlapGoesToTheLaterDisplay) {
  std::vector<MonitorArea> two = {mon(0, 0, 1000, 1000, 1), mon(1000, 0, 1000, 1000, 1)};
  Saved s;
  s.setups[setup_key(two)] = {{500, 100, 1000, 700}};
  // Fits both displays unchanged, so it is kept; shrinking shows which display was chosen.
  EXPECT_EQ(clamp_placement(s, two, 1360, 860, 960, 620)->rect, (PlacementRect{500, 100, 1000, 700}));
  // A width of 1100 exceeds both displays, so it shrinks to 1000 and x moves from 500 to 1000, the
  // left edge of the second display.
  s.setups[setup_key(two)] = {{500, 100, 1100, 700}};
  EXPECT_EQ(clamp_placement(s, two, 1360, 860, 960, 620)->rect, (PlacementRect{1000, 100, 1000, 700}));
}

// The text is compared byte for byte: two-space indents, setups in key order whatever the order of
// insertion, null for a missing last key, and no newline at the end.
TEST(Files, ExactTextAndRoundTrip) {
  Saved s;
  s.setups["b"] = {{-5, 6, 7, 8}, true, false};
  s.setups["a"] = {{1, 2, 3, 4}, false, true};
  s.last = "b";
  EXPECT_EQ(window_state_text(s),
            "{\n  \"setups\": {\n    \"a\": {\n      \"rect\": {\n        \"x\": 1,\n        \"y\": 2,\n        \"w\": "
            "3,\n        \"h\": 4\n      },\n      \"maximized\": false,\n      \"fullscreen\": true\n    },\n    "
            "\"b\": {\n      \"rect\": {\n        \"x\": -5,\n        \"y\": 6,\n        \"w\": 7,\n        \"h\": "
            "8\n      },\n      \"maximized\": true,\n      \"fullscreen\": false\n    }\n  },\n  \"last\": \"b\"\n}");
  EXPECT_EQ(read_window_state(window_state_text(s)), s);
  EXPECT_EQ(window_state_text(Saved{}), "{\n  \"setups\": {},\n  \"last\": null\n}");
  PanelPlacements panels = {{"crit:x", s}, {"easel", Saved{}}};
  EXPECT_EQ(read_panel_windows(panel_windows_text(panels)), panels);
}

// Unknown fields are skipped, even with duplicates inside them, and maximized and fullscreen may
// be left out, but rect and its four numbers may not. Numbers must be plain integers in range:
// 4294967296 is one too many for the unsigned 32-bit width, 2147483648 one too many for the signed
// x, and 1e2 is refused although it is whole.
TEST(Files, ReaderRules) {
  const std::string rect = R"("rect":{"x":1,"y":2,"w":3,"h":4})";
  const std::pair<std::string, bool> cases[] = {
      {"{}", true},
      {R"({"last":"k"})", true},
      {R"({"setups":{"k":{)" + rect + "}}}", true},
      {R"({"setups":{"k":{)" + rect + R"(,"extra":{"a":1,"a":2}}},"other":[1]})", true},
      {R"({"setups":{"k":{)" + rect + R"(},"k":{)" + rect + "}}}", true},
      {R"({"setups":{"k":{)" + rect + R"(,"maximized":1}}})", false},
      {R"({"setups":{"k":{"rect":{"x":10.5,"y":2,"w":3,"h":4}}}})", false},
      {R"({"setups":{"k":{"rect":{"x":1,"y":2,"w":-1,"h":4}}}})", false},
      {R"({"setups":{"k":{"rect":{"x":1,"y":2,"w":4294967296,"h":4}}}})", false},
      {R"({"setups":{"k":{"rect":{"x":2147483648,"y":2,"w":1,"h":4}}}})", false},
      {R"({"setups":{"k":{"rect":{"x":1e2,"y":2,"w":1,"h":4}}}})", false},
      {R"({"setups":{"k":{"rect":{"x":1,"y":2,"w":1}}}})", false},
      {R"({"setups":{"k":{"maximized":true}}})", false},
      {R"({"setups":{"k":{)" + rect + R"(,"maximized":true,"maximized":false}}})", false},
      {R"({"setups":{"k":{"rect":{"x":1,"x":1,"y":2,"w":1,"h":4}}}})", false},
      {R"({"last":"a","last":"b"})", false},
      {R"({"last":3})", false},
      {"{} {}", false},
      {"[]", false},
      {"{} \n ", true},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(read_window_state(text).has_value(), ok) << text;
  // Repeated setup keys are treated as map entries, where the later one wins, whereas a repeated
  // known field refuses the whole text.
  auto later = read_window_state(R"({"setups":{"k":{)" + rect + R"(},"k":{"rect":{"x":9,"y":2,"w":3,"h":4}}}})");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->setups.at("k").rect.x, 9);
  EXPECT_FALSE(read_panel_windows(R"({"p":{"last":3}})"));
  EXPECT_EQ(read_panel_windows(R"({"p":{},"p":{"last":"x"}})")->at("p").last, "x");
}

// Redirects the environment to a temporary directory and starts each test with an empty, unchanged
// store and no state file.
class StudioWindow : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    install_window_state(Saved{});
    save_window_state_if_dirty();  // clears a dirty flag left by an earlier test
    // Must come after the save above, which may just have written this file.
    fs::remove(*window_state_path());
  }
  Saved stored() { return *window_state_snapshot(); }
  TempDir home;
  FakeWindow w;
  const std::string key = "0,50,2880x1750@2.00";
};

TEST_F(StudioWindow, RecordingRules) {
  record_studio_placement(w);
  EXPECT_EQ(stored().setups.at(key), (Placement{{10, 20, 1000, 700}}));
  EXPECT_EQ(stored().last, key);
  // Maximised: the normal rectangle stays, the flags change.
  w.maximized = true;
  w.position = std::make_pair(0, 50);
  w.size = std::make_pair(2880u, 1750u);
  record_studio_placement(w);
  EXPECT_EQ(stored().setups.at(key), (Placement{{10, 20, 1000, 700}, true, false}));
  // Filling the work area within 32 pixels counts like maximised.
  w.maximized = false;
  // The window is 30 pixels off the work area's corner at 0,50 in both directions, inside the
  // tolerance of 32, so its rectangle is not taken as a normal one. The flags are still updated,
  // which clears maximized.
  w.position = std::make_pair(30, 80);
  record_studio_placement(w);
  EXPECT_EQ(stored().setups.at(key), (Placement{{10, 20, 1000, 700}}));
  // Minimised or a failed position question: nothing.
  w.minimized = true;
  // A size that would be noticed at once if either of the next two calls stored it.
  w.size = std::make_pair(5u, 5u);
  record_studio_placement(w);
  w.minimized = std::nullopt;
  w.position = std::nullopt;
  record_studio_placement(w);
  EXPECT_EQ(stored().setups.at(key).rect.w, 1000u);
}

// With no earlier normal rectangle for this arrangement there is nothing to attach the maximized
// flag to, so neither an entry nor the last key is made.
TEST_F(StudioWindow, MaximisedOnUnknownSetupRecordsNothing) {
  w.maximized = true;
  record_studio_placement(w);
  EXPECT_TRUE(stored().setups.empty());
  EXPECT_FALSE(stored().last);
  EXPECT_FALSE(save_window_state_if_dirty()) << "the dirty flag was not set";
}

TEST_F(StudioWindow, SaverWritesOnlyAfterAChange) {
  EXPECT_FALSE(save_window_state_if_dirty());
  EXPECT_FALSE(fs::exists(*window_state_path()));
  record_studio_placement(w);
  EXPECT_TRUE(save_window_state_if_dirty());
  EXPECT_EQ(read_window_state(slurp(*window_state_path())), stored());
  EXPECT_FALSE(save_window_state_if_dirty());
}

// This window system takes 1359 for 1360 and 1360 for 1361. The first request ends one pixel
// short, so the second asks for one more; the size read back then matches and no third request
// follows.
TEST_F(StudioWindow, SettlingCorrectsRoundedSizes) {
  w.takes = [](std::uint32_t a, std::uint32_t b) {
    return std::make_pair(a == 1360 ? 1359u : a == 1361 ? 1360u : a, b);
  };
  settle_inner_size(w, 1360, 860);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"size 1360x860", "size 1361x860"}));
}

TEST_F(StudioWindow, RestoreWithoutFileUsesDefaults) {
  auto p = restore_studio_placement(w);
  ASSERT_TRUE(p);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"size 2720x1720", "move 80,65", "show"}));
}

// The normal rectangle is applied before maximize, and show comes last, so the window does not
// appear in a half-restored state. The store must equal the file afterwards: restoring does not
// rewrite the placement.
TEST_F(StudioWindow, RestoreMaximisedPlacement) {
  Saved s;
  s.setups[key] = {{100, 100, 2000, 1300}, true, false};
  s.last = key;
  ASSERT_TRUE(write_file_atomically(*window_state_path(), window_state_text(s)));
  auto p = restore_studio_placement(w);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"size 2000x1300", "move 100,100", "maximize", "show"}));
  EXPECT_EQ(stored(), s);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->maximized);
}

TEST_F(StudioWindow, RefusedFileGivesEmptyStore) {
  // An ofstream does not create directories. Without this the file would be missing, and the store
  // would be empty for the wrong reason.
  fs::create_directories(window_state_path()->parent_path());
  std::ofstream(*window_state_path()) << R"({"setups":{},"last":1})";
  restore_studio_placement(w);
  EXPECT_EQ(stored(), Saved{});
}

// Even with nowhere to place it the window must be shown, or the user would be left with an
// invisible program.
TEST_F(StudioWindow, NoMonitorOnlyShows) {
  w.screens.clear();
  EXPECT_FALSE(restore_studio_placement(w));
  EXPECT_EQ(w.calls, std::vector<std::string>{"show"});
}

TEST_F(StudioWindow, OtherWindowsAreIgnored) {
  window_event_handler("own-crit-x", WindowEvent::moved, w);
  EXPECT_TRUE(stored().setups.empty());
  window_event_handler("studio", WindowEvent::resized, w);
  EXPECT_EQ(stored().setups.size(), 1u);
}

TEST_F(StudioWindow, DestroyedSavesAtOnceThenWindsDownAndExitsZero) {
  ScopedFakeShell fake;
  fake.shell.set_windows({"studio", "own-crit-x", "own-easel"});
  fake.shell.set_views({"shell", "sealed-production-exam", "tool-production-design"});
  std::promise<int> exited;
  set_exit_request([&](int code) {
    exited.set_value(code);
    return true;
  });
  // Gives the store a change to save; the saver writes nothing when the dirty flag is clear.
  window_event_handler("studio", WindowEvent::moved, w);
  window_event_handler("studio", WindowEvent::destroyed, w);
  // Read before waiting for the exit, so the save has to happen inside the event handler itself.
  EXPECT_EQ(read_window_state(slurp(*window_state_path()))->setups.size(), 1u) << "written before the wind-down";
  auto f = exited.get_future();
  // The wait has a limit so that a wind-down that never asks to exit fails the test instead of
  // blocking it in get().
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(f.get(), 0);
  // Destroyed, not asked: the wind-down does not wait for pages that may never answer a close request.
  EXPECT_EQ(fake.shell.destroyed_windows(), (std::vector<std::string>{"own-crit-x", "own-easel"}));
  EXPECT_EQ(fake.shell.closed_views(), std::vector<std::string>{"sealed-production-exam"});
  // The handler refers to the local promise and must not outlive this test.
  set_exit_request({});
}

}  // namespace
