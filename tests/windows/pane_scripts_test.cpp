// Scripts in pane pages and the lesson player's hooks, against a shell whose pages answer as each case says.
#include "windows/pane_scripts.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/setup.h"
#include "core/studio.h"
#include "support/call_command.h"
#include "support/page_shell.h"
#include "support/tempdir.h"

using namespace kelm;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

constexpr const char* kPane = "pane-production-r12-lessons";

struct PaneRun : PageStudio {
  PaneRun() : PageStudio({"shell", kPane}) {}
  Answer call(const std::string& cmd, Json args) { return call_command(command_table(), cmd, std::move(args)); }
  // The last script evaluated in the pane.
  std::string last_script() {
    auto e = page.evals();
    return e.empty() ? "" : e.back().script;
  }
};

// A muted that is missing, null or false gives empty parentheses; true is the one value passed on.
// A loop without ends passes null. Each call is searched for inside a longer script, so the
// closing parenthesis matters: it tells kxLessonPlay() from kxLessonPlay(true).
TEST(PaneScripts, HookCommandsCallTheirHookWithTheirArguments) {
  PaneRun r;
  r.page.page = [](const std::string&, const std::string&) { return std::string("true"); };
  struct Case {
    const char* cmd;
    Json args;
    const char* call;
  } cases[] = {
      {"lesson_play", {{"key", "r12-lessons"}}, "window.kxLessonPlay()"},
      {"lesson_play", {{"key", "r12-lessons"}, {"muted", nullptr}}, "window.kxLessonPlay()"},
      {"lesson_play", {{"key", "r12-lessons"}, {"muted", false}}, "window.kxLessonPlay()"},
      {"lesson_play", {{"key", "r12-lessons"}, {"muted", true}}, "window.kxLessonPlay(true)"},
      {"lesson_seek", {{"key", "r12-lessons"}, {"t", 75}}, "window.kxLessonSeek(75)"},
      {"lesson_seek", {{"key", "r12-lessons"}, {"t", 0}}, "window.kxLessonSeek(0)"},
      {"lesson_loop", {{"key", "r12-lessons"}, {"a", 12}, {"b", 30}}, "window.kxLessonLoop(12,30)"},
      {"lesson_loop", {{"key", "r12-lessons"}, {"a", 0}, {"b", 1}}, "window.kxLessonLoop(0,1)"},
      {"lesson_loop", {{"key", "r12-lessons"}, {"a", nullptr}, {"b", nullptr}}, "window.kxLessonLoop(null)"},
      {"lesson_loop", {{"key", "r12-lessons"}}, "window.kxLessonLoop(null)"},
      {"lesson_unmute", {{"key", "r12-lessons"}}, "window.kxLessonUnmute()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " " + c.args.dump());
    auto a = r.call(c.cmd, c.args);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, true);
    EXPECT_NE(r.last_script().find(c.call), std::string::npos) << r.last_script();
  }
  // The typeof test turns a page without the hook into null instead of a thrown error, and
  // JSON.stringify sends the result back as text.
  EXPECT_EQ(hook_script("kxLessonSeek", "75"),
            "JSON.stringify(typeof window.kxLessonSeek==='function'?window.kxLessonSeek(75):null)");
}

// The pair is checked before the key and the open views: with just the shell open, and even with
// the key Bad Key, the error is kBadLoop. A good loop has both ends or neither, and its end lies
// after its start, so 30 to 30 is refused as well as 40 to 30.
TEST(PaneScripts, ALoopIsRefusedBeforeThePaneIsLookedUp) {
  PaneRun r;
  r.page.set_views({"shell"});
  for (Json args : {Json{{"key", "r12-lessons"}, {"a", 30}, {"b", 30}}, Json{{"key", "r12-lessons"}, {"a", 10}},
                    Json{{"key", "r12-lessons"}, {"b", 10}}, Json{{"key", "r12-lessons"}, {"a", 40}, {"b", 30}},
                    Json{{"key", "Bad Key"}, {"a", 5}}}) {
    auto a = r.call("lesson_loop", args);
    ASSERT_FALSE(a) << args.dump();
    EXPECT_EQ(a.error(), kBadLoop);
  }
  EXPECT_TRUE(r.page.evals().empty());
  // A good pair on a pane that is not open reaches the lookup.
  auto a = r.call("lesson_loop", {{"key", "r12-lessons"}, {"a", 1}, {"b", 2}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "pane not open");
}

// t must be a whole number from 0 to 4294967295, so 4294967296 is one too many. Wrong types and
// ranges fail as invalid arguments, a badly written key as a bad name, and a well-formed key
// without a view as not open. None of them gets as far as running a script.
TEST(PaneScripts, WrongArgumentsAndUnknownPanes) {
  PaneRun r;
  for (Json args :
       {Json{{"key", "r12-lessons"}, {"t", -5}}, Json{{"key", "r12-lessons"}, {"t", 12.5}},
        Json{{"key", "r12-lessons"}}, Json{{"key", "r12-lessons"}, {"t", 4294967296LL}}, Json{{"key", 5}, {"t", 1}}}) {
    auto a = r.call("lesson_seek", args);
    ASSERT_FALSE(a) << args.dump();
    EXPECT_TRUE(a.error().starts_with("invalid args `")) << a.error();
  }
  for (const char* cmd : {"pane_typing", "pane_info", "lesson_passages", "lesson_moment", "lesson_captions",
                          "lesson_pause", "lesson_unmute"}) {
    auto bad = r.call(cmd, {{"key", "R12-lessons"}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "bad pane name") << cmd;
    auto closed = r.call(cmd, {{"key", "r13-lessons"}});
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "pane not open") << cmd;
  }
  EXPECT_TRUE(r.page.evals().empty());
}

// The page hands back JSON text, and each command decides which shape passes. lesson_unmute takes
// a boolean and gives null for the rest, while pane_typing gives false for what is not true.
// lesson_moment needs t to be a whole number of at least 0; 1e3 fails because it is read as a
// floating-point number. lesson_passages needs lines to be an array.
TEST(PaneScripts, AnswersAreCheckedForTheirShape) {
  PaneRun r;
  std::string answer;
  // The page reads answer by reference, so the text set before a call decides that call's reply.
  r.page.page = [&](const std::string&, const std::string&) { return answer; };
  struct Case {
    const char* cmd;
    std::string page;
    Json reply;
  } cases[] = {
      {"lesson_unmute", "false", false},
      {"lesson_unmute", "1", nullptr},
      {"lesson_unmute", "\"true\"", nullptr},
      {"lesson_unmute", "null", nullptr},
      {"lesson_unmute", "{}", nullptr},  // a promise, once stringified
      {"lesson_unmute", "tru", nullptr},
      {"pane_typing", "true", true},
      {"pane_typing", "1", false},
      {"pane_typing", "not json", false},
      {"lesson_moment",
       R"({"t":12,"playing":true,"d":300.5,"muted":false})",
       {{"d", 300.5}, {"muted", false}, {"playing", true}, {"t", 12}}},
      {"lesson_moment", R"({"t":12.5})", nullptr},
      {"lesson_moment", R"({"t":-1})", nullptr},
      {"lesson_moment", R"({"t":1e3})", nullptr},
      {"lesson_moment", R"({"t":"12"})", nullptr},
      {"lesson_moment", "null", nullptr},
      {"lesson_captions",
       R"({"t":100,"lang":"en","lines":[[95,"a"],[110,"b"]]})",
       {{"lang", "en"}, {"lines", {{95, "a"}, {110, "b"}}}, {"t", 100}}},
      {"lesson_passages",
       R"({"lines":[[1.5,"<b>x</b>"]],"lang":"hi"})",
       {{"lang", "hi"}, {"lines", {{1.5, "<b>x</b>"}}}}},
      {"lesson_passages", R"({"lines":{}})", nullptr},
      {"lesson_passages", "[]", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " " + c.page);
    answer = c.page;
    auto a = r.call(c.cmd, {{"key", "r12-lessons"}});
    ASSERT_TRUE(a) << a.error();
    // Parsed back so that the values are compared, whatever the order of the keys.
    EXPECT_EQ(Json::parse(a->dump()), c.reply);
  }
  // Free-form page values go out compact, keys sorted, as data.
  answer = R"({ "t" : 7, "b" : "</script><img src=x onerror=alert(1)>", "a" : [1, 2.50] })";
  auto moment = call_command(command_table(), "lesson_moment", {{"key", "r12-lessons"}});
  ASSERT_TRUE(moment);
  EXPECT_EQ(moment->dump(), R"({"a":[1,2.5],"b":"</script><img src=x onerror=alert(1)>","t":7})");
}

// A page that hangs costs the whole limit, a result that is not a text ends the wait early, and an
// answer due after 500 ms misses a limit of 100 ms. pane_typing turns a missing answer into false,
// so its caller sees no error.
TEST(PaneScripts, APageThatDoesNotAnswerGivesNothingAfterTheLimitOrAtOnceWhenItCannot) {
  PaneRun r;
  r.page.hang = true;
  auto t0 = std::chrono::steady_clock::now();
  auto none = rt::block_on<std::optional<Json>>([] { return eval_in_pane(kPane, "1", 300ms); });
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_FALSE(none);
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 2s);
  // A value that is not a text: the callback goes unheard and the wait ends at once.
  r.page.hang = false;
  r.page.page = [](const std::string&, const std::string&) { return std::nullopt; };
  t0 = std::chrono::steady_clock::now();
  auto typing = r.call("pane_typing", {{"key", "r12-lessons"}});
  ASSERT_TRUE(typing);
  EXPECT_EQ(*typing, false);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  // A late answer is dropped.
  r.page.page = [](const std::string&, const std::string&) { return std::string("true"); };
  r.page.delay = 500ms;
  auto late = rt::block_on<std::optional<Json>>([] { return eval_in_pane(kPane, "1", 100ms); });
  EXPECT_FALSE(late);
}

// The address is parsed and written out again: scheme and host become lower case, the default port
// 443 goes, c1/.. is resolved away, and query and fragment stay. A missing title and an address
// that does not parse become empty texts, so the reply keeps both fields.
TEST(PaneScripts, PaneInfoGivesTitleAndNormalisedAddress) {
  PaneRun r;
  r.page.set_view_url(kPane, "HTTPS://Kelmhub.in:443/c1/../lesson/2?x=1#top");
  r.page.title = [](const std::string&) { return std::string("Lesson \"2\" <i>"); };
  auto a = r.call("pane_info", {{"key", "r12-lessons"}});
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->dump(), R"({"title":"Lesson \"2\" <i>","url":"https://kelmhub.in/lesson/2?x=1#top"})");
  r.page.set_view_url(kPane, "not an address");
  r.page.title = [](const std::string&) { return std::nullopt; };
  a = r.call("pane_info", {{"key", "r12-lessons"}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->dump(), R"({"title":"","url":""})");
}

// The page never answers here, yet the call succeeds with null, because the script is sent and its
// result is not awaited.
TEST(PaneScripts, PauseDoesNotWait) {
  PaneRun r;
  r.page.hang = true;
  auto a = r.call("lesson_pause", {{"key", "r12-lessons"}});
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, nullptr);
  EXPECT_EQ(r.last_script(), kPauseScript);
}

// No ends give the text null, the largest unsigned 32-bit value still passes, and equal ends give
// nothing, which lesson_loop reports as kBadLoop.
TEST(PaneScripts, LoopArguments) {
  EXPECT_EQ(loop_arguments(std::nullopt, std::nullopt), "null");
  EXPECT_EQ(loop_arguments(0, 4294967295u), "0,4294967295");
  EXPECT_FALSE(loop_arguments(3, 3));
}

}  // namespace
