/*
 * Checks how a NUL-separated command line is split, and that a program registered with
 * relaunch_at_exit takes over the exiting process.
 */
#include "platform/relaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace kelm;

TEST(Relaunch, CommandLineSplitsAtEveryNul) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs; a plain literal would end at the first one.
  EXPECT_EQ(split_command_line("/usr/bin/kelm-studio\0"s), std::vector<std::string>{"/usr/bin/kelm-studio"});
  // A NUL ends an argument, so two in a row give an empty one and the last adds none.
  EXPECT_EQ(split_command_line("a\0--x=1 2\0\0b\0"s), (std::vector<std::string>{"a", "--x=1 2", "", "b"}));
  EXPECT_EQ(split_command_line("a"), std::vector<std::string>{"a"});
  EXPECT_TRUE(split_command_line("").empty());
}

TEST(Relaunch, AnInstalledUpdateStartsInPlaceOfTheProgramAtExit) {
  char tmpl[] = "/tmp/kelm-relaunch-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string program = dir + "/current", marker = dir + "/ran";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\necho \"started with $#\" > '" << marker << "'\n";
  }
  ::chmod(program.c_str(), 0755);
  // The child is the process given up; its pid stays the same, so waitpid returns after the script
  // has written.
  pid_t child = ::fork();
  if (child == 0) {
    relaunch_at_exit(program);
    std::exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("started with ", 0), 0u) << "the new program ran in the old one's process";
  std::filesystem::remove_all(dir);
}
