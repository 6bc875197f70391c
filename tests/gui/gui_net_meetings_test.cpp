// The Office's meetings in the real studio window, against the course-server double: the chair plans a meeting,
// puts an item with two papers of one name on its agenda, holds it with attendance, notes and a decision, drafts
// the minutes and sends them out; a member suggests a correction, and once the window has closed the chair takes it
// in. Both papers are saved and kept on disk under the cleaned name. Buttons are pressed and words typed with XTest;
// every call goes through the core's gateway.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/meetings_routes.h"
#include "support/office_more_routes.h"
#include "support/office_routes.h"
#include "support/office_page.gtk.h"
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
MeetingsRoutes* meetings = nullptr;

// Presses until the page says `said`: a press right after a tab changes can land while the page is still moving.
// Used only where pressing twice does no harm.
bool press_until(const std::string& text, const std::string& scope, const std::string& said) {
  for (int i = 0; i < 3; ++i) {
    if (press(text, scope) && page_has(said, 8s)) return true;
  }
  return false;
}

void become(const std::string& name, const Json& roles, bool chair, bool secretary) {
  more->set_caller(name, roles);
  meetings->set_caller(name, chair, secretary);
  EXPECT_TRUE(kelm::testing::office::roles_changed());
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Meetings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher One", Json::array({"head"}));
    more = new OfficeMoreRoutes(*server);
    meetings = new MeetingsRoutes(*server);
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "hema", "Teacher One"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, meetings, more, office, service, server); }
};

TEST_F(Meetings, PlannedHeldMinutedAndCorrected) {
  namespace fs = std::filesystem;
  become("Teacher One", Json::array({"head"}), true, false);
  ASSERT_TRUE(open_office("tt-meetings")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-meetings]');", 60s)) << page_text();
  EXPECT_TRUE(page_has("No meetings planned yet.")) << page_text();

  // Planned for today in the seminar room.
  ASSERT_TRUE(press("Plan a meeting"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-plan] [data-day]');")) << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('button')].find((b) => b.textContent === 'Plan it')?.disabled;"),
            true);
  set_value("[data-plan] [data-day]", "2026-08-20");
  set_value("[data-plan] select:last-of-type", "sem");
  js("const s = [...document.querySelectorAll('[data-plan] select')].pop(); "
     "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, 'sem'); "
     "s.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
  screenshot("meetings-plan");
  ASSERT_TRUE(press("Plan it"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-meeting-page=\"1\"]');")) << page_text();
  EXPECT_TRUE(page_has("DFM 1 is planned.")) << page_text();
  EXPECT_TRUE(page_has("The room is booked.")) << page_text();
  Json plan = meetings->calls();
  EXPECT_EQ(meetings->meeting(1)["roomKey"], "sem");

  // The agenda: an item with two papers of the same name.
  ASSERT_TRUE(press("Before", "document.querySelector('[role=tablist]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-item-title]');")) << page_text();
  ASSERT_TRUE(type_found("document.querySelector('[data-item-title]')", "Studio keys"));
  ASSERT_TRUE(press("Add to the agenda"));
  ASSERT_TRUE(page_has("Added to the agenda.")) << page_text();
  ASSERT_TRUE(page_has("3. Studio keys")) << page_text();
  const int item = meetings->meeting(1)["items"][2]["id"];
  for (const char* content : {"first paper", "second paper, longer"}) {
    const size_t before = meetings->meeting(1)["items"][2]["papers"].size();
    js("const i = document.querySelector('[data-attach=\"" + std::to_string(item) +
       "\"]'); const t = new DataTransfer(); t.items.add(new File([" + Json(std::string(content)).dump() +
       "], '../budget/Agenda paper.pdf', {type: 'application/pdf'})); i.files = t.files; "
       "i.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
    ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-item=\"" + std::to_string(item) +
                         "\"] [data-paper]').length === " + std::to_string(before + 1) + ";"))
        << page_text();
  }
  ASSERT_TRUE(page_has("../budget/Agenda paper.pdf (1 KB)")) << page_text();
  screenshot("meetings-before");

  const fs::path folder = fs::path(std::getenv("HOME")) / "Documents" / "Kelm Studio" / "Meeting papers";
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(click_found("document.querySelectorAll('[data-paper]')[" + std::to_string(n) + "]"));
    ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-receipt]').length > 0 && "
                         "[...document.querySelectorAll('[data-receipt]')].some((r) => r.innerText.includes('" +
                         (folder / (n == 0 ? "budget-Agenda-paper.pdf" : "budget-Agenda-paper-2.pdf")).string() +
                         "'));"))
        << page_text();
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"budget-Agenda-paper-2.pdf", "budget-Agenda-paper.pdf"}));
  EXPECT_EQ(read_file(folder / "budget-Agenda-paper.pdf"), "first paper");
  EXPECT_EQ(read_file(folder / "budget-Agenda-paper-2.pdf"), "second paper, longer");
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("HOME")) / "Documents" / "Kelm Studio" / "budget"));

  // During: attendance, notes and the decision, then held.
  ASSERT_TRUE(press("During", "document.querySelector('[role=tablist]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-att=\"1\"]');")) << page_text();
  set_value("[data-att=\"1\"]", "present");
  ASSERT_TRUE(page_has("1 here, 0 on the call, 0 apologies, of 4 members.")) << page_text();
  set_value("[data-att=\"2\"]", "apologies");
  ASSERT_TRUE(page_has("1 here, 0 on the call, 1 apologies, of 4 members.")) << page_text();
  const std::string card = "document.querySelector('[data-notes=\"" + std::to_string(item) + "\"]')";
  ASSERT_TRUE(type_found(card + ".querySelectorAll('textarea')[0]", "Keys go missing at night"));
  ASSERT_TRUE(type_found(card + ".querySelectorAll('textarea')[1]", "The office keeps the keys"));
  set_value("[data-notes=\"" + std::to_string(item) + "\"] select", "decided");
  ASSERT_TRUE(press("Keep", card));
  ASSERT_TRUE(page_has("Kept.")) << page_text();
  EXPECT_EQ(meetings->meeting(1)["items"][2]["decision"], "The office keeps the keys");
  EXPECT_EQ(meetings->meeting(1)["items"][2]["state"], "decided");
  screenshot("meetings-during");
  ASSERT_TRUE(press("Mark the meeting held"));
  ASSERT_TRUE(page_has("The meeting is marked held.")) << page_text();

  // After: the minutes drafted and sent out.
  ASSERT_TRUE(press("After", "document.querySelector('[role=tablist]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-draft]');")) << page_text();
  ASSERT_TRUE(press_until("Draft the minutes", "document.querySelector('[data-draft]')", "The minutes are drafted."))
      << page_text();
  ASSERT_TRUE(page_has("Present: Teacher One. Apologies: Teacher Two.")) << page_text();
  ASSERT_TRUE(press("Send out for corrections"));
  ASSERT_TRUE(page_has("The minutes went to 4 members for corrections.")) << page_text();
  EXPECT_EQ(meetings->meeting(1)["minutes"], "out");
  screenshot("meetings-minutes-out");

  // A member suggests a correction of the line, on the last day of the window.
  become("Teacher Two", Json::array({"coord"}), false, false);
  ASSERT_TRUE(kelm::testing::click_element(*run, ".mt-back"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-meeting=\"1\"]');", 60s)) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-meeting=\"1\"]"));
  ASSERT_TRUE(press("Suggest a correction")) << page_text();
  ASSERT_TRUE(type_found("document.querySelector('[data-fix] textarea')", "The office keeps the studio keys"));
  ASSERT_TRUE(press("Send the correction"));
  ASSERT_TRUE(page_has("Your correction went to the chair.")) << page_text();
  ASSERT_TRUE(page_has("Correction sent")) << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Suggest a correction');"),
            false);
  ASSERT_EQ(meetings->meeting(1)["corrections"].size(), 1u);
  EXPECT_EQ(meetings->meeting(1)["corrections"][0]["by"], "Teacher Two");
  screenshot("meetings-correction-sent");

  // The day after the window, the chair takes the correction in.
  meetings->set_today("2026-08-21");
  become("Teacher One", Json::array({"head"}), true, false);
  ASSERT_TRUE(kelm::testing::click_element(*run, ".mt-back"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-meeting=\"1\"]');", 60s)) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-meeting=\"1\"]"));
  ASSERT_TRUE(page_has("Members may suggest corrections") == false || page_has("Corrections closed")) << page_text();
  ASSERT_TRUE(press("Take it in…")) << page_text();
  // The field starts with the line as it reads now; the chair writes it as the correction asks.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-corrections] textarea')?.value === "
                       "'The office keeps the keys';"));
  set_value("[data-corrections] textarea", "The office keeps the studio keys");
  ASSERT_TRUE(press("Take it in", "document.querySelector('[data-corrections]')"));
  ASSERT_TRUE(page_has("Taken in.")) << page_text();
  ASSERT_TRUE(page_has("The office keeps the studio keys")) << page_text();
  EXPECT_EQ(meetings->meeting(1)["lines"][0]["words"], "The office keeps the studio keys");
  EXPECT_EQ(meetings->meeting(1)["lines"][0]["state"], "corrected");
  EXPECT_TRUE(page_has("Corrected")) << page_text();
  js("document.querySelector('[data-minutes]').scrollIntoView(); return 1;");
  screenshot("meetings-corrected");
}

}  // namespace
