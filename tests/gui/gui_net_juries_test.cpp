// Juries in the real studio window, against the course-server double: a batch coordinator starts a stage
// presentation over two days, plans three panels with a juror each, books rooms through the check list's fix and
// sends it; then shares a panel's work, opens its live day, starts it, and sees the day read again by itself when
// another juror moves to the next student. Files handed in keep both copies when opened twice. A second case times
// the first draw of the plan tab with 9 panels and 120 students.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/jury_routes.h"
#include "support/office_page.gtk.h"
#include "support/office_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

using namespace kelm::testing::shell;
using namespace kelm::testing::office;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeRoutes* office = nullptr;
JuryRoutes* juries = nullptr;

int calls_to(const std::string& method, const std::string& path) {
  int n = 0;
  for (const auto& c : juries->calls())
    if (c.method == method && c.path == path) ++n;
  return n;
}

class Juries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher Two", Json::array({"coord"}));
    juries = new JuryRoutes(*server, 9);
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "ravi", "Teacher Two"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, juries, office, service, server); }
};

TEST_F(Juries, PlannedOverTwoDaysWithThreePanelsSentAndItsDayRefreshed) {
  ASSERT_TRUE(open_office("tt-juries")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-start-form]');", 60s)) << page_text();
  screenshot("juries-start");
  set_value("[data-start-form] select:nth-of-type(1)", "P1");
  js("const s = [...document.querySelectorAll('[data-start-form] select')].find((x) => "
     "[...x.options].some((o) => o.value === 'jury')); s.setAttribute('data-round', ''); return 1;");
  set_value("[data-round]", "jury");
  ASSERT_TRUE(page_has("Days"));
  ASSERT_TRUE(press("Start P1"));
  ASSERT_TRUE(page_has("P1 started")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-panel=\"2\"]');")) << page_text();
  EXPECT_EQ(juries->jury()["days"].size(), 2u);

  ASSERT_TRUE(press("Add a panel"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-panel=\"3\"]');")) << page_text();
  ASSERT_TRUE(page_has("Panel added"));
  const char* names[] = {"Asha Menon", "Ravi Kulkarni", "Meera Iyer"};
  for (int i = 0; i < 3; ++i) {
    const std::string panel = "[data-panel=\"" + std::to_string(i + 1) + "\"] [data-add-juror]";
    ASSERT_TRUE(wait_for("const s = document.querySelector(" + Json(panel).dump() + "); return !!s && !s.disabled;"));
    set_value(panel, names[i]);
    ASSERT_TRUE(page_has(std::string(names[i]) + " added to the panel")) << page_text();
  }
  // Every panel has its juror, who chairs it; the rooms are the one check left.
  ASSERT_TRUE(page_has("3 panels have no room.")) << page_text();
  ASSERT_TRUE(press("Book rooms for all"));
  ASSERT_TRUE(page_has("Every panel has jurors") || page_has("Fixed")) << page_text();
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-check=\"room-none\"]');")) << page_text();
  ASSERT_TRUE(page_has("Tells 3 jurors and 9 students")) << page_text();
  js("document.querySelector('[data-fold=\"order\"] button').click(); return 1;");
  ASSERT_TRUE(page_has("Studio 1")) << page_text();
  screenshot("juries-plan");

  ASSERT_TRUE(press("Send to jurors and students"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-sent-line]');")) << page_text();
  EXPECT_EQ(juries->jury()["state"], "sent");
  EXPECT_EQ(calls_to("POST", "/juries/7/send"), 1);
  screenshot("juries-sent");

  ASSERT_TRUE(press("Hand-ins and sharing"));
  ASSERT_TRUE(press("Share Panel 1"));
  ASSERT_TRUE(page_has("Panel 1's work shared")) << page_text();
  ASSERT_TRUE(press("Jury days"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-open-day=\"1\"]');")) << page_text();
  screenshot("juries-days");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-open-day=\"1\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-day]');")) << page_text();
  ASSERT_TRUE(press("Start"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-now-name]')?.innerText === 'Student 1';")) << page_text();
  ASSERT_TRUE(page_has("next: Student 4 at 10:30")) << page_text();

  // Another juror moves on from their own screen; the open day reads itself again within its 20 s.
  const int reads = calls_to("GET", "/juries/7/panels/1/day");
  juries->next_elsewhere(1);
  ASSERT_TRUE(wait_for("return document.querySelector('[data-now-name]')?.innerText === 'Student 4';", 30s))
      << page_text();
  EXPECT_GT(calls_to("GET", "/juries/7/panels/1/day"), reads);
  screenshot("juries-live-day");

  // Notes on the student presenting now.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-note]"));
  kelm::testing::type_text(*run, "Clear story");
  ASSERT_TRUE(press("Save my notes"));
  ASSERT_TRUE(page_has("Notes saved")) << page_text();
  EXPECT_EQ(calls_to("PUT", "/juries/7/notes/s4"), 1);

  // The same handed-in file opened twice: both copies stay, under a cleaned name.
  ASSERT_TRUE(press("Open ../report/final report.pdf"));
  ASSERT_TRUE(page_has("Saved ../report/final report.pdf")) << page_text();
  Json first = js("return document.querySelector('[data-notes] [data-receipt]').innerText;");
  ASSERT_TRUE(press("Open ../report/final report.pdf"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-notes] [data-receipt]')?.innerText !== " + first.dump() + ";"))
      << page_text();
  screenshot("juries-notes");
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(std::getenv("HOME")) / "Documents" / "Kelm Studio" / "Jury work";
  std::vector<std::string> files;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
  ASSERT_EQ(files.size(), 2u) << folder;
  EXPECT_NE(files[0], files[1]);
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("HOME")) / "Documents" / "Kelm Studio" / "report"));
}

// The plan tab's first draw with 9 panels and 120 students, from opening the place to every panel drawn.
TEST_F(Juries, PlanTabOfNinePanelsFirstDraw) {
  auto* big = new JuryRoutes(*server, 120);  // registered last, so it answers from now on
  big->seed(9);
  juries = big;
  ASSERT_TRUE(open_office("tt-today")) << page_text();
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-juries]');", 30s));
  std::vector<double> ms;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(open_office("tt-juries")) << page_text();
    ASSERT_TRUE(
        wait_for("return document.querySelectorAll('[data-plan] [data-panel]').length === 9 && "
                 "document.querySelectorAll('[data-student]').length === 120;",
                 60s))
        << page_text();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    ASSERT_TRUE(open_office("tt-today")) << page_text();
    ASSERT_TRUE(wait_for("return !document.querySelector('[data-juries]');", 30s));
  }
  std::sort(ms.begin(), ms.end());
  std::printf("jury plan tab, 9 panels, 120 students, first draw (ms): %.0f %.0f %.0f\n", ms[0], ms[1], ms[2]);
  ASSERT_TRUE(open_office("tt-juries")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-plan] [data-panel]').length === 9;", 60s));
  screenshot("juries-plan-nine-panels");
}

}  // namespace
