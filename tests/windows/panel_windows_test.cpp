#include "windows/panel_windows.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/setup.h"
#include "support/app_home.h"
#include "windows/sealed_views.h"

using namespace kelm;

namespace {

using Home = AppHome;

TEST(Names, SealedIdsAndPanelKeys) {
  for (std::string id : {std::string("lab-2"), std::string("a"), std::string("x9"), std::string(40, 'a')})
    EXPECT_TRUE(is_sealed_id(id)) << id;
  for (auto id : {"", "-a", "a-", "a--b", "A", "a_b", "a:b"}) EXPECT_FALSE(is_sealed_id(id)) << id;
  EXPECT_FALSE(is_sealed_id(std::string(41, 'a')));
  for (auto k : {"crit", "wall:w-1", "timetable:t2", "sealed:lab-2"}) EXPECT_TRUE(is_panel_key(k)) << k;
  for (auto k : {"studio", "crit:", "crit:a:b", "wall:-x", "Crit", "tool:A"}) EXPECT_FALSE(is_panel_key(k)) << k;
}

// A fake shell that records window close requests and scripts.
struct RecordingShell : Shell {
  std::vector<std::string> views, windows, closed, scripts;
  std::vector<std::string> view_labels() override { return views; }
  std::vector<std::string> window_labels() override { return windows; }
  std::optional<std::string> view_url(const std::string&) override { return std::nullopt; }
  std::expected<void, std::string> eval(const std::string& l, const std::string& s) override {
    scripts.push_back(l + ":" + s);
    return {};
  }
  std::expected<void, std::string> load(const std::string&, const std::string&) override { return {}; }
  std::expected<void, std::string> close_view(const std::string&) override { return {}; }
  std::expected<void, std::string> request_close_window(const std::string& l) override {
    closed.push_back(l);
    return {};
  }
  std::expected<void, std::string> set_color_scheme(const std::string&, const std::string&) override { return {}; }
  void emit_to(const std::string&, const std::string&, const Json&) override {}
  void emit_matching(const std::string&, const std::string&, const Json&) override {}
  void emit_all(const std::string&, const Json&) override {}
  void send_channel(const std::string&, std::uint64_t, const Json&) override {}
  bool on_main_thread() override { return true; }
  void post(std::function<void()> w) override { w(); }
  bool post_and_wait(std::function<void()> w, std::chrono::milliseconds) override {
    w();
    return true;
  }
  void open_external(const std::string&) override {}
};

Answer run(const char* cmd, Json payload) {
  Answer out = std::unexpected(std::string("no answer"));
  Call c;
  c.cmd = cmd;
  c.payload = std::move(payload);
  c.respond = std::make_shared<Responder>([&](Answer a) { out = std::move(a); });
  EXPECT_TRUE(command_table().dispatch(c));
  return out;
}

TEST(InlineCommands, PanelCloseAndSealedNav) {
  Home home;
  states().clear();
  setup_core_state();
  RecordingShell fake;
  fake.windows = {"studio", "own-page-crit", "own-app-crit", "own-app-wall-w-1", "own-app-wall-w-10"};
  fake.views = {"shell", "sealed-production-lab-2"};
  set_shell(&fake);
  EXPECT_EQ(run("panel_window_close", {{"key", "crit"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.closed, (std::vector<std::string>{"own-page-crit", "own-app-crit"}));
  fake.closed.clear();
  EXPECT_EQ(run("panel_window_close", {{"key", "wall:w-1"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.closed, (std::vector<std::string>{"own-app-wall-w-1"}));
  EXPECT_EQ(run("panel_window_close", {{"key", "studio"}}).error(), "not a panel");

  EXPECT_EQ(run("sealed_nav", {{"id", "-lab"}, {"action", "back"}}).error(), "not a system");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-3"}, {"action", "back"}}).error(), "not open");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-2"}, {"action", "home"}}).error(), "unknown action");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-2"}, {"action", "back"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.scripts, (std::vector<std::string>{"sealed-production-lab-2:if (history.length > 1) history.back()"}));

  fake.views = {};
  EXPECT_EQ(run("set_color_scheme", {{"scheme", "dark"}}).error(), "the studio window is missing");
  set_shell(nullptr);
  states().clear();
}

}  // namespace
