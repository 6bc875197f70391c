// Clips of panes and of the shell page: pictures handed back, never kept.
#include "signin/clips.h"

#include <gtest/gtest.h>

#include "app/setup.h"
#include "core/studio.h"
#include "support/call_command.h"
#include "support/page_shell.h"
#include "support/tempdir.h"
#include "windows/snapshots.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

TEST(Clips, PictureOfAPaneOrTheShellKeepsNothing) {
  PageStudio run({"shell", "pane-production-r12-lessons"});
  PageShell& page = run.page;
  // The picture's bytes name the window label, so the data URLs compared below also prove which
  // window was captured.
  page.picture = [](const std::string& label) { return "jpeg of " + label; };
  Commands table;
  register_clip_commands(table);

  // The key is only the tail of the window's label: r12-lessons leads to
  // pane-production-r12-lessons.
  auto pane = call_command(table, "clip_pane", {{"key", "r12-lessons"}});
  ASSERT_TRUE(pane) << pane.error();
  EXPECT_EQ(*pane, jpeg_data_url("jpeg of pane-production-r12-lessons"));
  auto whole = call_command(table, "clip_shell", Json::object());
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(*whole, jpeg_data_url("jpeg of shell"));
  EXPECT_FALSE(std::filesystem::exists(run.home.root() / "cache/org.kelmhub.studio/snapshots"));

  // Lessons fails on its form, while r13-lessons is well formed but has no open pane, so the two
  // rows reach different errors.
  struct Case {
    const char* cmd;
    Json args;
    const char* error;
  } cases[] = {
      {"clip_pane", {{"key", "Lessons"}}, "bad pane name"},
      {"clip_pane", {{"key", "r13-lessons"}}, "pane not open"},
  };
  for (const auto& c : cases) {
    auto a = call_command(table, c.cmd, c.args);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), c.error);
  }
  // With no views left there is no shell to capture either, and the command answers with an error
  // rather than an empty picture.
  page.set_views({});
  auto missing = call_command(table, "clip_shell", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the studio window is missing");
}

}  // namespace
