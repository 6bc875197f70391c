// Course preparation and creation in the real studio window, signed in as a teacher against the course-server
// double: a course made from the new-course screen reaching the double with its shape; a preparation run planned,
// started and polled through queued and running to its end (and a slow one that fails); one agent proposal merged with
// a note written in the studio bar and another left out; a Moodle backup that is not one showing the server's error;
// and Prepare with a 40-lesson course timed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/course_prep_routes.h"
#include "support/course_server.h"
#include "support/page_pointer.gtk.h"
#include "support/process_memory.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"
#include "support/teaching_routes.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/keysym.h>

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

// Shared by the course list, the preparation routes and the tile selectors. It goes into those CSS
// selectors without quotes, so it must stay a plain identifier: letters, digits and hyphens, not
// starting with a digit.
constexpr const char* kSlug = "form-101";

// A reference to the pointer that driven() hands out, not a copy, so a studio put there long after
// this file's statics are initialised is still seen through this name.
StudioRun*& run = kelm::testing::shell::driven();
// These four are null until the suite's set-up makes them. Being at namespace scope, they can be
// used by the waiting lambdas without a capture.
CourseServer* server = nullptr;
SignInService* service = nullptr;
TeachingRoutes* teaching = nullptr;
CoursePrepRoutes* routes = nullptr;

// What a real click in the middle of the element would land on, for failure messages.
std::string hit(const std::string& selector) {
  // Json(selector).dump() turns the selector into a quoted and escaped JavaScript string, so the
  // quotes in a selector such as [data-proposal='11'] cannot end the script's own string.
  // elementFromPoint then names whatever lies on top at the element's centre, which shows when
  // something covers it.
  Json t = js("const e = document.querySelector(" + Json(selector).dump() +
              "); if (!e) return 'none'; const r = e.getBoundingClientRect();"
              "const h = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);"
              "return `at ${Math.round(r.x)},${Math.round(r.y)} of ${innerWidth}x${innerHeight}: ${h ? "
              "h.outerHTML.slice(0, 120) : 'nothing'}`;");
  // The script answers with a string; any other value is dumped as JSON, so a failure message
  // still has something to print.
  return t.is_string() ? t.get<std::string>() : t.dump();
}

// Scrolls, then clicks with the real pointer. The scroll adds the distance between the two
// centres: an element at top 900 and 40 high, in a content area at top 100 and 600 high, gives 920
// - 400 = 520. A fatal failure in here returns from this function only, so a test that must stop
// on it needs ASSERT_NO_FATAL_FAILURE around the call.
void click(const std::string& selector) {
  // The content area scrolls on its own, and keeps a focused field in view: let go of the field, then bring the
  // element to the middle.
  js("const e = document.querySelector(" + Json(selector).dump() +
     "); document.activeElement?.blur?.(); const c = e?.closest('.content');"
     " if (e && c) { const r = e.getBoundingClientRect(), b = c.getBoundingClientRect();"
     " c.scrollTop += r.top + r.height / 2 - (b.top + c.clientHeight / 2); } return 1;");
  // The page gets time to handle the blur and the scroll before the click, which needs the element
  // in its new place.
  run->pump_for(100ms);
  ASSERT_TRUE(kelm::testing::click_element(*run, selector)) << selector << " (" << hit(selector) << ")\n"
                                                            << page_text();
  // Handlers started by the click get a moment to run, so a caller may look at the page or at the
  // double straight afterwards.
  run->pump_for(100ms);
}

// Clicks the button of a group whose text is `text` (the view switch's options have no other name).
void click_text(const std::string& selector, const std::string& text) {
  // The trimmed text must match in full, and the first match in document order wins. CSS cannot
  // select by text, so the match is marked with an attribute that click() can then look for.
  Json ok = js("const e = [...document.querySelectorAll(" + Json(selector).dump() +
               ")].find((x) => x.textContent.trim() === " + Json(text).dump() +
               "); if (!e) return false; e.setAttribute('data-picked', '1'); return true;");
  ASSERT_EQ(ok, true) << text << "\n" << page_text();
  click("[data-picked='1']");
  // Without this, a mark left on an element that outlives the click would be found first by the
  // next call, and the wrong button would be pressed. It runs even when the click failed, since
  // that failure leaves only click().
  js("document.querySelectorAll('[data-picked]').forEach((e) => e.removeAttribute('data-picked')); return 1;");
}

// Focuses a field with the real pointer and types into it with the real keyboard.
void type_into(const std::string& selector, const std::string& text) {
  // The keys go to whatever holds the focus, so the click has to come first. The same path serves
  // fields of the page and the studio bar's field.
  click(selector);
  kelm::testing::type_text(*run, text);
}

// A command of the menu bar's File menu, chosen as a person chooses it.
// The item is offered once the page knows the person may teach: it is chosen once it can be.
void file_menu(const std::string& item) {
  // Walks from the menu bar to File, to its submenu and to the item, and gives null as soon as one
  // of them is not there. It is called afresh each time, so no widget pointer is kept while the
  // main loop runs and may rebuild the menu.
  auto entry = [&]() -> GtkWidget* {
    GtkMenuShell* bar = kelm::testing::find_menu_bar(GTK_WIDGET(run->shell().window("studio")));
    GtkWidget* file = bar ? kelm::testing::menu_item(bar, "File") : nullptr;
    GtkWidget* menu = file ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(file)) : nullptr;
    return menu ? kelm::testing::menu_item(GTK_MENU_SHELL(menu), item) : nullptr;
  };
  // Being there is not enough: the item must be sensitive too. Pumping while waiting lets the page
  // tell the shell what the person may do.
  ASSERT_TRUE(run->pump_until([&] {
    GtkWidget* e = entry();
    return e && gtk_widget_is_sensitive(e);
  })) << "no File › " << item << " to choose in the menu bar";
  gtk_menu_item_activate(GTK_MENU_ITEM(entry()));
}

// A teaching place from the sidebar, in Teaching mode (chosen on the You page first when needed).
void teaching_place(const std::string& place) {
  // The sidebar holds a teaching place only in Teaching mode, so a missing entry means the mode
  // has to be chosen first. When the entry is there already, the mode is left alone.
  if (js("return !!document.querySelector('[data-place=" + place + "]');") != true) {
    ASSERT_TRUE(choose_mode("Teaching", place)) << page_text();
  }
  click("[data-place=" + place + "]");
}

// The clock of the page, so the course's spring term is the current one.
void set_clock() {
  // JavaScript counts months from 0, so this is 9 February 2027, 11:00 local time. Only an offset
  // is kept, so the clock goes on ticking, and dates built from arguments are unchanged. The real
  // Date is kept on the window so that a second call measures from it and not from the shifted
  // clock. The change lives in the loaded page and would be lost on a reload.
  js("const Real = window.kelmRealDate ?? Date; window.kelmRealDate = Real;"
     "const offset = new Real(2027, 1, 9, 11, 0).getTime() - Real.now();"
     "class Clock extends Real { constructor(...a) { super(...(a.length ? a : [Real.now() + offset])); }"
     " static now() { return Real.now() + offset; } }"
     "window.Date = Clock; return 1;");
}

// Courses › the course › one of its step pages, afresh.
void open_step(const std::string& step) {
  // Going to Today first takes down any course or step screen still open. The wait after it
  // matters: otherwise the later wait for the course screen could be met by the old one, and the
  // step would show data read before the test changed the double's answers. Set those answers
  // before calling this.
  ASSERT_NO_FATAL_FAILURE(teaching_place("t-today"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-screen=t-step], [data-screen=t-course]');"));
  ASSERT_NO_FATAL_FAILURE(teaching_place("t-courses"));
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-tile=") + kSlug + "]');")) << page_text();
  click(std::string("[data-tile=") + kSlug + "]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=t-course]');")) << page_text();
  click("[data-step=" + step + "]");
}

// Sixteen weeks, two more than the default semester holds, so that shaping a course from this
// source has to leave some out.
Json seed_source() {
  Json weeks = Json::array();
  for (int n = 1; n <= 16; ++n)
    weeks.push_back(
        {{"n", n}, {"title", n == 1 ? "Looking at chairs" : "Making, week " + std::to_string(n)}, {"lessons", 2}});
  return {{"id", "seed-chairs"},
          {"slug", "chairs"},
          {"title", "Chairs and sitting"},
          {"hoursPerWeek", 6},
          {"weeks", weeks},
          {"outcomes",
           Json::array({{{"id", "CO1"}, {"text", "Sketch a chair"}}, {{"id", "CO2"}, {"text", "Critique a seat"}}})}};
}

// The design route's record of a course with a project, no AI and no outline, holding `design`.
Json design_record(Json design) {
  return {{"project", true}, {"sha", "rev-1"}, {"outline", Json::array()}, {"ai", {{"on", false}}}, {"design", design}};
}

// One studio and one set of doubles serve every test here, so the page, its local storage and the
// answers set on the routes carry over from test to test. Each test therefore sets the answers it
// relies on before it opens a screen. The doubles also keep the requests they received: checks for
// an exact number, such as one action or one import, hold only while no other test in the suite
// sends the same kind.
class CoursePrep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    // Set before the studio starts, so that it is in the environment from the beginning; the 1
    // replaces a value inherited from the caller.
    setenv("KELM_SERVERS", "on", 1);
    // The server comes first because the other three are built on a reference to it. All of them
    // stand before the studio starts and sends its first request.
    server = new CourseServer();
    service = new SignInService(*server);
    teaching = new TeachingRoutes(*server);
    routes = new CoursePrepRoutes(*server, kSlug);
    // The term key belongs with the date in set_clock(): 9 February 2027 has to fall in
    // spring-2027 for this course to count as current. Change one and the other must follow.
    teaching->set_courses(Json::array({{{"slug", kSlug},
                                        {"title", "Form and Space"},
                                        {"teaching", true},
                                        {"status", "publish"},
                                        {"students", 24},
                                        {"term", {{"key", "spring-2027"}}},
                                        {"programme", {{"key", "bdes"}}}}}));
    ASSERT_FALSE(start_signed_in_studio(*server, *service, "tara").empty());
    // Possible only now, because it runs a script in the page and so needs a studio that has
    // started.
    set_clock();
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, routes, teaching, service, server); }
};

TEST_F(CoursePrep, ACourseMadeFromTheNewCourseScreenReachesTheServer) {
  // Set before the menu command, since the new-course screen lists what this answer holds.
  routes->set_seeds({{"seeds", Json::array({seed_source()})}, {"mine", Json::array()}, {"nptel", Json::array()}});
  Json details = Json::array();
  // Weeks 1 to 15 serve CO1 and week 16 alone serves CO2. Keeping the first 14 weeks therefore
  // loses CO2 altogether but not CO1, which gives the one left-out outcome expected below.
  for (int n = 1; n <= 16; ++n)
    details.push_back({{"n", n},
                       {"outcomes", n == 16 ? Json::array({"CO2"}) : Json::array({"CO1"})},
                       {"main", n == 16 ? Json::array({"CO2"}) : Json::array()}});
  routes->set_week_details("seed-chairs", details);

  ASSERT_NO_FATAL_FAILURE(file_menu("New course"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=newcourse] [data-item=seed-chairs]');"))
      << page_text();
  click("[data-item=seed-chairs]");
  click("[data-act=to-shape]");
  // The default semester of 2-0-2: 6 credits, 14 weeks of 6 h; the sixteenth week (CO2's main week) is left out.
  ASSERT_TRUE(wait_text("[data-label]", "Semester, 6 credits")) << page_text();
  EXPECT_TRUE(wait_text("[data-meter]", "14 of 16 weeks"));
  EXPECT_TRUE(wait_text("[data-step=shape]", "1 outcome is left out: CO2"));
  screenshot("course-prep-new-shape");

  click("[data-act=to-make]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-field=title]');"));
  type_into("[data-field=title]", "Chairs Studio");
  // Compared in full, so a lost key press or text already in the field is reported here and not
  // later as a puzzling difference in the posted body.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-field=title]').value === 'Chairs Studio';"))
      << page_text();
  // A click on a disabled button does nothing, so the test waits until the page accepts the form.
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-act=make]').disabled;")) << page_text();
  click("[data-act=make]");
  // The body is null until the double has received the request, which makes it the sign that the
  // course was really sent.
  ASSERT_TRUE(run->pump_until([] { return !routes->new_course_body().is_null(); }, 20s)) << page_text();
  Json weeks = Json::array();
  for (int n = 1; n <= 14; ++n) weeks.push_back(n);
  // The whole body is compared, so an added, missing or renamed field fails too. The hours follow
  // from the shape: 14 weeks of 6 h make 84. The left-out outcome seen on the shape step has to
  // travel with the request.
  EXPECT_EQ(routes->new_course_body(), (Json{{"source", "seed-chairs"},
                                             {"title", "Chairs Studio"},
                                             {"weeks", weeks},
                                             {"shape",
                                              {{"kind", "sem"},
                                               {"L", 2},
                                               {"T", 0},
                                               {"P", 2},
                                               {"credits", 6},
                                               {"weeks", 14},
                                               {"hours", 84},
                                               {"label", "Semester, 6 credits"},
                                               {"roles", Json::object()},
                                               {"outcomesLeftOut", Json::array({"CO2"})}}}}));
  ASSERT_TRUE(wait_text("[data-made]", "Chairs Studio is made")) << page_text();
  EXPECT_TRUE(wait_text("[data-made]", "Its Kelmhub project: courses/form-new"));
  screenshot("course-prep-new-made");
}

TEST_F(CoursePrep, APreparationRunIsPolledToItsEnd) {
  routes->set_lessons(12, 4);
  routes->set_project(true);
  routes->set_waiting(6);
  // The double plays the run as a script: one queued answer, three running ones, then the end. The
  // initialisers are named and must keep the order in which the struct declares its members.
  routes->script_run({.queued = 1, .running = 3, .end = "done"});
  open_step("prepare");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=prepare] [data-lessons]');")) << page_text();
  // The radio buttons have only their text to tell them apart, so they are picked by it; the count
  // of waiting lessons belongs to this view.
  click_text("[data-screen=prepare] [role=radiogroup] button", "Draft with the AI");
  ASSERT_TRUE(wait_text("[data-waiting]", "6 lessons wait for it.")) << page_text();

  click("[data-act=look]");
  ASSERT_TRUE(wait_text("[data-plan]", "6 lessons")) << page_text();
  // Looking only asks for a plan: the request carries no start field. The plan's text is already
  // on screen, so the newest post is the one that fetched it.
  EXPECT_EQ(routes->run_posts().back(), (Json{{"job", "materials"}, {"kind", "key-ideas"}, {"lang", "en"}}));
  click("[data-act=start]");
  // Starting repeats the plan's request and adds start and cap, so what runs is what was shown.
  // The post is read straight after the click, within the time that click() pumps at its end.
  EXPECT_EQ(routes->run_posts().back(),
            (Json{{"job", "materials"}, {"kind", "key-ideas"}, {"lang", "en"}, {"start", true}, {"cap", 40}}));

  // Queued first, then lesson by lesson: the screen follows every 2 s.
  ASSERT_TRUE(wait_text("[data-run=running]", "Drafting lesson")) << page_text();
  // Lesson 2 can appear only after a further read, so this shows that the screen moves on by
  // polling. The longer limit leaves room for several rounds of 2 s.
  ASSERT_TRUE(wait_text("[data-run=running]", "Drafting key ideas for Lesson 2", 20s)) << page_text();
  screenshot("course-prep-run-running");
  // Taken while the run is still going. Taken after the end, the count might already include the
  // closing read, and the wait for a higher number would never be met.
  const int reads_before_end = routes->prepare_reads();
  ASSERT_TRUE(wait_text("[data-result][data-run=done]", "The run is done.", 30s)) << page_text();
  // One queued answer, three running ones and the final one make five reads. It is a lower bound,
  // so extra reads by the screen do no harm.
  EXPECT_GE(routes->run_reads(), 5);
  EXPECT_TRUE(wait_text("[data-result]", "3 drafted, 0 skipped, 0 failed."));
  // The end of the run reads the whole record again.
  EXPECT_TRUE(run->pump_until([&] { return routes->prepare_reads() > reads_before_end; }, 10s));
  screenshot("course-prep-run-done");

  // A slow run that fails: the screen waits for each late answer and shows why.
  click_text("[data-result] button", "OK");
  // Closing the earlier result first keeps it from being mistaken for this one. Here no answer is
  // queued, and each is held back 1.5 s against a polling step of 2 s, hence the 40 s allowed for
  // the end.
  routes->script_run({.queued = 0, .running = 2, .end = "failed", .slow = 1500ms});
  click("[data-act=look]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-plan]');")) << page_text();
  click("[data-act=start]");
  ASSERT_TRUE(wait_text("[data-result][data-run=failed]", "The run failed.", 40s)) << page_text();
  EXPECT_TRUE(wait_text("[data-result]", "Why some failed: Lesson 2: the lecture text is empty"));
  screenshot("course-prep-run-failed");
}

TEST_F(CoursePrep, OneProposalMergedAndOneLeftOut) {
  routes->set_lessons(8, 4);
  routes->set_project(true);
  // The two proposals differ on purpose: #11 has a link, a critic and one claim whose quote was
  // found, while #12 is a quiz with none of these, so a card has to draw with and without them.
  routes->set_proposals(Json::array(
      {{{"number", 11},
        {"url", "https://git.kelmtest.ac.in/courses/form-101/-/merge_requests/11"},
        {"critic", {{"model", "campus-critic"}, {"claims", Json::array({{{"n", 1}, {"supported", "yes"}}})}}},
        {"data",
         {{"kind", "key-ideas"},
          {"title", "Key ideas: Lesson 1"},
          {"lesson", "lesson-1"},
          {"url", "https://lessons.kelmtest.ac.in/lesson/lesson-1/"},
          {"model", "campus-large"},
          {"prompt", "key-ideas-v3"},
          {"items", Json::array({"A plane has two dimensions", "A volume encloses space"})},
          {"claims",
           Json::array(
               {{{"text", "A plane has two dimensions"},
                 {"quote", "two dimensions"},
                 {"found", true},
                 {"refs", Json::array({{{"n", 1}, {"t", 75}, {"text", "A plane has only two dimensions."}}})}}})}}}},
       {{"number", 12},
        {"data",
         {{"kind", "quiz"},
          {"title", "Practice quiz: Lesson 2"},
          {"lesson", "lesson-2"},
          {"model", "campus-large"},
          {"prompt", "quiz-v2"},
          {"items", Json::array({{{"question", "What encloses space?"},
                                  {"options", Json::array({{{"text", "A line"}, {"feedback", "No"}},
                                                           {{"text", "A volume"}, {"feedback", "Yes"}}})},
                                  {"correct", 1}}})}}}}}));
  open_step("prepare");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=prepare] [data-lessons]');")) << page_text();
  // The full text is matched, so this also checks that the label counts both proposals.
  click_text("[data-screen=prepare] [role=radiogroup] button", "Proposals (2)");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-proposal]').length === 2;")) << page_text();
  // The single claim of #11 has found set to true, hence 1 of 1. The quoted words are then looked
  // for inside a mark element.
  EXPECT_TRUE(wait_text("[data-proposal='11']", "1 of 1 quotes found"));
  EXPECT_TRUE(wait_text("[data-proposal='11'] mark", "two dimensions"));

  // Merge #11: the note is written in the studio bar to oneself, then the card's own button sends it.
  click("[data-proposal='11'] [data-act=merge-ask]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-note=merge]');"));
  // Merging stays shut until there is a note; the wait for the kept note further down is what
  // makes the later click on this button count.
  EXPECT_EQ(js("return document.querySelector('[data-proposal=\"11\"] [data-act=merge]').disabled;"), true);
  type_into(".sbar-field", "Checked against the slides");
  // typing leaves the focus in the bar's field, so Return goes there and sends the note.
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_text("[data-kept-note]", "Checked against the slides")) << page_text();
  screenshot("course-prep-proposals");
  click("[data-proposal='11'] [data-act=merge]");
  ASSERT_TRUE(run->pump_until([] { return routes->actions().size() == 1; }, 10s)) << page_text();
  // The note typed in the bar has to come back in the body of the merge, which ties the two places
  // together.
  EXPECT_EQ(routes->actions()[0],
            (Json{{"number", 11}, {"action", "merge"}, {"body", {{"note", "Checked against the slides"}}}}));
  ASSERT_TRUE(wait_text("[data-proposal='11'] [data-said]", "Merged: students see it now."));

  // Leave #12 out: it goes at once, and the list is read again without it.
  click("[data-proposal='12'] [data-act=leave-out]");
  ASSERT_TRUE(run->pump_until([] { return routes->actions().size() == 2; }, 10s)) << page_text();
  EXPECT_EQ(routes->actions()[1], (Json{{"number", 12}, {"action", "leave-out"}, {"body", Json::object()}}));
  // None are left, not one: the merged #11 kept its card long enough to show its message, and the
  // fresh list drops it together with #12.
  EXPECT_TRUE(wait_for("return document.querySelectorAll('[data-proposal]').length === 0;", 15s)) << page_text();
  screenshot("course-prep-proposals-done");
}

TEST_F(CoursePrep, AnImportOfABadArchiveShowsItsError) {
  // The status and body that the double gives to an import. It has to be in place before the check
  // is pressed, and it is replaced further down for the second attempt.
  routes->script_import(
      400, {{"code", "bad-backup"}, {"error", "This file is not a Moodle backup (no moodle_backup.xml)."}});
  // Another view first, so the wizard starts afresh.
  ASSERT_NO_FATAL_FAILURE(teaching_place("t-today"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-screen=newcourse]');"));
  ASSERT_NO_FATAL_FAILURE(file_menu("New course"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=newcourse] input[value=moodle]');"))
      << page_text();
  click("[data-screen=newcourse] input[value=moodle]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=moodle] [data-field=mbz]');")) << page_text();
  // A chosen file, as the file chooser would hand it to the page.
  js("const i = document.querySelector('[data-field=mbz]'); const dt = new DataTransfer();"
     "dt.items.add(new File([new Uint8Array(3000).fill(7)], 'old-course.mbz', { type: 'application/gzip' }));"
     "i.files = dt.files; i.dispatchEvent(new Event('change', { bubbles: true })); return 1;");
  // The name and size come from the File object made above: 3000 bytes are shown as 3 KB.
  ASSERT_TRUE(wait_text("[data-file]", "old-course.mbz · 3 KB")) << page_text();
  click("[data-act=check]");
  ASSERT_TRUE(
      wait_text("[data-screen=moodle] [data-error]", "This file is not a Moodle backup (no moodle_backup.xml)."))
      << page_text();
  // Fatal, because the next line reads the first element and must not do so on an empty list.
  ASSERT_EQ(routes->import_bodies().size(), 1u);
  // Checking sends the file as a dry run. The double reports the data as a number, 3000, the size
  // of the file made above, so the bytes did arrive. The title is empty because none was typed.
  EXPECT_EQ(routes->import_bodies()[0],
            (Json{{"name", "old-course.mbz"}, {"data", 3000}, {"title", ""}, {"dry", true}}));
  // The people warning belongs to one error code only; a plain bad backup must not bring it up.
  EXPECT_FALSE(js("return !!document.querySelector('[data-people]');") == true);
  // The chosen file stays for another try.
  EXPECT_TRUE(wait_text("[data-file]", "old-course.mbz"));
  screenshot("course-prep-moodle-bad");

  // A backup holding people's data: the warning with the four steps again.
  routes->script_import(422, {{"code", "people-data"}, {"error", "This backup holds enrolled users."}});
  // No file is chosen again: the import works with the one kept from the failed check.
  click("[data-act=import]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-people]');")) << page_text();
  EXPECT_TRUE(wait_text("[data-screen=moodle] [data-error]", "This backup holds enrolled users."));
  // The second request is the real import, so dry is false this time. The warning is already on
  // screen, so the request has been recorded.
  EXPECT_EQ(routes->import_bodies()[1]["dry"], false);
  screenshot("course-prep-moodle-people");
}

TEST_F(CoursePrep, DesignReviewAndDraftLessons) {
  // The level goes into the process field; the knowledge kind is the same for every outcome made
  // here.
  auto outcome = [](const char* id, const char* text, const char* level) {
    return Json{{"id", id}, {"text", text}, {"process", level}, {"knowledge", "procedural"}};
  };
  // The id doubles as the title. Only the weight, the internal flag and the outcomes vary, as
  // these are what the alignment checks below work from.
  auto evidence = [](const char* id, int weight, bool internal, Json outcomes) {
    return Json{
        {"id", id},           {"title", id},          {"kind", "crit"}, {"weight", weight}, {"internal", internal},
        {"process", "apply"}, {"outcomes", outcomes}, {"criteria", ""}};
  };
  // The numbers are chosen to trip the checks. Weights: 40 + 40 + 30 = 110 %. Internal: A1 alone,
  // 40 %. Hours: 4 credits of 15 h call for 60, while 90 + 100 = 190 minutes come to about 3. A3
  // lists no outcome at all.
  routes->set_design(
      design_record({{"learners", "Second-year B.Des students"},
                     {"credits", 4},
                     {"hoursPerCredit", 15},
                     {"weeks", 14},
                     {"outcomes", Json::array({outcome("CO1", "Students will be able to sketch a chair", "apply"),
                                               outcome("CO2", "Critique a seat", "evaluate")})},
                     {"evidence", Json::array({evidence("A1", 40, true, {"CO1"}), evidence("A2", 40, false, {"CO2"}),
                                               evidence("A3", 30, false, Json::array())})},
                     {"activities", Json::array({{{"id", "T1"},
                                                  {"title", "Studio"},
                                                  {"minutes", 90},
                                                  {"lessons", Json::array()},
                                                  {"outcomes", {"CO1"}},
                                                  {"methods", Json::array()}},
                                                 {{"id", "T2"},
                                                  {"title", "Crit"},
                                                  {"minutes", 100},
                                                  {"lessons", Json::array()},
                                                  {"outcomes", {"CO2"}},
                                                  {"methods", Json::array()}}})}}));
  open_step("design");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=design] [data-outcome=CO1]');")) << page_text();
  // The optional chaining gives undefined when there is no hint, so the comparison fails and the
  // script does not throw.
  EXPECT_EQ(js("return document.querySelector('[data-outcome=CO1] [data-hint]')?.dataset.hint;"), "apply");
  click_text("[data-screen=design] [role=radiogroup] button", "5 Alignment");
  ASSERT_TRUE(wait_text("[data-check='des.c.weights']", "110 %")) << page_text();
  EXPECT_TRUE(wait_text("[data-check='des.c.internal']", "40 %"));
  EXPECT_TRUE(wait_text("[data-check='des.c.hours']", "4 credits call for 60 hours; the activities plan 3."));
  EXPECT_TRUE(wait_text("[data-check='des.c.evidenceAlone']", "A3 shows no outcome."));
  screenshot("course-prep-design-alignment");

  // One finding is major and the other is present, meaning that the thing looked for is there.
  // Only the first needs work, and nobody has decided on it, which gives the tally of 1 with 1
  // undecided.
  routes->set_review({{"project", true},
                      {"design", true},
                      {"sha", "r1"},
                      {"fresh", Json::array({{{"key", "m9"},
                                              {"std", "oscqr-9"},
                                              {"who", "machine"},
                                              {"effort", "major"},
                                              {"says", "No course outcomes are stated."}},
                                             {{"key", "m10"},
                                              {"std", "oscqr-10"},
                                              {"who", "machine"},
                                              {"effort", "present"},
                                              {"says", "The schedule is there."}}})}});
  open_step("review");
  ASSERT_TRUE(wait_text("[data-tally]", "1 need work (1 undecided)")) << page_text();
  screenshot("course-prep-review");

  // Two drafts, one with a quiz and one without. Both wait for a teacher, so publishing one must
  // leave the other untouched.
  routes->set_seed(
      {{"waiting", 2},
       {"seeded", 2},
       {"courseStatus", "draft"},
       {"sections",
        Json::array(
            {{{"title", "Week 1"},
              {"lessons",
               Json::array(
                   {{{"id", 31}, {"title", "Looking at chairs"}, {"status", "draft"}, {"quiz", {{"questions", 5}}}},
                    {{"id", 32}, {"title", "Sitting and standing"}, {"status", "draft"}}})}}})}});
  open_step("lessons");
  ASSERT_TRUE(wait_text("[data-drafts]", "2 drafts wait for a teacher's check.")) << page_text();
  screenshot("course-prep-drafts");
  click("[data-seed-lesson='31'] .chip:last-child");
  ASSERT_TRUE(run->pump_until([] { return routes->posts("seed/publish").size() == 1; }, 10s)) << page_text();
  // Lesson 31 alone is sent, with whole set to false, although lesson 32 is a draft as well.
  EXPECT_EQ(routes->posts("seed/publish")[0], (Json{{"lessons", {31}}, {"whole", false}}));
  EXPECT_TRUE(
      wait_text("[data-drafts] [role=status]", "Published. Students see it once the course itself is published."));
}

// The method library filtered to the methods the activities use, the Bloom table with the why lines switched on, and
// the review's named groups opened all at once, a decline's note written in the studio bar.
TEST_F(CoursePrep, MethodLibraryBloomTableAndReviewGroups) {
  // The outcomes differ in both process and knowledge, so they land in different cells of the
  // Bloom table. The empty evidence list brings up the noEvidence check, and the one activity
  // names two methods for the library's filter to keep.
  routes->set_design(design_record(
      {{"learners", "Second-year B.Des students"},
       {"credits", 4},
       {"hoursPerCredit", 30},
       {"weeks", 14},
       {"outcomes",
        Json::array(
            {{{"id", "CO1"}, {"text", "Sketch a chair"}, {"process", "apply"}, {"knowledge", "procedural"}},
             {{"id", "CO2"}, {"text", "Critique a seat"}, {"process", "evaluate"}, {"knowledge", "metacognitive"}}})},
       {"evidence", Json::array()},
       {"activities", Json::array({{{"id", "T1"},
                                    {"title", "Studio crit"},
                                    {"minutes", 120},
                                    {"lessons", Json::array()},
                                    {"outcomes", {"CO2"}},
                                    {"methods", {"crit", "feedback"}}}})}}));
  open_step("design");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=design] [data-outcome=CO1]');")) << page_text();
  click_text("[data-screen=design] [role=radiogroup] button", "6 Method library");
  ASSERT_TRUE(wait_text("[data-method=crit] [data-used-by]", "Used by: T1")) << page_text();
  // The size of the whole library before filtering; adding or removing a method changes this
  // number.
  EXPECT_EQ(js("return document.querySelectorAll('[data-method]').length;"), 17);
  click("[data-methods] label input[type=checkbox]");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-method]').length === 2;")) << page_text();
  // The names are joined in document order, so the order of the two cards is checked along with
  // their identity.
  EXPECT_EQ(js("return [...document.querySelectorAll('[data-method]')].map((e) => e.dataset.method).join(' ');"),
            "crit feedback");
  screenshot("course-prep-methods");

  click_text("[data-screen=design] [role=radiogroup] button", "5 Alignment");
  ASSERT_TRUE(wait_text("[data-bloom] [data-knowledge=procedural] [data-level=apply]", "CO1")) << page_text();
  EXPECT_TRUE(wait_text("[data-bloom] [data-knowledge=metacognitive] [data-level=evaluate]", "CO2"));
  EXPECT_EQ(js("return !!document.querySelector('.cprep-why');"), false);
  click("[data-screen=design] [data-why-switch] input");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-check=\"des.c.noEvidence\"] .cprep-why');"))
      << page_text();
  // The switch is remembered in local storage, which outlives this screen.
  EXPECT_EQ(js("return localStorage.getItem('kelm-why-mode');"), "1");
  screenshot("course-prep-bloom-why");
  // Switched off again because the page is shared: the remembered setting would otherwise show the
  // why lines in tests that run later.
  click("[data-screen=design] [data-why-switch] input");
  ASSERT_TRUE(wait_for("return !document.querySelector('.cprep-why');"));

  auto finding = [](const char* key, const char* std, const char* effort, const char* says) {
    return Json{{"key", key}, {"std", std}, {"who", "machine"}, {"effort", effort}, {"says", says}};
  };
  // Each finding is meant for a different group. Standard 9 is marked high, so m9 goes under high
  // and not under its own group, overview; standard 30 is not, so m30 goes to content; in-weekly
  // is one of the india standards. The review is in round 2, so its fixed entry reads as fixed
  // since round 1.
  routes->set_review(
      {{"project", true},
       {"design", true},
       {"sha", "r1"},
       {"standards",
        {{"oscqr", Json::array({{{"id", 9}, {"words", "Outcomes are stated"}, {"high", true}, {"group", "overview"}},
                                {{"id", 30}, {"words", "Outcomes at the right level"}, {"group", "content"}}})},
         {"india", Json::array({{{"id", "in-weekly"}, {"words", "Weekly assessment"}, {"source", "SWAYAM"}}})},
         {"groups", Json::array({{{"id", "overview"}}, {{"id", "content"}}})}}},
       {"review",
        {{"round", 2},
         {"findings", Json::array()},
         {"fixed", Json::array({{{"key", "m3"}, {"std", "oscqr-3"}, {"says", "The schedule is now given."}}})},
         {"signedOff", nullptr}}},
       {"fresh", Json::array({finding("m9", "oscqr-9", "major", "No course outcomes are stated."),
                              finding("m30", "oscqr-30", "moderate", "Outcomes sit at one level."),
                              finding("w1", "in-weekly", "minor", "Weeks 5 to 8 have no quiz.")})}});
  open_step("review");
  ASSERT_TRUE(wait_text("[data-fixed]", "Fixed since round 1")) << page_text();
  EXPECT_TRUE(wait_text("[data-fixed]", "The schedule is now given."));
  // Each group is written as its name and a sign, + for open and - for closed. At first only the
  // high group is open, and overview is absent because its one finding moved to high.
  EXPECT_EQ(js("return [...document.querySelectorAll('[data-group]')].map((g) => g.dataset.group + (g.open ? '+' : "
               "'-')).join(' ');"),
            "high+ g:content- india-");
  click("[data-open-all]");
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('[data-group]')].every((g) => g.open);")) << page_text();
  EXPECT_TRUE(wait_text("[data-group='g:content'] summary", "Content and activities"));

  // Declining needs a note, written in the studio bar to this screen and kept on the finding's card.
  EXPECT_EQ(js("return [...document.querySelectorAll('[data-finding=m9] button')].find((b) => b.textContent === "
               "'Decline').disabled;"),
            true);
  click("[data-finding=m9] [data-write-note]");
  type_into(".sbar-field", "Outcomes are on the course page");
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_text("[data-finding=m9] [data-note]", "Outcomes are on the course page")) << page_text();
  screenshot("course-prep-review-groups");
  click_text("[data-finding=m9] button", "Decline");
  ASSERT_TRUE(wait_text("[data-finding=m9]", "Outcomes are on the course page")) << page_text();
  // The note was on the card before the decline, so its text alone proves nothing new; the
  // vanished button for writing one shows that the decision was taken.
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-finding=m9] [data-write-note]');")) << page_text();
  click_text("[data-screen=review] button", "Save the review");
  ASSERT_TRUE(run->pump_until([] { return !routes->posts("review").empty(); }, 10s)) << page_text();
  const Json body = routes->posts("review").back();
  // Stays null when the saved review has no m9. Looking up a key then gives null, and both
  // comparisons below fail with a clear message.
  Json declined;
  for (const auto& f : body["review"]["findings"])
    if (f["key"] == "m9") declined = f["decision"];
  EXPECT_EQ(declined["state"], "declined");
  EXPECT_EQ(declined["note"], "Outcomes are on the course page");
}

TEST_F(CoursePrep, PrepareWithAFortyLessonCourse) {
  routes->set_lessons(40, 4);
  routes->set_project(true);
  // The steps of open_step() are spelt out here because the memory reading and the start of the
  // clock have to fall between them.
  ASSERT_NO_FATAL_FAILURE(teaching_place("t-today"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-screen=t-step], [data-screen=t-course]');"));
  // Read once the course screens are gone, so that the figure does not already include a step page
  // left by an earlier test.
  long before_kib = kelm::testing::tree_pss_kib();
  ASSERT_NO_FATAL_FAILURE(teaching_place("t-courses"));
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-tile=") + kSlug + "]');")) << page_text();
  click(std::string("[data-tile=") + kSlug + "]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-step=prepare]');")) << page_text();
  // Started only when the step's button is there, so loading the course page is not counted. The
  // time covers click() as a whole, including its two pumps of 100 ms.
  auto started = std::chrono::steady_clock::now();
  click("[data-step=prepare]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=prepare] [data-lessons=\"40\"] table');"))
      << page_text();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  // Recorded and printed, not checked against a limit: a slow machine does not fail the test
  // unless the wait itself runs out.
  RecordProperty("prepare_40_draw_ms", static_cast<int>(took.count()));
  std::printf("Prepare with a 40-lesson course drawn in %lld ms (press to first draw of the lesson table)\n",
              static_cast<long long>(took.count()));
  // 40 lessons at 4 to a week make 10 weeks, one group for each.
  EXPECT_EQ(js("return document.querySelectorAll('[data-screen=prepare] [data-group]').length;"), 10);
  EXPECT_TRUE(wait_text("[data-group='0']", "Week 1"));
  // Open every week: all 40 rows drawn.
  js("document.querySelectorAll('[data-screen=prepare] .prep-group[aria-expanded=false]').forEach((b) => b.click()); "
     "return 1;");
  // Only the closed weeks were clicked, as a click on an open one could close it. All 40 rows have
  // to be there before memory is read again, or the second figure would cover only part of the
  // table.
  EXPECT_TRUE(wait_for("return document.querySelectorAll('[data-screen=prepare] tr[data-lesson]').length === 40;"));
  long after_kib = kelm::testing::tree_pss_kib();
  RecordProperty("prepare_40_pss_kib", static_cast<int>(after_kib));
  std::printf("Studio's process tree: %.1f MiB PSS before, %.1f MiB with Prepare of 40 lessons drawn\n",
              before_kib / 1024.0, after_kib / 1024.0);
  screenshot("course-prep-prepare-40");
}

}  // namespace
