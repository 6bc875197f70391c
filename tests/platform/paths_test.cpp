// Removing one of the person's folders in place: a link there, or on the way to it, is never followed.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

void put_file(const fs::path& p, const char* text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(RemoveInPlace, NeverRemovesThroughALink) {
  struct Case {
    const char* what;
    const char* below;  // what is removed, below the root
    const char* link;   // where a link to the outside folder is planted, below the root
    bool link_left;     // the planted link is still there afterwards
  };
  const Case cases[] = {
      {"a link in the entry's place goes itself", "store", "store", false},
      {"a link on the way is not entered", "stores/one", "stores", true},
      {"a link inside the entry is unlinked", "store", "store/inner", false},
  };
  for (const auto& c : cases) {
    TempDir t;
    fs::path root = t.path() / "root", outside = t.path() / "outside";
    fs::create_directories(outside / "one" / "deep");
    put_file(outside / "one" / "deep" / "keep.txt", "x");
    put_file(outside / "top.txt", "x");
    fs::create_directories(root);
    fs::create_directories((root / c.link).parent_path());
    fs::create_directory_symlink(outside, root / c.link);
    EXPECT_TRUE(paths::remove_in_place(root, c.below)) << c.what;
    EXPECT_EQ(fs::exists(fs::symlink_status(root / c.link)), c.link_left) << c.what;
    EXPECT_TRUE(fs::exists(outside / "one" / "deep" / "keep.txt")) << c.what;
    EXPECT_TRUE(fs::exists(outside / "top.txt")) << c.what;
  }
}

TEST(RemoveInPlace, RemovesAFolderWithEverythingUnderIt) {
  TempDir t;
  put_file(t.path() / "a" / "b" / "c.txt", "x");
  put_file(t.path() / "a" / "d.txt", "x");
  EXPECT_TRUE(paths::remove_in_place(t.path(), "a"));
  EXPECT_FALSE(fs::exists(t.path() / "a"));
  EXPECT_TRUE(paths::remove_in_place(t.path(), "missing/deeper"));  // nothing there is nothing to do
  EXPECT_TRUE(fs::exists(t.path()));
  EXPECT_FALSE(paths::remove_in_place(t.path(), "../x"));  // never above the root
  EXPECT_FALSE(paths::remove_in_place(t.path(), ""));
}

}  // namespace
