/*
 * Lists the saved versions of a sheet and fetches one by its time, from the current file and the
 * copies in the history folder. A version is known by its file's modification time, not by the
 * second in a copy's name, which is when the content was replaced. The tests therefore save
 * through the easel store with a set clock and then stamp the file with the same second. Planted
 * files and altered times probe which names count and what happens to equal or negative times.
 */
#include "coursework/easel_versions.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

#include <fstream>

#include "coursework/easel_store.h"
#include "coursework/coursework_names.h"
#include "core/studio.h"
#include "support/call_command.h"
#include "support/data_home.h"
#include "support/stores.h"

using namespace kelm;
using kelm::testing::clock_at;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Sets access and modification time to a whole second. The assertion returns from this helper
// alone, so a failure is recorded while the calling test runs on.
void set_mtime(const fs::path& p, std::int64_t secs) {
  struct timespec t[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
}

// Saves a scene as the Easel does at wall-clock second `t`: the history copy is named with t, and the saved
// file carries t as its modification time.
class EaselVersions : public ::testing::Test {
 protected:
  void SetUp() override {
  }
  // The live scope of `env`, at the fixture's clock.
  StoreScope in(std::string env = "production") { return live_store_scope(std::move(env), clock_at(clock)); }
  StoreSources sources() {
    return StoreSources{.environment = [](Studio&) { return std::string("production"); },
                        .signed_in_user = {},
                        .now = clock_at(clock)};
  }
  void save_at(std::int64_t t, const std::string& scene) {
    // The clock must be set before the save, because the history copy takes its name from it.
    clock = t;
    ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", scene));
    // The file system stamps the new file with real time; without this line the version would
    // carry the time of the test run instead of t.
    set_mtime(*easel_path(in("production"), "ana", "design-101"), t);
  }
  std::vector<std::uint64_t> versions() { return easel_versions(in("production"), "ana", "design-101"); }
  fs::path history() const { return home.app() / "easels" / "history"; }

  DataHome home;
  std::int64_t clock = 0;
};

TEST_F(EaselVersions, NeverSaved) {
  EXPECT_TRUE(versions().empty());
  EXPECT_EQ(easel_version(in("production"), "ana", "design-101", 0), Json(nullptr));
  // Names the store refuses give an empty list or null here, where easel_load gives an error.
  EXPECT_TRUE(easel_versions(in("production"), "a/b", "..").empty());
  EXPECT_EQ(easel_version(in("production"), "a/b", "..", 0), Json(nullptr));
}

// After the third save the copy named t2 holds "one" with time t1, the copy named t3 holds "two"
// with time t2, and the current file holds "three" with time t3. The versions are thus t1, t2 and
// t3, though no copy is named t1.
TEST_F(EaselVersions, EachVersionCarriesTheTimeItsContentWasSaved) {
  const std::int64_t t1 = 1767225600, t2 = t1 + 60, t3 = t1 + 120;
  save_at(t1, "one");
  EXPECT_EQ(versions(), std::vector<std::uint64_t>{std::uint64_t(t1)});
  save_at(t2, "two");
  save_at(t3, "three");
  EXPECT_EQ(versions(), (std::vector<std::uint64_t>{std::uint64_t(t1), std::uint64_t(t2), std::uint64_t(t3)}));
  EXPECT_TRUE(fs::exists(history() / ("production--ana--design-101.excalidraw." + std::to_string(t2))));
  EXPECT_TRUE(fs::exists(history() / ("production--ana--design-101.excalidraw." + std::to_string(t3))));
  EXPECT_EQ(easel_version(in("production"), "ana", "design-101", t1), Json("one"));
  EXPECT_EQ(easel_version(in("production"), "ana", "design-101", t2), Json("two"));
  EXPECT_EQ(easel_version(in("production"), "ana", "design-101", t3), Json("three"));
  EXPECT_EQ(easel_version(in("production"), "ana", "design-101", t3 + 1), Json(nullptr));
}

TEST_F(EaselVersions, SameSecondAnswersWithTheCurrentFile) {
  save_at(1767225600, "one");
  save_at(1767225600, "two");  // the copy of "one" is named for this second but carries its own time
  set_mtime(history() / "production--ana--design-101.excalidraw.1767225600", 1767225600);
  // Both files now carry the same second. The list shows it once, and the lookup takes the current
  // file before the copy.
  EXPECT_EQ(versions(), std::vector<std::uint64_t>{1767225600});
  EXPECT_EQ(easel_version(in("production"), "ana", "design-101", 1767225600), Json("two"));
}

TEST_F(EaselVersions, AtMostElevenAndOnlyDigitNames) {
  for (int i = 0; i < 14; ++i) save_at(1767225600 + i * 10, "v" + std::to_string(i));
  // Fourteen saves make thirteen copies, pruned to ten; the current file is the eleventh version.
  EXPECT_EQ(versions().size(), 11u);
  const std::string name = "production--ana--design-101.excalidraw";
  // Three planted files with times 5, 7 and 9, older than the real ones, so the front of the list
  // tells which got in. ".backup" is no number and "x.1" does not continue the sheet's name with a
  // dot; the bare dot, with no digits after it, does count. Each time is set after its stream has
  // closed, since writing would change it again.
  std::ofstream(history() / (name + ".backup")) << "x";
  set_mtime(history() / (name + ".backup"), 5);
  std::ofstream(history() / (name + ".")) << "bare dot";
  set_mtime(history() / (name + "."), 7);
  std::ofstream(history() / (name + "x.1")) << "another file";
  set_mtime(history() / (name + "x.1"), 9);
  auto v = versions();
  EXPECT_EQ(v.size(), 12u);
  EXPECT_EQ(v.front(), 7u);
  EXPECT_EQ(easel_version(in("production"), "ana", "design-101", 7), Json("bare dot"));
  // The answer is unsigned, so a negative time is raised to 0; converted as it stands, -100 would
  // become a huge number and sort last.
  set_mtime(history() / (name + "."), -100);  // before 1970
  EXPECT_EQ(versions().front(), 0u);
}

TEST_F(EaselVersions, Commands) {
  states().manage(std::make_shared<Studio>());
  Commands table;
  register_projects_commands(table, sources());
  save_at(1767225600, "one");
  EXPECT_EQ(call_command(table, "easel_versions", {{"user", "ana"}, {"room", "design-101"}}).value(),
            Json({1767225600}));
  EXPECT_EQ(call_command(table, "easel_version", {{"user", "ana"}, {"room", "design-101"}, {"at", 1767225600}}).value(),
            Json("one"));
  // The time is read as an unsigned number, so a negative one is refused as an argument and never
  // reaches the lookup.
  EXPECT_EQ(call_command(table, "easel_version", {{"user", "ana"}, {"room", "design-101"}, {"at", -1}}).error(),
            "invalid args `at` for command `easel_version`: invalid value: integer `-1`, expected u64");
  EXPECT_EQ(call_command(table, "easel_versions", {{"user", "a/b"}, {"room", "design-101"}}).value(), Json::array());
}

}  // namespace
