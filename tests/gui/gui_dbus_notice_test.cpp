// The real studio and a notification server on a private session bus: a click on a notice brings the studio
// window back and the shell page hears "notice-action".
#include <gtest/gtest.h>

#include "support/fake_notification_server.h"
#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

TEST(NoticeClick, BringsTheStudioBackAndTellsTheShellPage) {
  FakeNotificationServer server;
  StudioRun run;
  ASSERT_TRUE(run.wait_loaded("shell"));
  // The listener has to be in place before the click, as a page event is not repeated for late
  // listeners.
  ASSERT_TRUE(run.run_js("shell", "window.__heard = []; document.addEventListener('kelm:event', (e) => "
                                  "window.__heard.push(JSON.parse(e.detail))); return 1;"));
  auto shown = run.run_js("shell", kelm::testing::invoke_script(
                                       "notify_show", R"({"id":"crit-7","title":"Crit at four","body":"Room 2",)"
                                                      R"("buttons":[{"action":"join","label":"Join"}]})"));
  ASSERT_TRUE(shown) << shown.error();
  ASSERT_TRUE((*shown)["ok"].get<bool>()) << shown->dump();
  // The notice reaches the server over the bus, so wait for it before reading the first entry.
  ASSERT_TRUE(server.wait_for(1));
  auto posted = server.posted().at(0);
  EXPECT_EQ(posted.summary, "Crit at four");

  GtkWindow* studio = run.shell().window("studio");
  ASSERT_NE(studio, nullptr);
  // Hidden first, so that finding the window visible at the end shows that the click brought it
  // back.
  gtk_widget_hide(GTK_WIDGET(studio));
  run.pump_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(gtk_widget_get_visible(GTK_WIDGET(studio)));

  // The server names the button "b:join", while the page must hear the plain action "join" with
  // the notice's own id.
  server.click(posted.server_id, "b:join");
  // A script that fails counts as nothing heard, so the wait below goes on until its limit.
  auto heard = [&] {
    auto r = run.run_js("shell", "return window.__heard.filter((e) => e.event === 'notice-action');");
    return r ? *r : Json::array();
  };
  ASSERT_TRUE(run.pump_until([&] { return !heard().empty(); }));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(studio)));
  auto events = heard();
  // One click must be told once, not repeated.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["payload"], (Json{{"id", "crit-7"}, {"action", "join"}}));
  if (const char* dir = std::getenv("KELM_SCREENSHOT_DIR")) {
    EXPECT_TRUE(run.save_png("shell", std::filesystem::path(dir) / "notice-click.png"));
  }
}

}  // namespace
