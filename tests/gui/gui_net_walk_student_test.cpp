// The studio walked by a student in the real window against the sample school, only by clicking what is on screen:
// the learner's places, joining a course with its class code, a course of theirs on its lecture, a moment caught there
// and found again in My studio, its Easel, the Noticeboard through the palette; then the crawl over every visible
// control that changes the view, in English and in Hindi.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>

#include "support/page_pointer.gtk.h"
#include "support/sample_school.h"
#include "support/shell_page.gtk.h"
#include "support/walk_page.gtk.h"

using namespace kelm;
using namespace kelm::testing;
using namespace kelm::testing::shell;
using namespace kelm::testing::walk;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

StudioRun*& run = driven();

TEST(WalkStudent, PlacesJoinCourseNoticeboardAndCrawl) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  SampleSchool school(SchoolRole::student);
  StudioEnd end;
  start(school, SchoolRole::student);
  if (HasFatalFailure()) return;
  const std::string role = "student";

  // Every place of the learner's sidebar.
  for (const char* place : {"learn", "live", "studio", "make"}) open_place(role, place);

  // Join a course with its class code, typed as a person writes it.
  open_place(role, "learn");
  ASSERT_TRUE(click("#kelm-main button", "Join a class"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('form.pl-join input[name=code]');"));
  ASSERT_TRUE(click_element(*run, "form.pl-join input[name=code]"));
  type_text(*run, "ibd7k3q");
  ASSERT_TRUE(click("form.pl-join button[type=submit]"));
  ASSERT_TRUE(run->pump_until([&] { return school.join_code() == SampleSchool::kClassCode; }, 20s)) << school.join_code();
  // The joined course opens; back on Learn it is among the person's courses.
  EXPECT_TRUE(wait_for("return !document.querySelector('form.pl-join');"));
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-joined.png"));
  open_place(role, "learn");
  EXPECT_TRUE(main_has("Studio 2")) << page_text();

  // The Library's course on Learn, read after sign-in without opening the Library.
  EXPECT_TRUE(main_has("Form basics")) << page_text();

  // A course of the person's: its room opens, and the sidebar no longer marks Learn.
  ASSERT_TRUE(click("#kelm-main button, #kelm-main a", "Form and Space"));
  EXPECT_TRUE(wait_for("return !document.querySelector('nav.side .is-here[data-place=learn]');")) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-course.png"));

  // The room is on the course's next lesson, its lecture; Catch a moment keeps it in the room's dock.
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('#kelm-main button')].some((b) => b.innerText.trim() === 'Catch a moment');"))
      << page_text();
  ASSERT_TRUE(click("#kelm-main button", "Catch a moment"));
  EXPECT_TRUE(wait_for("return document.querySelectorAll('[data-moment]').length > 0;", 30s)) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-moment.png"));

  // The Easel, from the room's own button, and closed again with its own button.
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('#kelm-main button')].some((b) => b.innerText.trim() === 'Easel beside');"))
      << page_text();
  ASSERT_TRUE(click("#kelm-main button", "Easel beside"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.easel');")) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-easel.png"));
  ASSERT_TRUE(click(".easel button", "×"));
  EXPECT_TRUE(wait_for("return !document.querySelector('.easel');"));

  // The moment caught, on My studio's Moments page.
  open_place(role, "studio");
  ASSERT_TRUE(wait_for("return !!document.querySelector('#kelm-main [data-go=moments]');")) << page_text();
  ASSERT_TRUE(click("#kelm-main [data-go=moments]"));
  EXPECT_TRUE(wait_for("return !!document.querySelector('#kelm-main [data-moment]');", 30s)) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-moments.png"));

  // The Noticeboard through the palette: Ctrl+K, a word, Return.
  press_key(*run, XK_k, XK_Control_L);
  ASSERT_TRUE(wait_for("return !!document.querySelector('.palette input');"));
  type_text(*run, "notice");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.palette [role=option]');"));
  press_key(*run, XK_Return);
  EXPECT_TRUE(wait_for("return [...document.querySelectorAll('#kelm-main h1, #kelm-main h2')].some((h) => "
                       "h.innerText.includes('Noticeboard'));"))
      << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-noticeboard.png"));

  crawl_both(role);
}

}  // namespace KELM_FILE_LOCAL
