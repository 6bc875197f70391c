// The companion's story file and teaching pages in the real studio window against the HTTPS double, each studio in a
// process of its own. A student's design story, whose kept moment holds hostile markup, is saved as a file and opened
// in a web view of its own: the words read as text and nothing of them runs. A teacher whose companion could not read
// its store deletes all teaching pages: every teaching file the store holds goes from disk, the growing lines stay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/companion_page.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/teaching_routes.h"

using namespace kelm;
using kelm::testing::click_button_named;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Each scenario is a pair of tests: an outer one that sets up the server double and a temporary
// home, and a phase that drives the studio in a new process. The two sides share only the
// environment: the outer test passes the home path and a refresh token, and the phase reads them
// back. The presence of the home variable decides which side runs, so a phase skips when started
// by itself and an outer test skips inside a phase. A phase seeds its data through page commands,
// works the page by script, pointer and keys, then checks the files under the home.
constexpr const char* kHomeVar = "KELM_COMPANION_PAGES_HOME";
constexpr const char* kRefreshVar = "KELM_COMPANION_PAGES_REFRESH";
// Each part tests one way out of plain text: the image's error handler would set window.pwned to
// 1, the script would set it to 2, and the closing tags would end the list the words stand in. The
// ampersand and quotes must survive escaping unchanged. If window.pwned is still undefined,
// neither piece of code ran.
constexpr const char* kHostile =
    "Joint test <img src=x onerror=\"window.pwned=1\"><script>window.pwned=2</script> & \"glue\" 'ply' </li></ol>";

// Null outside a phase process, which is what the skip at the top of each test relies on.
const char* phase_home() {
  return std::getenv(kHomeVar);
}

Json js(StudioRun& run, const std::string& body) {
  return kelm::testing::shell_js(run, body);
}

bool wait_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit = 20s) {
  return kelm::testing::wait_shell_js(run, body, limit);
}

// Files under the person's companion folder whose path holds `part`.
std::vector<fs::path> companion_files(const fs::path& root, const std::string& part) {
  std::vector<fs::path> out;
  std::error_code ec;
  // The error code keeps a missing folder from throwing: the loop just ends and the list stays
  // empty or partial. An empty result therefore proves a deletion only if files were found there
  // before.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string p = it->path().string();
    if (it->is_regular_file() && p.find("/qovi/") != std::string::npos && p.find(part) != std::string::npos)
      out.push_back(it->path());
  }
  return out;
}

// `ready` is the selector that marks the wanted screen as drawn, since a student's week page and
// the teaching pages show different elements. Dumping it through Json turns it into a quoted
// script string, so quotes inside a selector cannot break the script.
bool open_companion(StudioRun& run, const std::string& ready) {
  if (!wait_js(run, "return !!document.querySelector('[data-side=qovi]');")) return false;
  if (!kelm::testing::click_element(run, "[data-side=qovi]")) return false;
  return wait_js(run, "return !!document.querySelector(" + Json(ready).dump() + ");", 30s);
}

// Presses a button with the real keyboard: the page's foot can sit under the studio bar, out of the pointer's reach.
bool press(StudioRun& run, const std::string& selector) {
  // The script reports whether the button really took the focus. Without that check, Return would
  // go to whatever else holds the focus.
  if (js(run, "const b = document.querySelector(" + Json(selector).dump() + "); if (!b) return false; b.focus(); "
              "return document.activeElement === b;") != true)
    return false;
  kelm::testing::press_key(run, 0xff0d);  // Return
  return true;
}

// Confirms the dialog that is open, with the real pointer.
bool confirm(StudioRun& run) {
  // ADD_FAILURE records the page's state but does not leave the function, so the caller still gets
  // false and its ASSERT ends the test. The screen is saved first, while it still shows why no
  // question came.
  bool asked = wait_js(run, "return !!document.querySelector('.confirm-card .primary');", 5s);
  if (!asked) {
    run.save_screen("companion-pages-no-question");
    ADD_FAILURE() << js(run, "return [document.activeElement?.outerHTML?.slice(0, 200), document.querySelector("
                             "'[role=dialog]')?.outerHTML?.slice(0, 400) ?? 'no dialog'];")
                         .dump();
  }
  return asked && kelm::testing::click_element(run, ".confirm-card .primary");
}

TEST(CompanionPagesPhase, StoryFileShowsHostileWordsAsText) {
  if (!phase_home()) GTEST_SKIP() << "a phase of CompanionStoryFile";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(kelm::testing::open_companion_studio(run, std::getenv(kRefreshVar)));
  // The moment is stored before the companion is opened, so the story screen finds it when it
  // first loads. Its text is the hostile string, which then passes through the store, the page and
  // the saved file.
  Json moment = kelm::testing::easel_moment("mstory1", "form-101", "Stool joints", kHostile);
  moment["kept"] = {{"at", moment["at"]}, {"back", nullptr}, {"pack", false}};
  kelm::testing::page_call(
      run, "caught_save",
      {{"user", "sam"}, {"room", "form-101"}, {"id", "mstory1"}, {"json", moment.dump()}, {"picture", nullptr}});

  ASSERT_TRUE(open_companion(run, "textarea[data-answer=tried]")) << "no way into the companion";
  ASSERT_TRUE(click_button_named(run, ".qovi-picker", "Your design story"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-entry=mstory1]');"))
      << js(run, "return document.querySelector('.qovi-main')?.innerText ?? '';").dump();
  // On the page the words are text too.
  EXPECT_EQ(js(run, "return document.querySelector('[data-entry=mstory1]').innerText.includes(" + Json(kHostile).dump() +
                        ") && !document.querySelector('[data-entry=mstory1] script') && window.pwned === undefined;"),
            true);
  EXPECT_TRUE(run.save_screen("companion-story"));

  // On a computer not known to be unshared the studio asks first.
  ASSERT_TRUE(press(run, "[data-story-save]"));
  // This is a bare expression with no return, so it can be joined with the dialog test in the wait
  // below and used alone in the check after it.
  const std::string saved = "(document.querySelector('.qovi-storyfoot [role=status]')?.textContent ?? '').startsWith('Saved in ')";
  // Either outcome ends the wait: the file is saved at once, or a question is open. Calling
  // confirm without looking would add a failure when no question is asked.
  ASSERT_TRUE(wait_js(run, "return " + saved + " || !!document.querySelector('.confirm-card .primary');", 10s));
  if (js(run, "return " + saved + ";") != true) {
    ASSERT_TRUE(confirm(run));
  }
  ASSERT_TRUE(wait_js(run, "return (document.querySelector('.qovi-storyfoot [role=status]')?.textContent ?? '')"
                           ".startsWith('Saved in ');",
                      10s))
      << js(run, "return document.querySelector('.qovi-main')?.innerText ?? '';").dump();
  EXPECT_TRUE(run.save_screen("companion-story-saved"));
  std::string said = js(run, "return document.querySelector('.qovi-storyfoot [role=status]').textContent;");
  // The status line is the only source of the path: "Saved in /a/story.html" gives
  // "/a/story.html". A change in that wording breaks this step as well as the waits above.
  fs::path file = said.substr(std::string("Saved in ").size());
  ASSERT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(file.extension(), ".html");
  EXPECT_EQ(file.parent_path().filename(), "My Qovi pages");
  std::string html = slurp(file);
  // No script tag of any kind may be in the file, not only the hostile one.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  // The escaped form must be there, because the two checks above would also pass if the words had
  // simply been dropped.
  EXPECT_NE(html.find("&lt;img src=x onerror=&quot;window.pwned=1&quot;&gt;"), std::string::npos);

  // The file opened as a page of its own.
  WindowSpec w{.label = "win-story-file", .title = "story", .width = 900, .height = 640};
  // The window is made first because the view names it as its place.
  run.shell().create_window(run.app().gtk_app(), w);
  ViewSpec v{.label = "story-file", .window = "win-story-file", .url = "file://" + file.string(),
             .navigation_filter = [](const std::string&, bool) { return true; }};
  ASSERT_NE(run.shell().add_view(v), nullptr);
  ASSERT_TRUE(run.wait_loaded("story-file"));
  // Gives a script or an image error handler time to run before window.pwned is read.
  run.pump_for(500ms);
  // JSON has no undefined, so an untouched window.pwned is turned into null, and any other value
  // shows that code ran.
  auto shown = run.run_js("story-file",
                          "return {text: document.body.innerText, scripts: document.scripts.length, images: "
                          "document.images.length, items: document.querySelectorAll('ol > li').length, pwned: "
                          "window.pwned === undefined ? null : window.pwned, title: document.title};");
  ASSERT_TRUE(shown) << shown.error();
  // Once the browser has decoded the escapes, the visible text must equal the original string,
  // character for character.
  EXPECT_NE((*shown)["text"].get<std::string>().find(kHostile), std::string::npos) << (*shown)["text"];
  EXPECT_EQ((*shown)["scripts"], 0);
  EXPECT_EQ((*shown)["images"], 0);
  // One moment was saved, so one list item is right; closing tags taken as markup could not be
  // told from the text check alone.
  EXPECT_EQ((*shown)["items"], 1);
  EXPECT_EQ((*shown)["pwned"], nullptr);
  EXPECT_EQ((*shown)["title"], "My design story: Design 101");
  EXPECT_TRUE(run.save_screen("companion-story-file", "story-file"));
}

TEST(CompanionPagesPhase, TeachingDeleteAllAfterAFailedLoad) {
  if (!phase_home()) GTEST_SKIP() << "a phase of CompanionTeachingDeleteAll";
  // The wrapper around the opening call matters: an ASSERT that fails inside a helper only leaves
  // that helper, and the phase would otherwise go on with a studio that never signed in.
  StudioRun run{fs::path(phase_home())};
  // The companion's moments cannot be read, so the screen loads no page at all.
  ASSERT_NO_FATAL_FAILURE(kelm::testing::open_companion_studio(run, std::getenv(kRefreshVar),
                                                               kelm::testing::companion_start_script("qovi_moments")));
  // A teacher switched to teaching mode on the You page.
  ASSERT_TRUE(click_button_named(run, ".side", "You"));
  ASSERT_TRUE(wait_js(run, "return [...document.querySelectorAll('.v3-rcard')].some((b) => b.textContent.includes('Teaching'));",
                      30s))
      << "no mode choice: " << js(run, "return document.querySelector('.content')?.innerText ?? '';").dump();
  // The wait above has already found a card with this text, so find cannot come back undefined
  // here.
  js(run, "[...document.querySelectorAll('.v3-rcard')].find((b) => b.textContent.includes('Teaching')).click(); return 1;");
  // The mode must have taken effect before the companion is opened, because the teaching screen
  // with its delete button is what the phase waits for next.
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.v3-rcard.is-on') && "
                           "document.querySelector('.v3-rcard.is-on').textContent.includes('Teaching');"));

  // The pages are written through the core's command and not typed, so the store holds three weeks
  // that the screen itself never loaded. The key is the week name, both in the call and inside the
  // page.
  for (const char* week : {"2026-W40", "2026-W41", "2026-W42"}) {
    Json page = {{"v", 1},
                 {"week", week},
                 {"answers", {{"tried", ""}, {"surprised", ""}, {"next", ""}}},
                 {"questions", Json::array()},
                 {"aiSeenAt", nullptr},
                 {"back", Json::object()},
                 {"pack", {{"text", ""}, {"moment", nullptr}, {"copiedAt", nullptr}}},
                 {"talk", Json::array()},
                 {"lines", Json::array({{{"id", "l1abc"}, {"text", "Pinned the crit order"}, {"at", 1.0e12}, {"lifted", nullptr}}})},
                 {"key", week}};
    kelm::testing::page_call(run, "qovi_item_save", {{"kind", "teach"}, {"key", week}, {"json", page.dump()}});
  }
  // The growing lines are a record of another kind under one fixed key. They are the control:
  // deleting the teaching pages must leave this file alone.
  Json growing = {{"v", 1},
                  {"key", "lines"},
                  {"lines", Json::array({{{"id", "l2abc"}, {"text", "Ask before telling"}, {"at", 1.0e12},
                                          {"week", "2026-W40"}, {"liftedAt", 1.0e12}}})}};
  kelm::testing::page_call(run, "qovi_item_save", {{"kind", "growing"}, {"key", "lines"}, {"json", growing.dump()}});
  // Proves that the three saves reached the disk and that the path filter matches them, so an
  // empty list later means they were deleted.
  ASSERT_EQ(companion_files(run.home(), "/teach/").size(), 3u);

  // The result is kept so that the screen can be saved before the ASSERT leaves the test.
  bool opened = open_companion(run, "[data-teach-delete-all]");
  if (!opened) run.save_screen("companion-teaching-not-opened");
  ASSERT_TRUE(opened) << "no teaching pages: "
                      << js(run, "return [localStorage.getItem('kelm-mode:dev:tara'), document.querySelector('.content')"
                                 "?.innerText ?? ''];")
                             .dump();
  // Confirms that the load really failed; otherwise the deletion would be tested against pages the
  // screen already knew. A missing error element reads as empty text, so the wait simply goes on.
  ASSERT_TRUE(wait_js(run, "return (document.querySelector('.qovi-error')?.textContent ?? '')"
                           ".startsWith('Your pages could not be read');"))
      << js(run, "return document.querySelector('.content')?.innerText ?? '';").dump();
  EXPECT_TRUE(run.save_screen("companion-teaching-load-failed"));
  ASSERT_TRUE(press(run, "[data-teach-delete-all]"));
  ASSERT_TRUE(confirm(run));
  // The files are checked right after this message with no further wait, so the page must not show
  // it before the deletion is done.
  ASSERT_TRUE(wait_js(run,
                      "return document.querySelector('.qovi-status')?.textContent === 'All your teaching pages are "
                      "deleted from this computer.';",
                      10s))
      << js(run, "return document.querySelector('.content')?.innerText ?? '';").dump();
  EXPECT_TRUE(companion_files(run.home(), "/teach/").empty()) << "a teaching page is left on disk";
  EXPECT_EQ(companion_files(run.home(), "/growing/").size(), 1u) << "the growing lines went too";
  EXPECT_TRUE(run.save_screen("companion-teaching-deleted-all"));

  // A line written in the studio bar goes on this week's teaching page, not into the teaching notes.
  ASSERT_TRUE(kelm::testing::click_element(run, ".sbar-field"));
  kelm::testing::type_text(run, "Started the crit with the quiet table");
  kelm::testing::press_key(run, 0xff0d);  // Return
  ASSERT_TRUE(wait_js(run, "return [...document.querySelectorAll('.qovi-lines button')].some((b) => "
                           "b.textContent === 'Started the crit with the quiet table');"))
      << js(run, "return document.querySelector('.content')?.innerText ?? '';").dump();
  // The page may be written before the line reaches it: wait for the line on disk, not only for the file.
  auto line_on_disk = [&] {
    // The size is tested first, so files[0] is read only when there is exactly one file.
    const auto files = companion_files(run.home(), "/teach/");
    return files.size() == 1 && slurp(files[0]).find("Started the crit with the quiet table") != std::string::npos;
  };
  // This ASSERT guarantees a file for the [0] below. The result of the next wait is not used; the
  // final check reads the file again and decides.
  ASSERT_TRUE(run.pump_until([&] { return companion_files(run.home(), "/teach/").size() == 1; }, 10s));
  run.pump_until(line_on_disk, 10s);
  EXPECT_NE(slurp(companion_files(run.home(), "/teach/")[0]).find("Started the crit with the quiet table"),
            std::string::npos);
  EXPECT_TRUE(run.save_screen("companion-teaching-line"));
}

// Runs one phase in a studio of its own, signed in to the double as `user` on a fresh home.
void run_phase(const char* phase, const std::string& user) {
  setenv("KELM_SERVERS", "on", 1);
  CourseServer server;
  SignInService service(server);
  TeachingRoutes routes(server);
  // The one course is the same for both users except for its teaching flag, which is true only for
  // "tara"; "sam" sees it as a student.
  routes.set_courses(Json::array({{{"slug", "form-101"},
                                   {"title", "Form Studio"},
                                   {"teaching", user == "tara"},
                                   {"status", "publish"},
                                   {"students", 2}}}));
  kelm::testing::serve_box_descriptor(server);
  // A new home for each run keeps one phase's files out of another's counts. It lives until this
  // function returns, after the phase process has ended.
  TempDir home;
  std::vector<std::pair<std::string, std::string>> env = {{kHomeVar, home.path().string()},
                                                          {kRefreshVar, service.issue_refresh(user)}};
  // Failures inside the phase come back only as the exit status; their details are in that
  // process's own output.
  ASSERT_EQ(kelm::testing::run_tests_in_new_process(phase, env), 0);
}

TEST(CompanionStoryFile, HostileWordsStayText) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  // The string is the suite and test name of the phase above, so renaming that test means changing
  // it here too.
  run_phase("CompanionPagesPhase.StoryFileShowsHostileWordsAsText", "sam");
}

TEST(CompanionTeachingDeleteAll, EveryTeachingFileGoesAfterAFailedLoad) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  // The user matters here: "tara" is what turns the course's teaching flag on in run_phase.
  run_phase("CompanionPagesPhase.TeachingDeleteAllAfterAFailedLoad", "tara");
}

}  // namespace
