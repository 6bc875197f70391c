/*
 * Saves, loads and lists easel sheets in a temporary data home, and checks both the answers and
 * the files left on disk. A save first copies the existing sheet into the history folder under the
 * second of the save, then replaces the sheet and prunes the copies to ten. The fixture's clock
 * supplies those seconds, so tests move it between saves to get distinct copy names. Further tests
 * cover refused names, the size limit, links in place of folders, the command layer and a saver
 * killed while it writes.
 */
#include "coursework/easel_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>

#include "core/files.h"
#include "core/studio.h"
#include "coursework/coursework_names.h"
#include "support/call_command.h"
#include "support/data_home.h"
#include "support/stores.h"

using namespace kelm;
using kelm::testing::clock_at;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {


// Directory order is unspecified, so the names are sorted; copy names of one sheet differ in a
// suffix of equally many digits, which puts the oldest first. The error code overloads make a
// folder that does not exist give an empty list instead of an exception, so callers that must tell
// the two apart use fs::exists.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Gives each test its own data home and a clock that moves when the test moves it. The path
// helpers spell out the expected layout on disk, environment--user--room, without asking the store
// for it.
class EaselStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts a new Studio in the shared registry for each test, so none starts with one left by an
    // earlier test.
    states().manage(std::make_shared<Studio>());
  }
  // The live scope of `env`, at the fixture's clock.
  StoreScope in(std::string env = "production") { return live_store_scope(std::move(env), clock_at(clock)); }
  StoreSources sources() {
    return StoreSources{.environment = [](Studio&) { return std::string("production"); },
                        .signed_in_user = {},
                        .now = clock_at(clock)};
  }

  fs::path easels() const { return home.app() / "easels"; }
  fs::path sheet(const std::string& user = "ana", const std::string& room = "design-101") const {
    return easels() / ("production--" + user + "--" + room + ".excalidraw");
  }

  DataHome home;
  std::int64_t clock = 1767225600;
};

TEST_F(EaselStore, FirstSaveCreatesTheFolderAndNoHistory) {
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", "{\"type\":\"excalidraw\"}"));
  EXPECT_EQ(slurp(sheet()), "{\"type\":\"excalidraw\"}");
  // With no earlier sheet there is nothing to copy, so even the history folder must not appear.
  EXPECT_FALSE(fs::exists(easels() / "history"));
  // The scene comes back as a JSON string holding the saved text, not as a parsed object.
  EXPECT_EQ(easel_load(in("production"), "ana", "design-101").value(), Json("{\"type\":\"excalidraw\"}"));
}

// A copy is named for the save that replaced its content, not for the save that wrote it. The save
// at ...600 makes no copy, the one at ...605 copies the first "one", and the one at ...610 copies
// the second "one" before writing "two".
TEST_F(EaselStore, EverySaveOfAnExistingSheetKeepsACopy) {
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", "one"));
  clock += 5;
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", "one"));  // same content: still a copy
  clock += 5;
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", "two"));
  auto copies = names_in(easels() / "history");
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0], "production--ana--design-101.excalidraw.1767225605");
  EXPECT_EQ(copies[1], "production--ana--design-101.excalidraw.1767225610");
  EXPECT_EQ(slurp(easels() / "history" / copies[1]), "one");
  EXPECT_EQ(slurp(sheet()), "two");
}

TEST_F(EaselStore, ElevenSavesLeaveTenCopies) {
  // Twelve saves run at seconds ...600 to ...611. The first has nothing to copy, the other eleven
  // make copies ...601 to ...611, and pruning to ten drops ...601, which held "0". The oldest left
  // is ...602 with "1". Moving the clock each time keeps the copy names apart.
  for (int i = 0; i < 12; ++i, ++clock) ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", std::to_string(i)));
  auto copies = names_in(easels() / "history");
  ASSERT_EQ(copies.size(), 10u);
  EXPECT_EQ(copies.front(), "production--ana--design-101.excalidraw.1767225602");  // ...601 was pruned
  EXPECT_EQ(slurp(easels() / "history" / copies.front()), "1");
  EXPECT_EQ(slurp(sheet()), "11");
}

// A link standing for the easels folder or its history folder is refused, never followed: no sheet or copy is
// made outside, and no copy outside is pruned.
TEST_F(EaselStore, ALinkForAnEaselFolderIsNeverFollowed) {
  fs::path outside = home.app().parent_path() / "outside";
  fs::create_directories(outside / "history");
  // Eleven files with the sheet's own copy prefix, one more than pruning keeps, so a prune that
  // went through the link would have to delete one and change the picture.
  for (int i = 0; i < 11; ++i)
    std::ofstream(outside / "history" / (sheet().filename().string() + "." + std::to_string(100 + i))) << "old";
  std::ofstream(outside / sheet().filename()) << "outside";
  // Lists paths and not contents, which is why the text of the outside sheet is compared
  // separately at the end.
  auto picture = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(outside)) all.push_back(e.path().string());
    return all;
  };
  const auto before = picture();
  // The data folder has to exist before the link can be made inside it; no save has run yet to
  // create it.
  fs::create_directories(home.app());
  fs::create_directory_symlink(outside, easels());
  auto r = easel_save(in(), "ana", "design-101", "{}");
  ASSERT_FALSE(r);
  // ELOOP is what the system reports when a link is met by an open that must not follow one.
  EXPECT_EQ(r.error(), io_error_text(ELOOP));
  EXPECT_FALSE(easel_load(in(), "ana", "design-101"));
  // Removes the link itself and leaves its target alone, so the next save can make a real easels
  // folder.
  fs::remove(easels());

  // The history folder a link: the save goes on, no copy is made or pruned outside.
  ASSERT_TRUE(easel_save(in(), "ana", "design-101", "{\"v\":1}"));
  // The save just before was the first for this sheet and made no history folder, so the name is
  // still free for the link.
  fs::create_directory_symlink(outside / "history", easels() / "history");
  // Keeping a copy is not a condition for saving: the copy cannot be made here, yet the new scene
  // is written.
  ASSERT_TRUE(easel_save(in(), "ana", "design-101", "{\"v\":2}"));
  EXPECT_EQ(slurp(sheet()), "{\"v\":2}");
  EXPECT_EQ(picture(), before);
  EXPECT_EQ(slurp(outside / sheet().filename()), "outside");
}

TEST_F(EaselStore, ScenesAreKeptByteForByte) {
  // Text that is not JSON, with a multi-byte character, line ends, a tab and a quote: the store
  // must neither parse nor normalise a scene. The room saved below also holds "--", the separator
  // used in file names.
  const std::string odd = "not JSON at all \xE2\x80\xBA\n\r\t\"";
  ASSERT_TRUE(easel_save(in("production"), "ana.k_1-b", "design-101--mark-vector", odd));
  EXPECT_EQ(easel_load(in("production"), "ana.k_1-b", "design-101--mark-vector").value(), Json(odd));
  // A sheet that was never saved is null and no error, so callers can tell it from a failed read.
  EXPECT_EQ(easel_load(in("production"), "ana", "never-saved").value(), Json(nullptr));
  EXPECT_EQ(easel_load(in("production"), "ana", "never-saved").value(), Json(nullptr));
  // The byte E9 opens a three-byte sequence in UTF-8, but "t" follows, so the file is invalid;
  // loading reports that instead of altering the text.
  std::ofstream(sheet("ana", "latin"), std::ios::binary) << "\xE9t\xE9";
  EXPECT_EQ(easel_load(in("production"), "ana", "latin").error(), "stream did not contain valid UTF-8");
}

TEST_F(EaselStore, SizeLimitComesFirstAndTouchesNothing) {
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", "kept"));
  // A scene of exactly the limit is accepted and one byte more is refused.
  std::string exact(kEaselMaxBytes, 'x');
  clock += 1;
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", exact));
  EXPECT_EQ(fs::file_size(sheet()), kEaselMaxBytes);
  auto before = names_in(easels() / "history");
  exact.push_back('x');
  // A new second, so that a copy made by the refused save would appear under a new name and show
  // up in the comparison below.
  clock += 1;
  EXPECT_EQ(easel_save(in("production"), "ana", "design-101", exact).error(), kEaselTooLarge);
  EXPECT_EQ(easel_save(in("production"), "a/b", "..", exact).error(), kEaselTooLarge);  // before the name test
  EXPECT_EQ(fs::file_size(sheet()), kEaselMaxBytes);
  EXPECT_EQ(names_in(easels() / "history"), before);
}

// Covers a parent folder, a slash, too long a name, an empty name, a blank and a letter outside
// ASCII, in the user or in the room. Both saving and loading refuse them with the same text.
TEST_F(EaselStore, RefusedNamesChangeNothing) {
  struct Case {
    std::string user, room;
  } refused[] = {{"ana", ".."},
                 {"..", "../x"},
                 {"ana", "a/b"},
                 {"a/b", "design-101"},
                 {"ana", std::string(81, 'r')},
                 {"", "design-101"},
                 {"ana", "design 101"},
                 {"\xC3\xA1na", "x"}};
  for (const auto& c : refused) {
    EXPECT_EQ(easel_save(in("production"), c.user, c.room, "{}").error(), "bad easel name") << c.user << c.room;
    EXPECT_EQ(easel_load(in("production"), c.user, c.room).error(), "bad easel name");
  }
  // Names are judged before any folder is made: a refused save leaves the data folder as empty as
  // it was.
  EXPECT_FALSE(fs::exists(easels()));
  EXPECT_TRUE(names_in(home.app()).empty());
}

TEST_F(EaselStore, ExistenceListFollowsTheRoomsGiven) {
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", "{}"));
  // The answer has one flag per room in the order given. A name that breaks the rules counts as
  // not there and does not fail the call, so the flags stay lined up with the rooms.
  EXPECT_EQ(easels_exist(in("production"), "ana", {"design-101", "Bad Name", "design-102"}),
            (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(easels_exist(in("production"), "ana", {}).empty());
  EXPECT_EQ(easels_exist(in("staging"), "ana", {"design-101"}), std::vector<bool>{false});  // environments apart
}

// Goes through the command table, where the arguments arrive as JSON. The error texts tell an
// absent key from a value of the wrong type, and the scene has to be passed as a string: an object
// is refused even though it is valid JSON.
TEST_F(EaselStore, Commands) {
  Commands table;
  register_account_commands(table, sources());
  EXPECT_EQ(call_command(table, "easel_save", {{"user", "ana"}, {"room", "design-101"}, {"json", "{\"a\":1}"}}).value(),
            Json(nullptr));
  EXPECT_EQ(call_command(table, "easel_load", {{"user", "ana"}, {"room", "design-101"}}).value(), Json("{\"a\":1}"));
  EXPECT_EQ(call_command(table, "easels_exist", {{"user", "ana"}, {"rooms", {"design-101", "x"}}}).value(),
            Json({true, false}));
  EXPECT_EQ(call_command(table, "easel_save", {{"user", "ana"}, {"room", "design-101"}}).error(),
            "invalid args `json` for command `easel_save`: command easel_save missing required key json");
  EXPECT_EQ(call_command(table, "easel_save", {{"user", "ana"}, {"room", 7}, {"json", "{}"}}).error(),
            "invalid args `room` for command `easel_save`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(call_command(table, "easel_save", {{"user", "ana"}, {"room", "x"}, {"json", Json::object()}}).error(),
            "invalid args `json` for command `easel_save`: invalid type: map, expected a string");
  EXPECT_EQ(call_command(table, "easels_exist", {{"user", "ana"}, {"rooms", "x"}}).error(),
            "invalid args `rooms` for command `easels_exist`: invalid type: string \"x\", expected a sequence");
  // The refused saves above left the sheet as the first save wrote it.
  EXPECT_EQ(call_command(table, "easel_load", {{"user", "ana"}, {"room", "design-101"}}).value(), Json("{\"a\":1}"));
  EXPECT_EQ(call_command(table, "easel_load", {{"user", "ana"}, {"room", "../etc"}}).error(), "bad easel name");
}

// A saver killed at any moment leaves the sheet holding one whole scene, old or new, and every history copy
// holding one whole scene too. A kill between a copy and its pruning leaves an extra copy; the next save prunes
// back to ten and clears half-made copies.
TEST_F(EaselStore, SaveSurvivesKillAtAnyPoint) {
  // The two scenes, 1 MiB and 1.5 MiB, differ in both letter and length, so a cut or mixed file
  // equals neither of them.
  const std::string old_scene(1 << 20, 'o');
  const std::string new_scene(3 << 19, 'n');
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", old_scene));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int rounds = 0;
  // Ends after four seconds or 150 rounds, whichever comes first, so a slow disk lowers the number
  // of rounds and does not stall the run.
  while (std::chrono::steady_clock::now() < deadline && rounds < 150) {
    ++rounds;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each round starts its clock 100000 seconds after the previous round's start, and each
      // reading of the clock moves it on by one. Copies from different rounds and from successive
      // saves therefore get different names.
      std::int64_t second = 1767225600 + rounds * 100000;
      StoreScope at = in();
      at.now = [&second] { return std::chrono::system_clock::time_point(std::chrono::seconds(second++)); };
      // The child never leaves this loop, so it cannot fall back into the test runner; the
      // parent's kill is its only end.
      for (;;) {
        (void)easel_save(at, "ana", "design-101", new_scene);
        (void)easel_save(at, "ana", "design-101", old_scene);
      }
    }
    // Waits between 300 and 25299 microseconds. The multiplier scatters the waits over that range:
    // round 1 gives 8219, round 4 gives 6976, so the kills land at different points of a save.
    usleep(static_cast<useconds_t>(300 + (rounds * 7919) % 25000));
    kill(pid, SIGKILL);
    // Waits until the child is really gone, so nothing is still writing when the files are read,
    // and no zombie is left behind.
    waitpid(pid, nullptr, 0);
    std::string now = slurp(sheet());
    ASSERT_TRUE(now == old_scene || now == new_scene) << "round " << rounds << " size " << now.size();
    for (const auto& n : names_in(easels() / "history")) {
      // Names without the sheet's prefix may be half-made copies, which a kill is allowed to
      // leave; the last save has to clear them.
      if (!n.starts_with(sheet().filename().string() + ".")) continue;
      std::string copy = slurp(easels() / "history" / n);
      ASSERT_TRUE(copy == old_scene || copy == new_scene) << "round " << rounds << " copy " << n;
    }
  }
  // Beyond the seconds of the last possible round, 150 * 100000, so this copy is newer than those
  // the children made.
  clock = 1767225600 + 200 * 100000;
  ASSERT_TRUE(easel_save(in("production"), "ana", "design-101", new_scene));
  auto left = names_in(easels() / "history");
  EXPECT_GE(left.size(), 1u);
  EXPECT_LE(left.size(), 10u);
  for (const auto& n : left) EXPECT_FALSE(n.starts_with(".")) << n;
  EXPECT_EQ(slurp(sheet()), new_scene);
}

}  // namespace
