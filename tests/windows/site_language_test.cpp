/*
 * Checks how a change of site language reaches pages that are already open. The first test feeds
 * addresses straight to the function that rewrites them; the second runs the set_site_language
 * command against a fake shell and reads back which views were loaded. The second depends on the
 * global states, which it clears at both ends.
 */
#include "windows/site_language.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/setup.h"
#include "support/call_command.h"
#include "support/app_home.h"
#include "support/fake_shell.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

TEST(SiteLanguage, ReloadAddress) {
  struct Case {
    const char* url;
    const char* expected;  // nullptr: the view stays
  };
  // Old kelmlang pairs are dropped, however many, and the new one goes after the remaining query
  // but before the fragment. In the fourth row the empty pair vanishes, z becomes "z=" and %C3%A9
  // stays encoded.
  const Case cases[] = {
      {"https://kelmhub.in/course/x?kelmlang=en&x=a+b#top", "https://kelmhub.in/course/x?x=a+b&kelmlang=hi#top"},
      {"https://kelmhub.in/a?kelmlang=en&kelmlang=ta", "https://kelmhub.in/a?kelmlang=hi"},
      {"https://kelmhub.in/a", "https://kelmhub.in/a?kelmlang=hi"},
      {"https://kelmhub.in/a?q=%C3%A9&&z", "https://kelmhub.in/a?q=%C3%A9&z=&kelmlang=hi"},
      {"https://kelmhub.in/wp-admin/post.php", nullptr},
      {"https://other.in/a", nullptr},
  };
  for (const auto& c : cases) {
    auto r = site_language_reload_url(c.url, "kelmhub.in", "hi");
    if (c.expected) {
      ASSERT_TRUE(r) << c.url;
      EXPECT_EQ(*r, c.expected);
    } else {
      EXPECT_FALSE(r) << c.url;
    }
  }
}

TEST(SiteLanguage, SwitchingReloadsOpenLessonsPagesInTheNewLanguage) {
  AppHome home;
  states().clear();
  setup_core_state();
  ScopedFakeShell fake;
  // Needs setup_core_state first, since the result of find is dereferenced.
  std::string lessons = "https://" + lessons_host(current_environment(*states().find<Studio>()));
  fake.shell.set_views({"shell", "tool-production-lessons", "pane-production-2", "tool-production-design"});
  fake.shell.set_view_url("tool-production-lessons", lessons + "/course/x/?studio=1&kelmlang=ta");
  fake.shell.set_view_url("pane-production-2", lessons + "/wp-admin/post.php");
  fake.shell.set_view_url("tool-production-design", "https://design.example.in/board");
  const Commands& table = command_table();
  // Starting from "ta" makes the later switch to "hi" a real change; clear then discards anything
  // this call recorded.
  ASSERT_EQ(call_command(table, "set_site_language", {{"language", "ta"}}), Answer(Json(nullptr)));
  fake.shell.clear();

  ASSERT_EQ(call_command(table, "set_site_language", {{"language", "hi"}}), Answer(Json(nullptr)));
  auto loads = fake.shell.loads();
  // The admin page and the view on another host must stay as they are.
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].label, "tool-production-lessons");
  EXPECT_EQ(loads[0].script, lessons + "/course/x/?studio=1&kelmlang=hi");

  fake.shell.clear();  // the same language again reloads nothing
  ASSERT_EQ(call_command(table, "set_site_language", {{"language", "hi"}}), Answer(Json(nullptr)));
  EXPECT_TRUE(fake.shell.loads().empty());
  EXPECT_EQ(call_command(table, "set_site_language", {{"language", "fr"}}).error(), "unknown language");
  states().clear();
}

}  // namespace
