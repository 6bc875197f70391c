// The studio walked by a head of department in the real window against the sample school, only by clicking what is
// on screen: the teacher's places in Teaching mode, then the Office and its People, where joining requests wait for the
// head; then the crawl over every visible control that changes the view, in English and in Hindi.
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

TEST(WalkHead, TeachingPlacesOfficePeopleAndCrawl) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  SampleSchool school(SchoolRole::head);
  StudioEnd end;
  start(school, SchoolRole::head);
  if (HasFatalFailure()) return;
  const std::string role = "head";

  choose_mode("Teaching");
  if (HasFatalFailure()) return;
  for (const char* place : {"t-today", "t-classes", "t-courses", "t-reviews", "live"}) open_place(role, place);

  choose_mode("Office");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_for("return document.querySelectorAll('nav.side [data-office-place]').length > 0;")) << page_text();
  ASSERT_TRUE(click("nav.side [data-office-place=people]"));
  EXPECT_TRUE(wait_for("return !!document.querySelector('nav.side .is-here[data-office-place=people]');")) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-office-people.png"));

  crawl_both(role);
}

}  // namespace KELM_FILE_LOCAL
