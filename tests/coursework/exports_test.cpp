/*
 * Writes exported text or base64 data into named folders below the studio's documents folder, and
 * opens such a folder on request. The folder name is cleaned by dropping characters, the file name
 * by replacing them, and then the file is either written over or, in keep mode, given the next
 * free number. The first group of tests checks these name and data rules alone; the others run
 * whole exports in a temporary home and compare the files. Refused requests must leave the disk as
 * it was.
 */
#include "coursework/exports.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <set>
#include <thread>

#include "support/app_home.h"
#include "support/recording_opener.h"
#include "support/stores.h"

using namespace kelm;
using kelm::testing::put_file;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The desktop's own documents setting is removed from the environment, so exports land in
// Documents below the temporary home and the expected paths hold on any machine.
class Exports : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }
  fs::path studio() const { return home.root() / "Documents" / "Kelm Studio"; }
  AppHome home;
  RecordingOpener opener;
};

// The fourth field, false here, says that the data is plain text and not base64.
ExportRequest text_export(std::string dir, std::string name, std::string data, bool keep = false) {
  return ExportRequest{std::move(dir), std::move(name), std::move(data), false, keep};
}

// Characters that are not allowed are dropped, not replaced: "Café notes!" loses the accented
// letter and the mark and becomes "Caf notes". Blanks at the ends go too, and a name with nothing
// left is an error, as there is no default folder.
TEST(ExportNames, FolderRule) {
  struct Case {
    std::string dir;
    const char* folder;  // null: "no folder name"
  } cases[] = {
      {"My data 2026-12-15 0945", "My data 2026-12-15 0945"},
      {"Caf\u00e9 notes!", "Caf notes"},
      {"///", nullptr},
      {"   ", nullptr},
      {"", nullptr},
      {"\u0915\u0932\u093e", nullptr},
      {"  ../../etc  ", "etc"},
  };
  for (const auto& c : cases) {
    auto got = export_folder(c.dir);
    if (c.folder) {
      EXPECT_EQ(got, c.folder) << c.dir;
    } else {
      ASSERT_FALSE(got) << c.dir;
      EXPECT_EQ(got.error(), kNoFolderName);
    }
  }
  // Seventy letters are cut to sixty; too long a name is no error.
  EXPECT_EQ(export_folder(std::string(70, 'a')), std::string(60, 'a'));
}

// Each character not allowed becomes one dash, counted by character and not by byte: the two-byte
// "é" gives a single dash, and "é (" gives three. Dots and dashes at the start are then stripped,
// so "../../passwd" ends as "passwd", and an empty result becomes "file". The cut to 120 can take
// the extension with it, as in the row of 130 letters.
TEST(ExportNames, FileRule) {
  struct Case {
    std::string name;
    std::string cleaned;
  } cases[] = {
      {"r\u00e9sum\u00e9 (final).pdf", "r-sum---final-.pdf"},
      {"..hidden..", "hidden"},
      {"", "file"},
      {"---", "file"},
      {"../../passwd", "passwd"},
      {"a/b\\c.txt", "a-b-c.txt"},
      {std::string(130, 'x') + ".pdf", std::string(120, 'x')},
      {"\U0001F600.png", "png"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_export_name(c.name), c.cleaned) << c.name;
  EXPECT_EQ(clean_export_name(std::string(100, 'y'), 80), std::string(80, 'y'));
}

// The number goes before the last dot, so the extension survives. A dot at the very start does not
// begin an extension, hence ".profile-2".
TEST(ExportNames, NumberedNames) {
  EXPECT_EQ(numbered_name("report.pdf", 2), "report-2.pdf");
  EXPECT_EQ(numbered_name("photo.final.jpg", 3), "photo.final-3.jpg");
  EXPECT_EQ(numbered_name("README", 2), "README-2");
  EXPECT_EQ(numbered_name(".profile", 2), ".profile-2");
}

TEST(ExportNames, Base64Data) {
  // The expected text is built with its length, because a zero byte would end a plain C string at
  // once.
  EXPECT_EQ(decode_export_data("AAE="), std::string("\0\1", 2));
  EXPECT_EQ(decode_export_data("  AAE=\n"), std::string("\0\1", 2));
  // In order: padding left out, a line feed inside the data, unused bits set and a character
  // outside the alphabet. "AAF=" differs from "AAE=" only in the last two bits of F, which belong
  // to no byte. Blanks around the data are allowed, blanks within it are not.
  for (const char* bad : {"AAE", "AA\nE=", "AAF=", "A*E="}) {
    auto got = decode_export_data(bad);
    ASSERT_FALSE(got) << bad;
    EXPECT_EQ(got.error(), kFileNotRead);
  }
}

TEST_F(Exports, WritesIntoTheStudioDocumentsFolder) {
  // The blank stays in the folder name but becomes a dash in the file name, and the text is
  // written with its own blanks untouched.
  auto path = export_file(text_export("Office sheets", "week 1.csv", " a "));
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (studio() / "Office sheets" / "week-1.csv").string());
  EXPECT_EQ(slurp(*path), " a ");
  auto b64 = export_file({"Office sheets", "two.bin", "AAE=", true, false});
  ASSERT_TRUE(b64);
  EXPECT_EQ(slurp(*b64), std::string("\0\1", 2));
}

TEST_F(Exports, FollowsTheDocumentsFolderOfTheDesktop) {
  ::setenv("XDG_DOCUMENTS_DIR", (home.root() / "Dokumente").c_str(), 1);
  auto path = export_file(text_export("x", "y.txt", "z"));
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, (home.root() / "Dokumente" / "Kelm Studio" / "x" / "y.txt").string());
}

// Numbering starts at 2 and takes the first free name, so the earlier file is never written over.
TEST_F(Exports, KeepModeNumbersFreeNames) {
  fs::path folder = studio() / "Papers";
  put_file(folder / "report.pdf", "first");
  auto second = export_file(text_export("Papers", "report.pdf", "second", true));
  ASSERT_TRUE(second);
  EXPECT_EQ(fs::path(*second).filename(), "report-2.pdf");
  auto third = export_file(text_export("Papers", "report.pdf", "third", true));
  ASSERT_TRUE(third);
  EXPECT_EQ(fs::path(*third).filename(), "report-3.pdf");
  EXPECT_EQ(slurp(folder / "report.pdf"), "first");
  auto readme = export_file(text_export("Papers", "README", "r", true));
  auto readme2 = export_file(text_export("Papers", "README", "r", true));
  EXPECT_EQ(fs::path(*readme2).filename(), "README-2");
  fs::create_directories(folder / "taken.txt");  // a folder of the name counts as taken too
  EXPECT_EQ(fs::path(*export_file(text_export("Papers", "taken.txt", "t", true))).filename(), "taken-2.txt");
}

TEST_F(Exports, KeepModeGivesUpAfter999) {
  fs::path folder = studio() / "Full";
  put_file(folder / "a.txt", "");
  // Together with a.txt these take 999 names, the last one tried, so the export has to fail
  // without leaving a file behind.
  for (int n = 2; n <= 999; ++n) put_file(folder / ("a-" + std::to_string(n) + ".txt"), "");
  auto before = kelm::testing::tree(folder);
  auto got = export_file(text_export("Full", "a.txt", "new", true));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kTooManyNamed);
  EXPECT_EQ(kelm::testing::tree(folder), before);
}

// Eight saves want the same name at once. Looking for a free name and creating it must be one
// step; otherwise two threads could settle on one name, and either the set would be smaller or a
// content would be lost. Each thread writes its own element of paths, so that vector needs no
// lock.
TEST_F(Exports, KeepModeSavesAtOnceNeverShareAName) {
  constexpr int kSaves = 8;
  std::vector<std::string> paths(kSaves);
  std::vector<std::thread> saves;
  for (int i = 0; i < kSaves; ++i)
    saves.emplace_back([&, i] { paths[i] = *export_file(text_export("Race", "same.txt", std::to_string(i), true)); });
  for (auto& t : saves) t.join();
  std::set<std::string> names(paths.begin(), paths.end());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kSaves));
  for (int i = 0; i < kSaves; ++i) EXPECT_EQ(slurp(paths[i]), std::to_string(i));
}

TEST_F(Exports, OverwriteReplacesWithoutNumbering) {
  put_file(studio() / "Same" / "a.txt", "old");
  auto got = export_file(text_export("Same", "a.txt", "new"));
  ASSERT_TRUE(got);
  EXPECT_EQ(fs::path(*got).filename(), "a.txt");
  EXPECT_EQ(slurp(*got), "new");
}

// A failed overwrite leaves the earlier file whole: the content goes to a temporary file that is renamed over it.
TEST_F(Exports, FailedOverwriteKeepsTheEarlierFile) {
  fs::path target = studio() / "Big" / "a.bin";
  put_file(target, "earlier");
  // Going over the file size limit raises this signal, which ends the process by default. Ignored,
  // it lets the write fail with an error that the export can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so the old value can be put back afterwards. The export of 1
  // MiB then fails after 4096 bytes.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto got = export_file(text_export("Big", "a.bin", std::string(1 << 20, 'x')));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  // Limit and handler are back in place before the first assertion, because a failed one leaves
  // the test at once.
  ASSERT_FALSE(got);
  EXPECT_EQ(slurp(target), "earlier");
  // One entry in the folder means that the temporary file was removed as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(Exports, RefusalsTouchNothing) {
  struct Case {
    ExportRequest req;
    std::string_view error;
  } cases[] = {
      {{"Bad", "a", "AAE", true, false}, kFileNotRead},
      {{"!!!", "a", "x", false, false}, kNoFolderName},
  };
  for (const auto& c : cases) {
    auto got = export_file(c.req);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.error);
  }
  // The first request has a good folder name and bad data, so the data must be decoded before any
  // folder is made.
  EXPECT_FALSE(fs::exists(studio()));
}

// A link in place of an export folder is refused: nothing is written into, opened in or made in what it points at.
// The studio's own folder is the person's to place, and may be a link itself.
TEST_F(Exports, AFolderLinkIsRefusedAndNothingGoesThroughIt) {
  fs::path elsewhere = home.root() / "elsewhere";
  put_file(elsewhere / "theirs.txt", "theirs");
  fs::create_directories(studio());
  fs::create_directory_symlink(elsewhere, studio() / "Drawings");
  auto before = kelm::testing::tree(elsewhere);
  // Both ways of writing are tried, with the name of a file that exists behind the link: one could
  // replace it, the other could put a numbered file beside it.
  for (bool keep : {true, false}) {
    auto got = export_file(text_export("Drawings", "theirs.txt", "new", keep));
    ASSERT_FALSE(got) << *got;
    EXPECT_EQ(got.error(), kExportFolderIsLink);
  }
  EXPECT_EQ(export_show("Drawings").error(), kExportFolderIsLink);
  EXPECT_TRUE(opener.opened().empty());
  EXPECT_EQ(kelm::testing::tree(elsewhere), before);
  EXPECT_TRUE(fs::is_symlink(studio() / "Drawings"));

  fs::path moved = home.root() / "Moved Kelm Studio";
  // Removes the link below the studio folder without entering it, so the files in elsewhere stay.
  fs::remove_all(studio());
  fs::create_directories(moved);
  fs::create_directory_symlink(moved, studio());
  auto got = export_file(text_export("Drawings", "a.txt", "a"));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(slurp(moved / "Drawings" / "a.txt"), "a");
}

TEST_F(Exports, ShowMakesAndOpensTheFolder) {
  auto got = export_show("Class wall");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (studio() / "Class wall").string());
  EXPECT_TRUE(fs::is_directory(*got));
  EXPECT_EQ(opener.opened(), std::vector<std::string>{*got});
  // A name with nothing usable is refused, by the same rule as for an export.
  EXPECT_EQ(export_show("???").error(), kNoFolderName);
}

TEST_F(Exports, CommandsReadTheirArguments) {
  Commands table;
  register_export_commands(table);
  auto got = kelm::testing::run_command(table, "export_file",
                                        Json{{"dir", "Cmd"}, {"name", "n.txt"}, {"data", "d"}, {"base64", false}});
  ASSERT_TRUE(got);
  EXPECT_EQ(slurp(got->get<std::string>()), "d");
  // Leaving out "base64" is an error, whereas the call above works without "keep".
  EXPECT_FALSE(kelm::testing::run_command(table, "export_file", Json{{"dir", "Cmd"}, {"name", "n"}, {"data", "d"}}));
}

}  // namespace
