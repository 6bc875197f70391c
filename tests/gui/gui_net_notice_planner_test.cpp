// The notice planner in the real studio, signed in against the HTTPS double, with a notification server on the test's
// own session bus: a jury about to start on the person's desk is posted once as a notice, and a click on it brings the
// studio back on the Live place.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "support/fake_notification_server.h"
#include "support/outbox_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

std::string local_text(std::time_t t, const char* format) {
  std::tm tm = *std::localtime(&t);
  char buf[16];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

TEST(GuiNoticePlanner, AJuryAboutToStartIsPostedAndItsClickOpensLive) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  FakeNotificationServer notices;
  kelm::testing::OutboxStudio studio("sam");
  ASSERT_TRUE(studio.ready);
  StudioRun& run = studio.run;

  // The desk names a jury five minutes from now: "soon", so the planner's next run posts it.
  std::time_t start = std::time(nullptr) + 5 * 60;
  Json coming = Json::array({{{"id", "jury-9"},
                              {"kind", "jury"},
                              {"date", local_text(start, "%Y-%m-%d")},
                              {"time", local_text(start, "%H:%M")},
                              {"course", "design-101"},
                              {"courseTitle", "Design 101"},
                              {"title", "Stool jury"}}});
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/home", [&](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.body = Json{{"today", ""}, {"coming", coming}}.dump();
    return std::optional<CourseServer::Answer>(a);
  });
  kelm::testing::shell_js(run, "window.dispatchEvent(new Event('kelm-desk-changed')); return 1;");

  ASSERT_TRUE(run.pump_until([&] { return !notices.posted().empty(); }, 30s)) << "no notice was posted";
  auto posted = notices.posted().at(0);
  EXPECT_EQ(posted.summary, "Stool jury");
  EXPECT_NE(posted.body.find("Design 101"), std::string::npos) << posted.body;
  // A jury carries no button: only the notice itself can be clicked.
  EXPECT_EQ(posted.actions, (std::vector<std::string>{"default", ""})) << ::testing::PrintToString(posted.actions);

  // The planner remembers what it showed: a second run posts nothing new.
  kelm::testing::shell_js(run, "window.dispatchEvent(new Event('kelm-desk-changed')); return 1;");
  run.pump_for(2s);
  EXPECT_EQ(notices.posted().size(), 1u);

  GtkWindow* window = run.shell().window("studio");
  ASSERT_NE(window, nullptr);
  gtk_widget_hide(GTK_WIDGET(window));
  run.pump_for(100ms);
  notices.click(posted.server_id, "default");
  ASSERT_TRUE(run.pump_until([&] { return gtk_widget_get_visible(GTK_WIDGET(window)); }, 10s));
  EXPECT_TRUE(kelm::testing::wait_shell_js(run, "return !!document.querySelector('[data-place=live].is-here');"))
      << kelm::testing::shell_js(run, "return document.querySelector('.content')?.innerText ?? '';").dump();
  EXPECT_TRUE(run.save_screen("notice-planner-live"));
}

}  // namespace
