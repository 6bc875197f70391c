// The studio walked by a teacher in the real window against the sample school, only by clicking what is on screen:
// Teaching mode chosen on You, then Today, Classes, Courses, Reviews and Live, a class and a course; then the crawl
// over every visible control that changes the view, in English and in Hindi.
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

TEST(WalkTeacher, TeachingPlacesClassCourseAndCrawl) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  SampleSchool school(SchoolRole::teacher);
  StudioEnd end;
  start(school, SchoolRole::teacher);
  if (HasFatalFailure()) return;
  const std::string role = "teacher";

  choose_mode("Teaching");
  if (HasFatalFailure()) return;
  for (const char* place : {"t-today", "t-classes", "t-courses", "t-reviews", "live"}) open_place(role, place);

  // A class, from Classes.
  open_place(role, "t-classes");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-class=form-101] button');")) << page_text();
  ASSERT_TRUE(click("[data-class=form-101] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=t-class]');")) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-class.png"));

  // A course, from Courses.
  open_place(role, "t-courses");
  ASSERT_TRUE(main_has("Form and Space")) << page_text();
  ASSERT_TRUE(click("#kelm-main button, #kelm-main a", "Form and Space"));
  EXPECT_TRUE(wait_for("return !document.querySelector('[data-screen=t-courses]');")) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-course.png"));

  crawl_both(role);
}

}  // namespace KELM_FILE_LOCAL
