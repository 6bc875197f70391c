// The companion's week page across a restart, in the real studio window against the HTTPS double: a studio signs in,
// the person types a week page, it is saved on disk; the studio is closed and opened again on the same home folder,
// signs in from the keyring, and shows the page as it was typed. Deleting all pages leaves no companion file, and the
// end of term lists fourteen weeks of pages. Each studio runs in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/box_studio.gtk.h"
#include "support/companion_page.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"

using namespace kelm;
using kelm::testing::click_button_named;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kHomeVar = "KELM_COMPANION_HOME";
constexpr const char* kRefreshVar = "KELM_COMPANION_REFRESH";
constexpr const char* kTyped = "Cut the hinge from birch ply and tried three widths.";

const char* phase_home() {
  return std::getenv(kHomeVar);
}

bool file_holds(const fs::path& root, const std::string& text) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json" &&
        it->path().string().find("/qovi/") != std::string::npos && slurp(it->path()).find(text) != std::string::npos)
      return true;
  return false;
}

// The studio on the phase's home, switched to the double's server when asked, signed in and on Home.
void open_signed_in(StudioRun& run, bool first) {
  kelm::testing::open_companion_studio(run, first ? std::getenv(kRefreshVar) : nullptr);
}

// Opens the companion from its sidebar entry with the real pointer and waits for this week's page.
bool open_companion(StudioRun& run) {
  if (!kelm::testing::wait_shell_js(run, "return !!document.querySelector('[data-side=qovi]');", 20s)) return false;
  if (!kelm::testing::click_element(run, "[data-side=qovi]")) return false;
  return kelm::testing::wait_shell_js(run, "return !!document.querySelector('textarea[data-answer=tried]');", 30s);
}

// Any file left in the person's companion folders.
bool any_companion_file(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().string().find("/qovi/") != std::string::npos) return true;
  return false;
}

// The ISO week names of this week and the `n` - 1 weeks before it, as the page reckons them.
std::vector<std::string> weeks_back(StudioRun& run, int n) {
  Json r = kelm::testing::shell_js(run, "const out = []; for (let i = 0; i < " + std::to_string(n) + R"JS(; i++) {
      const d = new Date(); d.setDate(d.getDate() - 7 * i);
      const t = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 3 - ((d.getDay() + 6) % 7));
      const y = t.getFullYear();
      const w = 1 + Math.floor(Math.round((t - new Date(y, 0, 1)) / 864e5) / 7);
      out.push(y + '-W' + String(w).padStart(2, '0'));
    } return out;)JS");
  std::vector<std::string> out;
  if (r.is_array())
    for (const auto& w : r) out.push_back(w.get<std::string>());
  return out;
}

// A week page as the screen writes it, with one answer.
Json week_page(const std::string& week, const std::string& tried) {
  return {{"v", 1},
          {"week", week},
          {"answers", {{"tried", tried}, {"surprised", ""}, {"next", ""}}},
          {"questions", Json::array()},
          {"aiSeenAt", nullptr},
          {"back", Json::object()},
          {"pack", {{"text", ""}, {"moment", nullptr}, {"copiedAt", nullptr}}},
          {"talk", Json::array()},
          {"lines", Json::array()}};
}

// Writes a page with the answer `prefix` + week for this week and the `n` - 1 before it, through the core's command.
std::vector<std::string> save_weeks_back(StudioRun& run, int n, const std::string& prefix) {
  auto weeks = weeks_back(run, n);
  for (const auto& w : weeks)
    kelm::testing::page_call(run, "qovi_save", {{"week", w}, {"json", week_page(w, prefix + w).dump()}});
  return weeks;
}

// A script that answers whether the shown week's first answer reads `text`.
std::string tried_reads(const std::string& text) {
  return "return document.querySelector('textarea[data-answer=tried]').value === " + Json(text).dump() + ";";
}

TEST(CompanionPhase, TypeAWeekPage) {
  if (!phase_home()) GTEST_SKIP() << "a phase of CompanionRestart";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run, true));
  ASSERT_TRUE(open_companion(run)) << "no way into the companion from the sidebar";
  ASSERT_TRUE(kelm::testing::click_element(run, "textarea[data-answer=tried]"));
  kelm::testing::type_text(run, kTyped);
  // The page is saved after its quiet time.
  ASSERT_TRUE(run.pump_until([&] { return file_holds(run.home(), kTyped); }, 15s))
      << "the week page never reached the disk";
  EXPECT_TRUE(run.save_screen("companion-typed"));
  // Each answer takes dictation: Speak shows the system's hint until Done speaking.
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-answer=surprised] + .dictation-row .dictation-speak"));
  EXPECT_TRUE(kelm::testing::wait_shell_js(
      run,
      "const b = document.querySelector('[data-answer=surprised] + .dictation-row .dictation-speak');"
      "return b.getAttribute('aria-pressed') === 'true' && b.textContent === 'Done speaking' && "
      "!!document.querySelector('.dictation-hint');",
      5s));
  EXPECT_TRUE(run.save_screen("companion-dictation"));
}

TEST(CompanionPhase, FindTheWeekPageAgain) {
  if (!phase_home()) GTEST_SKIP() << "a phase of CompanionRestart";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run, false));
  ASSERT_TRUE(open_companion(run));
  EXPECT_TRUE(kelm::testing::wait_shell_js(run, tried_reads(kTyped)))
      << kelm::testing::shell_js(run, "return document.querySelector('textarea[data-answer=tried]').value;").dump();
  EXPECT_TRUE(run.save_screen("companion-after-restart"));
}

TEST(CompanionPhase, DeleteAll) {
  if (!phase_home()) GTEST_SKIP() << "a phase of CompanionDeleteAll";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run, true));
  auto weeks = save_weeks_back(run, 2, "Glued ");
  ASSERT_EQ(weeks.size(), 2u);
  ASSERT_TRUE(any_companion_file(run.home()));
  ASSERT_TRUE(open_companion(run));
  ASSERT_TRUE(kelm::testing::wait_shell_js(run, tried_reads("Glued " + weeks[0])));
  ASSERT_TRUE(click_button_named(run, ".qovi-side", "Delete all my pages"));
  ASSERT_TRUE(kelm::testing::wait_shell_js(run, "return !!document.querySelector('.confirm-card .primary');", 5s));
  EXPECT_TRUE(run.save_screen("companion-delete-all-ask"));
  ASSERT_TRUE(kelm::testing::click_element(run, ".confirm-card .primary"));
  ASSERT_TRUE(kelm::testing::wait_shell_js(run,
                                           "return document.querySelector('.qovi-status')?.textContent === 'All your "
                                           "pages are deleted from this computer.';",
                                           10s));
  EXPECT_FALSE(any_companion_file(run.home())) << "a companion file is left on disk";
  EXPECT_EQ(kelm::testing::shell_js(run, "return document.querySelector('textarea[data-answer=tried]').value;"), "");
  EXPECT_TRUE(run.save_screen("companion-deleted-all"));
}

TEST(CompanionPhase, TermOverFourteenWeeks) {
  if (!phase_home()) GTEST_SKIP() << "a phase of CompanionTerm";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run, true));
  auto weeks = save_weeks_back(run, 14, "Tried joints in ");
  ASSERT_EQ(weeks.size(), 14u);
  ASSERT_TRUE(open_companion(run));
  ASSERT_TRUE(click_button_named(run, ".qovi-picker", "End of term"));
  ASSERT_TRUE(
      kelm::testing::wait_shell_js(run, "return document.querySelectorAll('.qovi-termlines li').length === 14;", 10s))
      << kelm::testing::shell_js(run, "return document.querySelector('.qovi-main')?.innerText ?? '';").dump();
  Json texts = kelm::testing::shell_js(
      run,
      "return [...document.querySelectorAll('.qovi-termlines li')].map((li) => li.firstChild.textContent.trim());");
  for (const auto& w : weeks) EXPECT_NE(texts.dump().find("Tried joints in " + w), std::string::npos) << w;
  EXPECT_TRUE(run.save_screen("companion-term-14-weeks"));
}

// Runs one phase in a studio of its own, signed in to the double as "sam" on a fresh home.
void run_phase(const char* phase) {
  setenv("KELM_SERVERS", "on", 1);
  CourseServer server;
  SignInService service(server);
  kelm::testing::serve_box_descriptor(server);
  TempDir home;
  std::vector<std::pair<std::string, std::string>> env = {{kHomeVar, home.path().string()},
                                                          {kRefreshVar, service.issue_refresh("sam")}};
  ASSERT_EQ(kelm::testing::run_tests_in_new_process(phase, env), 0);
}

TEST(CompanionDeleteAll, LeavesNoCompanionFileOnDisk) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  run_phase("CompanionPhase.DeleteAll");
}

TEST(CompanionTerm, EndOfTermListsFourteenWeeks) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  run_phase("CompanionPhase.TermOverFourteenWeeks");
}

TEST(CompanionRestart, AWeekPageTypedIsThereWhenTheStudioOpensAgain) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  CourseServer server;
  SignInService service(server);
  kelm::testing::serve_box_descriptor(server);
  TempDir home;
  std::vector<std::pair<std::string, std::string>> env = {{kHomeVar, home.path().string()},
                                                          {kRefreshVar, service.issue_refresh("sam")}};

  ASSERT_EQ(kelm::testing::run_tests_in_new_process("CompanionPhase.TypeAWeekPage", env), 0);
  ASSERT_TRUE(file_holds(home.path(), kTyped));
  // The first studio is gone; a second one opens on the same folders and keyring.
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("CompanionPhase.FindTheWeekPageAgain", env), 0);
}

}  // namespace
