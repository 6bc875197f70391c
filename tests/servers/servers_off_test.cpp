// With KELM_SERVERS unset, nothing of the added servers is offered and every server command refuses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "servers/server_list.h"
#include "support/tempdir.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// gtest runs an environment's SetUp before the first test, so a KELM_SERVERS left in the caller's
// shell cannot turn the switch on here.
class SwitchOff : public ::testing::Environment {
 public:
  void SetUp() override { unsetenv("KELM_SERVERS"); }
};
// Registered during static initialization, before the tests start; gtest takes ownership, so
// nothing here deletes the object.
const auto* const env = ::testing::AddGlobalTestEnvironment(new SwitchOff);

TEST(ServersOff, RefusedAndHidden) {
  EXPECT_FALSE(read_servers_switch());
  const std::string off = "servers-off: adding servers is switched off in this version (owner decision P16)";
  auto look = rt::block_on<std::expected<OrderedJson, std::string>>([] { return look_server("lessons.school.ac.in"); });
  EXPECT_EQ(look.error(), off);
  EXPECT_EQ(add_server("box-d7110bfc4f4a").error(), off);
  auto check = rt::block_on<std::expected<CheckOutcome, std::string>>([] { return check_server("box-d7110bfc4f4a"); });
  EXPECT_EQ(check.error(), off);

  TempDir dir;
  load_server_list_from(dir.path());
  // add_server has just refused, so the entry goes into the list directly. With one server really
  // stored, the checks below show that it is hidden, not merely absent.
  server_list().with([](std::vector<Stored>& list) {
    Stored s;
    s.id = "box-d7110bfc4f4a";
    list.push_back(s);
  });
  EXPECT_EQ(environment_list().size(), 1u);
  EXPECT_EQ(servers_field().dump(), "[]");
  Settings settings;
  settings.environment = "box-d7110bfc4f4a";
  EXPECT_EQ(current_environment_id(settings), "production");
}

}  // namespace
