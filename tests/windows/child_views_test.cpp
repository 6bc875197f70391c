// Child views over the studio window, tool views and their addresses, and the child-view navigation guard.
#include "windows/child_views.h"

#include <gtest/gtest.h>

#include "core/studio.h"
#include "app/command_table.h"
#include "app/setup.h"
#include "platform/child_keys.h"
#include "windows/panes.h"
#include "windows/site_language.h"
#include "support/call_command.h"
#include "support/fake_shell.h"
#include "support/tempdir.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// A fresh run: temporary folders, a registered Studio and a fake shell with the studio's own views.
struct StudioRun {
  // Declared first and so destroyed last: the folders outlive the shell and the Studio.
  TempDir home;
  ScopedFakeShell fake;
  std::shared_ptr<Studio> studio;
  // The folder variables are set before setup_core_state, so that paths looked up there fall
  // inside the temporary home. The registry and the site language belong to the process and are
  // reset here, or an earlier run would show through.
  StudioRun() {
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "c").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "d").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "k").c_str(), 1);
    unsetenv("KELM_SERVERS");
    states().clear();
    studio = setup_core_state();
    fake.shell.set_views({"shell"});
    fake.shell.set_windows({"studio"});
    reset_site_language();
  }
  // Releases what the registry holds while the fake shell and the folders still exist.
  ~StudioRun() { states().clear(); }
  Answer call(const std::string& cmd, Json args) { return call_command(command_table(), cmd, std::move(args)); }
};

// Counts on lessons being the first built-in tool, and on its address ending in a slash, since the
// tests append paths to it directly.
std::string lessons_site() { return url::parse(builtin_environment().tools[0].home)->href(); }

// Each call gives the full set of views now shown. The second one leaves the pane out, so the pane
// gets a hidden-since time; the tool that takes its place gets none and is no longer listed as
// asleep.
TEST(ChildViews, MarkShownKeepsHiddenSinceAndAsleep) {
  StudioRun r;
  Studio& s = *r.studio;
  {
    s.asleep_views.set({"tool-production-ai"});
  }
  mark_shown_webviews(s, {"pane-production-x"});
  mark_shown_webviews(s, {"tool-production-ai"});
  EXPECT_EQ(s.shown_views.get(), (std::unordered_set<std::string>{"tool-production-ai"}));
  EXPECT_TRUE(s.view_hidden_since.get().count("pane-production-x"));
  EXPECT_FALSE(s.view_hidden_since.get().count("tool-production-ai"));
  EXPECT_TRUE(s.asleep_views.get().empty());
}

// The content ends at 56 + 600 = 656. A view ending at 654.5 still counts as touching that edge
// and is rounded, one ending at 654 is not. The view must also be wider than two radii: 17 is too
// narrow for a radius of 9, which needs 18. A radius of 0 rounds nothing.
TEST(ChildViews, FrameRule) {
  Rect content{88, 56, 800, 600};
  EXPECT_TRUE(frame_rounds(9, {88, 54.5, 800, 600}, content, 2));   // bottom 1.5 points above
  EXPECT_FALSE(frame_rounds(9, {88, 54, 800, 600}, content, 2));    // 2 points above
  EXPECT_FALSE(frame_rounds(9, {88, 56, 17, 600}, content, 1));     // 2 x 9 not below 17
  EXPECT_FALSE(frame_rounds(0, {88, 56, 800, 600}, content, 1));
  EXPECT_TRUE(frame_rounds(9, {88, 56, 800, 600}, content, 1));
}

TEST(ChildViews, Commands) {
  StudioRun r;
  // Width and height are raised to at least 1, but a negative position is kept, as a view may
  // start outside the window.
  EXPECT_EQ(r.call("set_content_rect", {{"x", -5}, {"y", 10}, {"width", 0}, {"height", -5}}), Answer(nullptr));
  {
    EXPECT_EQ(r.studio->content_rect.get(), (Rect{-5, 10, 1, 1}));
  }
  EXPECT_EQ(r.call("set_frame", {{"radius", 40}}), Answer(nullptr));
  EXPECT_TRUE(frame_rounded());
  // A negative radius is stored as 0, which turns the rounding off.
  EXPECT_EQ(r.call("set_frame", {{"radius", -3}}), Answer(nullptr));
  EXPECT_FALSE(frame_rounded());
  {
    EXPECT_EQ(r.studio->frame_radius.get(), 0);
  }
  EXPECT_EQ(r.call("shell_focus", Json::object()), Answer(nullptr));
  // The window itself is still listed; the missing shell view alone is enough for the error.
  r.fake.shell.set_views({});
  EXPECT_EQ(r.call("shell_focus", Json::object()).error(), "the studio window is missing");
}

TEST(ToolViews, OpenShowsOneAtATimeWithItsAddress) {
  StudioRun r;
  ASSERT_EQ(r.call("set_site_language", {{"language", "en"}}), Answer(nullptr));
  // The second choice replaces the first, so the address below carries a single kelmlang pair.
  ASSERT_EQ(r.call("set_site_language", {{"language", "hi"}}), Answer(nullptr));
  EXPECT_EQ(r.call("open_tool", {{"toolId", "lessons"}}), Answer(nullptr));
  auto lessons = r.fake.shell.child("tool-production-lessons");
  ASSERT_TRUE(lessons);
  EXPECT_EQ(lessons->spec.url, lessons_site() + "?studio=1&kelmlang=hi");
  EXPECT_TRUE(lessons->spec.key_hooks);
  EXPECT_EQ(r.call("studio_state", Json::object())->at("active"), "lessons");

  EXPECT_EQ(r.call("open_tool", {{"toolId", "ai"}}), Answer(nullptr));
  EXPECT_FALSE(r.fake.shell.child("tool-production-lessons")->visible);
  // Opening lessons again shows the view it has; nothing new is made.
  EXPECT_EQ(r.call("open_tool", {{"toolId", "lessons"}}), Answer(nullptr));
  // Two in all, one for lessons and one for ai: a tool keeps its view while another is in front.
  EXPECT_EQ(r.fake.shell.made().size(), 2u);
  EXPECT_TRUE(r.fake.shell.child("tool-production-lessons")->visible);
  EXPECT_FALSE(r.fake.shell.child("tool-production-ai")->visible);
  EXPECT_EQ(r.call("open_tool", {{"toolId", "nope"}}).error(), "unknown tool");

  // Hides the tool in front without closing it and leaves no active tool.
  EXPECT_EQ(r.call("show_shell", Json::object()), Answer(nullptr));
  EXPECT_FALSE(r.fake.shell.child("tool-production-lessons")->visible);
  EXPECT_TRUE(r.call("studio_state", Json::object())->at("active").is_null());
}

TEST(ToolViews, Addresses) {
  reset_site_language();  // the addresses below carry no kelmlang pair
  auto services = builtin_environment().tools;
  std::string site = lessons_site();
  struct Case {
    std::string in, out;
  };
  // Only a page of the tool's own site without a studio value gets studio=1. A value already there
  // is kept, even 0, and so is the fragment; admin pages and other hosts pass unchanged.
  const Case cases[] = {
      {site + "course/x", site + "course/x?studio=1"},
      {site + "course/x?studio=0#top", site + "course/x?studio=0#top"},
      {site + "wp-admin/post.php", site + "wp-admin/post.php"},
      {"https://example.org/x", "https://example.org/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_tool_url(services, *url::parse(c.in)).href(), c.out) << c.in;
  Environment env = builtin_environment();
  EXPECT_EQ(check_platform_url(env, "file:///etc/passwd").error(), "not a platform address");
  // The host must match exactly: a subdomain of a platform host is not a platform address.
  EXPECT_EQ(check_platform_url(env, "https://sub." + std::string(url::parse(site)->hostname()) + "/").error(),
            "not a platform address");
  EXPECT_FALSE(check_platform_url(env, "no address"));
  EXPECT_TRUE(check_platform_url(env, site + "c"));
}

TEST(ToolViews, OpenAtAndNav) {
  StudioRun r;
  Environment env = builtin_environment();
  std::string repo_start;
  for (const auto& s : env.tools)
    if (s.id == "kelmhub") repo_start = s.start;
  auto repo = url::parse(repo_start);
  ASSERT_TRUE(repo);
  // Built from the host of the start address, so it passes as a platform address whatever the
  // environment names.
  std::string asked = repo->protocol() + "//" + repo->hostname() + "/org/proj?tab=1#readme";
  EXPECT_EQ(r.call("open_tool_at", {{"toolId", "kelmhub"}, {"url", asked}}), Answer(nullptr));
  // The view opens at the tool's start page, and the page asked for travels in redirect_to. Only
  // path, query and fragment are carried, percent-encoded: "/org/proj?tab=1#readme" becomes
  // "%2Forg%2Fproj%3Ftab%3D1%23readme".
  EXPECT_EQ(r.fake.shell.child("tool-production-kelmhub")->spec.url,
            repo_start + "?redirect_to=%2Forg%2Fproj%3Ftab%3D1%23readme");
  EXPECT_EQ(r.call("open_tool_at", {{"toolId", "kelmhub"}, {"url", "file:///x"}}).error(), "not a platform address");

  EXPECT_EQ(r.call("tool_nav", {{"action", "back"}}), Answer(nullptr));
  EXPECT_EQ(r.call("tool_nav", {{"action", "sideways"}}).error(), "unknown action");
  EXPECT_EQ(r.call("show_shell", Json::object()), Answer(nullptr));
  // With no tool in front the call succeeds before the action is looked at, so even an unknown one
  // gives no error.
  EXPECT_EQ(r.call("tool_nav", {{"action", "sideways"}}), Answer(nullptr));  // nothing in front
}

// The verdict depends on the view as well as on the address. The swayam host and its subdomains
// load inside the swayam view, but from lessons the same host is refused and passed on as
// open-outside. Other web addresses go to the opener, while mailto and file addresses are refused
// with no further effect.
TEST(Guard, Rules) {
  Environment env = builtin_environment();
  std::string site = lessons_site();
  std::string swayam_host;
  for (const auto& s : env.tools)
    if (s.id == "swayam") swayam_host = s.outside.at(0);
  // The context is looked up by view label, whose last part is the tool's id.
  GuardContext lessons = make_guard_context(env, "tool-production-lessons");
  GuardContext swayam = make_guard_context(env, "tool-production-swayam");
  struct Case {
    const GuardContext* ctx;
    std::string address;
    bool allow;
    const char* effect;  // "", "studio-link", "open-outside", "opener"
  };
  std::string lessons_host = url::parse(site)->hostname();
  const Case cases[] = {
      {&lessons, site + "course/1", true, ""},
      {&lessons, "https://sub." + lessons_host + "/", false, "opener"},
      {&lessons, "kelm-studio://room/abc", false, "studio-link"},
      {&lessons, "https://" + swayam_host + "/course", false, "open-outside"},
      {&swayam, "https://" + swayam_host + "/course", true, ""},
      {&swayam, "https://x." + swayam_host + "/", true, ""},
      {&lessons, "https://example.org/", false, "opener"},
      {&lessons, "http://accounts.google.com/", false, "opener"},
      {&lessons, "about:blank", true, ""},
      {&lessons, "mailto:a@b.in", false, ""},
      {&lessons, "file:///etc/passwd", false, ""},
  };
  for (const auto& c : cases) {
    // A new shell for each case, so effects of the one before are not counted.
    ScopedFakeShell fake;
    NavVerdict v = child_navigation_guard(*c.ctx, c.address);
    EXPECT_EQ(v.allow, c.allow) << c.address;
    // The guard only decides; opening or emitting waits in `then`, which the caller has to run.
    if (v.then) v.then();
    std::string effect;
    if (!fake.shell.opened().empty()) effect = "opener";
    // An emitted event overrides "opener", so a case that did both would show the event's name.
    for (const auto& e : fake.shell.emits()) effect = e.event;
    EXPECT_EQ(effect, c.effect) << c.address;
  }
}

// Shift makes no difference to alt-b or f11 but rules out alt-a, and ctrl rules out f11. The
// second argument of chord_name says whether the framed views are in use.
TEST(Keys, ChordTable) {
  auto press = [](std::uint16_t code, bool ctrl, bool alt, bool shift) {
    return KeyPress{.keycode = code, .ctrl = ctrl, .alt = alt, .super = false, .shift = shift, .time = 1};
  };
  EXPECT_EQ(chord_name(press(56, false, true, false), false), "alt-b");
  EXPECT_EQ(chord_name(press(56, false, true, true), false), "alt-b");
  EXPECT_EQ(chord_name(press(38, false, true, false), true), "alt-a");
  EXPECT_FALSE(chord_name(press(38, false, true, false), false));  // needs the framed views
  EXPECT_FALSE(chord_name(press(38, false, true, true), true));
  EXPECT_EQ(chord_name(press(113, false, true, false), true), "alt-left");
  EXPECT_EQ(chord_name(press(54, true, false, true), false), "ctrl-shift-c");
  EXPECT_FALSE(chord_name(press(54, true, false, false), false));  // copy stays the page's
  EXPECT_FALSE(chord_name(press(54, true, true, true), false));
  EXPECT_EQ(chord_name(press(95, false, false, true), false), "f11");
  EXPECT_FALSE(chord_name(press(95, true, false, false), false));
  // The helper gives every press the same time, so these two are one press reported twice, and
  // only the first counts.
  KeyDedupe d;
  EXPECT_TRUE(d.first_time(press(56, false, true, false)));
  EXPECT_FALSE(d.first_time(press(56, false, true, false)));
}

// A pane name has 1 to 80 characters; capitals, spaces and letters beyond ASCII are refused, while
// a lone dash passes. The name is appended to a fixed prefix as it is, hence the double dash in
// the second label.
TEST(Panes, LabelsAndLessonAddresses) {
  Environment env = builtin_environment();
  EXPECT_EQ(*pane_label(env, "c1-lessons"), "pane-production-c1-lessons");
  EXPECT_EQ(*pane_label(env, "-"), "pane-production--");
  EXPECT_TRUE(pane_label(env, std::string(80, 'a')));
  for (std::string bad : {std::string(""), std::string(81, 'a'), std::string("A"), std::string("a b"), std::string("é")})
    EXPECT_EQ(pane_label(env, bad).error(), "bad pane name") << bad;
  std::string site = lessons_site();
  // Key and address decide together: stage=1 is added for the key c1-lessons on a "/lesson/" path,
  // but not for c1-float, not for "/lessons/", and not when a stage value is already there.
  auto lesson = [&](const std::string& key, const std::string& address) {
    return lesson_pane_url(key, *url::parse(address)).href();
  };
  EXPECT_EQ(lesson("c1-lessons", site + "c1/lesson/4?studio=1"), site + "c1/lesson/4?studio=1&stage=1");
  EXPECT_EQ(lesson("c1-float", site + "c1/lesson/4?studio=1"), site + "c1/lesson/4?studio=1");
  EXPECT_EQ(lesson("c1-lessons", site + "c1/lesson/4?studio=1&stage=0"), site + "c1/lesson/4?studio=1&stage=0");
  EXPECT_EQ(lesson("c1-lessons", site + "c1/lessons/4?studio=1"), site + "c1/lessons/4?studio=1");
}

TEST(Panes, ShowPanesAndNav) {
  StudioRun r;
  std::string site = lessons_site();
  // A pane may be given as a record or as six values in the order key, address, x, y, width,
  // height; one list may mix both.
  Json panes = Json::array({{{"key", "c1-lessons"}, {"url", site + "c1/lesson/4"}, {"x", -5}, {"y", 10},
                             {"width", 0}, {"height", -20}},
                            Json::array({"c1-float", site + "c1", 10, 20, 300, 200})});
  EXPECT_EQ(r.call("show_panes", {{"panes", panes}}), Answer(nullptr));
  auto lessons = r.fake.shell.child("pane-production-c1-lessons");
  ASSERT_TRUE(lessons);
  EXPECT_EQ(lessons->spec.url, site + "c1/lesson/4?studio=1&stage=1");
  // Same rule as for the content rectangle: the position stays at -5, while width 0 and height -20
  // both become 1.
  EXPECT_EQ(lessons->rect, (Rect{-5, 10, 1, 1}));
  EXPECT_EQ(r.call("studio_state", Json::object())->at("active"), "room");

  // One bad key: nothing is hidden or made.
  Json bad = Json::array({Json::array({"ok", site, 0, 0, 1, 1}), Json::array({"Bad", site, 0, 0, 1, 1})});
  // The first entry is valid, yet it is not acted on either: all keys are checked before any view
  // changes.
  EXPECT_EQ(r.call("show_panes", {{"panes", bad}}).error(), "bad pane name");
  EXPECT_TRUE(r.fake.shell.child("pane-production-c1-float")->visible);
  auto five = r.call("show_panes", {{"panes", Json::array({Json::array({"a", site, 0, 0, 1})})}});
  // Finding the text at position 0 makes this a prefix check, so the rest of the message may
  // change freely.
  EXPECT_EQ(five.error().rfind("invalid args `panes` for command `show_panes`: invalid length 5", 0), 0u) << five.error();
  auto no_height = r.call("show_panes", {{"panes", Json::array({{{"key", "a"}, {"url", site}, {"x", 0}, {"y", 0}, {"width", 1}}})}});
  EXPECT_NE(no_height.error().find("missing field `height`"), std::string::npos);
  EXPECT_EQ(r.call("show_panes", {{"panes", Json::array({Json::array({"far", "https://example.org/", 0, 0, 1, 1})})}})
                .error(),
            "not a platform address");

  // An empty list hides every child view of the studio window and leaves the room in front; a sealed system in a
  // panel window of its own is not one of them and stays.
  for (const char* label : {"sealed-production-lab", "sealed-own-production-lab"}) {
    // Made directly in the fake shell, as only their labels matter for what show_panes hides.
    ChildViewSpec sealed;
    sealed.label = label;
    ASSERT_TRUE(r.fake.shell.create_child_view(sealed));
  }
  EXPECT_EQ(r.call("show_panes", {{"panes", Json::array()}}), Answer(nullptr));
  EXPECT_FALSE(r.fake.shell.child("pane-production-c1-lessons")->visible);
  EXPECT_FALSE(r.fake.shell.child("sealed-production-lab")->visible);
  EXPECT_TRUE(r.fake.shell.child("sealed-own-production-lab")->visible);

  // The pane is looked up before the action is judged, so a call wrong in both reports the pane.
  EXPECT_EQ(r.call("pane_nav", {{"key", "nope"}, {"action", "sideways"}}).error(), "pane not open");
  EXPECT_EQ(r.call("pane_nav", {{"key", "c1-lessons"}, {"action", "sideways"}}).error(), "unknown action");
  // "go" needs an address; only the presence of an error is checked, not its wording.
  EXPECT_EQ(r.call("pane_nav", {{"key", "c1-lessons"}, {"action", "go"}}).error().empty(), false);
  EXPECT_EQ(r.call("pane_nav", {{"key", "c1-lessons"}, {"action", "back"}}), Answer(nullptr));
  // The address goes through the same rewriting as in show_panes, so studio=1 and stage=1 are
  // added here too.
  EXPECT_EQ(r.call("pane_nav", {{"key", "c1-lessons"}, {"action", "go"}, {"url", site + "c1/lesson/5"}}),
            Answer(nullptr));
  auto loads = r.fake.shell.loads();
  // Ends the test here if nothing was loaded, since back() on an empty list is undefined.
  ASSERT_FALSE(loads.empty());
  // For a load, the fake keeps the address in its `script` field.
  EXPECT_EQ(loads.back().script, site + "c1/lesson/5?studio=1&stage=1");
}

}  // namespace
