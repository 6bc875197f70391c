// The local-store table and the sweep: which folders each kind of sweep removes, links left pointing where they
// pointed, a fresh computer, and the pending website-data clear a sign-out may leave for the next start.
#include "stores/local_stores.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <set>

#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The order matters: the timing test fills only the first six entries, and those must be folders
// the full sweep removes.
const char* const kDataFolders[] = {"outbox", "moments", "caught",  "qovi", "trails",
                                    "aihelp", "easels",  "shelves", "logs"};
const char* const kCacheFolders[] = {"snapshots", "lists"};

class LocalStores : public ::testing::Test {
 protected:
  void SetUp() override {
    roots.data = tmp.path() / "data";
    roots.cache = tmp.path() / "cache";
    for (auto name : kDataFolders) plant(*roots.data / name);
    for (auto name : kCacheFolders) plant(*roots.cache / name);
  }
  // Goes a few levels deep, so a sweep has to remove whole trees and not just empty folders.
  static void plant(const fs::path& folder) {
    fs::create_directories(folder / "env" / "sam");
    std::ofstream(folder / "env" / "sam" / "record.json") << "{}";
  }
  // Merges the names from both roots into one set. Both roots must still exist, because
  // directory_iterator throws on a missing folder.
  std::set<std::string> left() const {
    std::set<std::string> out;
    for (const auto& root : {*roots.data, *roots.cache})
      for (const auto& e : fs::directory_iterator(root)) out.insert(e.path().filename().string());
    return out;
  }
  TempDir tmp;
  AppRoots roots;
};

TEST(LocalStoreTable, ElevenRowsInTheirOrderAndClasses) {
  auto stores = local_stores();
  ASSERT_EQ(stores.size(), 11u);
  // Class 0 goes in either sweep, class 1 only when all work is swept, and class 2 stays in both.
  const std::pair<const char*, int> expected[] = {{"outbox", 0},  {"snapshots", 0}, {"library", 0}, {"sealed", 0},
                                                  {"moments", 1}, {"caught", 1},    {"qovi", 1},    {"aihelp", 1},
                                                  {"easels", 2},  {"shelves", 2},   {"logs", 2}};
  for (std::size_t i = 0; i < stores.size(); ++i) {
    EXPECT_EQ(stores[i].name, expected[i].first);
    EXPECT_EQ(stores[i].removal_class, expected[i].second) << stores[i].name;
  }
  // The rows for library and sealed list no folders, so a sweep finds nothing to remove for them
  // here.
  EXPECT_TRUE(stores[2].folders.empty());
  EXPECT_TRUE(stores[3].folders.empty());
}

TEST_F(LocalStores, EachSweepRemovesItsClasses) {
  struct Case {
    bool all_work;
    std::set<std::string> kept;
  };
  // The trails and lists folders have no row under their own name, yet both go with the full sweep
  // and stay in the lighter one.
  const Case cases[] = {
      {false, {"moments", "caught", "qovi", "trails", "aihelp", "easels", "shelves", "logs", "lists"}},
      {true, {"easels", "shelves", "logs"}},
  };
  for (const auto& c : cases) {
    // Plants everything again, since the case before has already removed some folders from the
    // same roots.
    SetUp();
    forget_local_data(roots, c.all_work);
    EXPECT_EQ(left(), c.kept) << "all work: " << c.all_work;
  }
}

TEST_F(LocalStores, ALinkedStoreIsUnlinkedAndItsTargetKept) {
  fs::path outside = tmp.path() / "elsewhere";
  plant(outside);
  // The real folder has to go first, as a link cannot be created over an existing path.
  fs::remove_all(*roots.data / "caught");
  fs::create_directory_symlink(outside, *roots.data / "caught");
  // A link inside a removed store is not followed either.
  fs::path other = tmp.path() / "other";
  plant(other);
  fs::create_directory_symlink(other, *roots.data / "moments" / "env" / "link");
  forget_local_data(roots, true);
  // Looks at the link itself; a plain exists would follow it to its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(*roots.data / "caught")));
  EXPECT_FALSE(fs::exists(*roots.data / "moments"));
  EXPECT_TRUE(fs::exists(outside / "env" / "sam" / "record.json"));
  EXPECT_TRUE(fs::exists(other / "env" / "sam" / "record.json"));
}

TEST_F(LocalStores, FreshComputerAndMissingRootsDoNothing) {
  TempDir fresh;
  // Neither path has been created, and the sweep must not create them.
  AppRoots none{fresh.path() / "data", fresh.path() / "cache"};
  forget_local_data(none, true);
  EXPECT_FALSE(fs::exists(fresh.path() / "data"));
  // With one root unknown the sweep does nothing at all, even in the root it does know.
  AppRoots no_cache{roots.data, std::nullopt};
  forget_local_data(no_cache, true);
  EXPECT_TRUE(fs::exists(*roots.data / "outbox"));
}

TEST_F(LocalStores, PendingWebsiteClearIsFinishedOnceAndOnlyWhenMarked) {
  for (const auto& root : {*roots.data, *roots.cache}) {
    plant(root / "webview");
    plant(root / "children");
  }
  // Without the mark it answers false and removes nothing.
  EXPECT_FALSE(finish_pending_website_clear(roots));
  EXPECT_TRUE(fs::exists(*roots.data / "webview"));
  mark_website_clear_pending(roots);
  EXPECT_TRUE(website_clear_pending(roots));
  EXPECT_TRUE(finish_pending_website_clear(roots));
  for (const auto& root : {*roots.data, *roots.cache}) {
    EXPECT_FALSE(fs::exists(root / "webview"));
    EXPECT_FALSE(fs::exists(root / "children"));
  }
  // Finishing also takes the mark away, so the next start has nothing left to clear.
  EXPECT_FALSE(website_clear_pending(roots));
  EXPECT_TRUE(fs::exists(*roots.data / "easels"));
}

// The figure for the sweep over a large data folder.
TEST_F(LocalStores, SweepOfTwentyThousandFiles) {
  for (int i = 0; i < 20'000; ++i) {
    fs::path dir = *roots.data / kDataFolders[i % 6] / "env" / ("u" + std::to_string(i % 50));
    // The pair of i % 6 and i % 50 repeats every 150 files, so the first 300 have created each
    // folder the rest write to.
    if (i < 300) fs::create_directories(dir);
    std::ofstream(dir / ("f" + std::to_string(i))) << "x";
  }
  // Only the sweep is timed. The figure is printed and not held to a limit, so a slow machine does
  // not fail the test.
  auto t0 = std::chrono::steady_clock::now();
  forget_local_data(roots, true);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::cout << "sweep of 20000 files: " << ms << " ms\n";
  EXPECT_EQ(left(), (std::set<std::string>{"easels", "shelves", "logs"}));
}

}  // namespace
