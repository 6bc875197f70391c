// The Office's publish review, draft B and the narrow board in the real studio window, signed in as the unit's Head
// against the course-server double. The review reads every kind of check in words; a change is kept in draft A, a
// draft B is made from it and changed on the board, kept as the one draft and published; on a narrow window the board
// reads one batch down the weeks and one week across the batches. One studio start for all of it.
#include <gtest/gtest.h>

#include <chrono>

#include "support/office_page.gtk.h"
#include "support/office_routes.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeRoutes* office = nullptr;

using kelm::testing::office::open_office;

// Whether a button whose text starts with `text` (inside `scope`) is there and enabled.
std::string button_state(const std::string& text, const std::string& scope = "body") {
  Json r = js("const b = [...document.querySelector(" + Json(scope).dump() +
              ")?.querySelectorAll('button') ?? []].find((x) => x.textContent.trim().startsWith(" + Json(text).dump() +
              ")); return b ? (b.disabled ? 'disabled' : 'enabled') : 'none';");
  return r.is_string() ? r.get<std::string>() : "none";
}

// Clicks, with the real pointer, the first enabled button inside `scope` whose text starts with `text`.
bool press(const std::string& text, const std::string& scope = "body") {
  const std::string mark =
      "const b = [...document.querySelector(" + Json(scope).dump() +
      ")?.querySelectorAll('button') ?? []].find((x) => !x.disabled && x.textContent.trim().startsWith(" +
      Json(text).dump() + ")); if (!b) return false; b.scrollIntoView({block: 'center'}); "
      "document.querySelectorAll('[data-press-here]').forEach((x) => x.removeAttribute('data-press-here')); "
      "b.setAttribute('data-press-here', ''); return true;";
  return wait_for(mark, 10s) && kelm::testing::click_element(*run, "[data-press-here]");
}

// Selects a block on the board, moves it a week later in the inspector and keeps the move with a reason.
void keep_a_week_later(const std::string& off) {
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-blk=\"" + off + "\"]');", 60s)) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-blk=\"" + off + "\"]"));
  ASSERT_TRUE(press("Later Week", ".tt-insp")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelector('.tt-insp')?.textContent.includes('Proposed:') ?? false;"))
      << page_text();
  ASSERT_TRUE(kelm::testing::office::set_value(".tt-insp select", "balance"));
  run->pump_for(200ms);
  // The inspector's foot can sit under the studio bar where the pointer would land: pressed as the page's own click.
  ASSERT_TRUE(js("const b = [...document.querySelectorAll('.tt-insp button')].find((x) => x.textContent.trim() === "
                 "'Keep in the draft' && !x.disabled); if (!b) return false; b.click(); return true;") == true)
      << page_text();
}

Json every_kind_of_check() {
  return {{"gated", true},
          {"blockers",
           Json::array({{{"k", "clash"}, {"n", 1}},
                        {{"k", "tenure"}, {"people", {{{"name", "Teacher Five"}, {"until", "2026-09-25"}, {"week", 9}}}}},
                        {{"k", "lists"}, {"agreed", 3}, {"of", 4}, {"waiting", {"MDes 1st Year AN"}}}})},
          {"warnings",
           Json::array({{{"k", "accepted"}, {"n", 1}, {"list", {{{"a", "DE 611"}, {"b", "DE 601"}, {"accepted", "split"}}}}},
                        {{"k", "teacher"}, {"codes", {"DE 704"}}},
                        {{"k", "room"}, {"codes", {"DE 704"}}},
                        {{"k", "jury"}, {"n", 2}, {"of", 5}},
                        {{"k", "exam"},
                         {"list", {{{"kind", "batch"}, {"week", 15}, {"group", "B3"}, {"codes", {"DE 611", "DE 612"}}}}}},
                        {{"k", "notApproved"}, {"list", {{{"title", "Craft Futures"}, {"committee", "confirm"}}}}},
                        {{"k", "code"}, {"titles", {"Sound for Motion"}}},
                        {{"k", "approval"},
                         {"list",
                          {{{"title", "Material Futures"}, {"committee", "DPGC"}, {"state", "returned"}, {"note", "Fewer credits"}}}}},
                        {{"k", "asks"}, {"n", 2}},
                        {{"k", "replied"}, {"n", 1}},
                        {{"k", "booking"}, {"n", 1}, {"list", {{{"place", "Studio 5"}, {"at", "2026-10-05"}, {"code", "DE 801"}}}}}})},
          {"done", Json::array()}};
}

class OfficeReview : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher One", Json::array({"head"}));
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "hema", "Teacher One"));
  }
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, office, service, server); }
};

TEST_F(OfficeReview, EveryBlockDraftBPublishedAndTheNarrowBoard) {
  office->set_checks(every_kind_of_check());
  gtk_window_resize(run->shell().window("studio"), 1360, 860);
  ASSERT_TRUE(open_office("tt-board")) << page_text();
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(500ms);
  keep_a_week_later("o1");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(run->pump_until([] { return office->draft_ops().size() == 1; }, 20s)) << page_text();

  // The review says every kind of check in words, and the blockers hold the publish back.
  ASSERT_TRUE(open_office("tt-review")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelector('.tt-checks')?.textContent.includes('Tenure ends during the term') ?? false;", 30s))
      << page_text();
  const std::string checks = js("return document.querySelector('.tt-checks').innerText;").get<std::string>();
  for (const char* words :
       {"3 things block sending.", "1 clash not settled or accepted.",
        "Tenure ends during the term: Teacher Five (2026-09-25, before Week 9).",
        "Course lists: 3 of 4 batches agreed. Waiting: MDes 1st Year AN.",
        "1 clash accepted with a note: DE 611 / DE 601: The teacher splits the days of that week.",
        "No teacher named: DE 704.", "No room yet: DE 704.", "No exam set yet for 2 of 5 courses",
        "Exam checks: Week 15: B3 has two juries at once: DE 611, DE 612.",
        "Craft Futures (committee to confirm)", "No Dorvik code yet, so students cannot register: Sound for Motion.",
        "Waiting for the committee: Material Futures (DPGC, returned “Fewer credits”).", "2 asks not answered yet.",
        "1 teacher has not confirmed their weeks.", "1 room booking meets the draft's rooms"})
    EXPECT_NE(checks.find(words), std::string::npos) << words << "\n" << checks;
  for (const char* bare : {"notApproved", "booking\n", "approval\n", "tenure\n", "exam\n", "accepted\n"})
    EXPECT_EQ(checks.find(bare), std::string::npos) << bare;
  EXPECT_EQ(button_state("Publish…"), "disabled");
  EXPECT_TRUE(wait_for("return !!document.querySelector('[data-change-card=\"Teacher One\"]');")) << page_text();
  screenshot("office-review-every-block");

  // Draft B, made from A on the what-if place and changed on the board.
  office->set_checks({{"gated", true},
                      {"blockers", Json::array()},
                      {"warnings", Json::array({{{"k", "room"}, {"codes", {"DE 704"}}}})},
                      {"done", Json::array({{{"k", "clash"}}})}});
  ASSERT_TRUE(open_office("tt-whatif")) << page_text();
  ASSERT_TRUE(press("Make Draft B from Draft A", ".tt-whatif")) << page_text();
  ASSERT_TRUE(run->pump_until([] { return office->draft_b_ops().is_array() && office->draft_b_ops().size() == 1; }, 20s))
      << page_text();
  ASSERT_TRUE(press("Edit on the board", "[data-draft=\"B\"]")) << page_text();
  ASSERT_TRUE(wait_for("return !document.querySelector('.tt-whatif') && !!document.querySelector('[data-blk=\"o2\"]');", 30s))
      << page_text();
  keep_a_week_later("o2");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(run->pump_until([] { return office->draft_b_ops().is_array() && office->draft_b_ops().size() == 2; }, 20s))
      << page_text();
  EXPECT_EQ(office->draft_ops().size(), 1u);
  EXPECT_EQ(office->draft_b_ops().back()["off"], "o2");

  // Kept as the one draft, then published.
  ASSERT_TRUE(open_office("tt-whatif")) << page_text();
  ASSERT_TRUE(press("Keep this one", "[data-draft=\"B\"]")) << page_text();
  ASSERT_TRUE(run->pump_until([] { return office->draft_b_ops().is_null() && office->draft_ops().size() == 2; }, 20s))
      << page_text();
  ASSERT_TRUE(open_office("tt-review")) << page_text();
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Publish…' && !b.disabled);", 30s))
      << page_text();
  ASSERT_TRUE(press("Publish…", ".tt-review"));
  ASSERT_TRUE(press("Publish with these warnings", ".v3-dialog")) << page_text();
  ASSERT_TRUE(run->pump_until([] { return office->published_ops().size() == 2; }, 20s)) << page_text();
  EXPECT_TRUE(office->draft_ops().empty());
  const std::string offs = office->published_ops()[0]["off"].get<std::string>() + office->published_ops()[1]["off"].get<std::string>();
  EXPECT_EQ(offs, "o1o2");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.tt-publine');", 10s)) << page_text();
  screenshot("office-draft-b-published");

  // The board's page zoomed, as a person with large text keeps it, and the window made a little narrower: the board
  // reads narrow; one batch down the weeks, then one week across the batches.
  ASSERT_TRUE(open_office("tt-board")) << page_text();
  webkit_web_view_set_zoom_level(run->shell().view("shell"), 2.0);
  gtk_window_resize(run->shell().window("studio"), 1280, 860);
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-narrow=\"batch\"]');", 30s))
      << js("return window.innerWidth;").dump() << page_text();
  EXPECT_TRUE(page_has("weeks run down the page.", 10s));
  EXPECT_TRUE(wait_for("return document.querySelectorAll('.tt-narrow-list li').length > 0;")) << page_text();
  js("document.querySelector('[data-narrow]').scrollIntoView(); return 1;");
  screenshot("office-board-narrow-batch");
  ASSERT_TRUE(kelm::testing::office::set_value("[data-narrow-batch]", "BDes 3rd Sem"));
  EXPECT_TRUE(wait_for("return !!document.querySelector('[data-narrow-off=\"o3\"]');")) << page_text();
  // Zoomed, the pointer's screen position and the page's differ: the switch and the course take the page's own click.
  ASSERT_TRUE(js("const b = [...document.querySelectorAll('.tt-narrow [role=radiogroup] button')].find((x) => "
                 "x.textContent.trim() === 'One week'); if (!b) return false; b.click(); return true;") == true)
      << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-narrow=\"week\"]');")) << page_text();
  EXPECT_TRUE(page_has("Week 3", 10s));
  ASSERT_TRUE(js("document.querySelector('[data-narrow-off]').click(); return true;") == true);
  EXPECT_TRUE(wait_for("return !!document.querySelector('.tt-insp, [aria-pressed=\"true\"]');")) << page_text();
  js("document.querySelector('[data-narrow]').scrollIntoView(); return 1;");
  screenshot("office-board-narrow-week");
  webkit_web_view_set_zoom_level(run->shell().view("shell"), 1.0);
  gtk_window_resize(run->shell().window("studio"), 1360, 860);
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-narrow]');")) << page_text();
}

}  // namespace KELM_FILE_LOCAL
