/*
 * Checks how an environment, a user and a room become file names, how a room name is read back as
 * a sketchbook sheet, and how saved files are copied to a history folder and read as text. The
 * name tests compare strings and create no course files. The history tests write real files in a
 * temporary folder, call keep_history_copy, and then compare the sorted listing, the contents or
 * the modification time. Times are passed in as fixed seconds, so the expected copy names are
 * exact.
 */
#include "coursework/coursework_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "support/data_home.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Creates the parent folders first, because ofstream does not. Opening truncates, so a second put
// replaces the text, and the temporary stream closes at the end of the statement, before the next
// call reads the file.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}


// Sets access and modification time to the same whole second. A failing ASSERT leaves only this
// helper: the test is marked failed but carries on.
void set_mtime(const fs::path& p, std::int64_t secs) {
  struct timespec t[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
}

std::int64_t mtime_of(const fs::path& p) {
  // Zeroed first, so that a failed stat gives 0 instead of a random time.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mtim.tv_sec;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted to make listings comparable. Hidden
  // files are listed too, which lets the tests notice leftovers.
  std::sort(out.begin(), out.end());
  return out;
}

// A part is 1 to 80 ASCII letters, digits or characters from the allowed set. Once the dot is
// allowed, "." and ".." pass as well, so a passing part must not be used as a folder name by
// itself.
TEST(CourseWorkNames, NamePartRule) {
  const std::string b80(80, 'a'), b81(81, 'a');
  struct Case {
    std::string name;
    std::string_view allowed;
    bool ok;
  } cases[] = {
      {"design-101", "-", true},  {b80, "-", true},      {b81, "-", false},      {"", "-_.", false},
      {"ana.k_1-b", "-_.", true}, {"ana.k", "-", false}, {".", "-_.", true},     {"..", "-_.", true},
      {"-lead", "-", true},       {"a b", "-_.", false}, {"a/b", "-_.", false},  {"caf\xC3\xA9", "-_.", false},
      {"Design-101", "-", true},  {"a@b", "-_.", false}, {"a\\b", "-_.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_name_part(c.name, c.allowed), c.ok) << c.name;
}

TEST(CourseWorkNames, FilePathsAndTheirRefusals) {
  DataHome home;
  auto easel = easel_path(live_store_scope("production"), "ana.k_1-b", "design-101");
  ASSERT_TRUE(easel);
  EXPECT_EQ(*easel, home.app() / "easels" / "production--ana.k_1-b--design-101.excalidraw");
  EXPECT_EQ(*ideas_path(live_store_scope("production"), "ana.k_1-b", "design-101"),
            home.app() / "easels" / "production--ana.k_1-b--design-101.ideas.json");
  EXPECT_EQ(*shelf_path(live_store_scope("production"), "ana", "design-101"),
            home.app() / "shelves" / "production--ana--design-101.json");
  EXPECT_TRUE(easel_path(live_store_scope("production"), "..", "design-101"));  // one file name, not a folder
  EXPECT_TRUE(easel_path(live_store_scope("production"), "ana", std::string(80, 'r')));

  // The user may hold dots and underscores but the room may not, so design_101 and .. are refused
  // as rooms although .. passed as a user above. The environment has to pass too, and the shelf
  // has its own error text.
  struct Case {
    std::string env, user, room;
  } refused[] = {
      {"production", "ana", std::string(81, 'r')},
      {"production", "", "design-101"},
      {"production", "a b", "design-101"},
      {"production", "ana", "design/101"},
      {"production", "an\xC3\xA1", "design-101"},
      {"prod.uction", "ana", "design-101"},
      {"production", "ana", ".."},
      {"production", "ana/..", "design-101"},
      {"production", "ana", "design_101"},
      {"", "ana", "design-101"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(easel_path(live_store_scope(c.env), c.user, c.room).error(), "bad easel name") << c.user << " " << c.room;
    EXPECT_EQ(ideas_path(live_store_scope(c.env), c.user, c.room).error(), "bad easel name");
    EXPECT_EQ(shelf_path(live_store_scope(c.env), c.user, c.room).error(), "bad shelf name");
  }
  EXPECT_FALSE(fs::exists(home.app() / "easels"));  // building a path creates nothing
}

TEST(CourseWorkNames, NoTwoPeoplesFilesShareAName) {
  DataHome home;
  auto name = [](const std::string& env, const std::string& user, const std::string& room) {
    return easel_path(live_store_scope(env), user, room)->filename().string();
  };
  // Names whose environment and user hold no "--" keep the names already on people's disks.
  EXPECT_EQ(name("production", "ana", "ben--mark-x"), "production--ana--ben--mark-x.excalidraw");
  EXPECT_EQ(name("production", "-ana", "-x"), "production---ana---x.excalidraw");
  // Joined unchanged, this owner would get production--ana--ben--mark-x, the name that ana already
  // has for the room ben--mark-x. Encoding the hyphens inside the user keeps the two apart.
  EXPECT_EQ(name("production", "ana--ben", "mark-x"), "production--ana%2D%2Dben--mark-x.excalidraw");
  struct Owner {
    std::string env, user, room;
  };
  // Most rows pair up with another that a plain join with "--" would turn into the same name. For
  // example, user ana- with room x and user ana with room -x would both give production--ana---x.
  const std::vector<Owner> owners = {
      {"production", "ana--ben", "mark-x"},
      {"production", "ana", "ben--mark-x"},
      {"production", "ana-", "x"},
      {"production", "ana", "-x"},
      {"production", "ana-", "-x"},
      {"production", "ana", "--x"},
      {"prod--ana", "ben", "x"},
      {"prod", "ana--ben", "x"},
      {"prod-", "ana", "x"},
      {"prod", "-ana", "x"},
      {"production", "ana---ben", "x"},
      {"production", "ana-", "-ben--x"},
  };
  std::map<std::string, std::string> seen;
  for (const auto& o : owners) {
    std::string n = name(o.env, o.user, o.room);
    std::string who = o.env + " / " + o.user + " / " + o.room;
    // On a duplicate, emplace keeps the first entry and returns it, so the message can name both
    // owners.
    auto [it, fresh] = seen.emplace(n, who);
    EXPECT_TRUE(fresh) << who << " and " << it->second << " share " << n;
  }
}

// A plain room is the easel sheet, and a suffix selects another: --mark-design or --mark-vector,
// or --idea- followed by a valid idea id. Any other "--" gives no sheet, as in a--b, and so does
// an uppercase letter, though file names accept both.
TEST(CourseWorkNames, SketchbookSheets) {
  using S = std::optional<SketchbookSheet>;
  struct Case {
    std::string room;
    S sheet;
  } cases[] = {
      {"abc", SketchbookSheet{"abc", "easel"}},
      {"abc--mark-design", SketchbookSheet{"abc", "marked-design"}},
      {"abc--mark-vector", SketchbookSheet{"abc", "marked-vector"}},
      {"abc--mark-", std::nullopt},
      {"abc--mark-design2", std::nullopt},
      {"--mark-design", std::nullopt},
      {"abc--idea-b-20250131-0930", SketchbookSheet{"abc", "idea-b-20250131-0930"}},
      {"abc--idea-b-20250131-0930-2", SketchbookSheet{"abc", "idea-b-20250131-0930-2"}},
      {"abc--idea-B-20250131-0930", std::nullopt},
      {"abc--idea-b-2025013-0930", std::nullopt},
      {"abc--idea-b-20250131-0930-123456789", std::nullopt},
      {"abc--idea-b-20250131-0930--mark-x", std::nullopt},
      {"a--b", std::nullopt},
      {"Design-101", std::nullopt},
      {"design-101", SketchbookSheet{"design-101", "easel"}},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sketchbook_sheet(c.room), c.sheet) << c.room;
}

// The shape is one lowercase letter, eight digits, four digits and an optional group of one to
// eight digits. Only the digits are counted, not checked as a date, so z-99999999-9999-12345678
// passes.
TEST(CourseWorkNames, IdeaIds) {
  struct Case {
    std::string id;
    bool ok;
  } cases[] = {
      {"b-20250131-0930", true},
      {"b-20250131-0930-2", true},
      {"z-99999999-9999-12345678", true},
      {"B-20250131-0930", false},
      {"b-2025013-0930", false},
      {"b-20250131-093", false},
      {"b-20250131-0930-", false},
      {"b-20250131-0930-123456789", false},
      {"b-20250131", false},
      {"b-20250131-0930-1-1", false},
      {"bb-20250131-0930", false},
      {"", false},
      {"b-2025013a-0930", false},
  };
  for (const auto& c : cases) EXPECT_EQ(idea_id_ok(c.id), c.ok) << c.id;
}

TEST(HistoryCopies, CopyKeepsContentAndModificationTime) {
  TempDir t;
  fs::path file = t.path() / "production--ana--design-101.excalidraw";
  put(file, "first scene");
  set_mtime(file, 1700000000);
  const std::int64_t secs = 1767225600;
  // The given seconds only name the copy; its modification time comes from the file itself.
  keep_history_copy(file, secs);
  fs::path copy = t.path() / "history" / "production--ana--design-101.excalidraw.1767225600";
  EXPECT_EQ(slurp(copy), "first scene");
  EXPECT_EQ(mtime_of(copy), 1700000000);
  EXPECT_EQ(names_in(t.path() / "history").size(), 1u);  // no hidden leftovers

  keep_history_copy(t.path() / "never-saved.excalidraw", secs);  // nothing to copy: silent
  EXPECT_EQ(names_in(t.path() / "history").size(), 1u);
}

// Pruning keeps the ten greatest names in byte order: a nine-digit time sorts after every ten-digit one, and
// entries that only begin with the file's name and a dot count like copies. Other files' copies are not touched.
TEST(HistoryCopies, PruningKeepsTheTenGreatestNamesInByteOrder) {
  TempDir t;
  const std::string name = "production--ana--design-101.excalidraw";
  fs::path history = t.path() / "history";
  for (int i = 0; i < 9; ++i) put(history / (name + "." + std::to_string(1767225600 + i)), "old");
  put(history / (name + ".999999999"), "2001");
  put(history / (name + ".backup"), "odd");
  put(history / ("production--ana--design-102.excalidraw.1000000000"), "other sheet");
  // Missing from the expected names below, so the call must also clear away this file's hidden
  // leftover.
  put(history / ("." + name + ".123-0.tmp"), "half a copy left by a crash");
  put(t.path() / name, "current");
  const std::int64_t secs = 1767225700;
  keep_history_copy(t.path() / name, secs);

  // The new copy makes twelve entries for this file: nine numbered from 1767225600, then
  // 999999999, backup and 1767225700. Keeping ten drops the two smallest, ending in 600 and 601,
  // so the loop starts at 2. The copy of sheet 102 comes on top and is not counted.
  std::vector<std::string> expected;
  for (int i = 2; i < 9; ++i) expected.push_back(name + "." + std::to_string(1767225600 + i));
  expected.push_back(name + ".1767225700");
  expected.push_back(name + ".999999999");
  expected.push_back(name + ".backup");
  expected.push_back("production--ana--design-102.excalidraw.1000000000");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(history), expected);
}

TEST(HistoryCopies, SameSecondReplacesThatSecondsCopy) {
  TempDir t;
  fs::path file = t.path() / "s.excalidraw";
  const std::int64_t secs = 1767225600;
  put(file, "one");
  keep_history_copy(file, secs);
  put(file, "two");
  keep_history_copy(file, secs);
  // Copy names resolve to one second, so the second call lands on the same name and the later text
  // wins.
  EXPECT_EQ(names_in(t.path() / "history"), std::vector<std::string>{"s.excalidraw.1767225600"});
  EXPECT_EQ(slurp(t.path() / "history" / "s.excalidraw.1767225600"), "two");
}

// A missing file or folder is a success holding no text, which callers can tell apart from a real
// error. Invalid UTF-8 is an error, as FF can't occur in it, and so is reading a folder, where 21
// is EISDIR on Linux.
TEST(CourseWorkFiles, ReadTextFile) {
  TempDir t;
  EXPECT_EQ(read_text_file(t.path() / "missing").value(), std::nullopt);
  EXPECT_EQ(read_text_file(t.path() / "no-folder" / "missing").value(), std::nullopt);
  put(t.path() / "ok", "caf\xC3\xA9");
  EXPECT_EQ(read_text_file(t.path() / "ok").value(), "caf\xC3\xA9");
  put(t.path() / "bad", "\xFF\xFE");
  EXPECT_EQ(read_text_file(t.path() / "bad").error(), "stream did not contain valid UTF-8");
  EXPECT_NE(read_text_file(t.path()).error().find("(os error 21)"), std::string::npos);
}

}  // namespace
