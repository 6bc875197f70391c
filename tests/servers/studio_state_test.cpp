/*
 * Starts the core state in a test app home with KELM_SERVERS unset, then pins the JSON record
 * studio_state builds from it: key order, first values and the shape of an environment entry. It
 * then changes the active value and the environment setting on the same studio and builds the
 * record again. The table behind states() is shared by the process, which is why it is cleared at
 * both ends.
 */
#include "servers/studio_state.h"

#include <gtest/gtest.h>

#include "app/setup.h"
#include "support/app_home.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

using Home = AppHome;

TEST(StudioState, FirstStartAndKeyOrder) {
  Home home;
  unsetenv("KELM_SERVERS");
  states().clear();
  auto studio = setup_core_state();
  OrderedJson s = studio_state(*studio);
  std::vector<std::string> keys;
  // OrderedJson keeps insertion order, so a key that is added, dropped or moved fails the
  // comparison.
  for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"environments", "environment", "active", "version", "language",
                                            "sketchbook", "shared", "servers", "serversOn"}));
  EXPECT_EQ(s["environment"], "production");
  EXPECT_TRUE(s["active"].is_null());
  EXPECT_EQ(s["version"], "0.5.10");
  EXPECT_TRUE(s["language"].is_null());
  EXPECT_EQ(s["sketchbook"], true);
  EXPECT_EQ(s["shared"], false);
  EXPECT_EQ(s["servers"], OrderedJson::array());
  EXPECT_EQ(s["serversOn"], false);
  ASSERT_FALSE(s["environments"].empty());
  const auto& first = s["environments"][0];
  EXPECT_EQ(first["id"], "production");
  EXPECT_FALSE(first.contains("box"));
  std::vector<std::string> env_keys;
  for (auto it = first.begin(); it != first.end(); ++it) env_keys.push_back(it.key());
  EXPECT_EQ(env_keys, (std::vector<std::string>{"id", "name", "auth", "gateway", "tools", "media"}));
  // What is in front follows Studio; a stale environment setting reads as the first one.
  {
    studio->active.set("design");
  }
  {
    studio->settings.with([&](auto& v) { v.environment = "box-000000000000"; });
  }
  s = studio_state(*studio);
  EXPECT_EQ(s["active"], "design");
  EXPECT_EQ(s["environment"], "production");
  states().clear();
}

}  // namespace
