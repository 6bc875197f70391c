/*
 * Runs the studio's start against temporary home folders and checks what it reads, deletes,
 * registers and logs. The tests put settings and leftover folders on disk first, because
 * setup_core_state takes its decisions from them. What it registers lands in the global states(),
 * so a test that calls it clears them at the end, or the next start would meet the previous one's
 * objects.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/errlog/errlog.h"
#include "support/app_home.h"
#include "support/tempdir.h"
#include "system/updates.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

using Home = AppHome;

TEST(Settings, SetupWithMissingAndBrokenFiles) {
  {
    Home home;
    EXPECT_EQ(read_settings(), Settings{});
  }
  {
    Home home;
    fs::create_directories(home.settings().parent_path());
    // The text lacks its closing brace, so it fails as a whole and the defaults apply.
    std::ofstream(home.settings()) << "{\"shared\": \"yes\"";
    EXPECT_EQ(read_settings(), Settings{});
    EXPECT_EQ(slurp(home.settings()), "{\"shared\": \"yes\"");  // left as it was
  }
}

// Loose files directly under "snapshots" are cleared, while the subfolders, where snapshot_path
// keeps its pictures by keep name, survive a start.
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

// The start's clearing never reaches through a link: one in the folder's place goes itself, one among the files goes
// itself too, and whatever they point at stays.
TEST(Setup, SnapshotsClearingDeletesNothingThroughALink) {
  TempDir t;
  fs::create_directories(t.path() / "elsewhere");
  std::ofstream(t.path() / "elsewhere" / "keep.jpg") << "x";
  std::ofstream(t.path() / "elsewhere" / "file.txt") << "x";
  fs::create_directories(t.path() / "cache");
  fs::create_directory_symlink(t.path() / "elsewhere", t.path() / "cache" / "snapshots");
  clear_snapshots(t.path() / "cache");
  // symlink_status looks at the link itself. Plain exists would follow it, and could report a link
  // with a lost target as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.path() / "cache" / "snapshots")));
  EXPECT_TRUE(fs::exists(t.path() / "elsewhere" / "keep.jpg"));
  EXPECT_TRUE(fs::exists(t.path() / "elsewhere" / "file.txt"));

  // The first half removed the link that stood here, so this creates a real folder for the second
  // half.
  fs::create_directories(t.path() / "cache" / "snapshots");
  fs::create_symlink(t.path() / "elsewhere" / "keep.jpg", t.path() / "cache" / "snapshots" / "a.jpg");
  clear_snapshots(t.path() / "cache");
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.path() / "cache" / "snapshots" / "a.jpg")));
  EXPECT_TRUE(fs::exists(t.path() / "elsewhere" / "keep.jpg"));
}

// Two clean-ups meet in one start: the shared setting sweeps the stores of the previous person,
// and the pending mark makes the start finish the website-data clear.
TEST(Setup, SharedComputerStartSweepsAndFinishesAnInterruptedClear) {
  Home home;
  auto data = home.root() / "data" / "org.kelmhub.studio";
  auto cache = home.root() / "cache" / "org.kelmhub.studio";
  // The inner "x" makes each store a folder with content, so an empty-folder removal would not be
  // enough.
  for (auto name : {"outbox", "caught", "easels", "webview"}) fs::create_directories(data / name / "x");
  for (auto name : {"lists", "webview", "children"}) fs::create_directories(cache / name / "x");
  std::ofstream(data / "webview" / "x" / "cookies.sqlite") << "previous person";
  fs::create_directories(home.settings().parent_path());
  // Must be on disk before setup_core_state runs, since that is where the start learns that the
  // computer is shared.
  std::ofstream(home.settings()) << "{\"shared\": true}";
  // The sign-out before stopped short of the website-data clear.
  mark_website_clear_pending(AppRoots{data, cache});

  ASSERT_TRUE(setup_core_state());
  // The marker is in the list too: once the clear is done it has to go, or the next start would
  // find it still pending.
  for (auto gone : {data / "outbox", data / "caught", cache / "lists", data / "webview", cache / "webview",
                    cache / "children", data / std::string(kWebsiteClearMarker)})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  // Easels are saved work and not part of the sweep.
  EXPECT_TRUE(fs::exists(data / "easels"));
  states().clear();
}

// Writes no settings file, so the defaults apply, and two stores that the shared start deletes are
// kept.
TEST(Setup, OwnComputerStartKeepsTheStores) {
  Home home;
  auto data = home.root() / "data" / "org.kelmhub.studio";
  fs::create_directories(data / "caught" / "x");
  fs::create_directories(data / "outbox" / "x");
  ASSERT_TRUE(setup_core_state());
  EXPECT_TRUE(fs::exists(data / "caught" / "x"));
  EXPECT_TRUE(fs::exists(data / "outbox" / "x"));
  states().clear();
}

TEST(Setup, RegistersAnEmptyPendingAndTheUpdaterFromTheContext) {
  Home home;
  // The restart callback holds a reference to this list. states().clear() comes before the end of
  // the test, so the updater is dropped from the registry while the list still exists.
  std::vector<std::filesystem::path> restarts;
  SetupInputs inputs{.updater = {{"endpoints", {"https://a.example/latest.json"}}, {"pubkey", "a2V5"}},
                     .restart = [&](const std::filesystem::path& p) { restarts.push_back(p); }};
  ASSERT_TRUE(setup_core_state(std::move(inputs)));
  auto pending = states().find<Pending>();
  auto updater = states().find<Updater>();
  ASSERT_TRUE(pending && updater);
  EXPECT_FALSE(pending->update.get());
  EXPECT_EQ(updater->settings.endpoints, std::vector<std::string>{"https://a.example/latest.json"});
  EXPECT_EQ(updater->settings.pubkey, "a2V5");
  EXPECT_EQ(trusted_update_keys(updater->settings)[0].key, "a2V5") << "one key for both uses";
  // Compared with a literal, so this line has to change together with the program's version.
  EXPECT_EQ(updater->settings.current_version, "0.5.10");
  EXPECT_FALSE(updater->install_folder) << "a test binary is no installed bundle";
  // Shows that the updater calls the function handed in through the inputs: one call, one recorded
  // path.
  updater->restart("/x");
  EXPECT_EQ(restarts.size(), 1u);
  states().clear();
}

// A start in a language whose script no system font draws leaves one line in the error log naming the script; a
// start whose language has a font, or names none, leaves none and does not ask.
TEST(Setup, AChosenLanguageWithoutASystemFontIsLogged) {
  struct Case {
    const char* settings;
    bool has_font;
    // The languages the font check is expected to be asked about; empty means it must not be
    // called at all.
    std::vector<std::string> asked;
    const char* logged;  // a word of the line, or null for no line
  };
  const Case cases[] = {
      {R"({"language": "hi"})", false, {"hi"}, "the Devanagari script of Hindi"},
      {R"({"language": "ta"})", false, {"ta"}, "the Tamil script of Tamil"},
      {R"({"language": "te"})", false, {"te"}, "the Telugu script of Telugu"},
      {R"({"language": "en"})", false, {"en"}, "the Latin script of English"},
      {R"({"language": "hi"})", true, {"hi"}, nullptr},
      {R"({"language": null})", false, {}, nullptr},
      {"{}", false, {}, nullptr},
  };
  for (const auto& c : cases) {
    // A new home for each case starts with an empty error log, so one case's line cannot be
    // counted in the next.
    Home home;
    fs::create_directories(home.settings().parent_path());
    std::ofstream(home.settings()) << c.settings;
    std::vector<std::string> asked;
    // Records the question and gives the case's answer, which lets the test run without depending
    // on the fonts installed on the machine.
    SetupInputs inputs{.language_has_font = [&](std::string_view language) {
      asked.emplace_back(language);
      return c.has_font;
    }};
    ASSERT_TRUE(setup_core_state(std::move(inputs)));
    EXPECT_EQ(asked, c.asked) << c.settings;
    auto logged = read_error_log(*logs_dir() / "production");
    if (!c.logged) {
      EXPECT_TRUE(logged.empty()) << c.settings;
    } else {
      // Stops the test on a wrong count, because the lines below index the first entry.
      ASSERT_EQ(logged.size(), 1u) << c.settings;
      EXPECT_EQ(logged[0].kind, "core");
      EXPECT_EQ(logged[0].where, "fonts");
      EXPECT_NE(logged[0].msg.find(c.logged), std::string::npos) << logged[0].msg;
    }
    states().clear();
  }
  // A language the studio does not have names no script.
  EXPECT_EQ(missing_script_font_line("fr", [](std::string_view) { return false; }), std::nullopt);
}

}  // namespace
