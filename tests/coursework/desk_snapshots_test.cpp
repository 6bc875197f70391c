// The Desk tiles' kept pane pictures read back as data URLs.
#include "coursework/desk_snapshots.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace {

TEST(DeskSnapshots, KeysWithAReadablePictureHaveAMember) {
  TempDir cache;
  fs::path dir = cache.path() / "snapshots/u42";
  fs::create_directories(dir);
  std::ofstream(dir / "pane-production-abc-lessons.jpg", std::ios::binary) << "abc";
  std::ofstream(dir / "pane-production-one.jpg", std::ios::binary) << "a";
  std::ofstream(dir / "pane-production-Abc-lessons.jpg", std::ios::binary) << "abc";
  struct Case {
    std::vector<std::string> keys;
    Json want;
  } cases[] = {
      {{}, Json::object()},
      {{"abc-lessons", "abc-design"}, {{"abc-lessons", "data:image/jpeg;base64,YWJj"}}},
      {{"abc-lessons", "abc-lessons"}, {{"abc-lessons", "data:image/jpeg;base64,YWJj"}}},
      {{"one"}, {{"one", "data:image/jpeg;base64,YQ=="}}},
      {{"Abc-lessons", "abc lessons", std::string(81, 'a')}, Json::object()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Json::parse(load_snapshots(cache.path(), "production", "u42", c.keys).dump()), c.want);
  // A user name the store cannot hold, or no cache folder: nothing.
  EXPECT_EQ(load_snapshots(cache.path(), "production", ".u42", {"abc-lessons"}), OrderedJson::object());
  EXPECT_EQ(load_snapshots(std::nullopt, "production", "u42", {"abc-lessons"}), OrderedJson::object());
}

}  // namespace
