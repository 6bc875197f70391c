// The real studio's setup step puts the updates in place: the commands answer from the shell page, and an install
// before any accepted offer asks no panel to save and changes nothing.
#include <gtest/gtest.h>

#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

TEST(StudioUpdates, InstallBeforeAnyAcceptedOfferIsRefusedFromThePage) {
  StudioRun run;
  ASSERT_TRUE(run.wait_loaded("shell"));
  auto r = run.run_js("shell", kelm::testing::invoke_script("install_update", "{}"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["error"], "There is no new version to install.") << r->dump();
  EXPECT_TRUE(run.shell().window("studio")) << "the studio goes on";
}

}  // namespace
