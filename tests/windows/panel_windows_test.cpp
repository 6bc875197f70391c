/*
 * Checks how panel windows are named, opened, replaced, flushed and closed, by running the real
 * functions and commands against shells that record what they are asked to do. A key and a target
 * go in; the target's identity decides between raising the present window and rebuilding it, and a
 * rebuild first asks the old app page to save. The tests share process-wide state: states(), the
 * shell pointer and the exit request. Those that need a shell therefore clear and set up the
 * state, install their fake, and take it out again before it is destroyed.
 */
#include "windows/panel_windows.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/setup.h"
#include "support/app_home.h"
#include "windows/sealed_views.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

using Home = AppHome;

// An id is 1 to 40 lower-case letters and digits, with single hyphens between them but not at
// either end. A panel key is a known name, alone or followed by one colon and such an id, so
// crit:a:b and wall:-x fail.
TEST(Names, SealedIdsAndPanelKeys) {
  for (std::string id : {std::string("lab-2"), std::string("a"), std::string("x9"), std::string(40, 'a')})
    EXPECT_TRUE(is_sealed_id(id)) << id;
  for (auto id : {"", "-a", "a-", "a--b", "A", "a_b", "a:b"}) EXPECT_FALSE(is_sealed_id(id)) << id;
  EXPECT_FALSE(is_sealed_id(std::string(41, 'a')));
  for (auto k : {"crit", "wall:w-1", "timetable:t2", "sealed:lab-2"}) EXPECT_TRUE(is_panel_key(k)) << k;
  for (auto k : {"studio", "crit:", "crit:a:b", "wall:-x", "Crit", "tool:A"}) EXPECT_FALSE(is_panel_key(k)) << k;
}

// A fake shell that records window close requests and scripts.
struct RecordingShell : Shell {
  std::vector<std::string> views, windows, closed, scripts;
  std::vector<std::string> view_labels() override { return views; }
  std::vector<std::string> window_labels() override { return windows; }
  std::optional<std::string> view_url(const std::string&) override { return std::nullopt; }
  std::expected<void, std::string> eval(const std::string& l, const std::string& s) override {
    scripts.push_back(l + ":" + s);
    return {};
  }
  std::expected<void, std::string> load(const std::string&, const std::string&) override { return {}; }
  std::expected<void, std::string> close_view(const std::string&) override { return {}; }
  std::expected<void, std::string> request_close_window(const std::string& l) override {
    closed.push_back(l);
    return {};
  }
  std::expected<void, std::string> set_color_scheme(const std::string&, const std::string&) override { return {}; }
  void emit_to(const std::string&, const std::string&, const OrderedJson&) override {}
  void emit_matching(const std::string&, const std::string&, const OrderedJson&) override {}
  void emit_all(const std::string&, const OrderedJson&) override {}
  void send_channel(const std::string&, std::uint64_t, const Json&) override {}
  bool on_main_thread() override { return true; }
  // Work runs at once on the calling thread, and on_main_thread says yes, so posted work is
  // finished by the time dispatch returns. The helper run depends on that.
  void post(std::function<void()> w) override { w(); }
  bool post_and_wait(std::function<void()> w, std::chrono::milliseconds) override {
    w();
    return true;
  }
  void open_external(const std::string&) override {}
};

// For commands that answer before dispatch returns, as the responder writes to a local of this
// function. If no answer has come by then, the text "no answer" is returned and fails the
// comparison. call_as further down is for answers that come later.
Answer run(const char* cmd, Json payload) {
  Answer out = std::unexpected(std::string("no answer"));
  Call c;
  c.cmd = cmd;
  c.payload = std::move(payload);
  c.respond = std::make_shared<Responder>([&](Answer a) { out = std::move(a); });
  EXPECT_TRUE(command_table().dispatch(c));
  return out;
}

// Closing crit reaches both its page and its app window, and labels are matched whole: wall:w-1
// must not close own-app-wall-w-10. sealed_nav checks the id, then the open view, then the action,
// so lab-3 is not open, while home on the open lab-2 is an unknown action.
TEST(InlineCommands, PanelCloseAndSealedNav) {
  Home home;
  states().clear();
  setup_core_state();
  RecordingShell fake;
  fake.windows = {"studio", "own-page-crit", "own-app-crit", "own-app-wall-w-1", "own-app-wall-w-10"};
  fake.views = {"shell", "sealed-production-lab-2"};
  set_shell(&fake);
  EXPECT_EQ(run("panel_window_close", {{"key", "crit"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.closed, (std::vector<std::string>{"own-page-crit", "own-app-crit"}));
  fake.closed.clear();
  EXPECT_EQ(run("panel_window_close", {{"key", "wall:w-1"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.closed, (std::vector<std::string>{"own-app-wall-w-1"}));
  EXPECT_EQ(run("panel_window_close", {{"key", "studio"}}).error(), "not a panel");

  EXPECT_EQ(run("sealed_nav", {{"id", "-lab"}, {"action", "back"}}).error(), "not a system");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-3"}, {"action", "back"}}).error(), "not open");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-2"}, {"action", "home"}}).error(), "unknown action");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-2"}, {"action", "back"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.scripts, (std::vector<std::string>{"sealed-production-lab-2:if (history.length > 1) history.back()"}));

  // The studio window is still listed; what is gone is the shell view, and that is enough for this
  // error.
  fake.views = {};
  EXPECT_EQ(run("set_color_scheme", {{"scheme", "dark"}}).error(), "the studio window is missing");
  set_shell(nullptr);
  states().clear();
}

// ---- Targets, app queries and labels ----------------------------------------------------------------------------

#include <atomic>
#include <future>
#include <thread>

#include "support/fake_shell.h"

// Keys come out in sorted order, spaces as + and non-ASCII bytes percent-encoded, so equal queries
// give equal texts and can serve as an identity. own is required and must be a known lower-case
// name, an unknown key refuses the whole query, and an empty value is kept. Control characters are
// refused, including DEL and the two-byte U+0085.
TEST(AppQuery, NormalisedOrRefused) {
  using Q = std::map<std::string, std::string>;
  struct Case {
    Q query;
    std::optional<std::string> text;
  } cases[] = {
      {{{"own", "easel"}, {"course", "c1"}, {"user", "u"}, {"title", "My Work"}, {"teaching", "1"}},
       "course=c1&own=easel&teaching=1&title=My+Work&user=u"},
      {{{"own", "wall"}, {"slug", ""}}, "own=wall&slug="},
      {{{"own", "crit"}, {"course", "a"}, {"courseTitle", "b"}}, "course=a&courseTitle=b&own=crit"},
      {{{"own", "crit"}, {"title", "\xe0\xa4\x95"}}, "own=crit&title=%E0%A4%95"},
      {{{"own", "crit"}, {"title", std::string(200, 'a')}}, "own=crit&title=" + std::string(200, 'a')},
      {{{"course", "c1"}}, std::nullopt},
      {{{"own", "brief"}}, std::nullopt},
      {{{"own", "Easel"}}, std::nullopt},
      {{{"Own", "easel"}}, std::nullopt},
      {{{"own", "easel"}, {"foo", "x"}}, std::nullopt},
      {{{"own", "crit"}, {"title", std::string(201, 'a')}}, std::nullopt},
      {{{"own", "crit"}, {"title", "a\nb"}}, std::nullopt},
      {{{"own", "crit"}, {"title", "a\tb"}}, std::nullopt},
      {{{"own", "crit"}, {"title", "a\xc2\x85"}}, std::nullopt},
      {{{"own", "crit"}, {"title", "a\x7f"}}, std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(normalize_app_query(c.query), c.text) << c.query.begin()->first;
  // The limit of 200 counts bytes, not characters: the accented letter takes two, so 100 of them
  // fit and 101 make 202.
  std::string e;
  for (int i = 0; i < 100; ++i) e += "\xc3\xa9";
  EXPECT_TRUE(normalize_app_query({{"own", "crit"}, {"title", e}}));  // 200 bytes
  EXPECT_FALSE(normalize_app_query({{"own", "crit"}, {"title", e + "\xc3\xa9"}}));
}

// An extra field is ignored, but a missing url, a query value that is not text or an unknown t is
// refused. The identity with nothing after "app " belongs to a query that does not normalise,
// since own=x names no known window.
TEST(Targets, ReadFromJson) {
  auto page = read_panel_target(Json{{"t", "page"}, {"url", "x"}, {"extra", 1}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->kind, PanelTarget::Kind::page);
  EXPECT_EQ(panel_identity(*page), "page x");
  auto sealed = read_panel_target(Json{{"t", "sealed"}, {"id", "lab"}, {"url", "https://a.b/"}});
  ASSERT_TRUE(sealed);
  EXPECT_EQ(panel_identity(*sealed), "sealed lab https://a.b/");
  auto app = read_panel_target(Json{{"t", "app"}, {"query", {{"own", "wall"}, {"slug", "s"}}}});
  ASSERT_TRUE(app);
  EXPECT_EQ(panel_identity(*app), "app own=wall&slug=s");
  EXPECT_EQ(panel_identity(PanelTarget{PanelTarget::Kind::app, "", "", {{"own", "x"}}}), "app ");
  for (const Json& bad : {Json{{"t", "page"}}, Json{{"t", "app"}, {"query", {{"own", "wall"}, {"slug", 5}}}},
                          Json{{"t", "pane"}, {"url", "x"}}, Json{{"url", "x"}}, Json::array(), Json{{"t", 1}}})
    EXPECT_FALSE(read_panel_target(bad)) << bad.dump();
  EXPECT_NE(read_panel_target(Json{{"t", "pane"}}).error().find("`sealed`, `page`, `app`"), std::string::npos);
}

// A label is own-, the kind, and the key with its colon written as a hyphen. App, page and sealed
// windows belong to a key; page-view labels the view inside a page window, so it does not count as
// a window.
TEST(Labels, ExactPerKind) {
  EXPECT_EQ(panel_label("crit:7", "app"), "own-app-crit-7");
  EXPECT_EQ(panel_label("wall", "page-view"), "own-page-view-wall");
  for (auto w : {"own-app-crit", "own-page-crit", "own-sealed-crit"}) EXPECT_TRUE(is_panel_window_of(w, "crit")) << w;
  // Another panel whose key happens to end the same way is not this panel's window.
  for (auto w : {"own-app-wall-crit", "own-page-view-crit", "own-app-crit-7", "own-crit"})
    EXPECT_FALSE(is_panel_window_of(w, "crit")) << w;
  EXPECT_TRUE(is_panel_window_of("own-app-crit-42", "crit:42"));
  EXPECT_TRUE(is_panel_key(std::string("crit:") + std::string(40, 'a')));
  EXPECT_FALSE(is_panel_key(std::string("crit:") + std::string(41, 'a')));
}

// ---- Flush, wind-down and opening against a recording shell ---------------------------------------------------

// A shell whose panel windows are records: made windows join the window list, their views the view list.
struct PanelShell : FakeShell {
  std::vector<std::string> made_windows, raised;
  std::vector<kelm::PanelViewSpec> added;
  std::vector<std::string> flushed_asked;
  bool answer_flush = true;  // pages answer "own-flush" with own_flushed
  // A label already in use is refused, so a rebuild succeeds only if the old window was destroyed
  // first.
  std::expected<void, std::string> create_panel_window(const PanelWindowSpec& spec) override {
    auto w = window_labels();
    if (std::find(w.begin(), w.end(), spec.label) != w.end()) return std::unexpected(std::string("in use"));
    w.push_back(spec.label);
    set_windows(w);
    made_windows.push_back(spec.label);
    return {};
  }
  std::expected<void, std::string> add_panel_view(const PanelViewSpec& spec) override {
    auto v = view_labels();
    v.push_back(spec.label);
    set_views(v);
    added.push_back(spec);
    return {};
  }
  void raise_window(const std::string& label) override { raised.push_back(label); }
  void destroy_window(const std::string& label) override {
    FakeShell::destroy_window(label);
    auto v = view_labels();
    std::erase(v, label);
    set_views(v);
  }
};

// Sends a command as if from the view called label. own_flushed has an empty payload, so the label
// is what tells which page has saved. The promise is shared with the responder, so the answer may
// come from another thread after dispatch has returned.
Answer call_as(const std::string& label, const char* cmd, Json payload) {
  auto answer = std::make_shared<std::promise<Answer>>();
  auto got = answer->get_future();
  Call c;
  c.cmd = cmd;
  c.payload = std::move(payload);
  c.label = label;
  c.respond = std::make_shared<Responder>([answer](Answer a) { answer->set_value(std::move(a)); });
  EXPECT_TRUE(command_table().dispatch(c));
  EXPECT_EQ(got.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  return got.get();
}

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    states().clear();
    studio = setup_core_state();
    set_shell(&fake);
    fake.set_windows({"studio"});
    fake.set_views({"shell"});
    // Plays the page's part: an own-flush event is answered with own_flushed from the view it went
    // to. call_as waits for its answer, so it gets a thread of its own and does not hold up the
    // code that emits. The target is copied because the event may be gone by the time the thread
    // runs.
    fake.on_emit = [this](const FakeShell::Emit& e) {
      if (e.event == "own-flush" && fake.answer_flush)
        std::thread([target = e.target] { call_as(target, "own_flushed", Json::object()); }).detach();
    };
  }
  void TearDown() override {
    fake.on_emit = nullptr;
    set_shell(nullptr);
    states().clear();
  }
  // Opens a panel as the user ana and waits for the outcome. The target must be one that
  // read_panel_target accepts; a refusal by open_panel_window comes back as the error.
  Result<void> open(const std::string& key, const Json& target) {
    auto t = read_panel_target(target);
    EXPECT_TRUE(t);
    SignedInUser user = [](const Call&, std::string) -> rt::Awaitable<Result<std::string>> { co_return "ana"; };
    return rt::block_on<Result<void>>([&]() -> rt::Awaitable<Result<void>> {
      Call call;
      co_return co_await open_panel_window(*studio, call, user, key, "Title", *t);
    });
  }
  Home home;
  std::shared_ptr<Studio> studio;
  PanelShell fake;
};

const Json kWall = {{"t", "app"}, {"query", {{"own", "wall"}, {"slug", "s1"}}}};
const Json kWall2 = {{"t", "app"}, {"query", {{"own", "wall"}, {"slug", "s2"}}}};

// The first open makes the window and raises it, and the second finds the same identity and just
// raises it. The third has another slug but the same label, so the old page is flushed, its window
// destroyed and a new one made, and the stored identity then ends in slug=s2.
TEST_F(Panels, SameIdentityOnlyFocusesAnotherRebuilds) {
  ASSERT_TRUE(open("wall", kWall));
  EXPECT_EQ(fake.made_windows, std::vector<std::string>{"own-app-wall"});
  ASSERT_EQ(fake.added.size(), 1u);
  EXPECT_EQ(fake.added[0].url, "kelmapp://localhost/index.html?own=wall&slug=s1");
  EXPECT_TRUE(fake.added[0].app);
  EXPECT_EQ(panel_identity_of("own-app-wall"), "app own=wall&slug=s1");
  ASSERT_TRUE(open("wall", kWall));
  EXPECT_EQ(fake.made_windows.size(), 1u) << "the same identity is brought forward, not rebuilt";
  EXPECT_EQ(fake.raised, (std::vector<std::string>{"own-app-wall", "own-app-wall"}));
  ASSERT_TRUE(open("wall", kWall2));
  EXPECT_EQ(fake.count("own-flush"), 1u) << "the old page saves before it goes";
  EXPECT_EQ(fake.destroyed_windows(), std::vector<std::string>{"own-app-wall"});
  EXPECT_EQ(fake.made_windows.size(), 2u);
  EXPECT_EQ(panel_identity_of("own-app-wall"), "app own=wall&slug=s2");
}

// The target is checked before the old window is touched, so a refusal costs the user nothing: no
// window is destroyed and the old identity stays.
TEST_F(Panels, ARefusedTargetLeavesTheOldWindow) {
  ASSERT_TRUE(open("wall", kWall));
  auto r = open("wall", Json{{"t", "app"}, {"query", {{"own", "wall"}, {"foo", "x"}}}});
  EXPECT_EQ(r.error(), "not a window of the app");
  EXPECT_TRUE(fake.destroyed_windows().empty());
  EXPECT_EQ(panel_identity_of("own-app-wall"), "app own=wall&slug=s1");
  // sealed:lib is a well-formed key, but its target names lab, and the two must agree. A host
  // below campus.kelmhub.in is refused for a sealed window although the address is https.
  struct Case {
    std::string key;
    Json target;
    std::string error;
  } cases[] = {
      {"brief", kWall, "not a panel"},
      {"sealed:lib", {{"t", "sealed"}, {"id", "lab"}, {"url", "https://x.example.org/"}}, "not a system"},
      {"sealed:lab", {{"t", "sealed"}, {"id", "lab"}, {"url", "nope"}}, "not an address"},
      {"sealed:lab",
       {{"t", "sealed"}, {"id", "lab"}, {"url", "ftp://x.example.org/"}},
       "this address does not open in a sealed window"},
      {"sealed:lab",
       {{"t", "sealed"}, {"id", "lab"}, {"url", "https://a.campus.kelmhub.in/"}},
       "this address does not open in a sealed window"},
      {"tool", {{"t", "page"}, {"url", "file:///etc/passwd"}}, "only web addresses (http or https) open in a window"},
  };
  for (auto& c : cases) EXPECT_EQ(open(c.key, c.target).error(), c.error) << c.key;
}

// The page view's guard allows subdomains of the opened host but not a sibling such as
// other.example.org. The sealed view keeps a lasting store under sealed-stores/, and its label
// begins with sealed-own-, which sets it apart from the sealed-production- views that sealed_nav
// steers.
TEST_F(Panels, PageAndSealedViews) {
  ASSERT_TRUE(open("tool:lessons", Json{{"t", "page"}, {"url", "https://lessons.example.org/a"}}));
  ASSERT_TRUE(open("sealed:lab", Json{{"t", "sealed"}, {"id", "lab"}, {"url", "https://lab.example.org/"}}));
  ASSERT_EQ(fake.added.size(), 2u);
  EXPECT_EQ(fake.added[0].label, "own-page-view-tool-lessons");
  EXPECT_TRUE(fake.added[0].web.guard("https://x.lessons.example.org/").allow);
  EXPECT_FALSE(fake.added[0].web.guard("https://other.example.org/").allow);
  EXPECT_EQ(fake.added[1].label, "sealed-own-production-lab");
  EXPECT_TRUE(fake.added[1].web.store.starts_with("sealed-stores/"));
  EXPECT_FALSE(fake.added[1].web.ephemeral);
  fake.added[1].web.guard("https://lab.example.org/next");
  EXPECT_EQ(fake.count("sealed-at"), 0u) << "a sealed panel window never reports where it is";
}

// Without own_flushed the rebuild goes on after the flush wait of 4 s, so a stuck page delays the
// new window but cannot block it. The upper bound of 6 s shows that the wait is not served twice.
TEST_F(Panels, APageThatNeverFlushesIsReplacedAfterTheWait) {
  ASSERT_TRUE(open("wall", kWall));
  fake.answer_flush = false;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(open("wall", kWall2));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(4));
  EXPECT_LT(took, std::chrono::seconds(6));
  EXPECT_EQ(panel_identity_of("own-app-wall"), "app own=wall&slug=s2");
}

// Labels of other kinds are passed over, so with nothing to ask the result is true and no event
// goes out. With app pages it is true once they have answered and false when the wait runs out. A
// report from a page that is not being waited for is still answered with null.
TEST_F(Panels, FlushAnswersAndGivesUp) {
  EXPECT_TRUE(rt::block_on<bool>([] { return flush_own_app_windows({"own-page-crit", "shell"}); }));
  EXPECT_EQ(fake.count("own-flush"), 0u);
  fake.set_views({"shell", "own-app-crit", "own-app-wall"});
  EXPECT_TRUE(rt::block_on<bool>([] { return flush_own_app_windows({"own-app-crit", "own-app-wall"}); }));
  EXPECT_EQ(fake.count("own-flush"), 2u);
  fake.answer_flush = false;
  EXPECT_EQ(call_as("own-app-other", "own_flushed", Json::object()), Answer(OrderedJson(nullptr)));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(rt::block_on<bool>([] { return flush_own_app_windows({"own-app-crit"}); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// An update install asks the app page to save and leaves windows and views in place. Sign-out also
// destroys the panel windows and closes the sealed view, but keeps the studio window. The page
// window is not asked to save, hence one own-flush for two panels.
TEST_F(Panels, WindDownByReason) {
  fake.set_windows({"studio", "own-app-crit", "own-page-tool"});
  fake.set_views({"shell", "own-app-crit", "sealed-production-lab"});
  rt::block_on<void>([] { return close_panel_windows(WindDown::update_install); });
  EXPECT_EQ(fake.count("own-flush"), 1u);
  EXPECT_TRUE(fake.destroyed_windows().empty());
  EXPECT_TRUE(fake.closed_views().empty());
  rt::block_on<void>([] { return close_panel_windows(WindDown::sign_out); });
  EXPECT_EQ(fake.destroyed_windows(), (std::vector<std::string>{"own-app-crit", "own-page-tool"}));
  EXPECT_EQ(fake.closed_views(), std::vector<std::string>{"sealed-production-lab"});
}

TEST_F(Panels, FocusAndCloseMatchExactLabels) {
  fake.set_windows({"studio", "own-app-crit", "own-page-crit", "own-app-wall-crit"});
  EXPECT_EQ(call_as("shell", "panel_window_focus", {{"key", "crit"}}), Answer(OrderedJson(nullptr)));
  EXPECT_EQ(fake.raised, (std::vector<std::string>{"own-app-crit", "own-page-crit"}));
  EXPECT_EQ(call_as("shell", "panel_window_close", {{"key", "crit"}}), Answer(OrderedJson(nullptr)));
  EXPECT_EQ(fake.closed_windows(), (std::vector<std::string>{"own-app-crit", "own-page-crit"}));
  EXPECT_EQ(call_as("shell", "panel_window_focus", {{"key", "crit:"}}).error(), "not a panel");
}

// The label writes the key as crit-7, but the announcement to the shell has to carry crit:7, the
// key the panel was opened with. The stored identity is dropped as well.
TEST_F(Panels, DestroyedWindowAnnouncesItsKey) {
  ASSERT_TRUE(open("crit:7", Json{{"t", "app"}, {"query", {{"own", "crit"}, {"id", "7"}}}}));
  panel_window_event("own-app-crit-7", WindowEvent::destroyed);
  EXPECT_FALSE(panel_identity_of("own-app-crit-7"));
  auto emits = fake.emits();
  ASSERT_FALSE(emits.empty());
  EXPECT_EQ(emits.back().target, "shell");
  EXPECT_EQ(emits.back().event, "panel-window-closed");
  EXPECT_EQ(emits.back().payload, Json("crit:7"));
}

// A panel window that never goes: the wind-down waits 2.5 s for it, then the program still ends with code 0.
struct StubbornShell : PanelShell {
  void destroy_window(const std::string&) override {}
};

// Just a page window is listed, so no flush wait adds to the 2.5 s measured. The exit code goes
// into a promise, which takes a value once; a second exit request would throw.
TEST(WindDown, StudioClosedEndsWithZeroWhenAWindowStays) {
  Home home;
  states().clear();
  setup_core_state();
  StubbornShell fake;
  set_shell(&fake);
  fake.set_windows({"own-page-tool"});
  auto code = std::make_shared<std::promise<int>>();
  set_exit_request([code](int c) {
    code->set_value(c);
    return true;
  });
  auto start = std::chrono::steady_clock::now();
  rt::block_on<void>([] { return close_panel_windows(WindDown::studio_closed); });
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  auto f = code->get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_EQ(f.get(), 0);
  set_exit_request({});
  set_shell(nullptr);
  states().clear();
}

// The studio's owner lets the shell go while the wind-down still waits for a page that never saves: the wind-down
// stops at once, without touching the shell that went or ending the program a second time.
TEST(WindDown, StopsWhenTheShellGoesDuringTheWait) {
  using namespace std::chrono_literals;
  for (auto reason : {WindDown::studio_closed, WindDown::sign_out, WindDown::update_install}) {
    Home home;
    states().clear();
    setup_core_state();
    // Held by pointer so that it can be destroyed while the wind-down is still running. on_emit is
    // not set, so the flush stays unanswered.
    auto fake = std::make_unique<PanelShell>();
    fake->set_windows({"studio", "own-app-crit"});
    fake->set_views({"shell", "own-app-crit"});
    set_shell(fake.get());
    auto ended = std::make_shared<std::atomic<int>>(0);
    set_exit_request([ended](int) {
      ++*ended;
      return true;
    });
    auto wind_down = std::async(std::launch::async,
                                [reason] { rt::block_on<void>([reason] { return close_panel_windows(reason); }); });
    // The shell may go only once the wind-down is in its flush wait, and the emitted event shows
    // that. The loop allows 200 times 10 ms, about 2 s, for it to get there.
    for (int i = 0; i < 200 && fake->count("own-flush") == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(fake->count("own-flush"), 1u);
    // Taken out before it is destroyed, so that the wind-down does not find a pointer to a dead
    // shell.
    set_shell(nullptr);
    fake.reset();
    EXPECT_EQ(wind_down.wait_for(1s), std::future_status::ready) << "not the 4 s flush wait";
    // The exit count and the clean-up need the wind-down to have finished.
    wind_down.wait();
    EXPECT_EQ(*ended, 0);
    set_exit_request({});
    states().clear();
  }
}

}  // namespace
