#include "app/setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/app_home.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace {

using Home = AppHome;

TEST(Settings, SetupWithMissingAndBrokenFiles) {
  {
    Home home;
    EXPECT_EQ(read_settings(), Settings{});
  }
  {
    Home home;
    fs::create_directories(home.settings().parent_path());
    std::ofstream(home.settings()) << "{\"shared\": \"yes\"";
    EXPECT_EQ(read_settings(), Settings{});
    EXPECT_EQ(slurp(home.settings()), "{\"shared\": \"yes\"");  // left as it was
  }
}

TEST(Setup, SnapshotsKeepFolders) {
  TempDir t;
  fs::create_directories(t.path() / "snapshots" / "keep");
  std::ofstream(t.path() / "snapshots" / "a.jpg") << "x";
  std::ofstream(t.path() / "snapshots" / "keep" / "b.jpg") << "x";
  clear_snapshots(t.path());
  EXPECT_FALSE(fs::exists(t.path() / "snapshots" / "a.jpg"));
  EXPECT_TRUE(fs::exists(t.path() / "snapshots" / "keep" / "b.jpg"));
  clear_snapshots(t.path() / "missing");  // no folder: nothing happens
}

}  // namespace
