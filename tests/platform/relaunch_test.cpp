#include "platform/relaunch.h"

#include <gtest/gtest.h>

using namespace kelm;

TEST(Relaunch, CommandLineSplitsAtEveryNul) {
  using namespace std::string_literals;
  EXPECT_EQ(split_command_line("/usr/bin/kelm-studio\0"s), std::vector<std::string>{"/usr/bin/kelm-studio"});
  EXPECT_EQ(split_command_line("a\0--x=1 2\0\0b\0"s), (std::vector<std::string>{"a", "--x=1 2", "", "b"}));
  EXPECT_EQ(split_command_line("a"), std::vector<std::string>{"a"});
  EXPECT_TRUE(split_command_line("").empty());
}
