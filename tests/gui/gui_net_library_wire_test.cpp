// The Library and the wire in the real studio window, driven with the real pointer and keys (XTest), signed in
// through the course-server double: a tool opened from its Library page asks a permission that the person allows in
// the shell's dialog, and the answer reaches the tool; the wire inbox opens a hand-in whose file is downloaded under
// a cleaned name, its held feedback is taken back and its maker is asked for consent to show it, and the course's
// field trials take a new one; a notice made on a course wire reaches the server and a reply
// on it leaves through the outbox; the Reviews screen lists a brief's hand-in, whose feedback is written in the studio
// bar, kept on the server and returned through the outbox; a classroom note is added on a tool's Library page.
// Screens are saved under build/screens/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

#include "support/box_studio.gtk.h"
#include "support/library_packages.h"
#include "support/library_question_routes.h"
#include "support/page_pointer.gtk.h"
#include "support/recording_opener.h"
#include "support/walk_page.gtk.h"
#include "support/wire_routes.h"

// X11 last: its macros would break the headers above.
#include <X11/keysym.h>

using namespace kelm;
using namespace kelm::testing;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kApiHost = "lessons.kelmtest.ac.in";

// The tool asks for the AI as soon as it starts and shows what the Library answered.
const std::string kAskingPage =
    R"(<!doctype html><html><head><meta charset="utf-8"><script src="__kelm.js"></script></head>
<body style="font: 22px sans-serif; background: #eef3ea; color: #223; padding: 24px">
<h1>Kit</h1><p id="out">asking...</p>
<script>
kelm.ask(['ai']).then(
  (g) => { document.getElementById('out').textContent = 'Allowed: ' + JSON.stringify(g); },
  (e) => { document.getElementById('out').textContent = 'refused ' + e.code; });
</script></body></html>)";

class LibraryAndWire : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    server = new CourseServer();
    service = new SignInService(*server);
    library = std::make_shared<LibraryRoutes>();
    serve_library(*server, kApiHost, library);
    questions = new LibraryQuestionRoutes(*server, kApiHost);
    library->call = [](const Json& body) {
      CourseServer::Answer a;
      a.body = Json{{"grants", questions->grants()}, {"seen", body}}.dump();
      return a;
    };
    wire = new WireRoutes(*server);
    // Sam teaches one course: the Reviews screen gathers its briefs, and a classroom note is from it.
    CourseServer::Answer courses;
    courses.body = Json{{"courses", {{{"slug", "design-101"}, {"title", "Design 101"}, {"teaching", true}}}}}.dump();
    server->answer(kApiHost, "/kelm-api/v1/courses", courses);
    list_kit();
    setenv("KELM_SERVERS", "on", 1);
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    env = signed_in_box(*run, *server, *service, "sam").id;
    ASSERT_FALSE(env.empty());
    // The page reads the sign-in when it starts.
    ASSERT_TRUE(run->restart_shell_page());
    ASSERT_TRUE(wait_for(".side-item"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, wire, questions, service, server); }

  static Json js(const std::string& body) {
    auto r = run->run_js("shell", body);
    return r ? *r : Json();
  }
  static bool wait_for(const std::string& selector, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return run->pump_until(
        [&] { return js("return !!document.querySelector(" + Json(selector).dump() + ");") == true; }, limit);
  }
  // The palette (Control+K) takes the person to a place by its name.
  // The shell page in front, at Home, whatever an earlier test left open.
  static void start_at_home() {
    ASSERT_TRUE(run->run_js("shell", invoke_script("show_shell", "{}")));
    ASSERT_TRUE(click_element(*run, ".side-item"));
    ASSERT_TRUE(
        run->pump_until([&] { return js("return !document.querySelector('.wire, .library, .lib-item');") == true; }));
  }
  static void go_by_palette(const std::string& name) {
    press_key(*run, XK_k, XK_Control_L);
    ASSERT_TRUE(wait_for(".palette-scrim input"));
    type_text(*run, name);
    run->pump_for(std::chrono::milliseconds(200));
    press_key(*run, XK_Return);
  }

  // The Library lists a signed tool, Kit, from before sign-in: the page reads the Library as the person signs in.
  static void list_kit() {
    std::string bytes =
        package_of("default-src 'self'; script-src 'self' 'unsafe-inline'", {"ai"}, {{"index.html", kAskingPage}});
    std::string url = std::string("https://") + kApiHost + "/packages/kit-1.0.0.kelmtool";
    PkgRef ref = listing_entry("1.0.0", url, bytes, sign_with_trusted_key(bytes, file_comment("kit", "1.0.0")));
    library->files["/packages/kit-1.0.0.kelmtool"] = bytes;
    library->items.push_back(
        Json{{"id", "kit"},
             {"name", "Kit"},
             {"about", "Sketch &amp; annotate with the course AI"},
             {"glyph", "K"},
             {"kind", "package"},
             {"shelf", "tools"},
             {"level", "verified"},
             {"ai", true},
             {"perms", {{{"id", "ai"}, {"text", "Text you type, sent to the course AI"}}}},
             {"checked", {"Runs only in its locked pane"}},
             {"package",
              {{"version", ref.version}, {"url", ref.url}, {"sha256", ref.sha256}, {"signature", ref.signature}}}});
  }

  // Design 101 as its teacher sees it, with nothing on its wire yet.
  static void teach_design_101() {
    wire->set_course("design-101", {{"role", "teacher"},
                                    {"title", "Design 101"},
                                    {"things", Json::array()},
                                    {"people", Json::array()},
                                    {"jurors", Json::array()},
                                    {"stream", Json::array()}});
  }

  static inline CourseServer* server = nullptr;
  static inline SignInService* service = nullptr;
  static inline std::shared_ptr<LibraryRoutes> library;
  static inline LibraryQuestionRoutes* questions = nullptr;
  static inline WireRoutes* wire = nullptr;
  static inline StudioRun* run = nullptr;
  static inline std::string env;
  RecordingOpener opener;
};

TEST_F(LibraryAndWire, AToolOpenedFromItsLibraryPageAsksAndTheAnswerReachesIt) {
  go_by_palette("Library");
  ASSERT_TRUE(wait_for("[data-lib=kit]")) << js("return document.body.innerText.slice(0, 2000);").dump();
  EXPECT_TRUE(run->save_screen("library"));
  ASSERT_TRUE(click_element(*run, "[data-lib=kit]"));
  ASSERT_TRUE(wait_for("[data-item=kit] [data-lib-act=open]"));
  EXPECT_EQ(js("return document.querySelector('.lib-about').textContent;"), "Sketch & annotate with the course AI");
  EXPECT_TRUE(run->save_screen("library-item"));
  ASSERT_TRUE(click_element(*run, "[data-lib-act=open]"));

  // The tool's question comes up in the shell's own dialog, in front of the tool.
  ASSERT_TRUE(wait_for(".library-ask [data-perm=ai]:not(:disabled)", std::chrono::seconds(60)))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  std::string tool = "tool-" + env + "-pkg-kit";
  EXPECT_EQ(js("return document.querySelector('.library-ask [role=dialog]').getAttribute('aria-label');"), "Kit asks");
  EXPECT_EQ(js("return document.querySelector('.library-ask [data-ask=allow]').disabled;"), true);
  EXPECT_TRUE(run->save_screen("library-ask"));
  ASSERT_TRUE(click_element(*run, ".library-ask [data-perm=ai]"));
  ASSERT_TRUE(run->pump_until(
      [&] { return js("return document.querySelector('.library-ask [data-ask=allow]').disabled;") == false; }));
  ASSERT_TRUE(click_element(*run, ".library-ask [data-ask=allow]"));

  // One grant posted with the words' fingerprint, the question ended, and the tool shown again with its answer.
  ASSERT_TRUE(run->pump_until([&] { return questions->grants().size() == 1; }));
  EXPECT_EQ(questions->grants()[0], (Json{{"tool", "kit"}, {"perm", "ai"}, {"course", ""}, {"fp", "words-ai"}}));
  ASSERT_TRUE(run->pump_until([&] { return js("return !document.querySelector('.library-ask');") == true; }));
  ASSERT_TRUE(run->pump_until(
      [&] {
        auto t = run->run_js(tool, "return document.getElementById('out').textContent;");
        return t && t->is_string() && t->get<std::string>().starts_with("Allowed");
      },
      std::chrono::seconds(30)))
      << run->run_js(tool, "return document.getElementById('out').textContent;").value_or(Json()).dump() << " "
      << js("return [document.body.innerText.slice(0, 800), !!document.querySelector('.library-ask')];").dump()
      << questions->grants().dump();
  auto answer = run->run_js(tool, "return document.getElementById('out').textContent;");
  EXPECT_NE(answer->get<std::string>().find("\"perm\":\"ai\""), std::string::npos) << answer->dump();
  ASSERT_TRUE(run->pump_until([&] {
    WebKitWebView* v = run->shell().view(tool);
    return v && gtk_widget_get_visible(GTK_WIDGET(v));
  }));
  EXPECT_TRUE(run->save_png(tool, fs::path(KELM_BINARY_DIR) / "screens" / "library-ask-answered.png"));
}

Json inbox_item(int id, const std::string& verb, const std::string& text, Json more = Json::object()) {
  Json i = {{"id", id}, {"verb", verb}, {"text", text}, {"seen", false}, {"at", "earlier"}};
  i.update(more);
  return i;
}

TEST_F(LibraryAndWire, TheInboxOpensAHandInWhoseFileIsSavedUnderACleanNameAndWhoseMakerIsAskedForConsent) {
  std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  wire->set_inbox(
      {{"items",
        {inbox_item(1, "handed-in", "Ravi Kumar handed in Final board",
                    {{"by", "Ravi Kumar"},
                     {"ts", now - 60},
                     {"course", "design-101"},
                     {"courseTitle", "Design 101"},
                     {"thing", {{"id", 7}, {"kind", "handin"}, {"kindName", "Hand-in"}, {"title", "Final board"}}}}),
         inbox_item(2, "term-ended", "The term of Design 100 has ended", {{"label", "Course"}})}},
       {"unseen", 2},
       {"digest", false},
       {"guestCourses", Json::array()}});
  const std::string server_name = "../../etc/Final board (v2).pdf";
  wire->set_thing(
      "design-101", 7,
      {{"id", 7},
       {"kind", "handin"},
       {"kindName", "Hand-in"},
       {"title", "Final board"},
       {"body", "Two boards and a model.\n\nThe joints are in the second board."},
       {"state", "open"},
       {"stateName", "Open"},
       {"owner", "Ravi Kumar"},
       {"role", "teacher"},
       {"can", {"feedback", "assess"}},
       {"consent", {{"aiReading", false}, {"requests", Json::array()}}},
       {"data", {{"files", {{{"name", server_name}, {"size", 2048}}}}}},
       {"held",
        {{"feedback", {{"handin", 7}, {"kind", "feedback"}, {"body", "Strong sections; label the joints."}}}}}});
  wire->set_file("design-101", 7, 0, server_name, "%PDF-1.4 board");
  teach_design_101();

  start_at_home();
  go_by_palette("Inbox");
  ASSERT_TRUE(wait_for(".wire-row[data-item='1']")) << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_TRUE(run->save_screen("wire-inbox"));
  ASSERT_TRUE(click_element(*run, ".wire-row[data-item='1'] button"));
  ASSERT_TRUE(wait_for("[data-wire-download='0']"));
  ASSERT_TRUE(wait_for("[data-held=kept]"));
  EXPECT_TRUE(run->save_screen("wire-thing"));

  ASSERT_TRUE(click_element(*run, "[data-wire-download='0']"));
  ASSERT_TRUE(wait_for("[data-wire-saved]"));
  std::string said = js("return document.querySelector('[data-wire-saved]').textContent;").get<std::string>();
  ASSERT_TRUE(said.starts_with("Saved at ")) << said;
  fs::path saved = said.substr(std::string("Saved at ").size());
  EXPECT_EQ(saved.parent_path().filename(), "lab");
  EXPECT_TRUE(std::regex_match(saved.filename().string(), std::regex(R"(\d+-etc-Final-board--v2-\.pdf)"))) << saved;
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 board");
  EXPECT_FALSE(fs::exists(saved.parent_path().parent_path().parent_path() / "etc" / "Final board (v2).pdf"));

  // The held feedback is taken back from the page: the server loses it, and the page says nothing is kept.
  ASSERT_TRUE(click_element(*run, "[data-wire-act=take-back-held]"));
  ASSERT_TRUE(wait_for("[data-held=none]"));
  bool seen_thing = false, unheld = false;
  for (const auto& p : wire->posts()) {
    if (p.path == "/v1/inbox/seen" && p.body == Json{{"thing", 7}}) seen_thing = true;
    if (p.path == "/v1/wire/design-101/thing/7/unhold" && p.body == Json{{"kind", "feedback"}}) unheld = true;
  }
  EXPECT_TRUE(seen_thing);
  EXPECT_TRUE(unheld);
  EXPECT_TRUE(run->save_screen("wire-held-taken-back"));

  auto posted = [&](const std::string& path) {
    for (const auto& p : wire->posts())
      if (p.path == path) return p.body;
    return Json();
  };
  // Not everyone agreed to AI reading; the teacher asks to show the hand-in, in the course until withdrawn.
  ASSERT_TRUE(wait_for("[data-consent-ai=off]")) << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(click_element(*run, "[data-consent-ask=show-work]"));
  ASSERT_TRUE(wait_for("[data-consent-form=show-work] select[name=until]"));
  EXPECT_EQ(js("return document.querySelector('[data-consent-form=show-work] select[name=place]').value;"), "course");
  EXPECT_TRUE(run->save_screen("wire-handin-consent-form"));
  ASSERT_TRUE(click_element(*run, "[data-consent-form=show-work] button[type=submit]"));
  ASSERT_TRUE(wait_for("[data-consent-said]")) << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_EQ(posted("/v1/wire/design-101/thing/7/consent-request"),
            (Json{{"purpose", "show-work"}, {"place", "course"}, {"until", "withdrawn"}}));
  // Reloaded, the request is listed with the maker's answer still to come, and is not offered again.
  ASSERT_TRUE(wait_for("[data-consent-section='1'] [data-consent-requests]"));
  EXPECT_EQ(js("return !!document.querySelector('[data-consent-ask=show-work]');"), false);
  const std::string requests = js("return document.querySelector('[data-consent-requests]').innerText;").get<std::string>();
  for (const char* said : {"Asked to show this hand-in · In the course", "Ravi Kumar: no answer yet"})
    EXPECT_NE(requests.find(said), std::string::npos) << requests;
  EXPECT_TRUE(run->save_screen("wire-handin-consent"));

  // The course's wire: its field trials, empty at first, take a new one.
  ASSERT_TRUE(click_element(*run, "[data-wire-act=course]"));
  ASSERT_TRUE(wait_for("[data-make-open=fieldtrial]")) << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(click_element(*run, "[data-make-open=fieldtrial]"));
  ASSERT_TRUE(wait_for("[data-field-trials='0']"));
  const auto record_enabled = [&] {
    return js("return !document.querySelector('.wire-trials button[type=submit]').disabled;") == true;
  };
  EXPECT_FALSE(record_enabled());
  ASSERT_TRUE(type_into(*run, ".wire-trials [name=prototype]", "Folding stool"));
  ASSERT_TRUE(type_into(*run, ".wire-trials [name=place]", "Ward 3"));
  ASSERT_TRUE(type_into(*run, ".wire-trials [name=keptBy]", "Asha Rao"));
  ASSERT_TRUE(type_into(*run, ".wire-trials [name=forms]", "0"));
  // The date field's own picker is the browser's: its value is set as the picker would.
  ASSERT_TRUE(js("const el = document.querySelector('.wire-trials [name=date]');"
                 "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, '2026-09-09');"
                 "el.dispatchEvent(new Event('input', {bubbles: true})); return el.value === '2026-09-09';") == true);
  // No signed forms: nothing can be recorded yet.
  run->pump_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(record_enabled());
  ASSERT_TRUE(type_into(*run, ".wire-trials [name=forms]", "4"));
  ASSERT_TRUE(run->pump_until(record_enabled));
  ASSERT_TRUE(click_element(*run, ".wire-trials button[type=submit]"));
  ASSERT_TRUE(wait_for("[data-trials-said]")) << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(wait_for("[data-field-trials='1']"));
  Json trial = posted("/v1/wire/design-101/field-trials");
  EXPECT_EQ(trial.value("prototype", ""), "Folding stool");
  EXPECT_EQ(trial.value("date", ""), "2026-09-09");
  EXPECT_EQ(trial.value("place", ""), "Ward 3");
  EXPECT_EQ(trial.value("forms", 0), 4);
  EXPECT_EQ(trial.value("keptBy", ""), "Asha Rao");
  EXPECT_EQ(js("return document.querySelector('.wire-trials [name=prototype]').value;"), "");
  js("document.querySelector('.wire-trials').scrollIntoView(); return true;");
  EXPECT_TRUE(run->save_screen("wire-field-trials"));
}

TEST_F(LibraryAndWire, ANoticeMadeOnTheCourseWireReachesTheServerAndTakesAReply) {
  wire->set_inbox(
      {{"items",
        {inbox_item(1, "published", "Asha Rao published Studio rules",
                    {{"by", "Asha Rao"},
                     {"course", "design-101"},
                     {"courseTitle", "Design 101"},
                     {"thing", {{"id", 9}, {"kind", "notice"}, {"kindName", "Notice"}, {"title", "Studio rules"}}}})}},
       {"unseen", 1},
       {"digest", false},
       {"guestCourses", Json::array()}});
  wire->set_thing(
      "design-101", 9,
      {{"id", 9}, {"kind", "notice"}, {"kindName", "Notice"}, {"title", "Studio rules"}, {"can", Json::array()}});
  teach_design_101();

  start_at_home();
  go_by_palette("Inbox");
  ASSERT_TRUE(wait_for(".wire-row[data-item='1']"));
  ASSERT_TRUE(click_element(*run, ".wire-row[data-item='1'] button"));
  ASSERT_TRUE(wait_for("[data-wire-act=course]"));
  ASSERT_TRUE(click_element(*run, "[data-wire-act=course]"));
  ASSERT_TRUE(wait_for("[data-make-open=notice]")) << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(click_element(*run, "[data-make-open=notice]"));
  ASSERT_TRUE(wait_for(".wire-make input[name=title]"));
  ASSERT_TRUE(click_element(*run, ".wire-make input[name=title]"));
  // Keys arrive one by one: each field is full before the pointer moves on.
  auto holds = [&](const std::string& field, const std::string& text) {
    return run->pump_until(
        [&] { return js("return document.querySelector('.wire-make [name=" + field + "]').value;") == Json(text); });
  };
  type_text(*run, "Studio shut on Friday");
  ASSERT_TRUE(holds("title", "Studio shut on Friday"));
  ASSERT_TRUE(click_element(*run, ".wire-make textarea[name=body]"));
  type_text(*run, "Bring your boards on Monday.");
  ASSERT_TRUE(holds("body", "Bring your boards on Monday."));
  EXPECT_TRUE(run->save_screen("wire-course-make"));
  ASSERT_TRUE(click_element(*run, ".wire-make button[type=submit]"));

  // The saved draft's page opens; a reply on it goes out through the outbox after its grace seconds.
  ASSERT_TRUE(wait_for("[data-thing='100'] .wire-reply textarea"))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(click_element(*run, ".wire-reply textarea"));
  type_text(*run, "Noted");
  ASSERT_TRUE(
      run->pump_until([&] { return js("return document.querySelector('.wire-reply textarea').value;") == "Noted"; }));
  press_key(*run, XK_Return, XK_Control_L);
  auto posted = [&](const std::string& path) {
    for (const auto& p : wire->posts())
      if (p.path == path) return p.body;
    return Json();
  };
  ASSERT_TRUE(run->pump_until([&] { return !posted("/v1/wire/design-101/thing/100/reply").is_null(); },
                              std::chrono::seconds(60)))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_EQ(posted("/v1/wire/design-101/thing/100/reply").value("text", ""), "Noted");
  Json made = posted("/v1/wire/design-101/things");
  EXPECT_EQ(made.value("kind", ""), "notice");
  EXPECT_EQ(made.value("title", ""), "Studio shut on Friday");
  EXPECT_EQ(made.value("body", ""), "Bring your boards on Monday.");
  EXPECT_EQ(made.value("due", "x"), "");
  EXPECT_TRUE(run->save_screen("wire-thing-replied"));
}

TEST_F(LibraryAndWire, AHandInOnTheReviewsScreenTakesFeedbackFromTheBarThatIsReturnedToTheServer) {
  const Json handin_row = {{"id", 21}, {"kind", "handin"}, {"kindName", "Hand-in"}, {"title", "Ravi Kumar"},
                           {"owner", "Ravi Kumar"}, {"state", "open"}};
  wire->set_course("design-101",
                   {{"role", "teacher"},
                    {"title", "Design 101"},
                    {"things",
                     {{{"id", 20}, {"kind", "brief"}, {"title", "Stool in bent plywood"}, {"state", "open"}},
                      {{"id", 30}, {"kind", "brief"}, {"title", "Draft brief"}, {"state", "draft"}}}},
                    {"people", Json::array()},
                    {"jurors", Json::array()},
                    {"stream", Json::array()}});
  wire->set_thing("design-101", 20,
                  {{"id", 20},
                   {"kind", "brief"},
                   {"kindName", "Brief"},
                   {"title", "Stool in bent plywood"},
                   {"state", "open"},
                   {"due", "2026-12-18 17:00"},
                   {"can", Json::array()},
                   {"children", {handin_row}}});
  wire->set_thing("design-101", 21,
                  {{"id", 21},
                   {"kind", "handin"},
                   {"kindName", "Hand-in"},
                   {"title", "Ravi Kumar"},
                   {"owner", "Ravi Kumar"},
                   {"state", "open"},
                   {"can", {"feedback"}},
                   {"parentThing", {{"id", 20}, {"title", "Stool in bent plywood"}}},
                   {"data", {{"files", Json::array()}}}});

  start_at_home();
  ASSERT_TRUE(kelm::testing::walk::open_teaching_place(*run, "t-reviews"))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  ASSERT_TRUE(wait_for("[data-review='design-101/20'] button")) << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_FALSE(js("return !!document.querySelector(\"[data-review='design-101/30']\");").get<bool>());
  std::string sub = js("return document.querySelector(\"[data-review='design-101/20']\").innerText;").get<std::string>();
  EXPECT_NE(sub.find("Hand-ins of Stool in bent plywood"), std::string::npos) << sub;
  EXPECT_NE(sub.find("1 hand-in not returned"), std::string::npos) << sub;
  EXPECT_TRUE(run->save_screen("reviews"));

  // Read: the brief's hand-ins, lettered; opening one shows its page beside the list.
  ASSERT_TRUE(click_element(*run, "[data-review='design-101/20'] button"));
  ASSERT_TRUE(wait_for("[data-handin-open='21']"));
  EXPECT_EQ(js("return document.querySelector(\"[data-handin='21'] .rv-lead\").textContent;"), "A");
  EXPECT_EQ(js("return document.querySelector('[data-act=return-all]').disabled;"), true);
  ASSERT_TRUE(click_element(*run, "[data-handin-open='21']"));
  ASSERT_TRUE(wait_for(".rv-panel [data-wire-act=write-held]"));
  // It sits in the panel frame: its controls, a width to drag, its own window.
  EXPECT_TRUE(wait_for("aside.pframe.rv-panel[data-kind=handin] .pframe-controls button.pframe-close"));
  EXPECT_TRUE(wait_for("aside.pframe.rv-panel [role=separator]"));

  // "Give feedback" opens the studio bar addressed to the maker; what is sent there is held on the server.
  ASSERT_TRUE(click_element(*run, ".rv-panel [data-wire-act=write-held]"));
  ASSERT_TRUE(wait_for(".sbar-field"));
  ASSERT_TRUE(click_element(*run, ".sbar-field"));
  type_text(*run, "Label the joints");
  ASSERT_TRUE(run->pump_until(
      [&] { return js("return document.querySelector('.sbar-field').value;") == "Label the joints"; }));
  press_key(*run, XK_Return);
  auto posted = [&](const std::string& path) {
    for (const auto& p : wire->posts())
      if (p.path == path) return p.body;
    return Json();
  };
  ASSERT_TRUE(run->pump_until([&] { return !posted("/v1/wire/design-101/thing/21/hold").is_null(); }))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_EQ(posted("/v1/wire/design-101/thing/21/hold"),
            (Json{{"kind", "feedback"}, {"body", "Label the joints"}}));
  // The list reads the brief again: the row says feedback waits, with the text quoted.
  ASSERT_TRUE(wait_for("[data-handin='21'] [data-fb=kept]")) << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_NE(js("return document.querySelector(\"[data-handin='21']\").innerText;").get<std::string>().find(
                "“Label the joints”"),
            std::string::npos);
  EXPECT_TRUE(run->save_screen("reviews-handins"));

  // Return all, confirmed: the item leaves through the outbox after its grace seconds and the server returns it.
  ASSERT_TRUE(click_element(*run, "[data-act=return-all]"));
  ASSERT_TRUE(wait_for(".confirm-card .primary"));
  ASSERT_TRUE(click_element(*run, ".confirm-card .primary"));
  ASSERT_TRUE(run->pump_until([&] { return !posted("/v1/wire/design-101/thing/20/return-all").is_null(); },
                              std::chrono::seconds(60)))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_EQ(posted("/v1/wire/design-101/thing/20/return-all"), (Json{{"kind", "feedback"}, {"handins", {21}}}));
  ASSERT_TRUE(wait_for("[data-handin='21'] [data-fb=returned]", std::chrono::seconds(30)))
      << js("return document.body.innerText.slice(0, 1500);").dump();
  // The hand-in's own page beside the list reads it again too: nothing is kept for it now.
  ASSERT_TRUE(wait_for(".rv-panel [data-held=none]")) << js("return document.body.innerText.slice(0, 1500);").dump();
  EXPECT_TRUE(run->save_screen("reviews-returned"));
}

TEST_F(LibraryAndWire, ATeacherAddsAClassroomNoteOnAToolsLibraryPage) {
  start_at_home();
  go_by_palette("Library");
  ASSERT_TRUE(wait_for("[data-lib=kit]"));
  ASSERT_TRUE(click_element(*run, "[data-lib=kit]"));
  ASSERT_TRUE(wait_for("[data-lib-act=add-note]"));
  ASSERT_TRUE(click_element(*run, "[data-lib-act=add-note]"));
  ASSERT_TRUE(wait_for("[data-lib-note] textarea"))
      << js(R"(const b = document.querySelector('[data-lib-act=add-note]')?.getBoundingClientRect();
               const at = b && document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
               return [b && [b.top, b.bottom], at && at.outerHTML.slice(0, 200), innerHeight,
                       getComputedStyle(document.documentElement).getPropertyValue('--sbar-h')];)")
             .dump();
  // One taught course: the note is from it, with no choice to make.
  EXPECT_NE(js("return document.querySelector('[data-lib-note]').innerText;").get<std::string>().find(
                "A note from Design 101"),
            std::string::npos);
  ASSERT_TRUE(click_element(*run, "[data-lib-note] textarea"));
  type_text(*run, "Worked well in pairs");
  ASSERT_TRUE(run->pump_until(
      [&] { return js("return document.querySelector('[data-lib-note] textarea').value;") == "Worked well in pairs"; }));
  ASSERT_TRUE(click_element(*run, "[data-lib-note] button[type=submit]"));
  ASSERT_TRUE(run->pump_until([&] { return questions->notes().size() == 1; }));
  EXPECT_EQ(questions->notes()[0].value("tool", ""), "kit");
  EXPECT_EQ(questions->notes()[0].value("course", ""), "design-101");
  EXPECT_EQ(questions->notes()[0].value("text", ""), "Worked well in pairs");
  // The page lists it again, as the person's own, which they may take down.
  ASSERT_TRUE(wait_for(".lib-notes li"));
  EXPECT_NE(js("return document.querySelector('.lib-notes').innerText;").get<std::string>().find("Worked well in pairs"),
            std::string::npos);
  EXPECT_TRUE(run->save_screen("library-note-added"));
}

TEST_F(LibraryAndWire, Figures) {
  Json items = Json::array();
  std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (int i = 0; i < 2000; ++i)
    items.push_back(inbox_item(100 + i, i % 3 ? "published" : "handed-in",
                               "Notice number " + std::to_string(i) + " of the course",
                               {{"by", i % 2 ? "Mira Das" : "Ravi Kumar"},
                                {"ts", now - i * 600},
                                {"course", i % 4 ? "design-101" : "design-102"},
                                {"courseTitle", i % 4 ? "Design 101" : "Design 102"}}));
  wire->set_inbox({{"items", items}, {"unseen", 2000}, {"digest", false}});
  start_at_home();
  // Marks taken in the page: when the list has every row drawn, and when a keystroke's filtered list is drawn.
  js(R"(window.__first = null; window.__typed = null; window.__key = null; window.__start = null;
        const rows = () => document.querySelectorAll('.wire-row').length;
        new MutationObserver(() => {
          const n = rows();
          if (window.__first === null && n >= 2000) requestAnimationFrame(() => (window.__first = performance.now()));
          if (window.__key !== null && window.__typed === null && n < 2000) requestAnimationFrame(() => (window.__typed = performance.now()));
        }).observe(document.body, { childList: true, subtree: true });
        document.addEventListener('keydown', (e) => {
          if (e.key === 'Enter' && window.__start === null) window.__start = performance.now();
          if (e.target.closest?.('.wire') && e.target.tagName === 'INPUT') window.__key = performance.now();
        }, true);
        return 1;)");
  go_by_palette("Inbox");
  ASSERT_TRUE(run->pump_until([&] { return js("return window.__first !== null;") == true; }, std::chrono::seconds(60)));
  double first = js("return window.__first - window.__start;").get<double>();
  ASSERT_TRUE(click_element(*run, ".wire input"));
  type_text(*run, "7");
  ASSERT_TRUE(run->pump_until([&] { return js("return window.__typed !== null;") == true; }, std::chrono::seconds(30)));
  double typed = js("return window.__typed - window.__key;").get<double>();
  int shown = js("return document.querySelectorAll('.wire-row').length;").get<int>();
  EXPECT_TRUE(run->save_screen("wire-inbox-2000"));
  std::cout << "inbox of 2,000 items: palette Enter to every row drawn " << first << " ms (includes the gateway read); "
            << "filter keystroke to drawn " << typed << " ms (" << shown << " rows left)\n";
}

}  // namespace
