/*
 * Checks how temporary files of the atomic writer are recognised by name and removed once the
 * process that wrote them has ended. The process number inside the name decides: forked children
 * supply numbers of ended processes, and the test's own number stands for a living writer.
 */
#include "core/leftover_temp_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "core/files.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The number of a process that has ended and been reaped.
pid_t gone_pid() {
  pid_t child = ::fork();
  // Uses _exit so that the child runs none of the parent's exit handlers and does not flush its
  // copied buffers. The wait that follows matters too, because an unreaped child still owns its
  // number.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

TEST(LeftoverTempFiles, NameForm) {
  struct Case {
    const char* name;
    std::optional<pid_t> pid;
  };
  // The accepted form is a dot, the target's name, a dot, the process number, a dash, a counter
  // and .tmp. The target may itself contain dots: .a.b.c.77-12.tmp gives 77. A number of zero, or
  // one too large to hold, is refused.
  const Case cases[] = {
      {".settings.json.123-0.tmp", 123},
      {".a.b.c.77-12.tmp", 77},
      {"..9-1.tmp", std::nullopt},  // no target name
      {".settings.json.123.tmp", std::nullopt},
      {".settings.json.12a-0.tmp", std::nullopt},
      {".settings.json.123-.tmp", std::nullopt},
      {"settings.json.123-0.tmp", std::nullopt},
      {".settings.json.0-0.tmp", std::nullopt},
      {".settings.json.123-0.tmpx", std::nullopt},
      {".x.99999999999999999999-0.tmp", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(atomic_writer_temp_pid(c.name), c.pid) << c.name;
}

TEST(LeftoverTempFiles, RemovesOnlyThoseOfEndedWriters) {
  TempDir t;
  pid_t dead = gone_pid();
  std::string gone = std::to_string(dead), alive = std::to_string(::getpid());
  // One leftover lies two folders down and the next directly in the root, so the expected count of
  // 2 needs a search through subfolders.
  fs::path a = t.path() / "caught" / "r1" / (".m1.json." + gone + "-3.tmp");
  fs::path b = t.path() / ("." "settings.json." + gone + "-0.tmp");
  fs::path mine = t.path() / (".settings.json." + alive + "-1.tmp");
  fs::path keep = t.path() / "caught" / "r1" / "m1.json";
  fs::path look_alike = t.path() / ("notes." + gone + "-0.tmp");
  for (const auto& p : {a, b, mine, keep, look_alike}) touch(p);
  // A link to a folder elsewhere is not followed.
  TempDir outside;
  fs::path far = outside.path() / (".x." + gone + "-0.tmp");
  // It has an ended writer's number and a valid name, so following the link would delete it and
  // raise the count to 3.
  touch(far);
  fs::create_directory_symlink(outside.path(), t.path() / "link");

  EXPECT_EQ(remove_leftover_temp_files(t.path()), 2u);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  for (const auto& p : {mine, keep, look_alike, far}) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(remove_leftover_temp_files(t.path() / "missing"), 0u);
}

TEST(LeftoverTempFiles, AKilledWritersFileIsFoundAndRemoved) {
  TempDir t;
  fs::path target = t.path() / "sheet.json";
  pid_t child = ::fork();
  // The stream is a temporary object that closes at the end of its own statement, so the bytes are
  // written out before _exit, which would not flush them.
  if (child == 0) {
    // Leave a temporary file of this process behind, as a writer killed before its rename would.
    std::ofstream(t.path() / (".sheet.json." + std::to_string(::getpid()) + "-0.tmp")) << "half";
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  // This write by a living process must succeed beside the stale file and leave no temporary of
  // its own, so the removal below finds exactly one.
  ASSERT_TRUE(write_file_atomically(target, "whole").has_value());
  EXPECT_EQ(remove_leftover_temp_files(t.path()), 1u);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(t.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"sheet.json"});
}

}  // namespace
