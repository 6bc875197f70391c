// The studio walked by a person of the Office in the real window against the sample school, only by clicking what is
// on screen: Office mode chosen on You, then every place of the Office's sidebar; then the crawl over every visible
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

TEST(WalkOffice, OfficePlacesAndCrawl) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  SampleSchool school(SchoolRole::office);
  StudioEnd end;
  start(school, SchoolRole::office);
  if (HasFatalFailure()) return;
  const std::string role = "office";

  choose_mode("Office");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_for("return document.querySelectorAll('nav.side [data-office-place]').length > 0;")) << page_text();
  Json places = js("return [...document.querySelectorAll('nav.side [data-office-place]')].map((b) => b.dataset.officePlace);");
  ASSERT_TRUE(places.is_array()) << places.dump();
  for (const auto& p : places) {
    const std::string place = p.get<std::string>();
    SCOPED_TRACE(place);
    ASSERT_TRUE(click("nav.side [data-office-place=\"" + place + "\"]"));
    EXPECT_TRUE(wait_for("return !!document.querySelector('nav.side .is-here[data-office-place=\"" + place + "\"]');"))
        << page_text();
    EXPECT_TRUE(run->save_png("shell", shots_of(role) / ("walk-office-" + place + ".png")));
  }

  crawl_both(role);
}

}  // namespace KELM_FILE_LOCAL
