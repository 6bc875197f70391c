// The evidence pack across a restart, in the real studio window against the HTTPS double: a signed-in student opens
// the pack from the booked talk on Live, says yes, adds two moments and writes a line with the keyboard; the studio
// is closed and opened again on the same home, the draft is still there, and handing it in reaches the double with
// those moments. The portfolio of a course with 300 items is timed as it is first drawn, and the memory of the
// studio's processes is read before and after. Each studio runs in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/box_studio.gtk.h"
#include "support/companion_page.gtk.h"
#include "support/evidence_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/process_memory.h"

using namespace kelm;
using kelm::testing::click_element;
using kelm::testing::shell_js;
using kelm::testing::StudioRun;
using kelm::testing::wait_shell_js;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kHomeVar = "KELM_EVIDENCE_HOME";
constexpr const char* kRefreshVar = "KELM_EVIDENCE_REFRESH";
constexpr const char* kCourse = "form-101";
constexpr const char* kFirst = "Cardboard model of the hinge";
constexpr const char* kSecond = "Birch ply joint tried three ways";
constexpr const char* kLine = "Shows where the hinge binds";

const char* phase_home() {
  return std::getenv(kHomeVar);
}

// The studio on the phase's home, signed in (switched to the double's server first on the first run).
void open_signed_in(StudioRun& run, bool first) {
  kelm::testing::open_companion_studio(run, first ? std::getenv(kRefreshVar) : nullptr, "void 0;");
}

// Opens Live from the sidebar and the booked talk's row, which leads to the course's evidence pack; answers the step
// that did not work, empty when the pack page shows.
std::string open_pack(StudioRun& run) {
  if (!wait_shell_js(run, "return !!document.querySelector('[data-place=live]');", 20s)) return "no Live in the sidebar";
  if (!click_element(run, "[data-place=live]")) return "Live could not be pressed";
  if (!wait_shell_js(run, "return !!document.querySelector('[data-talk=t1]');", 30s)) return "Live lists no talk";
  if (!click_element(run, "[data-talk=t1]")) return "the talk could not be pressed";
  if (!wait_shell_js(run, "return !!document.querySelector('.evp [data-evidence]');", 30s)) return "no pack page";
  return "";
}

std::string page_text(StudioRun& run) {
  Json t = shell_js(run, "return document.querySelector('.evp')?.innerText ?? document.body.innerText;");
  return t.is_string() ? t.get<std::string>() : "";
}

// Sets the "Add to" choice as a person picking from the list would.
void choose_outcome(StudioRun& run, const std::string& id) {
  shell_js(run, "const s = document.querySelector('.evp-sources select');"
                "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, " +
                    Json(id).dump() + "); s.dispatchEvent(new Event('change', { bubbles: true })); return 1;");
}

void add_note(StudioRun& run, const std::string& text, int count) {
  ASSERT_TRUE(click_element(run, "[data-evidence=note]"));
  kelm::testing::type_text(run, text);
  ASSERT_TRUE(wait_shell_js(run, "return document.querySelector('[data-evidence=note]').value === " + Json(text).dump() + ";"));
  ASSERT_TRUE(click_element(run, "[data-evidence=add-note]"));
  ASSERT_TRUE(wait_shell_js(run, "return document.querySelectorAll('.evp-moment').length === " + std::to_string(count) + ";"))
      << page_text(run);
}

std::string draft_reads() {
  return "return localStorage.getItem('kelm-proof-sam-" + std::string(kCourse) + "') ?? '';";
}

TEST(EvidencePhase, DraftAPack) {
  if (!phase_home()) GTEST_SKIP() << "a phase of EvidenceRestart";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run, true));
  ASSERT_EQ(open_pack(run), "") << page_text(run);
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-evidence=yes]');")) << page_text(run);
  EXPECT_TRUE(run.save_screen("evidence-consent"));
  ASSERT_TRUE(click_element(run, "[data-evidence=yes]"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-evidence=checklist]');", 20s)) << page_text(run);

  ASSERT_NO_FATAL_FAILURE(add_note(run, kFirst, 1));
  choose_outcome(run, "o2");
  ASSERT_NO_FATAL_FAILURE(add_note(run, kSecond, 2));
  // A line on the first moment only: the checklist keeps hand in shut.
  ASSERT_TRUE(click_element(run, "[data-outcome=o1] [data-evidence=line]"));
  kelm::testing::type_text(run, kLine);
  ASSERT_TRUE(wait_shell_js(run, "return (" + std::string("localStorage.getItem('kelm-proof-sam-") + kCourse +
                                     "') ?? '').includes(" + Json(kLine).dump() + ");"))
      << shell_js(run, draft_reads()).dump();
  EXPECT_EQ(shell_js(run, "return document.querySelector('[data-check=lines]').dataset.met;"), "no");
  EXPECT_EQ(shell_js(run, "return document.querySelector('[data-evidence=hand-in]').disabled;"), true);
  EXPECT_TRUE(run.save_screen("evidence-draft"));
  // Local storage reaches the disk on its own time; give it that before the studio goes.
  run.pump_for(3s);
}

TEST(EvidencePhase, HandInAfterRestart) {
  if (!phase_home()) GTEST_SKIP() << "a phase of EvidenceRestart";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run, false));
  ASSERT_EQ(open_pack(run), "") << page_text(run);
  // The draft is back: both moments and the line typed before the restart.
  ASSERT_TRUE(wait_shell_js(run, "return document.querySelectorAll('.evp-moment').length === 2;", 20s))
      << page_text(run) << shell_js(run, draft_reads()).dump();
  EXPECT_EQ(shell_js(run, "return document.querySelector('[data-outcome=o1] [data-evidence=line]').value;"), kLine);
  EXPECT_TRUE(run.save_screen("evidence-after-restart"));
  ASSERT_TRUE(click_element(run, "[data-outcome=o2] [data-evidence=line]"));
  kelm::testing::type_text(run, "The second joint held");
  // Keys arrive after the call returns: the press waits for the whole line, so no late key scrolls the page back.
  ASSERT_TRUE(wait_shell_js(
      run, "return document.querySelector('[data-outcome=o2] [data-evidence=line]').value === 'The second joint held';"));
  ASSERT_TRUE(wait_shell_js(run, "return !document.querySelector('[data-evidence=hand-in]').disabled;")) << page_text(run);
  ASSERT_TRUE(click_element(run, "[data-evidence=hand-in]"));
  if (!wait_shell_js(run, "return !!document.querySelector('[data-evidence=receipt]');", 20s)) {
    run.save_screen("evidence-handin-failed");
    FAIL() << page_text(run);
  }
  EXPECT_NE(page_text(run).find("Handed in. Your pack is frozen; the receipt is above."), std::string::npos);
  EXPECT_TRUE(run.save_screen("evidence-handed-in"));
  ASSERT_TRUE(kelm::testing::click_button_named(run, ".evp [role=tablist]", "What the examiner sees"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-evidence=view] .evp-moment');", 20s))
      << page_text(run);
  EXPECT_TRUE(run.save_screen("evidence-examiner"));
}

TEST(EvidencePhase, PortfolioOf300) {
  if (!phase_home()) GTEST_SKIP() << "a phase of PortfolioBench";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run, true));
  // My studio in the sidebar, then its portfolio entry (the person's one course); the draw is timed from that press.
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-place=studio]');", 20s));
  ASSERT_TRUE(click_element(run, "[data-place=studio]"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-also=portfolio]');", 30s))
      << shell_js(run, "return document.body.innerText.slice(0, 400);").dump();
  long before = kelm::testing::tree_pss_kib();
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(click_element(run, "[data-also=portfolio]"));
  ASSERT_TRUE(wait_shell_js(run, "return document.querySelectorAll('[data-portfolio=item]').length === 300;", 60s))
      << shell_js(run, "return document.body.innerText.slice(0, 400);").dump();
  shell_js(run, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  run.pump_for(1s);
  long after = kelm::testing::tree_pss_kib();
  std::printf("portfolio of 300 items: first draw %lld ms; PSS %ld KiB before, %ld KiB after (+%ld KiB)\n",
              static_cast<long long>(ms), before, after, after - before);
  EXPECT_TRUE(run.save_screen("portfolio-300"));
  // A title changed is "Not saved yet" until Save, which sends every item in order.
  ASSERT_TRUE(click_element(run, "[data-portfolio=item] input"));
  kelm::testing::type_text(run, " (first)");
  ASSERT_TRUE(wait_shell_js(run, "return document.querySelector('[data-portfolio=item] input').value === 'Item 1 (first)';"));
  EXPECT_NE(shell_js(run, "return document.querySelector('.pf-chips').innerText;").dump().find("Not saved yet"),
            std::string::npos);
  ASSERT_TRUE(click_element(run, "[data-portfolio=save]"));
  ASSERT_TRUE(wait_shell_js(run, "return document.querySelector('.pf [role=status]')?.innerText === "
                                 "'Saved. It is private: nobody else can see it.';",
                            30s));
  EXPECT_EQ(shell_js(run, "return document.querySelector('.pf-chips').innerText.includes('Not saved yet');"), false);
  EXPECT_TRUE(run.save_screen("portfolio-saved"));
}

// A studio of its own for each phase, signed in as "sam" against the double in this process.
struct Double {
  CourseServer server;
  SignInService service{server};
  EvidenceRoutes routes{server, kCourse, "Form and Space"};
  TempDir home;
  Double() { kelm::testing::serve_box_descriptor(server); }
  std::vector<std::pair<std::string, std::string>> env() {
    return {{kHomeVar, home.path().string()}, {kRefreshVar, service.issue_refresh("sam")}};
  }
};

TEST(EvidenceRestart, ADraftedPackIsThereAfterARestartAndIsHandedIn) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  Double d;
  auto env = d.env();
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("EvidencePhase.DraftAPack", env), 0);
  for (const auto& p : d.routes.posts()) EXPECT_FALSE(p.path.ends_with("/proof/pack")) << "handed in too early";
  // The first studio is gone; a second one opens on the same folders and keyring.
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("EvidencePhase.HandInAfterRestart", env), 0);
  Json pack;
  for (const auto& p : d.routes.posts())
    if (p.path == std::string("/v1/courses/") + kCourse + "/proof/pack") pack = p.body;
  std::string seen;
  for (const auto& p : d.routes.posts()) seen += p.path + " ";
  ASSERT_TRUE(pack.is_object()) << "the double received no hand-in; posts: " << seen;
  const Json& o1 = pack["pack"]["outcomes"]["o1"];
  const Json& o2 = pack["pack"]["outcomes"]["o2"];
  ASSERT_EQ(o1.size(), 1u);
  ASSERT_EQ(o2.size(), 1u);
  EXPECT_EQ(o1[0]["title"], kFirst);
  EXPECT_EQ(o1[0]["line"], kLine);
  EXPECT_EQ(o1[0]["kind"], "note");
  EXPECT_EQ(o1[0]["image"], "");
  EXPECT_EQ(o2[0]["title"], kSecond);
  EXPECT_EQ(pack["pack"]["aiIncluded"], false);
}

TEST(PortfolioBench, ThreeHundredItemsFirstDrawAndMemory) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  Double d;
  Json items = Json::array();
  for (int i = 0; i < 300; ++i)
    items.push_back({{"kind", i % 5 == 0 ? "text" : "pin"},
                     {"title", "Item " + std::to_string(i + 1)},
                     {"text", "What it shows, number " + std::to_string(i + 1)},
                     {"date", "2027-02-14"},
                     {"key", "k" + std::to_string(i)}});
  d.routes.set_portfolio({{"intro", "My year in form"}, {"shared", false}, {"certificate", false}, {"items", items}});
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("EvidencePhase.PortfolioOf300", d.env()), 0);
  Json saved;
  for (const auto& p : d.routes.posts())
    if (p.path == std::string("/v1/courses/") + kCourse + "/portfolio") saved = p.body;
  ASSERT_TRUE(saved.is_object()) << "the double received no save";
  EXPECT_EQ(saved["newLink"], false);
  ASSERT_EQ(saved["items"].size(), 300u);
  EXPECT_EQ(saved["items"][0], Json({{"kind", "text"}, {"title", "Item 1 (first)"}, {"text", "What it shows, number 1"},
                                     {"date", "2027-02-14"}}));
}

}  // namespace
