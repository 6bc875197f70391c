/*
 * Sends made-up requests through package_protocol, which answers files and scripts itself and
 * hands accepted bridge requests to a callback. The bridge tests start at that later point: they
 * build a BridgeRequest, run library_bridge_call on it and wait for the reply to land in a slot.
 * The window label of a request decides which tool it may reach, and shown_views decides whether
 * it may ask questions or send keys to the shell. A fake shell, a recorded library call and a
 * clock moved by hand stand in for the surroundings. The trial tests check the sample answers that
 * replace the server.
 */
#include "library/tool_scheme.h"

#include <gtest/gtest.h>

#include "library/tool_bridge.h"
#include "support/fake_shell.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

constexpr const char* kLabel = "tool-production-pkg-kit";

// The file names are edge cases for the routing table: "js" has no dot, "a/b.JS" has an upper-case
// ending, "/lead.css" begins with a slash, and "x%20y.png" holds a literal percent sign.
std::shared_ptr<const ToolPackage> package(std::vector<std::string> perms = {"ai"}) {
  auto p = std::make_shared<ToolPackage>();
  p->version = "1.0.0";
  p->csp = "default-src 'self'";
  p->permissions = std::move(perms);
  p->files = {{"index.html", "<p>hi</p>"}, {"js", "j"}, {"a/b.JS", "x"}, {"/lead.css", "c"}, {"x%20y.png", "p"}};
  return p;
}

struct Fixture {
  FakeShell shell;
  Packages packages;
  Studio studio;
  std::vector<BridgeRequest> handed;
  // Two windows with different tool ids let a test ask for one tool's files from the other tool's
  // view.
  Fixture() {
    packages.windows.with([&](auto& w) {
      w[kLabel] = PackageWindow{"kit", "en", "|", package(), false};
      w["tool-production-pkg-other"] = PackageWindow{"other", "en", "|", package(), false};
    });
  }
  // The context refers to this fixture's members, so the fixture must outlive each use of it.
  // Requests that pass the bridge checks end up in handed, unanswered.
  SchemeContext ctx() {
    return SchemeContext{packages, studio, &shell, [this](BridgeRequest r) { handed.push_back(std::move(r)); }};
  }
  // Returns an empty optional when package_protocol did not answer before it returned, which is
  // how a handed-on bridge request shows up. The reply callback writes to a local variable, so it
  // must not be called after get has returned.
  std::optional<SchemeResponse> get(std::string path, std::string label = kLabel, std::string method = "GET",
                                    std::string body = "") {
    std::optional<SchemeResponse> out;
    package_protocol(ctx(), SchemeRequest{std::move(label), std::move(method), std::move(path), std::move(body)},
                     [&](SchemeResponse r) { out = std::move(r); });
    return out;
  }
};

std::string header(const SchemeResponse& r, std::string_view name) {
  for (auto& [k, v] : r.headers)
    if (k == name) return v;
  return "<none>";
}

TEST(ToolScheme, RoutesFilesByToolIdAndPath) {
  Fixture f;
  struct Case {
    std::string path;
    std::string label;
    int status;
    std::string body;
    std::string type;
  };
  // "/kit/" leads to index.html, but "/kit" without the slash is not found. The path is not
  // percent-decoded: "/kit/x%20y.png" finds the key with the same literal text. The type depends
  // on case, so "b.JS" is plain bytes, while the bare name "js" counts as its own ending. A label
  // of another tool, or one with no window, gives 403 before the file matters, and "__bridge"
  // below a subfolder is an ordinary missing file.
  std::vector<Case> cases = {
      {"/kit/", kLabel, 200, "<p>hi</p>", "text/html; charset=utf-8"},
      {"/kit", kLabel, 404, "Not here.", "text/plain"},
      {"", kLabel, 404, "Not here.", "text/plain"},
      {"/kit/", "tool-production-pkg-other", 403, "Not here.", "text/plain"},
      {"/kit/index.html", "tool-production-pkg-none", 403, "Not here.", "text/plain"},
      {"//kit//lead.css", kLabel, 200, "c", "text/css; charset=utf-8"},
      {"/kit/x%20y.png", kLabel, 200, "p", "image/png"},
      {"/kit/a/b.JS", kLabel, 200, "x", "application/octet-stream"},
      {"/kit/js", kLabel, 200, "j", "text/javascript; charset=utf-8"},
      {"/kit/missing.js", kLabel, 404, "Not here.", "text/plain"},
      {"/kit/sub/__bridge/ask", kLabel, 404, "Not here.", "text/plain"},
  };
  for (const auto& c : cases) {
    auto r = f.get(c.path, c.label);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    EXPECT_EQ(r->body, c.body) << c.path;
    EXPECT_EQ(header(*r, "Content-Type"), c.type) << c.path;
    if (c.status != 200) {
      // A refusal carries its Content-Type and nothing else, so no policy or cache header may be
      // added to it.
      EXPECT_EQ(r->headers.size(), 1u) << c.path;
    }
  }
}

TEST(ToolScheme, FileHeadersComeInOrder) {
  Fixture f;
  auto r = f.get("/kit/index.html");
  std::vector<std::pair<std::string, std::string>> want = {
      {"Content-Type", "text/html; charset=utf-8"},
      {"Content-Security-Policy", "default-src 'self'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-DNS-Prefetch-Control", "off"},
      {"Referrer-Policy", "no-referrer"},
      {"Permissions-Policy",
       "camera=(), microphone=(), geolocation=(), display-capture=(), usb=(), serial=(), bluetooth=()"},
      {"Cache-Control", "no-store"}};
  // Comparing the whole vector also fixes the order of the headers, and fails if one is added.
  EXPECT_EQ(r->headers, want);
  // The window holds a pointer to a const package, so the test changes a copy and swaps the
  // pointer. A policy with a line break can't be sent as a header value, and the response becomes
  // a bare 500 instead of the file without its policy.
  auto bad = std::make_shared<ToolPackage>(*package());
  bad->csp = "a\nb";
  f.packages.windows.with([&](auto& w) { w[kLabel].package = bad; });
  auto broken = f.get("/kit/index.html");
  EXPECT_EQ(broken->status, 500);
  EXPECT_TRUE(broken->headers.empty());
  EXPECT_TRUE(broken->body.empty());
}

// The script comes from the program and not from the package files, so its headers have no
// Content-Security-Policy. The label is checked here as well: the other tool's view gets 403.
TEST(ToolScheme, BridgeScriptOnlyForTheViewsOwnTool) {
  Fixture f;
  auto r = f.get("/kit/__kelm.js");
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->headers,
            (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "text/javascript; charset=utf-8"},
                                                              {"X-Content-Type-Options", "nosniff"},
                                                              {"Cache-Control", "no-store"}}));
  EXPECT_EQ(r->body, kBridgeScriptText);
  EXPECT_EQ(f.get("/kit/__kelm.js", "tool-production-pkg-other")->status, 403);
}

TEST(ToolScheme, BridgeRequestsAreCheckedBeforeTheyAreHandedOn) {
  Fixture f;
  const std::string refused = R"({"code":"other","error":"not allowed"})";
  EXPECT_EQ(f.get("/kit/__bridge/ask", kLabel, "GET")->body, refused);
  EXPECT_EQ(f.get("/kit/__bridge/ask", "tool-production-pkg-other", "POST", "{}")->status, 403);
  // One byte over kBridgeBodyLimit is refused, while a body of exactly the limit is handed on
  // below.
  EXPECT_EQ(f.get("/kit/__bridge/ask", kLabel, "POST", std::string(kBridgeBodyLimit + 1, ' '))->body, refused);
  EXPECT_TRUE(f.handed.empty());
  // False means that no answer has come yet: the request now waits in handed.
  EXPECT_FALSE(f.get("/kit/__bridge/ask", kLabel, "POST", std::string(kBridgeBodyLimit, ' ')));
  EXPECT_FALSE(f.get("/kit/__bridge/call", kLabel, "POST", R"({"call":"grants"})"));
  ASSERT_EQ(f.handed.size(), 2u);
  // A body of spaces is not JSON, yet it is handed on with a null body and not refused, so the
  // receiver has to cope with null.
  EXPECT_TRUE(f.handed[0].body.is_null());
  EXPECT_EQ(f.handed[1].endpoint, "call");
  EXPECT_EQ(f.handed[1].tool_id, "kit");
  EXPECT_EQ(f.handed[1].body["call"], "grants");
}

TEST(ToolScheme, KeysReachTheShellOnlyFromTheViewOnScreen) {
  Fixture f;
  // The page gets the same ok although its view is hidden and the key goes nowhere, so the reply
  // does not tell it whether the shell received the key.
  EXPECT_EQ(f.get("/kit/__bridge/key", kLabel, "POST", R"({"key":"esc"})")->body, R"({"ok":true})");
  EXPECT_EQ(f.shell.count("pane-key"), 0u);  // hidden
  f.studio.shown_views.set({kLabel});
  // The view is on screen now, so the upper-case name is the reason that nothing is emitted: key
  // names match with their case.
  f.get("/kit/__bridge/key", kLabel, "POST", R"({"key":"ESC"})");
  EXPECT_EQ(f.shell.count("pane-key"), 0u);
  f.get("/kit/__bridge/key", kLabel, "POST", R"({"key":"ctrl-k"})");
  ASSERT_EQ(f.shell.count("pane-key"), 1u);
  EXPECT_EQ(f.shell.emits().back().payload, (Json{{"key", "ctrl-k"}, {"pane", kLabel}}));
}

// ---- the bridge

rt::Awaitable<std::expected<Json, std::string>> answer(std::string tool, std::string call) {
  // The parameters are taken by value so that the coroutine owns them while it is suspended. The
  // call named "fail" produces an error with a bracketed code, which CallsAreCheckedAndForwarded
  // expects back as "lib-too-many".
  if (call == "fail") co_return std::unexpected(std::string("[lib-too-many] this would make 93. (400)"));
  co_return Json{{"tool", tool}, {"call", call}};
}

// Runs bridge requests against the fixture. The dependencies hold raw pointers to its members, so
// a test should see its requests answered before this object goes away.
struct BridgeRun {
  Fixture f;
  std::vector<std::pair<std::string, Json>> calls;
  // Moves only when a test adds to it, so the 60 s pause between questions can be tested without
  // waiting.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  BridgeDeps deps() {
    BridgeDeps d;
    d.packages = &f.packages;
    d.studio = &f.studio;
    d.shell = &f.shell;
    d.question_limit = std::chrono::seconds(5);
    d.now = [this] { return now; };
    d.library_call = [this](std::string tool, std::string call, Json args) {
      // The call is recorded before its name is moved into answer; in the other order an empty
      // name could be stored.
      calls.emplace_back(call, args);
      return answer(std::move(tool), std::move(call));
    };
    return d;
  }
  // Starts a request; its answer lands in the returned slot.
  std::shared_ptr<std::optional<SchemeResponse>> start(std::string endpoint, Json body, bool trial = false,
                                                       std::string label = kLabel) {
    // The slot is shared with the reply callback, so it stays alive even if the reply comes after
    // the caller has let go of it.
    auto slot = std::make_shared<std::optional<SchemeResponse>>();
    // The package declares "ai" and "handins". This list decides which permissions an ask may name
    // and which calls go through, so "teams.set" is refused in the tests below.
    BridgeRequest req{label,
                      "kit",
                      trial,
                      "en",
                      package({"ai", "handins"}),
                      std::move(endpoint),
                      std::move(body),
                      [slot](SchemeResponse r) { *slot = std::move(r); }};
    rt::spawn([d = deps(), req = std::move(req)]() { return library_bridge_call(d, req); });
    return slot;
  }
  // Polls up to 200 times with pauses of 20 ms, so it gives up after about 4 s. The condition is
  // tested once more at the end, and that last result is returned.
  static bool wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
  }
};

// The slot must be filled, so callers wait for a value first. Parsing throws if the body is not
// JSON.
Json body_of(const std::optional<SchemeResponse>& r) {
  return Json::parse(r->body);
}

TEST(ToolBridge, AQuestionWaitsForTheAnswerAndASecondOneIsRefused) {
  BridgeRun b;
  b.f.studio.shown_views.set({kLabel});
  // The undeclared "camera" and the number 3 are dropped without an error, but the repeated "ai"
  // is kept, so the shell is asked about ["ai", "ai"].
  auto first = b.start("ask", Json{{"perms", {"ai", "ai", "camera", 3}}});
  ASSERT_TRUE(BridgeRun::wait_for([&] { return b.f.shell.count("library-ask") == 1; }));
  EXPECT_EQ(b.f.shell.emits().back().payload, (Json{{"perms", {"ai", "ai"}}, {"req", 1}, {"tool", "kit"}}));
  EXPECT_EQ(b.f.shell.emits().back().target, "shell");
  auto second = b.start("ask", Json{{"perms", {"ai"}}});
  ASSERT_TRUE(BridgeRun::wait_for([&] { return second->has_value(); }));
  EXPECT_EQ((*second)->status, 400);
  EXPECT_EQ(body_of(*second)["code"], "lib-ask-pending");
  EXPECT_FALSE(first->has_value());
  // The answer is matched by the question's number, 1. The waiting ask then makes the library call
  // "grants" and returns its result, which here is the echo from answer.
  library_answer(b.f.packages, 1);
  ASSERT_TRUE(BridgeRun::wait_for([&] { return first->has_value(); }));
  EXPECT_EQ(body_of(*first), (Json{{"tool", "kit"}, {"call", "grants"}}));
  // The pause after a question: 59 s later refused, 60 s later asked.
  b.now += std::chrono::seconds(59);
  auto soon = b.start("ask", Json{{"perms", {"ai"}}});
  ASSERT_TRUE(BridgeRun::wait_for([&] { return soon->has_value(); }));
  EXPECT_EQ(body_of(*soon)["code"], "lib-ask-wait");
  b.now += std::chrono::seconds(1);
  auto later = b.start("ask", Json{{"perms", {"ai"}}});
  ASSERT_TRUE(BridgeRun::wait_for([&] { return b.f.shell.count("library-ask") == 2; }));
  // The number is 4 because the two refused asks used up 2 and 3: a number is taken before the
  // checks for an open question and for the pause.
  EXPECT_EQ(b.f.shell.emits().back().payload["req"], 4);
  close_package_windows(&b.f.shell, b.f.packages, std::nullopt);  // dropping the question ends the wait too
  ASSERT_TRUE(BridgeRun::wait_for([&] { return later->has_value(); }));
  // A question that was dropped is not reported as a failure.
  EXPECT_EQ((*later)->status, 200);
}

// The first ask names a declared permission and fails because the view is hidden. The second comes
// from a shown view and fails because nothing declared is left after filtering.
TEST(ToolBridge, AsksAreRefusedWithoutADeclaredPermissionOrOffScreen) {
  BridgeRun b;
  auto hidden = b.start("ask", Json{{"perms", {"ai"}}});
  ASSERT_TRUE(BridgeRun::wait_for([&] { return hidden->has_value(); }));
  EXPECT_EQ(body_of(*hidden), (Json{{"code", "lib-not-shown"}, {"error", kAskNotShown}}));
  b.f.studio.shown_views.set({kLabel});
  auto none = b.start("ask", Json{{"perms", {"camera", 3}}});
  ASSERT_TRUE(BridgeRun::wait_for([&] { return none->has_value(); }));
  EXPECT_EQ(body_of(*none)["error"], kAskUndeclared);
  // Both refusals come before a question number is taken, unlike the refusals for an open question
  // or the pause.
  EXPECT_EQ(b.f.packages.question_counter.load(), 0u);
}

TEST(ToolBridge, CallsAreCheckedAndForwarded) {
  BridgeRun b;
  struct Case {
    Json body;
    int status;
    std::string code;  // empty: forwarded
  };
  // A call name with a capital, a hyphen or 25 characters is refused as malformed. "teams.set" is
  // well formed but belongs to an undeclared permission, hence its different code. The empty name
  // is forwarded.
  std::vector<Case> cases = {
      {Json{{"call", "Grants"}}, 400, "other"},
      {Json{{"call", "teams-set"}}, 400, "other"},
      {Json{{"call", std::string(25, 'a')}}, 400, "other"},
      {Json{{"call", "teams.set"}}, 400, "lib-not-asked"},
      {Json{{"call", "grants"}}, 200, ""},
      {Json{{"call", ""}}, 200, ""},
      {Json{{"call", "ai.draft"}, {"args", nullptr}}, 200, ""},
      {Json{{"call", "fail"}}, 400, "lib-too-many"},
  };
  for (const auto& c : cases) {
    auto r = b.start("call", c.body);
    ASSERT_TRUE(BridgeRun::wait_for([&] { return r->has_value(); })) << c.body;
    EXPECT_EQ((*r)->status, c.status) << c.body;
    if (!c.code.empty()) {
      EXPECT_EQ(body_of(*r)["code"], c.code) << c.body;
    }
  }
  // The forwarded calls are "grants", the empty name, "ai.draft" and "fail", in that order.
  // Missing args become an empty object, while an explicit null stays null.
  ASSERT_EQ(b.calls.size(), 4u);
  EXPECT_EQ(b.calls[0].second, Json::object());
  EXPECT_TRUE(b.calls[2].second.is_null());
  // "grants" is a call name and not an endpoint, so here it is unknown.
  auto unknown = b.start("grants", Json::object());
  ASSERT_TRUE(BridgeRun::wait_for([&] { return unknown->has_value(); }));
  EXPECT_EQ(body_of(*unknown)["error"], kBridgeUnknown);
}

TEST(ToolBridge, FailuresMapToStatusAndCode) {
  struct Case {
    std::string message;
    int status;
    std::string code;
  };
  // A bracketed code passes through if it starts with "lib-", even when nothing follows the
  // prefix; "lib-offline" is the exception and becomes "offline". Other bracketed codes and the
  // empty message become "other". Only "signed-out" gives 401, and the trailing "(400)" is not
  // needed.
  for (const Case& c : {Case{"signed-out", 401, "signed-out"}, Case{"[lib-too-many] x (400)", 400, "lib-too-many"},
                        Case{"[lib-offline] gone", 400, "offline"}, Case{"[crit-x] y (400)", 400, "other"},
                        Case{"could not reach the Kelm gateway: x", 400, "offline"}, Case{"", 400, "other"},
                        Case{"[lib-] short", 400, "lib-"}})
    EXPECT_EQ(bridge_failure(c.message), std::pair(c.status, c.code)) << c.message;
}

TEST(TrialMode, AnswersFromSampleData) {
  const std::vector<std::string> declared = {"handins", "ai"};
  auto grants = trial_answers(declared, "en", "call", Json{{"call", "grants"}});
  ASSERT_TRUE(grants);
  EXPECT_EQ((*grants)["trial"], true);
  // The grants follow the order of the declared list, so index 0 is "handins" with its sample
  // brief and index 1 is "ai" with an empty course.
  EXPECT_EQ((*grants)["grants"][0]["brief"], 1);
  EXPECT_EQ((*grants)["grants"][0]["briefTitle"], "Sample brief: a seat for a bus stop you know");
  EXPECT_EQ((*grants)["grants"][1]["course"], "");
  // In trial mode one undeclared name refuses the whole ask, while the live bridge drops such
  // names and asks about the rest.
  EXPECT_EQ(trial_answers({"ai"}, "en", "ask", Json{{"perms", {"ai", "camera"}}}).error(), kAskUndeclared);
  EXPECT_EQ((*trial_answers({"ai"}, "en", "ask", Json{{"perms", {"ai"}}}))["grants"].size(), 1u);
  auto teams =
      trial_answers({"teams"}, "en", "call",
                    Json{{"call", "teams.set"}, {"args", {{"teams", {Json::array(), Json::array(), Json::array()}}}}});
  // The number is counted from the arguments: three empty arrays give 3, and missing arguments
  // give 0 below.
  EXPECT_EQ((*teams)["teams"], 3);
  EXPECT_EQ((*teams)["ok"], true);
  EXPECT_EQ((*trial_answers({"teams"}, "en", "call", Json{{"call", "teams.set"}}))["teams"], 0);
  auto dates = trial_answers({"dates"}, "en", "call", Json{{"call", "dates.add"}, {"args", {{"dates", "x"}}}});
  // "dates" is a text here and not an array, so nothing counts as added, but the value is still
  // returned as it came.
  EXPECT_EQ((*dates)["added"], 0);
  EXPECT_EQ((*dates)["dates"], "x");
  EXPECT_EQ(trial_answers({"ai"}, "en", "call", Json{{"call", "classlist"}}).error(), kCallUndeclared);
  // "project" is declared, so the call passes the permission check and fails because trial mode
  // has no sample for it.
  EXPECT_EQ(trial_answers({"project"}, "en", "call", Json{{"call", "project.get"}}).error(), kTrialUnknown);
  auto people = trial_answers({"classlist"}, "ta", "call", Json{{"call", "classlist"}});
  EXPECT_EQ((*people)["people"].size(), 24u);
  EXPECT_EQ((*people)["people"][23]["id"], "s24");
  // "ta" has its own course title, while "fr" falls back to the English one.
  EXPECT_NE((*people)["courseTitle"], "A sample course (trial)");
  EXPECT_EQ((*trial_answers({"classlist"}, "fr", "call", Json{{"call", "classlist"}}))["courseTitle"],
            "A sample course (trial)");
  EXPECT_EQ((*trial_answers({"handins"}, "en", "call", Json{{"call", "handins.list"}}))["handins"].size(), 3u);
}

// The library call is wired up as in the live tests, so the empty record shows that the trial flag
// alone keeps the request local.
TEST(TrialMode, TrialViewsNeverReachTheServer) {
  BridgeRun b;
  auto r = b.start("call", Json{{"call", "grants"}}, true);
  ASSERT_TRUE(BridgeRun::wait_for([&] { return r->has_value(); }));
  EXPECT_EQ(body_of(*r)["trial"], true);
  EXPECT_TRUE(b.calls.empty());
}

}  // namespace
