// My batch, Project rounds and the committees in the real studio window, against the course-server double: a batch
// coordinator reads the batch page with its folding sections, sets the project rounds and adds a panel through their
// dialogs; the office reads every batch's rounds, adds a meeting series and sets the unit's next meeting number.
// Buttons, boxes and fields are pressed and typed with XTest; every call goes through the core's gateway.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/office_batch_routes.h"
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
OfficeBatchRoutes* batch = nullptr;

// Opens a folded section by its head, pressed with the real pointer (again if a receipt was over it the first time).
bool open_section(const std::string& id) {
  const std::string body = "return !!document.querySelector('[data-section=\"" + id + "\"] .ob-body');";
  for (int i = 0; i < 3; ++i) {
    if (js(body) == true) return true;
    click_found("document.querySelector('[data-section=\"" + id + "\"] .ob-head')");
    if (wait_for(body, 3s)) return true;
  }
  return false;
}

void become(const std::string& name, const Json& roles) {
  batch->set_caller(name, roles);
  EXPECT_TRUE(kelm::testing::office::roles_changed());
}

class OfficeBatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher Three", Json::array({"coord", "faculty"}));
    batch = new OfficeBatchRoutes(*server);
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "tara", "Teacher Three"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, batch, office, service, server); }
};

TEST_F(OfficeBatch, BatchPageRoundsAndPanel) {
  become("Teacher Three", Json::array({"coord", "faculty"}));
  ASSERT_TRUE(open_office("tt-batch")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-place=\"batch\"] [data-section=\"list\"]');", 60s))
      << page_text();
  // The list and the month's lines need the coordinator: they open under Needs you; the clash is open too.
  EXPECT_TRUE(page_has("BDes 3rd Sem · year 2 · Autumn 2026")) << page_text();
  EXPECT_TRUE(page_has("3 courses · to agree by")) << page_text();
  EXPECT_TRUE(page_has("Waiting for DUGC")) << page_text();
  EXPECT_TRUE(page_has("Guest Teacher · DE 612 Type and Image · weeks 4–5 · 6 days")) << page_text();
  EXPECT_TRUE(page_has("Not placed yet: DE 620")) << page_text();
  EXPECT_EQ(js("return document.querySelector('[data-section=\"clashes\"] .ob-body') !== null;"), true);
  EXPECT_EQ(js("return document.querySelector('[data-section=\"rounds\"] .ob-body') === null;"), true);
  EXPECT_EQ(js("return document.querySelectorAll('.ob-bar').length;"), 2);
  screenshot("office-batch-page");

  // The rounds: one review round and the final jury, set through the dialog.
  ASSERT_TRUE(open_section("rounds"));
  ASSERT_TRUE(page_has("No rounds set for this batch.")) << page_text();
  ASSERT_TRUE(press("Set the rounds"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-rounds-dialog] [data-round=\"1\"]');")) << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('.v3-dialog button')].find((b) => b.textContent === "
               "'Save').disabled;"),
            true);
  set_value("[data-round=\"1\"] input[type=date]", "2026-09-09");
  ASSERT_TRUE(press("Add the final jury", "document.querySelector('[data-rounds-dialog]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-round=\"jury\"]');"));
  set_value("[data-round=\"jury\"] input[type=date]", "2026-11-16");
  set_value("[data-round=\"jury\"] label:nth-of-type(2) input", "2026-11-17");
  screenshot("office-batch-rounds-dialog");
  ASSERT_TRUE(press("Save", "document.querySelector('.v3-dialog')"));
  ASSERT_TRUE(page_has("BDes 3rd Sem's rounds are set")) << page_text();
  Json rounds = batch->rounds();
  ASSERT_EQ(rounds.size(), 2u) << rounds.dump();
  EXPECT_EQ(rounds[0], (Json{{"kind", "review"}, {"n", 1}, {"starts", "2026-09-09"}, {"ends", nullptr}}));
  EXPECT_EQ(rounds[1], (Json{{"kind", "jury"}, {"n", 1}, {"starts", "2026-11-16"}, {"ends", "2026-11-17"}}));
  // The round starts in week 6, whose dates hold 9 September.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-rounds]')?.innerText.includes('week 6');")) << page_text();

  // A panel: three teachers ticked with the pointer, six students.
  ASSERT_TRUE(open_section("panels")) << page_text();
  ASSERT_TRUE(press("Add a panel"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-group-dialog=\"panels\"]');"));
  for (const char* name : {"Teacher One", "Teacher Two", "Guest Teacher"})
    ASSERT_TRUE(
        click_found("[...document.querySelectorAll('[data-group-dialog] .ob-tick')].find((l) => l.textContent === " +
                    Json(name).dump() + ")?.querySelector('input')"))
        << name;
  ASSERT_TRUE(
      wait_for("return document.querySelectorAll('[data-group-dialog] input[type=checkbox]:checked').length === 3;"));
  screenshot("office-batch-panel-dialog");
  ASSERT_TRUE(press("Save", "document.querySelector('.v3-dialog')"));
  ASSERT_TRUE(page_has("Panel 1 saved")) << page_text();
  Json panels = batch->panels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0]["teachers"], Json::array({"Teacher One", "Teacher Two", "Guest Teacher"}));
  EXPECT_EQ(panels[0]["students"], 6);
  ASSERT_TRUE(page_has("1 panel")) << page_text();
  js("document.querySelector('[data-section=\"rounds\"]').scrollIntoView(); return 1;");
  screenshot("office-batch-rounds-set");

  // Every change carried its own idempotency key.
  int changes = 0;
  for (const auto& c : batch->calls())
    if (c.method != "GET") {
      ++changes;
      EXPECT_FALSE(c.key.empty()) << c.path;
    }
  EXPECT_EQ(changes, 2);

  // The open clash handed over to the board: the board opens with DE 612 selected in its inspector.
  ASSERT_TRUE(open_section("clashes"));
  ASSERT_TRUE(press("Open on the board", "document.querySelector('[data-clash=\"o4|o8\"]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.tt-page[data-place=\"board\"].has-insp');", 30s))
      << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('.tt-page.has-insp').innerText.includes('Type and Image');"))
      << page_text();
  screenshot("office-batch-board-handover");
}

TEST_F(OfficeBatch, OfficeReadsRoundsAndNumbersASeries) {
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-rounds")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-all-rounds]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("No rounds yet: MDes 1st Year ID")) << page_text();
  screenshot("office-batch-all-rounds");

  ASSERT_TRUE(open_office("tt-committees")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-series=\"s1\"]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("TFM · Tavrel faculty meeting")) << page_text();
  EXPECT_TRUE(page_has("own numbers, next 12")) << page_text();
  EXPECT_EQ(js("return document.querySelector('[data-next-number]').value;"), "41");
  screenshot("office-committees-list");

  // A new series starts as a discipline meeting, since the faculty meeting exists.
  ASSERT_TRUE(press("Add a series"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-series-dialog]');"));
  EXPECT_EQ(js("return document.querySelector('[data-series-dialog] select').value;"), "discipline");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-series-dialog] [data-field=\"name\"]"));
  kelm::testing::type_text(*run, "BDes faculty meeting");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-field=\"name\"]').value === 'BDes faculty meeting';"))
      << js("return document.querySelector('[data-field=\"name\"]').value;").dump();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-series-dialog] [data-field=\"short\"]"));
  kelm::testing::type_text(*run, "BFM");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-field=\"short\"]').value === 'BFM';"))
      << js("return [document.querySelector('[data-field=\"name\"]').value, "
            "document.querySelector('[data-field=\"short\"]').value];")
             .dump();
  set_value("[data-seat=\"2\"]", "chair");
  screenshot("office-committees-dialog");
  ASSERT_TRUE(press("Save", "document.querySelector('.v3-dialog')"));
  ASSERT_TRUE(page_has("BFM added")) << page_text();
  Json series = batch->series();
  ASSERT_EQ(series.size(), 3u);
  const Json sent = series[2]["sent"];
  EXPECT_EQ(sent["kind"], "discipline");
  EXPECT_EQ(sent["name"], "BDes faculty meeting");
  EXPECT_EQ(sent["notice"], 3);
  EXPECT_EQ(sent["seats"], Json::array({{{"pid", "2"}, {"seat", "chair"}}}));
  EXPECT_FALSE(sent.contains("numbering"));
  ASSERT_TRUE(page_has("BFM · BDes faculty meeting")) << page_text();

  // The shared number: letters typed into the field are dropped.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-next-number]"));
  kelm::testing::press_key(*run, XK_End);
  kelm::testing::press_key(*run, XK_BackSpace);
  kelm::testing::press_key(*run, XK_BackSpace);
  ASSERT_TRUE(wait_for("return document.querySelector('[data-next-number]').value === '';"))
      << js("return document.querySelector('[data-next-number]').value;").dump();
  kelm::testing::type_text(*run, "4a2");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-next-number]').value === '42';"))
      << js("return document.querySelector('[data-next-number]').value;").dump();
  ASSERT_TRUE(press("Save", "document.querySelector('[data-numbering]')"));
  ASSERT_TRUE(page_has("The next meeting is number 42")) << page_text();
  EXPECT_EQ(batch->next_number(), 42);
  screenshot("office-committees-numbered");
}

// The coordinator asks the drafting assistant about an open clash from the batch page: the clash's first offering is
// selected and the ask reaches the double with it. On a narrow window (the page zoomed, as a person with large text
// keeps it) the page reads only: the lane is a list of pieces and the ask is not offered.
TEST_F(OfficeBatch, AskWrennaFromAClashAndTheNarrowLane) {
  // Teacher Four also takes the elective in week 5, in another room: the board holds the hard clash the page names.
  office->add_offering("o8", "DE 801", "Open Elective", "BDes 3rd Sem", "Teacher Four", "Studio 4", 5, 5);
  batch->set_wrenna(true);
  become("Teacher Three", Json::array({"coord", "faculty"}));
  ASSERT_TRUE(open_office("tt-batch")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-clash=\"o4|o8\"]');", 60s)) << page_text();
  ASSERT_TRUE(open_section("clashes"));
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('[data-clash=\"o4|o8\"] button')].some((b) => "
                       "b.textContent === 'Ask Wrenna for ways out');"))
      << page_text();
  ASSERT_TRUE(press("Ask Wrenna for ways out", "document.querySelector('[data-clash=\"o4|o8\"]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-ways-answer=\"ai\"]');", 30s)) << page_text();
  EXPECT_TRUE(page_has("Move DE 612 to weeks 7–9, clear of the elective.")) << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('.tt-page.has-insp')?.innerText.includes('Type and Image');"))
      << page_text();
  int asks = 0;
  for (const auto& c : batch->calls())
    if (c.method == "POST" && c.path == std::string("/terms/") + OfficeRoutes::kTerm + "/wrenna") {
      ++asks;
      EXPECT_EQ(c.body.value("off", ""), "o4") << c.body.dump();
    }
  EXPECT_EQ(asks, 1);
  screenshot("office-batch-ask-wrenna");

  webkit_web_view_set_zoom_level(run->shell().view("shell"), 2.0);
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-lane] .ob-rows');")) << page_text();
  const Json rows = js("return [...document.querySelectorAll('[data-lane] .ob-rows li')].map((li) => li.innerText);");
  EXPECT_TRUE(page_has("On a phone this page reads only.")) << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('[data-clash] button')].some((b) => "
               "b.textContent.startsWith('Ask Wrenna'));"),
            false);
  js("document.querySelector('[data-lane]').scrollIntoView(); return 1;");
  screenshot("office-batch-narrow-lane");
  webkit_web_view_set_zoom_level(run->shell().view("shell"), 1.0);
  ASSERT_TRUE(rows.is_array()) << rows.dump();
  ASSERT_EQ(rows.size(), 3u) << rows.dump();
  EXPECT_EQ(rows[0].get<std::string>().rfind("W1–2", 0), 0u) << rows.dump();
  EXPECT_NE(rows[0].get<std::string>().find("DE 611 Material Studies · Teacher Three"), std::string::npos);
  EXPECT_NE(rows[1].get<std::string>().find("DE 612 Type and Image · Teacher Four"), std::string::npos);
  EXPECT_NE(rows[1].get<std::string>().find("clash"), std::string::npos) << rows.dump();
  EXPECT_EQ(rows[2].get<std::string>().rfind("—", 0), 0u) << rows.dump();
  EXPECT_NE(rows[2].get<std::string>().find("weeks to place"), std::string::npos) << rows.dump();
}

}  // namespace
