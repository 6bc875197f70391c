// Pane page scripts, lesson control and web-view snapshots in the real studio window, against lesson pages of the
// HTTPS course-server double with a real <video> element playing a clip made at test time.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/guarded.h"
#include "support/course_server.h"
#include "support/lesson_page.h"
#include "support/studio.gtk.h"
#include "windows/snapshots.h"

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

// One studio serves the whole suite, so the page, focus, position and loop that one test leaves
// behind are what the next test starts from.
StudioRun* run = nullptr;
CourseServer* server = nullptr;
TempDir* files = nullptr;

constexpr const char* kKey = "c1-lessons";
// The label of the pane's web view: "pane-production-" followed by the pane's key. run_js with
// this label runs inside the lesson page, while commands go through "shell".
constexpr const char* kLabel = "pane-production-c1-lessons";

// Runs a studio command from the shell page. The arguments are JavaScript object source, so
// unquoted keys and single quotes work. A script that fails to run comes back as an object with
// "error", so callers can read "ok" or "error" in either case.
Json call(const std::string& cmd, const std::string& args) {
  auto r = run->run_js("shell", kelm::testing::invoke_script(cmd, args));
  return r ? *r : Json{{"error", r.error()}};
}
// For commands that must succeed. A refusal is recorded as a failure but does not stop the test,
// and the caller then gets null, as it also does from a command that answers without a value.
Json value(const std::string& cmd, const std::string& args) {
  Json r = call(cmd, args);
  EXPECT_EQ(r["ok"], true) << cmd << " " << r.dump();
  return r.value("value", Json());
}
// Each call asks the page afresh, so two calls in a row can see a playing clip at different
// positions. Keep the result when several fields must belong together.
Json moment() {
  return value("lesson_moment", "{key: 'c1-lessons'}");
}

bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  return run->pump_until(done, limit);
}

// Times are text, not numbers, so that a line with an unusable time such as "x" can be built.
// Without a text, "95" gets "line at 95".
std::vector<kelm::testing::TranscriptLine> lines_at(std::initializer_list<const char*> times, std::string text = "") {
  std::vector<kelm::testing::TranscriptLine> out;
  for (const char* t : times) out.push_back({t, text.empty() ? std::string("line at ") + t : text});
  return out;
}

// The tests rely on the pane that the suite setup opens, on the c1 lesson. A test that navigates
// it elsewhere has to bring it back, because the typing test looks for that page's own inputs.
class LessonControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    files = new TempDir();
    auto clip = files->path() / "clip.webm";
    // An empty string means the clip was made; otherwise the returned text shows up in the
    // failure. The 120 is checked again later as the length that the player reports.
    ASSERT_EQ(kelm::testing::make_webm_clip(clip, 120), "");
    std::string clip_bytes = slurp(clip);
    ASSERT_GT(clip_bytes.size(), 1000u);
    server = new CourseServer();
    using kelm::testing::lesson_page_html;
    using kelm::testing::serve_lesson;
    // Lines around t 100: 95 and 110 lie within 30 s, 40 and 200 do not; one line of 2500 characters at 5.
    std::vector<kelm::testing::TranscriptLine> lines = lines_at({"x", "40", "95", "110", "200"});
    // Put in front, this becomes the first of seven lines once the blank one at 300 is added. "x"
    // and the blank one are dropped from the transcript, which leaves five: 5, 40, 95, 110 and
    // 200.
    lines.insert(lines.begin(), {"5", std::string(2500, 'w')});
    lines.push_back({"300", "   "});
    // The title carries markup and quotes for the pane_info check, and the extra elements are the
    // ones that the typing cases focus by id. The type CHECKBOX in capitals must count as a
    // checkbox, not as a text field.
    serve_lesson(*server, "kelmhub.in", "/c1/lesson/1", "/media/clip.webm", clip_bytes,
                 lesson_page_html("/media/clip.webm", "en", lines, "<b>Lesson</b> & \"one\"",
                                  "<input id=plain><input id=cb type=CHECKBOX><input id=range type=range>"
                                  "<textarea id=ta></textarea><div id=ed contenteditable>edit</div>"
                                  "<button id=btn>b</button>"));
    // 700 short lines, and lines whose text passes 60000 characters at the third.
    std::vector<kelm::testing::TranscriptLine> many;
    // The transcript stops at 600 lines, so the last one kept is number 599, "l599". Their text
    // adds up to only a few thousand characters, so the character limit plays no part here.
    for (int i = 0; i < 700; ++i) many.push_back({std::to_string(i), "l" + std::to_string(i)});
    serve_lesson(*server, "kelmhub.in", "/c2/lesson/1", "/media/clip.webm", clip_bytes,
                 lesson_page_html("/media/clip.webm", "hi", many));
    // The first two texts make 59999 characters and "cc" would make 60001. The "d" after it would
    // fit at exactly 60000, so its absence shows that the walk stops at the first line too long
    // instead of skipping it.
    std::vector<kelm::testing::TranscriptLine> long_lines = {
        {"1", std::string(30000, 'a')}, {"2", std::string(29999, 'b')}, {"3", "cc"}, {"4", "d"}};
    // The three lessons differ in language (en, hi, ta), which is how the transcript test knows
    // that a navigation has reached the new page.
    serve_lesson(*server, "kelmhub.in", "/c3/lesson/1", "/media/clip.webm", clip_bytes,
                 lesson_page_html("/media/clip.webm", "ta", long_lines));
    // A page of one flat colour, so the middle pixel of a snapshot is enough to tell whether the
    // page was really drawn.
    CourseServer::Answer red;
    red.body = "<!doctype html><html><body style='margin:0;background:#ff0000'></body></html>";
    red.content_type = "text/html";
    server->answer("kelmhub.in", "/", red);
    // The studio starts after the pages are registered, since the pane requests its lesson as soon
    // as it is shown.
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    // A pane is given as key, address, x, y, width and height. The width of 640 is expected again
    // in the clip of this pane.
    ASSERT_EQ(call("show_panes", "{panes: [['c1-lessons', 'https://kelmhub.in/c1/lesson/1', 20, 30, 640, 400]]}")["ok"],
              true);
    ASSERT_TRUE(run->wait_loaded(kLabel));
    // The player has read the clip's length.
    // The first media load of a fresh home builds GStreamer's plugin registry, which takes a while.
    ASSERT_TRUE(until([] { return moment().value("d", Json()).is_number(); }, 60s))
        << moment().dump() << " hits " << server->hits("kelmhub.in", "/media/clip.webm") << " "
        << run->run_js(kLabel,
                       "const v = document.getElementById('player'); return {e: v.error && v.error.code, "
                       "m: v.error && v.error.message, n: v.networkState, r: v.readyState, s: v.currentSrc};")
               .value_or(Json("no answer"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, server, files); }
};

TEST_F(LessonControl, PlaySeekLoopUnmutePauseAgainstAPlayingVideo) {
  EXPECT_EQ(value("lesson_play", "{key: 'c1-lessons', muted: true}"), true);
  // Waiting for the position to reach 1 shows that the clip really advances and does not merely
  // report that it is playing.
  ASSERT_TRUE(until([] { return moment().value("playing", false) && moment()["t"].get<int>() >= 1; })) << moment();
  Json m = moment();
  EXPECT_EQ(m["muted"], true);
  EXPECT_NEAR(m["d"].get<double>(), 120, 1);

  EXPECT_EQ(value("lesson_unmute", "{key: 'c1-lessons'}"), true);
  EXPECT_EQ(moment()["muted"], false);

  EXPECT_EQ(value("lesson_seek", "{key: 'c1-lessons', t: 60}"), true);
  // The clip goes on playing after the seek, so the position may already be past 60 when it is
  // read; an exact match could be missed.
  ASSERT_TRUE(until([] { return moment()["t"].get<int>() >= 60; })) << moment();

  // A loop from 10 to 12 keeps the player within it while it plays.
  EXPECT_EQ(value("lesson_loop", "{key: 'c1-lessons', a: 10, b: 12}"), true);
  // The position was at 60 or later, so reaching 12 or less without another seek shows that
  // setting the loop moved the player.
  ASSERT_TRUE(until([] { return moment()["t"].get<int>() <= 12; }));
  // Watched until it has jumped back at least once; a busy machine plays the two seconds slowly.
  bool looped_back = false;
  int last = moment()["t"].get<int>();
  auto end = std::chrono::steady_clock::now() + 20s;
  // Reads about five times a second, comparing whole seconds. A reading lower than the one before,
  // such as 10 after 12, is the jump back; the range is checked on every reading until then.
  while (!looped_back && std::chrono::steady_clock::now() < end) {
    int t = moment()["t"].get<int>();
    EXPECT_GE(t, 10);
    EXPECT_LE(t, 12);
    looped_back = looped_back || t < last;
    last = t;
    run->pump_for(200ms);
  }
  EXPECT_TRUE(looped_back);
  // Nulls remove the loop. The player is shared, so a loop left on could pull back the later seeks
  // to 100 and 7.
  EXPECT_EQ(value("lesson_loop", "{key: 'c1-lessons', a: null, b: null}"), true);

  EXPECT_EQ(value("lesson_pause", "{key: 'c1-lessons'}"), nullptr);
  // A missing "playing" counts as still playing here, so an incomplete answer cannot pass for a
  // pause.
  ASSERT_TRUE(until([] { return !moment().value("playing", true); }));
  int paused_at = moment()["t"].get<int>();
  run->pump_for(1500ms);
  EXPECT_EQ(moment()["t"].get<int>(), paused_at);
}

TEST_F(LessonControl, CaptionsAroundTheMomentAndTranscripts) {
  // Paused first, so that the position stays exactly where the seeks put it and can be compared
  // with ==.
  EXPECT_EQ(value("lesson_pause", "{key: 'c1-lessons'}"), nullptr);
  EXPECT_EQ(value("lesson_seek", "{key: 'c1-lessons', t: 100}"), true);
  ASSERT_TRUE(until([] { return moment()["t"] == 100; })) << moment();
  // With 30 s either way, the window at 100 runs from 70 to 130: 95 and 110 are inside, 40 and 200
  // outside.
  EXPECT_EQ(value("lesson_captions", "{key: 'c1-lessons'}"),
            (Json{{"lang", "en"}, {"lines", {{95, "line at 95"}, {110, "line at 110"}}}, {"t", 100}}));
  // The first line taken holds 2500 characters: its first 2000 come back, and no further line.
  EXPECT_EQ(value("lesson_seek", "{key: 'c1-lessons', t: 7}"), true);
  ASSERT_TRUE(until([] { return moment()["t"] == 7; })) << moment();
  // At 7 the window ends at 37, so the line at 40 is out of reach and the long line at 5 is the
  // one that remains.
  Json cut = value("lesson_captions", "{key: 'c1-lessons'}");
  ASSERT_EQ(cut["lines"].size(), 1u) << cut.dump().substr(0, 200);
  EXPECT_EQ(cut["lines"][0], Json::array({5, std::string(2000, 'w')}));

  // The transcript: the hidden list is passed over, the item without a time and the blank one are skipped.
  Json passages = value("lesson_passages", "{key: 'c1-lessons'}");
  EXPECT_EQ(passages["lang"], "en");
  ASSERT_EQ(passages["lines"].size(), 5u);
  EXPECT_EQ(passages["lines"][1], Json::array({40, "line at 40"}));

  // An "ok" here does not mean that the new page is ready, so the transcript is asked for again
  // until its language changes to that of the target.
  ASSERT_EQ(call("pane_nav", "{key: 'c1-lessons', action: 'go', url: 'https://kelmhub.in/c2/lesson/1'}")["ok"], true);
  ASSERT_TRUE(until([] { return value("lesson_passages", "{key: 'c1-lessons'}").value("lang", "") == "hi"; }));
  Json many = value("lesson_passages", "{key: 'c1-lessons'}");
  EXPECT_EQ(many["lines"].size(), 600u);
  EXPECT_EQ(many["lines"][599], Json::array({599, "l599"}));

  ASSERT_EQ(call("pane_nav", "{key: 'c1-lessons', action: 'go', url: 'https://kelmhub.in/c3/lesson/1'}")["ok"], true);
  ASSERT_TRUE(until([] { return value("lesson_passages", "{key: 'c1-lessons'}").value("lang", "") == "ta"; }));
  Json stopped = value("lesson_passages", "{key: 'c1-lessons'}");
  // The third line would pass 60000 characters: the walk stops before it, even though the next one is short.
  ASSERT_EQ(stopped["lines"].size(), 2u);

  // Returns the shared pane to the first lesson, whose elements the following tests use.
  ASSERT_EQ(call("pane_nav", "{key: 'c1-lessons', action: 'go', url: 'https://kelmhub.in/c1/lesson/1'}")["ok"], true);
  ASSERT_TRUE(until([] { return value("lesson_passages", "{key: 'c1-lessons'}").value("lang", "") == "en"; }));
  ASSERT_TRUE(run->wait_loaded(kLabel));
}

TEST_F(LessonControl, TypingRuleAndPaneInfo) {
  struct Case {
    const char* focus;  // a script that moves the focus
    bool typing;
  } cases[] = {
      {"document.activeElement && document.activeElement.blur();", false},
      {"document.getElementById('plain').focus();", true},
      {"document.getElementById('cb').focus();", false},
      {"document.getElementById('range').focus();", false},
      {"document.getElementById('ta').focus();", true},
      {"document.getElementById('ed').focus();", true},
      {"document.getElementById('btn').focus();", false},
  };
  // Focus carries over from case to case. The checkbox case follows a text field, for example, so
  // its false answer shows that the rule follows the current focus.
  for (const auto& c : cases) {
    ASSERT_TRUE(run->run_js(kLabel, std::string(c.focus) + " return 1;"));
    EXPECT_EQ(value("pane_typing", "{key: 'c1-lessons'}"), c.typing) << c.focus;
  }
  // The page's title and address come back as text, markup and all.
  Json info = value("pane_info", "{key: 'c1-lessons'}");
  // These ten characters show that the title comes first and is a string, with its text starting
  // right after the quote.
  EXPECT_EQ(info.dump().substr(0, 10), "{\"title\":\"");
  EXPECT_EQ(info["title"], "<b>Lesson</b> & \"one\"");
  // The pane was sent to the address without a query, so "?studio=1" is added by the studio. Only
  // the beginning is compared.
  EXPECT_TRUE(info["url"].get<std::string>().starts_with("https://kelmhub.in/c1/lesson/1?studio=1")) << info;
}

TEST_F(LessonControl, ABusyPageAnswersNothingAfterTheLimit) {
  // The 50 ms delay lets this script return before the page blocks itself for 7.5 s; blocking
  // directly would hold up run_js as well.
  ASSERT_TRUE(run->run_js(kLabel,
                          "setTimeout(() => { const e = Date.now() + 7500; while (Date.now() < e); }, 50); "
                          "return 1;"));
  // Lets the timer fire, so the page is already blocked when the first command is sent.
  run->pump_for(200ms);
  struct Case {
    const char* cmd;
    Json answer;
  } cases[] = {{"lesson_passages", nullptr}, {"pane_typing", false}};
  // Each command gives up after about 3 s, so the two end a little over 6 s in, while the page is
  // still blocked. Adding a third case needs a longer block. Giving up is not an error: value()
  // still expects "ok", with null or false as the answer.
  for (const auto& c : cases) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(value(c.cmd, "{key: 'c1-lessons'}"), c.answer) << c.cmd;
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, 2900ms) << c.cmd;
    EXPECT_LT(waited, 4400ms) << c.cmd;
  }
  // Free again, the page answers.
  EXPECT_TRUE(until([] { return moment().is_object(); }));
}

TEST_F(LessonControl, LoopRefusedBeforeThePaneLookupAndBadPanes) {
  // No pane has this key, yet the answer is about the loop, so the range is checked first. Equal
  // ends, 30 and 30, are refused; the valid 1 to 2 below gets as far as the missing pane.
  Json r = call("lesson_loop", "{key: 'zz-lessons', a: 30, b: 30}");
  EXPECT_EQ(r["error"], "a loop runs from one second to a later one") << r;
  r = call("lesson_loop", "{key: 'zz-lessons', a: 1, b: 2}");
  EXPECT_EQ(r["error"], "pane not open") << r;
  // The pane is open this time, so the refusal comes from the argument itself: a position must be
  // a whole number.
  r = call("lesson_seek", "{key: 'c1-lessons', t: 12.5}");
  EXPECT_TRUE(r["error"].get<std::string>().starts_with("invalid args `t`")) << r;
  r = call("clip_pane", "{key: 'Lessons'}");
  EXPECT_EQ(r["error"], "bad pane name") << r;
}

// The JPEG's size and the colour at its middle.
struct Decoded {
  int width = 0, height = 0;
  int r = 0, g = 0, b = 0;
};
// Returns all zeros when the text lacks the JPEG data prefix or no picture comes out of it, so the
// size checks in the tests then fail.
Decoded decode(const std::string& data_url) {
  Decoded d;
  std::string prefix(kJpegDataUrlPrefix);
  if (!data_url.starts_with(prefix)) return d;
  gsize n = 0;
  guchar* bytes = g_base64_decode(data_url.substr(prefix.size()).c_str(), &n);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
  gdk_pixbuf_loader_write(loader, bytes, n, nullptr);
  // Closing tells the loader that the data is complete, which has to happen before the finished
  // picture is read.
  gdk_pixbuf_loader_close(loader, nullptr);
  g_free(bytes);
  if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) {
    d.width = gdk_pixbuf_get_width(pb);
    d.height = gdk_pixbuf_get_height(pb);
    // Rows can be padded, so the step from row to row is the rowstride, not width times channels.
    // For 700 by 500 this is row 250, column 350.
    const guchar* p = gdk_pixbuf_get_pixels(pb) + (d.height / 2) * gdk_pixbuf_get_rowstride(pb) +
                      (d.width / 2) * gdk_pixbuf_get_n_channels(pb);
    d.r = p[0], d.g = p[1], d.b = p[2];
  }
  // The picture belongs to the loader and goes with it, so the size and colour are copied into d
  // before this.
  g_object_unref(loader);
  return d;
}

TEST_F(LessonControl, ARedToolViewSnapshotsToARedJpegOfItsSize) {
  // The tool view takes its size from this rectangle, and the snapshot is expected to measure the
  // same 700 by 500.
  ASSERT_EQ(call("set_content_rect", "{x: 100, y: 60, width: 700, height: 500}")["ok"], true);
  ASSERT_EQ(call("open_tool", "{toolId: 'lessons'}")["ok"], true);
  ASSERT_TRUE(run->wait_loaded("tool-production-lessons"));
  // A loaded page may not be painted yet; this gives the view time to draw before the picture is
  // taken.
  run->pump_for(300ms);
  Json picture = value("snapshot_tool", "{toolId: 'lessons'}");
  ASSERT_TRUE(picture.is_string()) << picture;
  Decoded d = decode(picture.get<std::string>());
  EXPECT_EQ(d.width, 700);
  EXPECT_EQ(d.height, 500);
  // JPEG is lossy, so the colour is checked within a margin, not as exactly 255, 0, 0.
  EXPECT_GT(d.r, 240);
  EXPECT_LT(d.g, 20);
  EXPECT_LT(d.b, 20);
  // A clip of the pane keeps nothing.
  ASSERT_EQ(call("show_panes", "{panes: [['c1-lessons', 'https://kelmhub.in/c1/lesson/1', 20, 30, 640, 400]]}")["ok"],
            true);
  Json clip = value("clip_pane", "{key: 'c1-lessons'}");
  EXPECT_EQ(decode(clip.get<std::string>()).width, 640);
  EXPECT_FALSE(std::filesystem::exists(run->home() / ".cache/org.kelmhub.studio/snapshots"));
  // The typing test leaves focus on the page; removing it and scrolling to the top gives the saved
  // picture a settled state.
  ASSERT_TRUE(
      run->run_js(kLabel, "document.activeElement && document.activeElement.blur(); scrollTo(0, 0); return 1;"));
  run->pump_for(300ms);
  EXPECT_TRUE(run->save_screen("lesson-pane", kLabel));
}

// The label and the result holder are taken by value, so the coroutine owns both for as long as
// the capture runs, even if the test has already returned.
rt::Awaitable<void> capture_into(std::string label, std::shared_ptr<Guarded<std::optional<Result<std::string>>>> out) {
  auto capture = snapshot_webview(label, std::nullopt);
  auto result = co_await std::move(capture);
  out->set(std::move(result));
}

TEST_F(LessonControl, ACaptureOfAViewClosedEarlyFailsAtOnce) {
  ASSERT_EQ(call("show_panes", "{panes: [['c1-sketch', 'https://kelmhub.in/', 20, 30, 200, 100]]}")["ok"], true);
  const std::string label = "pane-production-c1-sketch";
  ASSERT_TRUE(run->wait_loaded(label));
  // The caller has found the view; it closes before the capture reaches the main thread.
  ASSERT_TRUE(run->shell().close_view(label));
  auto got = std::make_shared<Guarded<std::optional<Result<std::string>>>>();
  auto t0 = std::chrono::steady_clock::now();
  rt::spawn([label, got] { return capture_into(label, got); });
  // The 10 s is only how long the test waits. The limit that matters is the 1 s below: the capture
  // must notice that the view is gone, not run into a timeout.
  ASSERT_TRUE(until([&] { return got->get().has_value(); }, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  auto result = *got->get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the pane did not answer");
}

}  // namespace
