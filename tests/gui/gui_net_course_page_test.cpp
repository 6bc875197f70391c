// The course page family in the real studio window, signed in as a teacher against the course-server double: a
// section added, moved and published as the double records it; a lesson reached from the course's Lessons step, its
// video held on the course site's lesson page behind its gate until Play and then played to its end; an audio
// overview episode playing through WebKitGTK's media stack; a script's note written in the studio bar, taken back with
// its undo, written again and sent with the approval; a student joining a course through the join box on Learn; the
// editor with a 60-section course timed; and a paper typed, saved by itself, and still there after the studio starts
// again.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/box_studio.gtk.h"
#include "support/course_page_routes.h"
#include "support/course_server.h"
#include "support/lesson_page.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"
#include "support/tempdir.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

extern char** environ;

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

constexpr const char* kSlug = "form-101";
constexpr const char* kVideoId = "Ab3_-xY9kLm";

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
CoursePageRoutes* routes = nullptr;
TempDir* files = nullptr;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void click(const std::string& selector) {
  ASSERT_TRUE(kelm::testing::click_element(*run, selector)) << selector << "\n" << page_text();
}

// Home, with the menu bar's View › Home as a person would (off while Home is shown), so a screen opened after it
// starts again with its loads.
void go_home() {
  GtkMenuShell* bar = kelm::testing::find_menu_bar(GTK_WIDGET(run->shell().window("studio")));
  GtkWidget* view = bar ? kelm::testing::menu_item(bar, "View") : nullptr;
  GtkWidget* menu = view ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(view)) : nullptr;
  GtkWidget* home = menu ? kelm::testing::menu_item(GTK_MENU_SHELL(menu), "Home") : nullptr;
  ASSERT_NE(home, nullptr) << "no View › Home in the menu bar";
  gtk_menu_item_activate(GTK_MENU_ITEM(home));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-screen=course-page], [data-screen=t-step]');"))
      << page_text();
}

// One of the course's step pages as a teacher reaches it: Teaching mode, Courses in the sidebar, the course's tile,
// its "Course page" button, then the step's tab; waits for `ready`.
void open_step(const std::string& tab, const std::string& ready) {
  if (js("return !!document.querySelector('[data-place=t-courses]');") != true) {
    ASSERT_TRUE(choose_mode("Teaching", "t-courses")) << page_text();
  }
  click("[data-place=t-courses]");
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-tile=") + kSlug + "]');")) << page_text();
  click(std::string("[data-tile=") + kSlug + "]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=t-course]');")) << page_text();
  ASSERT_TRUE(kelm::testing::click_button(*run, "Course page", "[data-screen=t-course]")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=t-step] [role=tab]');")) << page_text();
  if (tab != "Course page") {
    ASSERT_TRUE(kelm::testing::click_found(
        *run, "[...document.querySelectorAll('[data-screen=t-step] [role=tab]')].find((b) => b.innerText.trim() === " +
                  Json(tab).dump() + ")"))
        << page_text();
  }
  ASSERT_TRUE(wait_for("return !!document.querySelector(" + Json(ready).dump() + ");")) << page_text();
}

// Opens the course page afresh: Home first, then Courses › the course › Course page.
void open_course_page() {
  ASSERT_NO_FATAL_FAILURE(go_home());
  ASSERT_NO_FATAL_FAILURE(open_step("Course page", "[data-outline] [data-section]"));
}

void start_signed_in() {
  ASSERT_FALSE(start_signed_in_studio(*server, *service, "tara").empty());
}

class CoursePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    files = new TempDir();
    server = new CourseServer();
    service = new SignInService(*server);
    routes = new CoursePageRoutes(*server, kSlug);
    // The course the person teaches, in their course list.
    CourseServer::Answer courses;
    courses.body =
        Json{{"courses", Json::array({{{"slug", kSlug}, {"title", "Form and Space"}, {"teaching", true}}})}}.dump();
    server->answer(SignInService::kApiHost, "/kelm-api/v1/courses", courses);
    start_signed_in();
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, routes, service, server, files); }
};

TEST_F(CoursePage, ASectionAddedMovedAndPublished) {
  routes->set_outline(3, 2);
  open_course_page();
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-section]').length === 3;")) << page_text();

  // Add a section through the form the editor opens, typed with the real keyboard.
  click("[data-add-section]");
  ASSERT_TRUE(wait_for("return document.activeElement?.closest('form.cp-name') != null;"));
  kelm::testing::type_text(*run, "Colour studies");
  // Every key has reached the field before the form is sent.
  ASSERT_TRUE(wait_for("return document.querySelector('form.cp-name input')?.value === 'Colour studies';"));
  click("form.cp-name button[type=submit]");
  ASSERT_TRUE(run->pump_until([] { return routes->outline().size() == 4; }, 10s)) << page_text();
  Json added = routes->outline()[3];
  EXPECT_EQ(added["title"], "Colour studies");
  EXPECT_EQ(routes->ops(), Json::array({{{"op", "section"}, {"title", "Colour studies"}}}));
  const std::string id = added["id"];
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-section]').length === 4;"));

  // Move it up one place with Alt+Up on its row: the section before it changes places with it.
  click("[data-section=" + id + "] > .cp-section-row strong");
  kelm::testing::press_chord(XK_Alt_L, XK_Up);
  ASSERT_TRUE(run->pump_until([&] { return routes->outline()[2]["id"] == id; }, 10s)) << routes->outline().dump();
  Json ops = routes->ops();
  ASSERT_EQ(ops.size(), 3u) << ops.dump();
  EXPECT_EQ(ops[1], (Json{{"op", "order"}, {"id", id}, {"order", 3}}));
  EXPECT_EQ(ops[2], (Json{{"op", "order"}, {"id", "s3"}, {"order", 4}}));
  ASSERT_TRUE(
      wait_for("return document.querySelectorAll('[data-section]')[2]?.dataset.section === " + Json(id).dump() + ";"));
  // Focus stays on the moved row, so the keys can move it again.
  EXPECT_TRUE(wait_for(
      "return document.activeElement?.closest('[data-section]')?.dataset.section === " + Json(id).dump() + ";"));

  // Publish a lesson, then the course after its confirmation.
  click("[data-publish=l1]");
  ASSERT_TRUE(run->pump_until([] { return routes->outline()[0]["lessons"][0]["status"] == "publish"; }, 10s));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-lesson=l1]')?.dataset.status === 'publish';"));
  click("[data-publish-course]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.confirm-card button.primary');"));
  click(".confirm-card button.primary");
  ASSERT_TRUE(run->pump_until([] { return routes->published(); }, 10s));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-course-status]')?.dataset.courseStatus === 'publish';"));
  js("document.querySelector('[data-outline]').scrollIntoView(); return 1;");
  screenshot("course-page-outline");
}

TEST_F(CoursePage, TheVideoGateHoldsTheLessonUntilPlay) {
  auto clip = files->path() / "lecture.webm";
  ASSERT_EQ(kelm::testing::make_webm_clip(clip, 3), "");
  routes->set_outline(2, 2);
  routes->set_video(kVideoId, slurp(clip));
  // The teacher's road to a lesson: Courses › the course › Course page › Lessons, then the lesson's row, which opens
  // the course site's lesson page drawn by the studio.
  ASSERT_NO_FATAL_FAILURE(go_home());
  ASSERT_NO_FATAL_FAILURE(open_step("Lessons", "[data-tab-body=lessons] [data-lesson=l1] button"));
  click("[data-tab-body=lessons] [data-lesson=l1] button");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-lesson-video] [data-gate]');")) << page_text();
  EXPECT_GE(server->hits(SignInService::kApiHost, "/kelm-api/v1/pages/lesson/l1"), 1);
  EXPECT_EQ(js("return document.querySelector('[data-lesson-video] [data-gate] .video-gate-title')?.innerText;"),
            "Lesson 1");
  // Nothing is loaded from the player's host until Play.
  run->pump_for(1s);
  EXPECT_EQ(js("return document.querySelectorAll('iframe').length;"), 0);
  const std::string embed = std::string("/embed/") + kVideoId;
  EXPECT_EQ(server->hits(CoursePageRoutes::kEmbedHost, embed), 0);
  EXPECT_EQ(server->hits(CoursePageRoutes::kEmbedHost, "/media/lecture.webm"), 0);
  EXPECT_NE(page_text().find("Pressing Play connects to YouTube (Google)."), std::string::npos);
  EXPECT_NE(page_text().find("Lecture: Asha Rao, IIT Kelm · NPTEL · Licence: CC BY-NC-SA 4.0"), std::string::npos)
      << page_text();
  screenshot("lesson-video-gate");

  click("[data-lesson-video] [data-play]");
  // The player page answers the watchdog's asking, plays the clip and reports its time to its end.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-player]')?.dataset.player === 'playing';", 20s))
      << page_text();
  EXPECT_EQ(server->hits(CoursePageRoutes::kEmbedHost, embed), 1);
  ASSERT_TRUE(wait_for("return document.querySelector('[data-lesson-video]')?.dataset.playerState === '0';", 30s))
      << js("return document.querySelector('[data-lesson-video]')?.outerHTML;").dump();
  EXPECT_GE(js("return Number(document.querySelector('[data-lesson-video]').dataset.playerTime);"), 2);
  EXPECT_GE(server->hits(CoursePageRoutes::kEmbedHost, "/media/lecture.webm"), 1);
  // The credit line stays under the player.
  EXPECT_NE(page_text().find("Lecture: Asha Rao, IIT Kelm · NPTEL · Licence: CC BY-NC-SA 4.0"), std::string::npos);
  screenshot("lesson-video-played");
}

TEST_F(CoursePage, AnAudioOverviewPlays) {
  // An Ogg Opus episode of four seconds, made with GStreamer's command line.
  auto ogg = files->path() / "week-1.ogg";
  std::string cmd =
      "gst-launch-1.0 -q audiotestsrc num-buffers=40 samplesperbuffer=4800 ! audio/x-raw,rate=48000 ! "
      "audioconvert ! opusenc ! oggmux ! filesink location='" +
      ogg.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "install gstreamer1.0-tools";
  routes->set_episode(slurp(ogg), "audio/ogg", 4);
  ASSERT_NO_FATAL_FAILURE(go_home());
  ASSERT_NO_FATAL_FAILURE(open_step("Audio scripts", "[data-listen]"));
  EXPECT_NE(page_text().find("Length 0:04"), std::string::npos) << page_text();
  // Nothing is fetched before the person asks for it; then it plays to its end.
  const std::string episode = std::string("/kelm-api/v1/courses/") + kSlug + "/audio/episodes/1-en";
  EXPECT_EQ(server->hits(SignInService::kApiHost, episode), 0);
  click("[data-listen]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('audio[data-audio]');")) << page_text();
  EXPECT_EQ(server->hits(SignInService::kApiHost, episode), 1);
  ASSERT_TRUE(wait_for("return document.querySelector('audio[data-audio]').readyState >= 3;"));
  // Sound does not start by itself: the person presses the player's own play button, at the left of its controls.
  if (js("return document.querySelector('audio[data-audio]').paused;") == true) {
    auto [x, y] = kelm::testing::page_point(*run, "audio[data-audio]");
    Json width = js("return document.querySelector('audio[data-audio]').getBoundingClientRect().width;");
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeMotionEvent(d, -1, x - static_cast<int>(width.get<double>() / 2) + 16, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  }
  ASSERT_TRUE(
      wait_for("const a = document.querySelector('audio[data-audio]'); return a.currentTime > 1 || !!a.error;", 20s))
      << js("const a = document.querySelector('audio[data-audio]'); return { ready: a.readyState, network: "
            "a.networkState,"
            " paused: a.paused, t: a.currentTime, d: a.duration, src: a.src.slice(0, 12) };")
             .dump();
  screenshot("course-audio");
  ASSERT_TRUE(wait_for("const a = document.querySelector('audio[data-audio]'); return a.ended || !!a.error;", 20s));
  EXPECT_EQ(js("return document.querySelector('audio[data-audio]').error?.code ?? null;"), nullptr);
  Json length = js("return document.querySelector('audio[data-audio]').duration;");
  std::printf("Audio overview: audio/ogg (Opus in Ogg) played to its end, %s s long\n", length.dump().c_str());
}

TEST_F(CoursePage, AScriptNoteFromTheStudioBarUndoneThenSentWithTheApproval) {
  routes->set_proposal(true);
  // A script run under way: the week it writes, of how many, and the weeks written, skipped and failed so far.
  routes->set_run({{"id", "r1"},
                   {"job", "audio"},
                   {"state", "running"},
                   {"done", Json::array({"1"})},
                   {"skipped", Json::array()},
                   {"failed", Json::array({{{"title", "Week 2"}, {"why", "no lecture text"}}})},
                   {"total", 4},
                   {"now", "Writing Week 3"}});
  const std::string card = "[data-proposal='7'] ";
  // Away first, so the audio page reads its record again.
  ASSERT_NO_FATAL_FAILURE(go_home());
  ASSERT_NO_FATAL_FAILURE(open_step("Audio scripts", card + "[data-write-note]"));
  EXPECT_TRUE(
      wait_for("return document.querySelector('[data-run=running]')?.innerText.includes("
               "'Writing script 3 of 4 · 1 written, 0 skipped, 1 failed');"))
      << page_text();
  screenshot("course-audio-run");
  // The run ends: the page's following of it (every 3 s) sees the end and reads the record again.
  Json ended = {{"id", "r1"},
                {"job", "audio"},
                {"state", "done"},
                {"done", Json::array({"1", "3", "4"})},
                {"skipped", Json::array()},
                {"failed", Json::array({{{"title", "Week 2"}, {"why", "no lecture text"}}})},
                {"total", 4}};
  routes->set_run(ended);
  ASSERT_TRUE(
      wait_for("return document.querySelector('[data-run=done]')?.innerText.includes("
               "'3 written, 0 skipped, 1 failed, of 4 weeks.');",
               15s))
      << page_text();
  EXPECT_NE(page_text().find("Not written: Week 2: no lecture text"), std::string::npos) << page_text();
  routes->set_run(nullptr);

  // The flagged line is checked first; the approval still waits for a note.
  click(card + "input[type=checkbox]");
  ASSERT_TRUE(wait_for("return document.querySelector(\"" + card + "input[type=checkbox]\").checked;"));
  EXPECT_EQ(js("return document.querySelector(\"" + card + "[data-merge]\").disabled;"), true);

  // "Write the note" opens the studio bar on the script's note; it is typed there and sent to this page.
  auto write_note = [&](const std::string& words) {
    click(card + "[data-write-note]");
    ASSERT_TRUE(wait_for("return document.querySelector('.sbar')?.dataset.open === 'true';")) << page_text();
    click(".sbar-field");
    kelm::testing::type_text(*run, words);
    click(".sbar-send");
    ASSERT_TRUE(wait_for("return document.querySelector(\"" + card +
                         "[data-note]\")?.innerText === " + Json(words).dump() + ";"))
        << page_text();
  };
  write_note("Checked every line");
  EXPECT_EQ(js("return document.querySelector(\"" + card + "[data-merge]\").disabled;"), false);
  EXPECT_TRUE(
      wait_for("return document.querySelector('.sbar-receipt')?.innerText.includes('Note kept for the script');"));
  screenshot("course-audio-note-held");

  // The receipt's Undo takes the note back: nothing is sent and the approval waits again.
  click(".sbar-receipt button");
  ASSERT_TRUE(wait_for("return !document.querySelector(\"" + card + "[data-note]\");"));
  EXPECT_TRUE(
      wait_for("return document.querySelector('.sbar-receipt')?.innerText.includes('The note is taken back.');"));
  EXPECT_EQ(js("return document.querySelector(\"" + card + "[data-merge]\").disabled;"), true);
  EXPECT_EQ(routes->audio_posts(), Json::array());
  screenshot("course-audio-note-undone");

  write_note("Checked again");
  click(card + "[data-merge]");
  ASSERT_TRUE(run->pump_until([] { return routes->audio_posts().size() == 1; }, 10s)) << page_text();
  Json sent = routes->audio_posts()[0];
  EXPECT_EQ(sent["route"], "audio/7/merge");
  EXPECT_EQ(sent["body"]["note"], "Checked again");
  EXPECT_EQ(sent["body"]["lines"],
            Json::parse(R"([{"text":"A line carries weight.","refs":["p1.1"],"checked":false,"from":0},
                            {"text":"Thick lines always come forward.","refs":["p1.2"],"checked":true,"from":1}])"));
  ASSERT_TRUE(wait_for(
      "return document.querySelector('.content')?.innerText.includes('Approved. The audio can be made now.');"))
      << page_text();
  EXPECT_TRUE(wait_for("return !document.querySelector(\"" + card + "\");"));
  screenshot("course-audio-merged");
}

TEST_F(CoursePage, AStudentJoinsThroughTheJoinBox) {
  // Learn, the learner's own courses: "Join a class" shows the join box with its field ready for the code.
  if (js("return !!document.querySelector('[data-place=learn]');") != true) {
    ASSERT_TRUE(choose_mode("Learning", "learn")) << page_text();
  }
  click("[data-place=learn]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.pl-learn button.link[aria-expanded]');")) << page_text();
  click(".pl-learn button.link[aria-expanded]");
  ASSERT_TRUE(wait_for("return document.activeElement?.matches('form[data-join] input[name=code]') === true;"))
      << page_text();
  // Typed as a person might, without the dash and in lower case: the box shows capitals and sends the dashed code.
  kelm::testing::type_text(*run, "zev7a3d");
  EXPECT_TRUE(wait_for("return document.querySelector('form[data-join] input[name=code]').value === 'ZEV7A3D';", 5s))
      << js("return document.querySelector('form[data-join] input[name=code]').value;").dump();
  screenshot("course-join-box");
  click("form[data-join] button[type=submit]");
  ASSERT_TRUE(run->pump_until([] { return routes->joins().size() == 1; }, 10s)) << page_text();
  EXPECT_EQ(routes->joins()[0], (Json{{"code", "ZEV-7A3D"}}));
  // The course joined opens.
  EXPECT_TRUE(wait_for("return !document.querySelector('form[data-join]');"));
}

TEST_F(CoursePage, EditorWithSixtySections) {
  routes->set_outline(60, 4);
  ASSERT_NO_FATAL_FAILURE(go_home());
  auto started = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(open_step("Course page", "[data-outline] [data-section]"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-section]').length === 60;")) << page_text();
  auto first = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("outline_first_draw_ms", static_cast<int>(first.count()));

  // Drag the last section onto the first (the page's own drag events), timed until the page has drawn the move, and
  // until it has drawn the server's answer.
  Json took = js(R"(
    const rows = document.querySelectorAll('.cp-section-row');
    const from = rows[59], to = rows[0];
    const dt = new DataTransfer();
    const t0 = performance.now();
    from.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: dt }));
    to.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: dt }));
    to.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
    await new Promise((r) => { const look = () => document.querySelector('[data-section]')?.dataset.section === 's60'
      ? requestAnimationFrame(() => r()) : requestAnimationFrame(look); look(); });
    const drawn = performance.now() - t0;
    await new Promise((r) => { const look = () => document.querySelector('[data-outline-note]')
      ? requestAnimationFrame(() => r()) : requestAnimationFrame(look); look(); });
    return { drawn, answered: performance.now() - t0 };
  )");
  ASSERT_TRUE(took.contains("drawn")) << took.dump();
  EXPECT_EQ(routes->outline()[0]["id"], "s60");
  EXPECT_EQ(routes->ops().size(), 60u);
  std::printf(
      "Outline editor, 60 sections of 4 lessons: first drawn in %lld ms; a drag-and-drop reorder drawn in %.0f ms"
      " (with the server's answer drawn in %.0f ms)\n",
      static_cast<long long>(first.count()), took["drawn"].get<double>(), took["answered"].get<double>());
  screenshot("course-page-sixty-sections");
}

// Last, as it starts the studio again.
TEST_F(CoursePage, APaperTypedSavesItselfAndIsThereAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(go_home());
  ASSERT_NO_FATAL_FAILURE(open_step("Course papers", "input[data-field=title]"));
  EXPECT_EQ(js("return document.querySelector('[data-autosave]').dataset.autosave;"), "note");
  click("input[data-field=title]");
  kelm::testing::type_text(*run, "Form and Space");
  EXPECT_EQ(routes->papers_saves(), 0);  // nothing yet: it waits 1.2 s after the last key
  ASSERT_TRUE(wait_for("return document.querySelector('[data-autosave]').dataset.autosave === 'saved';", 15s))
      << page_text();
  EXPECT_EQ(routes->papers_fields(), (Json{{"title", "Form and Space"}}));
  EXPECT_EQ(routes->papers_saves(), 1);  // the whole word in one save
  screenshot("course-papers-saved");

  // The studio starts again: a new process with a home of its own, in the same network namespace and keyring, signed
  // in to the same double (the papers are the server's).
  std::string refresh = service->issue_refresh("tara");
  std::string filter = "--gtest_filter=CoursePageAgain.*";
  char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
  setenv("KELM_TEST_AGAIN_REFRESH", refresh.c_str(), 1);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ), 0);
  unsetenv("KELM_TEST_AGAIN_REFRESH");
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the studio started again did not show the paper";
  EXPECT_EQ(routes->papers_saves(), 1);
}

// The studio started again by the test above, in a process of its own: the paper reads as it was typed.
TEST(CoursePageAgain, ThePaperIsStillThere) {
  const char* refresh = std::getenv("KELM_TEST_AGAIN_REFRESH");
  if (!refresh) GTEST_SKIP() << "started by APaperTypedSavesItselfAndIsThereAfterARestart";
  run = new StudioRun();
  ASSERT_TRUE(run->wait_loaded("shell"));
  ASSERT_TRUE(run->wait_shell_started());
  std::string id = kelm::testing::switch_to_box(*run);
  ASSERT_FALSE(id.empty());
  kelm::testing::keep_refresh(id, refresh);
  ASSERT_TRUE(restart_page());
  ASSERT_NO_FATAL_FAILURE(go_home());
  ASSERT_NO_FATAL_FAILURE(open_step("Course papers", "input[data-field=title]"));
  EXPECT_EQ(js("return document.querySelector('input[data-field=title]').value;"), "Form and Space");
  EXPECT_EQ(js("return document.querySelector('[data-autosave]').dataset.autosave;"), "note");
  screenshot("course-papers-after-restart");
  delete run;
  run = nullptr;
}

}  // namespace
