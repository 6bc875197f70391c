// The studio bar's outbox in the real studio against the HTTPS double: a message put in the outbox while the server
// is gone is delivered exactly once when it comes back; a failed delivery shows "It will try again" in the bar's
// outbox panel, with its back-off, and still goes exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "support/outbox_page.gtk.h"
#include "support/outbox_routes.h"

using namespace kelm;
using kelm::testing::invoke_script;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

Json call(StudioRun& run, const std::string& cmd, const Json& args) {
  return kelm::testing::page_call(run, cmd, args);
}

void put(StudioRun& run, const std::string& id, const std::string& text) {
  kelm::testing::put_in_outbox(run, "sam", kelm::testing::class_wall_item(id, text));
}

// The real studio signed in as sam against the double, its outbox served for the core's signed-in user.
class GuiStudioBar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
    studio = std::make_unique<kelm::testing::OutboxStudio>("sam");
    ASSERT_TRUE(studio->ready);
    ASSERT_EQ(call(studio->run, "outbox_user", Json::object()), "sam");
  }
  std::unique_ptr<kelm::testing::OutboxStudio> studio;
};

Json listed(StudioRun& run, const std::string& id) {
  return kelm::testing::outbox_listed(run, "sam", id);
}

TEST_F(GuiStudioBar, OutboxDeliversOnceThroughFailures) {
  StudioRun& run = studio->run;
  OutboxRoutes& routes = studio->routes;
  ASSERT_TRUE(run.pump_until(
      [&] {
        auto r = run.run_js("shell", "return !!document.querySelector('.sbar-field');");
        return r && *r == true;
      },
      20s));

  // Written while the page is offline and the server is gone: nothing leaves, and the page's probe fails too.
  const std::string offline = "5b0f2a9e-6c1d-4e8a-9f3b-2d7c4a1e8b60";
  routes.set_down(true);
  ASSERT_TRUE(run.run_js("shell", "window.dispatchEvent(new Event('offline')); return true;"));
  put(run, offline, "Model review moved to room 4");
  ASSERT_TRUE(run.run_js("shell", "window.dispatchEvent(new Event('online')); return true;"));
  run.pump_for(3s);
  EXPECT_EQ(routes.delivered_with(offline), 0);
  // The server comes back: the page's next probe finds it and the sender delivers the item, once.
  routes.set_down(false);
  ASSERT_TRUE(run.pump_until([&] { return routes.delivered_with(offline) == 1; }, 60s));
  run.pump_for(3s);
  EXPECT_EQ(routes.delivered_with(offline), 1);
  EXPECT_EQ(listed(run, offline), nullptr);

  // A 500: the item waits with its error and a back-off, the panel says it will try again.
  const std::string failing = "0c8e3b57-1a2d-4f6e-8b9c-7d5e4f3a2b10";
  routes.script({OutboxRoutes::failure(500)});
  put(run, failing, "Pin-up at four, bring the section");
  // The connection blips; coming back, the sender looks at the outbox again.
  ASSERT_TRUE(kelm::testing::blip_online(run));
  Json waiting;
  ASSERT_TRUE(run.pump_until(
      [&] {
        waiting = listed(run, failing);
        return waiting.is_object() && waiting.contains("error");
      },
      20s));
  EXPECT_EQ(waiting["tries"], 1);
  double wait = waiting["next"].get<double>() - waiting["at"].get<double>();
  EXPECT_GE(wait, 5000);
  EXPECT_LT(wait, 9000);

  // The person opens the outbox from the bar's action menu, as typed: "/outbox" and Enter.
  auto opened = run.run_js("shell", R"JS(
    const f = document.querySelector('.sbar-field');
    f.focus();
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(f, '/outbox');
    f.dispatchEvent(new Event('input', { bubbles: true }));
    await new Promise((r) => setTimeout(r, 50));
    f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    for (let i = 0; i < 40; i++) {
      const panel = document.querySelector('.sbar-inspector');
      if (panel && panel.innerText.includes('It will try again')) return panel.innerText;
      await new Promise((r) => setTimeout(r, 100));
    }
    return document.querySelector('.sbar-inspector')?.innerText ?? 'no panel';)JS");
  ASSERT_TRUE(opened) << opened.error();
  std::string panel = opened->get<std::string>();
  EXPECT_NE(panel.find("Your outbox"), std::string::npos) << panel;
  EXPECT_NE(panel.find("Not sent yet: scripted failure. It will try again."), std::string::npos) << panel;
  EXPECT_NE(panel.find("Pin-up at four, bring the section"), std::string::npos) << panel;
  std::filesystem::create_directories(std::filesystem::path(KELM_BINARY_DIR) / "screens");
  EXPECT_TRUE(run.save_png("shell", std::filesystem::path(KELM_BINARY_DIR) / "screens" / "studio-bar.png"));

  // After its back-off it goes, once.
  ASSERT_TRUE(run.pump_until([&] { return routes.delivered_with(failing) == 1; }, 60s));
  run.pump_for(2s);
  EXPECT_EQ(routes.delivered_with(failing), 1);
  EXPECT_EQ(routes.attempts_with(failing), 2);

  // A 429 with retry-after, then a dropped connection: two failures, one delivery.
  const std::string slowed = "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";
  routes.script({OutboxRoutes::too_many(1), OutboxRoutes::dropped()});
  put(run, slowed, "Jury at eleven");
  ASSERT_TRUE(kelm::testing::blip_online(run));
  ASSERT_TRUE(run.pump_until([&] { return routes.delivered_with(slowed) == 1; }, 90s));
  run.pump_for(2s);
  EXPECT_EQ(routes.delivered_with(slowed), 1);
  EXPECT_EQ(routes.attempts_with(slowed), 3);
  EXPECT_EQ(routes.refused_repeats(), 0);
}

}  // namespace
