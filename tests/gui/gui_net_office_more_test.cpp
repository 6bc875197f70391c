// The Office around the board in the real studio window, against the course-server double: the Head brings in a
// term data file of 600 sessions (a dry run, then for real); a teacher confirms the weeks of one course and asks
// for a change to another in their own words, which reaches the office's list of asks; a teacher claims a role and
// the Head grants it. Buttons are pressed and words typed with XTest; every call goes through the core's gateway.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/office_more_routes.h"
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
OfficeMoreRoutes* more = nullptr;

// The import calls the double received, in order.
std::vector<OfficeMoreRoutes::Call> imports() {
  std::vector<OfficeMoreRoutes::Call> out;
  for (auto& c : more->calls())
    if (c.path == "/import") out.push_back(c);
  return out;
}

// The Office caller changes: the page reads the identity again, as after a new sign-in to the Office.
void become(const std::string& name, const Json& roles) {
  more->set_caller(name, roles);
  EXPECT_TRUE(kelm::testing::office::roles_changed());
}

// A made-up term of `sessions` studio blocks over 24 batches, 80 teachers and 40 rooms, the same every time.
std::string term_file(int sessions) {
  Json offerings = Json::array();
  unsigned seed = 11;
  auto rand = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  for (int i = 1; i <= sessions; ++i) {
    const int w = 1 + rand(12);
    offerings.push_back({{"id", "s" + std::to_string(i)},
                         {"code", "DE " + std::to_string(2000 + i)},
                         {"title", "Course " + std::to_string(i)},
                         {"groups", {"Batch " + std::to_string(1 + rand(24))}},
                         {"fac", {"Teacher " + std::to_string(1 + rand(80))}},
                         {"venues", {"Room " + std::to_string(1 + rand(40))}},
                         {"w", w},
                         {"we", w + rand(4)}});
  }
  Json groups = Json::array(), people = Json::array(), weeks = Json::array();
  for (int g = 1; g <= 24; ++g) groups.push_back({{"id", "Batch " + std::to_string(g)}});
  for (int t = 1; t <= 80; ++t) people.push_back("Teacher " + std::to_string(t));
  for (int n = 1; n <= 16; ++n) weeks.push_back({{"n", n}});
  return Json{{"dept", {{"key", OfficeRoutes::kUnit}}},
              {"term", {{"id", "spring-2027"}, {"name", "Spring 2027"}}},
              {"offerings", offerings},
              {"groups", groups},
              {"people", people},
              {"weeks", weeks},
              {"events", Json::array({{{"s", "2027-01-26"}, {"title", "Republic Day"}}})}}
      .dump();
}

class OfficeMore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher One", Json::array({"head"}));
    more = new OfficeMoreRoutes(*server);
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "hema", "Teacher One"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, more, office, service, server); }
};

TEST_F(OfficeMore, TermSheetDryRunThenBroughtIn) {
  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-setup")) << page_text();
  // School setup opens on its Names tab for the Head; the term data file has its own tab.
  ASSERT_TRUE(wait_for(
      "return [...document.querySelectorAll('[role=tab]')].some((t) => t.textContent === 'Term data file');", 60s))
      << page_text();
  ASSERT_TRUE(press("Term data file"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-term-file]');", 60s)) << page_text();

  // The person's choice in the system's file chooser, set on the page's file field as the chooser would.
  const std::string text = term_file(600);
  Json set =
      js("const i = document.querySelector('[data-term-file]'); const t = new DataTransfer(); "
         "t.items.add(new File([" +
         Json(text).dump() +
         "], 'spring-2027.json', {type: 'application/json'})); "
         "i.files = t.files; i.dispatchEvent(new Event('change', {bubbles: true})); return true;");
  ASSERT_EQ(set, true);
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-counts]');")) << page_text();
  EXPECT_TRUE(page_has("600")) << page_text();
  // Nothing was sent while the file was only read here, and bringing it in waits for a dry run.
  EXPECT_EQ(imports().size(), 0u);
  EXPECT_EQ(
      js("return [...document.querySelectorAll('button')].find((b) => b.textContent === 'Bring it in')?.disabled;"),
      true);
  screenshot("office-more-import-chosen");

  ASSERT_TRUE(press("Check the file"));
  ASSERT_TRUE(page_has("A new term: Spring 2027. Nothing of it is in yet.")) << page_text();
  Json ms = js("return Number(document.documentElement.dataset.importDryMs);");
  std::printf("[figure] term sheet of 600 sessions: dry run %s ms from the press to the answer read\n",
              ms.dump().c_str());
  ASSERT_EQ(imports().size(), 1u);
  EXPECT_EQ(imports()[0].body.value("dry", false), true);
  EXPECT_FALSE(imports()[0].key.empty());
  EXPECT_EQ(more->imported_offerings(), -1);
  screenshot("office-more-import-dry-run");

  ASSERT_TRUE(press("Bring it in"));
  ASSERT_TRUE(page_has("Brought in Spring 2027")) << page_text();
  EXPECT_TRUE(page_has("600 added to the draft")) << page_text();
  EXPECT_EQ(more->imported_offerings(), 600);
  ASSERT_EQ(imports().size(), 2u);
  EXPECT_FALSE(imports()[1].body.contains("dry"));
  EXPECT_NE(imports()[1].key, imports()[0].key);
  screenshot("office-more-import-brought-in");
}

TEST_F(OfficeMore, TeacherConfirmsWeeksAndAsksForAChange) {
  become("Teacher Two", Json::array({"faculty"}));
  ASSERT_TRUE(open_office("tt-my")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-course=\"o2\"]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("2 of 2 still to confirm")) << page_text();
  screenshot("office-more-my-timetable");

  ASSERT_TRUE(press("Confirm weeks 5–7", "document.querySelector('[data-course=\"o2\"]')"));
  ASSERT_TRUE(page_has("Confirmed weeks 5–7. The timetable coordinator sees it now.")) << page_text();
  EXPECT_EQ(more->courses()[0]["state"], "confirmed");

  // The ask is written in the studio bar, to the timetable coordinator about the course.
  ASSERT_TRUE(press("Ask for a change", "document.querySelector('[data-course=\"o3\"]')"));
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field')?.placeholder === 'Which weeks would suit you "
                       "better? (no need to say why)';"))
      << page_text();
  ASSERT_TRUE(send_in_bar("weeks 3 to 4 would suit me better")) << page_text();
  ASSERT_TRUE(page_has("Change asked. The timetable coordinator sees it on their Today")) << page_text();

  // The ask is on the office's list, with the weeks read from the teacher's words.
  Json asks = more->asks();
  ASSERT_EQ(asks.size(), 1u) << asks.dump();
  EXPECT_EQ(asks[0]["off"], "o3");
  EXPECT_EQ(asks[0]["weeks"], Json::array({3, 4}));
  EXPECT_EQ(asks[0]["text"], "weeks 3 to 4 would suit me better");
  EXPECT_EQ(asks[0]["name"], "Teacher Two");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-course=\"o3\"]')?.dataset.state === 'asked';"));
  screenshot("office-more-my-timetable-asked");

  // The Head finds it among the asks to answer on Office today's status panel, and answers it.
  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-today")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-status-panel] [data-ask]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("Teacher Two · DE 611")) << page_text();
  EXPECT_TRUE(page_has("“weeks 3 to 4 would suit me better”")) << page_text();
  const std::string ask = "[data-ask=\"" + asks[0]["id"].get<std::string>() + "\"]";
  ASSERT_TRUE(kelm::testing::click_element(*run, ask + " textarea"));
  kelm::testing::type_text(*run, "Weeks 3 to 4 are yours");
  ASSERT_TRUE(wait_for("return document.querySelector('" + ask + " textarea')?.value === 'Weeks 3 to 4 are yours';"));
  ASSERT_TRUE(press("Mark answered", "document.querySelector('" + ask + "')"));
  ASSERT_TRUE(page_has("Answered. Teacher Two is told in the Inbox.")) << page_text();
  EXPECT_EQ(more->asks()[0]["state"], "answered");
  EXPECT_EQ(more->asks()[0]["reply"], "Weeks 3 to 4 are yours");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-status-panel] [data-step=\"confirm\"]');"));
  js("document.querySelector('[data-status-panel]').scrollIntoView(); return 1;");
  screenshot("office-more-status-panel");
}

TEST_F(OfficeMore, RoleClaimedAndGranted) {
  become("Teacher Two", Json::array({"faculty"}));
  ASSERT_TRUE(open_office("tt-my")) << page_text();
  ASSERT_TRUE(wait_for(
      "return [...document.querySelectorAll('[role=tab]')].some((t) => t.textContent === 'Claim a role');", 60s))
      << page_text();
  ASSERT_TRUE(press("Claim a role"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-claim-form] textarea');")) << page_text();
  js("const f = document.querySelector('[data-claim-form]'); const s = f.querySelectorAll('select'); "
     "const set = (el, v) => { Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(el, v); "
     "el.dispatchEvent(new Event('change', {bubbles: true})); }; set(s[0], 'coord'); return 1;");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-claim-form] select').length === 2;"));
  js("const s = document.querySelectorAll('[data-claim-form] select')[1]; "
     "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, 'BDes'); "
     "s.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
  // The whole reason is in the field before it is sent: keys reach a loaded page one by one.
  ASSERT_TRUE(kelm::testing::type_into(*run, "[data-claim-form] textarea", "I coordinate the BDes studios"))
      << page_text();
  ASSERT_TRUE(press("Claim it"));
  ASSERT_TRUE(page_has("You claimed the Programme coordinator role")) << page_text();
  ASSERT_EQ(more->claims().size(), 1u);
  EXPECT_EQ(more->claims()[0]["programme"], "BDes");
  EXPECT_EQ(more->claims()[0]["reason"], "I coordinate the BDes studios");
  // The teacher's own claim never offers Confirm.
  EXPECT_EQ(
      js("return [...document.querySelectorAll('[data-claims] button')].some((b) => b.textContent === 'Confirm');"),
      false);
  screenshot("office-more-claim-made");

  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-people")) << page_text();
  ASSERT_TRUE(page_has("Claims (1 to answer)", 60s)) << page_text();
  ASSERT_TRUE(page_has("Teacher Two claims a role: Programme coordinator · BDes")) << page_text();
  screenshot("office-more-claim-to-answer");
  ASSERT_TRUE(press("Confirm", "document.querySelector('[data-claims]')"));
  ASSERT_TRUE(page_has("Teacher Two is now Programme coordinator")) << page_text();
  EXPECT_EQ(more->claims()[0]["state"], "confirmed");
  ASSERT_EQ(more->holders().size(), 2u);
  EXPECT_EQ(more->holders()[1]["role"], "coord");

  ASSERT_TRUE(press("Who has a role"));
  ASSERT_TRUE(
      wait_for("return !!document.querySelector('[data-holders]') && "
               "document.querySelector('[data-holders]').innerText.includes('Teacher Two');"))
      << page_text();
  ASSERT_TRUE(press("Who can do what"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-cell-panel]');")) << page_text();
  screenshot("office-more-roles");
}

// The office exports August's sheet twice: the name the server gave is cleaned, and the second file is numbered
// instead of replacing the first.
TEST_F(OfficeMore, VisitingSheetKeepsEachExport) {
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-visit")) << page_text();
  ASSERT_TRUE(page_has("Guest Teacher", 60s)) << page_text();
  ASSERT_TRUE(press("Export the sheet"));
  ASSERT_TRUE(page_has("The sheet for accounts: 1 visiting teachers")) << page_text();
  Json first = js("return document.querySelector('[data-said]').innerText;");
  ASSERT_TRUE(press("Export the sheet"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-said]')?.innerText !== " + first.dump() + ";"))
      << page_text();
  EXPECT_TRUE(page_has("The sheet for accounts: 1 visiting teachers")) << page_text();
  screenshot("office-more-visiting");

  namespace fs = std::filesystem;
  const fs::path folder = fs::path(std::getenv("HOME")) / "Documents" / "Kelm Studio" / "Office exports";
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u) << folder;
  for (const auto& n : names) EXPECT_EQ(n.find('/'), std::string::npos) << n;
  EXPECT_NE(names[0], names[1]);
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("HOME")) / "Documents" / "Kelm Studio" / "accounts"));
}

}  // namespace
