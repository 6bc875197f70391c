// The Office's agency, rules library, handovers, the person's own day and New accounts in the real studio window,
// signed in as a unit's head against the course-server double, driven with the real pointer and keyboard: an
// assistant written through the wizard and said yes to, a library entry checked and one added, a successor named
// for a handover pack, the deadlines of the next two weeks drawn, and a recognised school added. Every call goes
// through the core's gateway.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>

#include "support/office_agency_routes.h"
#include "support/office_page.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

// A reference to the pointer that driven() hands out, not a copy. A studio stored there after
// static initialisation is therefore seen here, while a plain pointer would keep the value it had
// at start-up.
StudioRun*& run = kelm::testing::shell::driven();
// These doubles are made once for the suite and shared by its tests, so whatever one test writes
// into them is still there for the next.
CourseServer* server = nullptr;
SignInService* service = nullptr;
// No test reads this one directly. It is held so that its routes stay up while the studio runs and
// can be handed to the teardown.
OfficeUnitsRoutes* units = nullptr;
OfficeAgencyRoutes* office = nullptr;

using kelm::testing::office::day_from_now;

// The unit place reached through the Office sidebar of the Varo unit.
bool open_place(const std::string& place) { return kelm::testing::office::open_office(place, "varo-design"); }

// New accounts, reached as a reviewer does: Home's card of applications waiting for an answer.
bool open_new_accounts() {
  // A JavaScript expression rather than a CSS selector, because the sidebar item can only be told
  // apart by its text. The same string serves the wait and the click.
  const std::string home =
      "[...document.querySelectorAll('nav.side .side-item')].find((e) => e.innerText.trim().startsWith('Home'))";
  const std::string card = "[data-card=\"applications\"] button";
  // The chain stops at the first step that fails, so no click is tried on something that has not
  // appeared. Json(card).dump() turns the selector into a quoted JavaScript string with its inner
  // quotes escaped, which pasting it in directly would not do.
  return wait_for("return !!" + home + ";") && kelm::testing::click_found(*run, home) &&
         wait_for("return !!document.querySelector(" + Json(card).dump() + ");", 60s) &&
         kelm::testing::click_element(*run, card) &&
         wait_for("return !!document.querySelector('[data-screen=\"newaccounts\"]');");
}

// The scope matters where a label appears in several places: "Close", for example, is pressed in
// the draft, the rule dialog and the handover pack, each time within its own container.
bool click_button(const std::string& text, const std::string& scope = "body") {
  return kelm::testing::click_button(*run, text, scope);
}

// On failure this records what the field holds and where the focus is, then returns false. The
// ASSERT_TRUE around the call then ends the test, so one failed entry shows up as two failures,
// the first with the detail.
bool type_into(const std::string& selector, const std::string& text) {
  if (kelm::testing::type_into(*run, selector, text)) return true;
  // The ?. in both scripts keeps a missing field or a missing focus from throwing, so the message
  // is still written when the selector matched nothing.
  ADD_FAILURE() << selector << " holds " << js("return document.querySelector(" + Json(selector).dump() + ")?.value;")
                << ", focus on " << js("return document.activeElement?.outerHTML.slice(0, 120);");
  return false;
}

// A key that was not sent and a key sent empty both come back as "", so this suits comparisons
// with a non-empty value and cannot show that a key was absent.
std::string query_value(const OfficeAgencyRoutes::Call& c, const std::string& key) {
  auto it = c.query.find(key);
  return it == c.query.end() ? "" : it->second;
}

// One signed-in studio and one set of doubles serve the whole suite. Each test first opens the
// place it needs, so it does not rely on the page the last one left, but records made or changed
// earlier stay in the doubles. Tests that count calls count from the start of the suite, not from
// their own start.
class OfficeAgency : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A fatal assertion in here returns at once, which leaves the pointers not yet filled as null.
    // It comes first so that nothing is built when the course server cannot run.
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    // The last argument replaces a value inherited from the shell. It is set before the studio
    // starts so that the studio runs with it from the beginning.
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    // Both sets of routes are given the same day, worked out by the helper the tests use for their
    // expected dates. They are installed before the studio starts, so its first requests already
    // find them.
    units = new OfficeUnitsRoutes(*server, day_from_now(0));
    office = new OfficeAgencyRoutes(*server, day_from_now(0));
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "meena", "Meena Shah"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, office, units, service, server); }
};

// Follows one assistant from the chart through the wizard's steps (desk, job, reads, skills, yes,
// budget, review) to a proposal, then to approved, switched on, run, and back to the chart. The
// page is checked for what the person sees and the double for what was sent, so a page that only
// looks right does not pass.
TEST_F(OfficeAgency, AssistantWrittenThroughTheWizardAndSaidYesTo) {
  ASSERT_TRUE(open_place("agency")) << page_text();
  // Only the dpc card is waited for. The classreps card is read straight after, so the test relies
  // on the chart drawing its cards together.
  ASSERT_TRUE(wait_for("return !!document.querySelector('.od-deskcard[data-desk=\"dpc\"]');", 60s)) << text_of("body");
  EXPECT_EQ(js("return document.querySelector('.od-deskcard[data-desk=\"classreps\"]').dataset.state;"), "sealed");
  screenshot("office-agency-chart");

  ASSERT_TRUE(click_button("New assistant", "[data-screen=\"agency\"]"));
  // The wizard's data-step is the signal used throughout: each click is followed by a wait for the
  // expected step, so the next action never lands on the step before.
  ASSERT_TRUE(wait_for("return document.querySelector('.od-wizard')?.dataset.step === 'desk';")) << text_of("body");
  // The sealed desk is offered with its reason but cannot be chosen.
  EXPECT_EQ(js("return [...document.querySelectorAll('.od-wizard select[name=desk] option')].find((o) => o.value === "
               "'classreps')?.disabled ?? 'missing';"),
            true);
  ASSERT_TRUE(kelm::testing::office::set_value(".od-wizard select[name=desk]", "dpc"));
  ASSERT_TRUE(click_button("Next", ".od-wizard"));
  ASSERT_TRUE(wait_for("return document.querySelector('.od-wizard')?.dataset.step === 'job';"));

  // A name with an honorific is refused on the page, at the job step, before any call.
  ASSERT_TRUE(type_into(".od-wizard input[name=name]", "Dr Agenda"));
  // The purpose is filled in as well, so the name is the only thing left for this step to refuse.
  ASSERT_TRUE(type_into(".od-wizard textarea[name=purpose]", "Drafts the committee agendas"));
  ASSERT_TRUE(click_button("Next", ".od-wizard"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('.od-wizard [role=alert]')?.textContent === 'An assistant is not "
               "a person: leave out titles like Dr or Prof.';"))
      << text_of(".od-wizard");
  // The step is still "job", which shows that the refused Next did not move the wizard on.
  EXPECT_EQ(js("return document.querySelector('.od-wizard').dataset.step;"), "job");
  screenshot("office-agency-wizard-refused");

  // The new name has to replace the refused one, not add to it: the request below must carry
  // exactly "Agenda desk". The purpose is not typed again and must survive the refusal.
  ASSERT_TRUE(type_into(".od-wizard input[name=name]", "Agenda desk"));
  // Each turn presses Next and waits for the step it names, so the first press leaves the job step
  // and the last arrives at review. Reads, skills and yes are passed without touching a field; the
  // values checked in the request below for them are those the page offers by itself.
  for (const char* step : {"reads", "skills", "yes", "budget", "review"}) {
    ASSERT_TRUE(click_button("Next", ".od-wizard")) << step;
    ASSERT_TRUE(wait_for("return document.querySelector('.od-wizard')?.dataset.step === '" + std::string(step) + "';"))
        << step << ": " << text_of(".od-wizard");
    // 25 lies between 10 and 600 but is not a multiple of ten, so it tests the "in tens" half of
    // the rule and not the limits.
    if (std::string(step) == "budget") {
      // 25 minutes is refused on the page; 40 passes.
      ASSERT_TRUE(type_into(".od-wizard input[name=budget]", "25"));
      ASSERT_TRUE(click_button("Next", ".od-wizard"));
      ASSERT_TRUE(
          wait_for("return document.querySelector('.od-wizard [role=alert]')?.textContent === 'Campus minutes "
                   "a month: 10 to 600, in tens.';"));
      // Typing 40 sends nothing yet. The next turn of the loop presses Next with it and expects
      // the review step.
      ASSERT_TRUE(type_into(".od-wizard input[name=budget]", "40"));
    }
  }
  // Up to the review everything happens in the page, so the double must have seen no creation
  // call. This counts over the whole suite, so a test placed earlier that creates an assistant
  // here would break it.
  EXPECT_EQ(office->count("POST", "agency/varo-design/assistants"), 0);
  screenshot("office-agency-wizard-review");
  ASSERT_TRUE(click_button("Keep as a proposal", ".od-wizard"));
  ASSERT_TRUE(wait_for("return document.querySelector('.od-assistant [data-mark=\"waits\"]') !== null;"))
      << text_of("body");

  // Read only after the page shows the proposal as waiting, so the call has been answered by then.
  auto made = office->last("POST", "agency/varo-design/assistants");
  EXPECT_EQ(made.body["desk"], "dpc");
  EXPECT_EQ(made.body["name"], "Agenda desk");
  EXPECT_EQ(made.body["purpose"], "Drafts the committee agendas");
  EXPECT_EQ(made.body["reads"], Json::array({"minutes"}));
  EXPECT_EQ(made.body["actions"][0]["action"], "draft-agenda");
  EXPECT_EQ(made.body["actions"][0]["approver"], "chair");
  EXPECT_EQ(made.body["checkins"], "work");
  // Compared as a number: a budget sent as the typed text "40" would not match.
  EXPECT_EQ(made.body["budget"]["campus_min"], 40);
  screenshot("office-agency-proposal");

  // Saying yes approves the version without starting the assistant: it becomes the one in use
  // while the state is "paused".
  ASSERT_TRUE(click_button("Say yes", ".od-assistant"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('.od-assistant')?.dataset.state === 'paused' && "
               "!!document.querySelector('.od-assistant [data-mark=\"inUse\"]');"))
      << text_of("body");
  // The path names the assistant and the version, so the yes is for version 1 in particular. The
  // test counts on the double giving this assistant the id 100.
  EXPECT_EQ(office->count("POST", "agency/varo-design/assistants/100/versions/1/yes"), 1);
  EXPECT_EQ(office->assistants()[0]["state"], "paused");
  screenshot("office-agency-said-yes");

  // Run now waits until the assistant is on; the runner's answer is read by its why code.
  EXPECT_EQ(text_of(".od-assistant [data-run-block]"), "The assistant is not on.");
  // Turning on is a step of its own and must come before Run now, which is blocked while the
  // assistant is paused.
  ASSERT_TRUE(click_button("Turn on", ".od-assistant"));
  ASSERT_TRUE(wait_for("return document.querySelector('.od-assistant')?.dataset.state === 'active';"))
      << text_of("body");
  ASSERT_TRUE(click_button("Run now", ".od-assistant"));
  ASSERT_TRUE(wait_for("return document.querySelector('.od-assistant')?.innerText.includes('Nothing to do: no task "
                       "waits for it.');"))
      << text_of(".od-assistant");
  // Exactly one call shows that the blocked state earlier sent no run and that the click did not
  // send two.
  EXPECT_EQ(office->count("POST", "agency/varo-design/assistants/100/run"), 1);

  // The desk's card must now carry the state reached inside the assistant's view, so the chart may
  // not keep showing what it drew at the start.
  ASSERT_TRUE(click_button("Back to the chart", ".od-assistant"));
  ASSERT_TRUE(wait_for("return document.querySelector('.od-deskcard[data-desk=\"dpc\"]')?.dataset.state === 'active';"))
      << text_of("body");
}

// A draft on the board says where it goes and whose yes it needs; sending it back takes the reason from the studio
// bar, addressed to the assistant: the first Send back opens the bar, the second sends.
TEST_F(OfficeAgency, DraftSentBackWithItsReasonFromTheBar) {
  ASSERT_TRUE(open_place("agency")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=\"agency\"] [role=tablist]');", 60s))
      << text_of("body");
  ASSERT_TRUE(click_button("Board", "[data-screen=\"agency\"] [role=tablist]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-draft=\"d7\"] button');")) << text_of("body");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-draft=\"d7\"] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.od-draft .od-route');")) << text_of("body");
  // Read once and searched three times for the action and meeting, the order of approvals, and the
  // sources. Each failure prints the whole text, and wording between these parts may change
  // without breaking the test.
  const std::string route = text_of(".od-draft .od-route");
  EXPECT_NE(route.find("send-agenda · DPC 14"), std::string::npos) << route;
  EXPECT_NE(route.find("chair (1 person holds it), then the head (1 person holds it)"), std::string::npos) << route;
  EXPECT_NE(route.find("minutes, calendar"), std::string::npos) << route;

  ASSERT_TRUE(click_button("Send back", ".od-draft"));
  // The placeholder names the assistant, which shows that the bar is open and addressed for this
  // draft. Typing before that could send the keys elsewhere.
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field')?.placeholder.includes('Agenda desk');"))
      << text_of("body");
  EXPECT_EQ(office->count("POST", "agency/varo-design/drafts/d7/back"), 0);
  // type_text is given no target, so the field is clicked first to take the focus.
  ASSERT_TRUE(kelm::testing::click_element(*run, ".sbar-field"));
  kelm::testing::type_text(*run, "Add the lab safety item");
  // Return is pressed only once the field holds the whole sentence; otherwise a cut-off reason
  // could be taken.
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field').value === 'Add the lab safety item';"));
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return document.querySelector('.od-draft .ou-reason')?.textContent === 'Add the lab safety "
                       "item';"))
      << text_of("body");
  screenshot("office-agency-draft");
  // The reason now stands on the draft, so the same button that opened the bar before sends this
  // time.
  ASSERT_TRUE(click_button("Send back", ".od-draft"));
  ASSERT_TRUE(wait_for("return document.querySelector('.od-draft')?.innerText.includes('Sent back.');"))
      << text_of(".od-draft");
  // The whole body is compared, so an extra or missing field fails too. The draft's version goes
  // along with the note.
  EXPECT_EQ(office->last("POST", "agency/varo-design/drafts/d7/back").body,
            Json({{"version", 2}, {"note", "Add the lab safety item"}}));
  // The window is shared with the tests that follow, so the draft is closed and seen to be gone
  // before this one ends.
  ASSERT_TRUE(click_button("Close", ".od-draft"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.od-draft');"));
}

// The head asks the agency in the studio bar; the request goes to the route with its blanks collapsed and the
// answer names the desk's assistant.
TEST_F(OfficeAgency, AgencyAskedInTheStudioBar) {
  ASSERT_TRUE(open_place("agency")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=\"agency\"] [role=tablist]');", 60s))
      << text_of("body");
  // The tab is chosen explicitly because the studio is shared and an earlier test may have left
  // the agency on its board.
  ASSERT_TRUE(click_button("Chart", "[data-screen=\"agency\"] [role=tablist]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-block=\"work\"] .od-ask');", 60s)) << text_of("body");
  ASSERT_TRUE(click_button("Find the assistant", "[data-block=\"work\"]"));
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field')?.placeholder.includes('The agency');"))
      << text_of("body");
  ASSERT_TRUE(kelm::testing::click_element(*run, ".sbar-field"));
  // Two blanks after "Draft" and three after "agenda" are typed on purpose. The field must keep
  // them as typed, and only the request below has single blanks, so the tidying belongs to sending
  // and not to typing.
  kelm::testing::type_text(*run, "Draft  the agenda   for DPC");
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field').value === 'Draft  the agenda   for DPC';"));
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return document.querySelector('.od-routed')?.innerText.includes('Agenda desk takes this');"))
      << text_of("body");
  EXPECT_EQ(office->last("POST", "agency/varo-design/route").body, Json({{"text", "Draft the agenda for DPC"}}));
  screenshot("office-agency-asked");
}

// Works through one library entry that changed at its source: found by search, opened, marked as
// checked today, and then a new entry is added through the form. Both halves are checked in the
// double as well as on the page.
TEST_F(OfficeAgency, LibraryEntryCheckedAndOneAdded) {
  ASSERT_TRUE(open_place("rules")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-rule=\"r2\"]');", 60s)) << text_of("body");
  EXPECT_NE(text_of("[data-rule=\"r2\"]").find("changed at source"), std::string::npos)
      << text_of("[data-rule=\"r2\"]");
  EXPECT_NE(text_of("[data-screen=\"rules\"] [role=tablist]").find("Needs a look (1)"), std::string::npos);

  // Searching sends the typed words.
  ASSERT_TRUE(type_into("[data-screen=\"rules\"] input[type=search]", "safety"));
  kelm::testing::press_key(*run, XK_Return);
  // Both conditions are needed: r1 gone shows that the list was filtered, and r2 present shows
  // that it is not merely empty while loading.
  ASSERT_TRUE(
      wait_for("return !document.querySelector('[data-rule=\"r1\"]') && "
               "!!document.querySelector('[data-rule=\"r2\"]');"))
      << text_of("body");
  EXPECT_EQ(query_value(office->last("GET", "units/varo-design/rules"), "q"), "safety");

  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-rule=\"r2\"] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.od-rule-dialog');")) << text_of("body");
  screenshot("office-rules-entry");
  ASSERT_TRUE(click_button("Checked today", ".od-rule-dialog"));
  ASSERT_TRUE(
      wait_for("return !document.querySelector('[data-rule=\"r2\"]')?.innerText.includes('changed at source');"))
      << text_of("body");
  EXPECT_EQ(office->count("POST", "units/varo-design/rules/r2/checked"), 1);
  // The test takes the second rule in the double to be r2. Its stored date must be today, so the
  // check has reached the server and not just the label on the page.
  EXPECT_EQ(office->rules()[1]["checked"], day_from_now(0));
  ASSERT_TRUE(click_button("Close", ".od-rule-dialog"));

  // A new entry typed as a bare host is sent as an https address.
  ASSERT_TRUE(click_button("Add an entry", "[data-screen=\"rules\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.od-rule-form');"));
  ASSERT_TRUE(type_into(".od-rule-form input[name=title]", "Leave rules for faculty"));
  ASSERT_TRUE(type_into(".od-rule-form input[name=url]", "hr.varo.edu/leave"));
  ASSERT_TRUE(kelm::testing::office::set_value(".od-rule-form select[name=audience]", "faculty"));
  ASSERT_TRUE(click_button("Save", ".od-rule-form"));
  // The form closing is the sign that saving went through, so the request is looked up only after
  // that.
  ASSERT_TRUE(wait_for("return !document.querySelector('.od-rule-form');")) << text_of("body");
  auto added = office->last("POST", "units/varo-design/rules");
  EXPECT_EQ(added.body["url"], "https://hr.varo.edu/leave");
  EXPECT_EQ(added.body["title"], "Leave rules for faculty");
  EXPECT_EQ(added.body["audience"], "faculty");
  ASSERT_TRUE(wait_for("return document.body.innerText.includes('Leave rules for faculty');"));
  screenshot("office-rules-library");
}

// Names a successor for a pack, then writes a note to that person and takes it back with Undo. The
// order matters, because the bar addresses the note by the successor's name.
TEST_F(OfficeAgency, SuccessorNamedForAHandoverPack) {
  ASSERT_TRUE(open_place("handovers")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-pack=\"h1\"]');", 60s)) << text_of("body");
  EXPECT_NE(text_of("[data-pack=\"h1\"]").find("needs a successor"), std::string::npos)
      << text_of("[data-pack=\"h1\"]");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-pack=\"h1\"] button"));
  // Waiting for an option, not just for the dialog, keeps the list from being read before it is
  // filled. In the ids expected below, the leading comma comes from a first option with an empty
  // value, the choice of nobody.
  ASSERT_TRUE(wait_for("return !!document.querySelector('.od-pack select[name=successor] option[value=\"m3\"]');"))
      << text_of("body");
  // Only active members who work in the unit, never the one who left or a student.
  EXPECT_EQ(js("return [...document.querySelectorAll('.od-pack select[name=successor] option')].map((o) => "
               "o.value).join(',');"),
            ",m1,m3,m4");
  EXPECT_NE(text_of(".od-pack").find("Teaches Form Studio"), std::string::npos);
  ASSERT_TRUE(kelm::testing::office::set_value(".od-pack select[name=successor]", "m3"));
  ASSERT_TRUE(click_button("Name the successor", ".od-pack"));
  ASSERT_TRUE(wait_for("return document.querySelector('.od-pack')?.innerText.includes('The successor is named.');"))
      << text_of(".od-pack");
  // The page sends only the member's id. The double stores the name that belongs to it, which the
  // next line checks.
  EXPECT_EQ(office->last("POST", "units/varo-design/handovers/h1").body, Json({{"to", "m3"}}));
  EXPECT_EQ(office->packs()[0]["to"], "Asha Kiran");

  // The head's note to the successor is written in the studio bar and kept at once; the receipt's Undo writes back
  // the note that was there before (none).
  ASSERT_TRUE(kelm::testing::click_element(*run, ".od-pack [data-bar-note]"));
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field')?.placeholder.includes('Asha Kiran');"))
      << text_of("body");
  ASSERT_TRUE(kelm::testing::click_element(*run, ".sbar-field"));
  kelm::testing::type_text(*run, "The studio keys are with the office");
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field').value === 'The studio keys are with the office';"));
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return document.querySelector('.od-pack .ou-reason')?.textContent === 'The studio keys are "
                       "with the office';"))
      << text_of("body");
  // Same path as the naming above, but the body holds the note alone, so saving a note does not
  // send the successor again.
  EXPECT_EQ(office->last("POST", "units/varo-design/handovers/h1").body,
            Json({{"note", "The studio keys are with the office"}}));
  EXPECT_EQ(office->packs()[0]["note"], "The studio keys are with the office");
  screenshot("office-handover");
  ASSERT_TRUE(kelm::testing::click_element(*run, ".sbar-receipt button"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.od-pack .ou-reason');")) << text_of("body");
  // Undo leaves an empty note in the double, so it is a real write and not just the text vanishing
  // from the page.
  EXPECT_EQ(office->packs()[0]["note"], "");
  ASSERT_TRUE(click_button("Close", ".od-pack"));
  // The row in the list behind the dialog must follow the change too. It is read without ?., so
  // the row itself has to be there still.
  ASSERT_TRUE(
      wait_for("return !document.querySelector('[data-pack=\"h1\"]').innerText.includes('needs a successor');"));
}

// Checks the range the page asks for, how the items are grouped by day, and the filter by kind,
// then moves to the person's own day in the same window.
TEST_F(OfficeAgency, DeadlinesOfTheNextTwoWeeksDrawn) {
  ASSERT_TRUE(open_place("deadlines")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=\"deadlines\"] [data-item=\"i2\"]');", 60s))
      << text_of("body");
  // The range runs from today to 14 days ahead, and today is also sent as a value of its own.
  auto asked = office->last("GET", "office/radar");
  EXPECT_EQ(query_value(asked, "from"), day_from_now(0));
  EXPECT_EQ(query_value(asked, "to"), day_from_now(14));
  EXPECT_EQ(query_value(asked, "today"), day_from_now(0));
  // The exams that began 20 days ago are listed once, as going on; today's deadline under today; the jury in 3 days.
  EXPECT_EQ(js("return [...document.querySelectorAll('[data-day=\"ongoing\"] [data-item]')].map((e) => "
               "e.dataset.item).join(',');"),
            "i3");
  EXPECT_EQ(js("return [...document.querySelectorAll('[data-day=\"" + day_from_now(0) +
               "\"] [data-item]')].map((e) => e.dataset.item).join(',');"),
            "i1");
  EXPECT_NE(text_of("[data-day=\"" + day_from_now(3) + "\"]").find("in 3 days"), std::string::npos);
  EXPECT_NE(text_of("[data-day=\"unknown\"]").find("not known"), std::string::npos);
  screenshot("office-deadlines");

  // The label carries the count, so finding the button already checks that one exam is known.
  // Pressing it must leave that single item on the screen.
  ASSERT_TRUE(click_button("Exams (1)", "[data-screen=\"deadlines\"]"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-screen=\"deadlines\"] [data-item]').length === 1;"));

  ASSERT_TRUE(open_place("today")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=\"today\"] [data-need]');", 60s))
      << text_of("body");
  EXPECT_NE(text_of("[data-screen=\"today\"]").find("1 person wants to join Varo"), std::string::npos)
      << text_of("[data-screen=\"today\"]");
  screenshot("office-today");
}

// Adds a school through the reviewer's screen and checks how the typed domain is tidied, what the
// form sends, and that the form is ready for another.
TEST_F(OfficeAgency, RecognisedSchoolAdded) {
  ASSERT_TRUE(open_new_accounts()) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-block=\"schools\"] input[name=school-domain]');", 60s))
      << text_of("body");
  EXPECT_NE(text_of("[data-school=\"Varo Institute\"]").find("@varo.edu and its subdomains"), std::string::npos);
  // With the form still empty the button must be disabled, so a blank school cannot be sent by a
  // click.
  EXPECT_EQ(js("return document.querySelector('[data-block=\"schools\"] .primary').disabled;"), true);
  ASSERT_TRUE(type_into("input[name=school-name]", "Kaveri School of Design"));
  ASSERT_TRUE(type_into("input[name=school-short]", "Kaveri"));
  ASSERT_TRUE(type_into("input[name=school-slug]", "kaveri"));
  // The domain is given with an @ and capitals, as pasted (the keyboard helper types letters, digits and spaces only).
  ASSERT_TRUE(js("const e = document.querySelector('input[name=school-domain]'); "
                 "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(e, '@Kaveri.Example'); "
                 "e.dispatchEvent(new Event('input', { bubbles: true })); return true;") == true);
  // The domain above was set through the input element's native setter followed by a bubbling
  // input event, so the page's handlers hear of it as they would of typing. Without the event the
  // page could go on treating the field as empty.
  ASSERT_TRUE(click_button("Add the school", "[data-block=\"schools\"]"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-block=\"schools\"]')?.innerText.includes('Added. Addresses "
               "at kaveri.example are recognised now.');"))
      << text_of("[data-block=\"schools\"]");
  // "@Kaveri.Example" must arrive as "kaveri.example", with the @ dropped and the capitals
  // lowered. The test never touches a subdomains choice, so true is what the form sends by itself.
  auto sent = office->last("POST", "signup/schools");
  EXPECT_EQ(sent.body, Json({{"name", "Kaveri School of Design"},
                             {"short", "Kaveri"},
                             {"slug", "kaveri"},
                             {"domain", "kaveri.example"},
                             {"subdomains", true}}));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-school=\"Kaveri School of Design\"]');"));
  // The name field is empty again after a successful add, so the next school does not start from
  // the last one's name.
  EXPECT_EQ(js("return document.querySelector('input[name=school-name]').value;"), "");
  screenshot("office-new-accounts-school");
}

}  // namespace
