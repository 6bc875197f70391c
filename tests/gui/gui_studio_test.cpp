// The real studio under Xvfb: the window, the shell page from the embedded front end under its policy, the
// invoke channel, and who may call it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

StudioRun* run = nullptr;

class Studio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!run) run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
  }
  // The studio stops before the process ends, not while the process tears itself down.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run); }
};

std::string invoke_js(const std::string& cmd, const std::string& args) { return kelm::testing::invoke_script(cmd, args); }

// Makes a bridged view in a window of its own, showing `html` as if it came from `base`.
void make_view(const std::string& label, const std::string& html, const std::string& base) {
  WindowSpec w{.label = "win-" + label, .title = label, .width = 400, .height = 300};
  run->shell().create_window(run->app().gtk_app(), w);
  ViewSpec v{.label = label, .window = "win-" + label, .url = "about:blank", .bridge = true,
             .navigation_filter = [](const std::string&, bool) { return true; }};
  WebKitWebView* view = run->shell().add_view(v);
  ASSERT_TRUE(run->wait_loaded(label));
  webkit_web_view_load_html(view, html.c_str(), base.c_str());
  run->pump_until([&] { return !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) &&
                               std::string(webkit_web_view_get_uri(view)) == base; });
  ASSERT_TRUE(run->wait_loaded(label));
}

TEST_F(Studio, WindowAndShellPageFromEmbeddedAssets) {
  GtkWindow* w = run->shell().window("studio");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(gtk_window_get_title(w), "Kelm Studio");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(w)));
  auto page = run->run_js("shell", "return {origin: location.origin, href: location.href, title: document.title,"
                                   " root: !!document.getElementById('root')};");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ((*page)["href"], "kelmapp://localhost/index.html");
  EXPECT_EQ((*page)["title"], "Kelm Studio");
  EXPECT_TRUE((*page)["root"].get<bool>());
  if (const char* dir = std::getenv("KELM_SCREENSHOT_DIR")) {
    EXPECT_TRUE(run->save_png("shell", std::filesystem::path(dir) / "studio.png"));
  }
}

TEST_F(Studio, AViewMadeBeforeItsWindowLoadsAndIsPlacedOnceTheWindowIsThere) {
  ViewSpec v{.label = "early", .window = "win-early", .url = "about:blank", .bridge = true,
             .navigation_filter = [](const std::string&, bool) { return true; }};
  EXPECT_EQ(run->shell().add_view(v), nullptr) << "no window, no view";
  WebKitWebView* view = run->shell().prepare_view(v);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(run->wait_loaded("early"));
  EXPECT_FALSE(run->shell().place_view("early")) << "its window is not made yet";
  EXPECT_FALSE(run->shell().place_view("nobody"));

  WindowSpec w{.label = "win-early", .title = "early", .width = 400, .height = 300};
  GtkWindow* win = run->shell().create_window(run->app().gtk_app(), w);
  ASSERT_TRUE(run->shell().place_view("early"));
  EXPECT_EQ(gtk_widget_get_toplevel(GTK_WIDGET(view)), GTK_WIDGET(win));
  EXPECT_FALSE(run->shell().place_view("early")) << "placed once";
  auto r = run->run_js("early", "return document.readyState;");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "complete");
  run->shell().destroy_window("win-early");
}

TEST_F(Studio, ShellPageRunsUnderThePolicy) {
  // Inline scripts and string evaluation are refused; the served policy carries the script hashes.
  auto r = run->run_js("shell", R"JS(
    let evalBlocked = false; try { eval('1'); } catch (e) { evalBlocked = true; }
    window.__inlineRan = false;
    const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(s);
    await new Promise((r) => setTimeout(r, 100));
    const res = await fetch('/index.html');
    return { evalBlocked, inlineRan: window.__inlineRan, csp: res.headers.get('content-security-policy'),
             type: document.contentType };)JS");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE((*r)["evalBlocked"].get<bool>());
  EXPECT_FALSE((*r)["inlineRan"].get<bool>());
  ASSERT_TRUE((*r)["csp"].is_string());
  std::string csp = (*r)["csp"];
  EXPECT_NE(csp.find("script-src 'self' 'sha256-"), std::string::npos) << csp;
  EXPECT_NE(csp.find("object-src 'none'"), std::string::npos);
  EXPECT_EQ((*r)["type"], "text/html");
}

TEST_F(Studio, ShellPageCallGetsItsAnswer) {
  auto r = run->run_js("shell", invoke_js("asleep_count", "{}"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["ok"], true) << r->dump();
  EXPECT_EQ((*r)["value"], 0);
  auto bad = run->run_js("shell", invoke_js("set_language", "{\"language\": \"fr\"}"));
  ASSERT_TRUE(bad);
  EXPECT_EQ((*bad)["error"], "unknown language");
  auto unknown = run->run_js("shell", invoke_js("notify_ask", "{}"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ((*unknown)["error"], "Command notify_ask not allowed by ACL");
  // The message handler lives in the bridge's own world: the page's scripts cannot see it.
  auto hidden = run->run_js("shell", "return typeof (window.webkit && window.webkit.messageHandlers &&"
                                     " window.webkit.messageHandlers.kelm);");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(*hidden, "undefined");
}

TEST_F(Studio, ShellPageReadsTheStateAndChangesASetting) {
  auto state = run->run_js("shell", invoke_js("studio_state", "{}"));
  ASSERT_TRUE(state) << state.error();
  ASSERT_EQ((*state)["ok"], true) << state->dump();
  EXPECT_EQ((*state)["value"]["environment"], "production");
  EXPECT_EQ((*state)["value"]["version"], "0.5.10");
  // The record's own order reaches the page.
  auto order = run->run_js("shell", R"JS(
    return await new Promise((resolve) => {
      document.addEventListener('kelm:reply', function done(e) { const r = JSON.parse(e.detail);
        if (r.id !== 'order') return; document.removeEventListener('kelm:reply', done); resolve(Object.keys(r.value)); });
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id: 'order', cmd: 'studio_state', args: {} }) }));
    });)JS");
  ASSERT_TRUE(order);
  EXPECT_EQ(*order, Json::array({"environments", "environment", "active", "version", "language", "sketchbook", "shared",
                                 "servers", "serversOn"}));
  auto set = run->run_js("shell", invoke_js("set_sketchbook", "{on: false}"));
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)["ok"], true) << set->dump();
  auto after = run->run_js("shell", invoke_js("studio_state", "{}"));
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["value"]["sketchbook"], false);
  ASSERT_TRUE(run->run_js("shell", invoke_js("set_sketchbook", "{on: true}")));
}

TEST_F(Studio, OtherViewsAndOriginsAreRefused) {
  make_view("tool-production-lessons", "<p>tool</p>", "kelmapp://localhost/index.html");
  auto tool = run->run_js("tool-production-lessons", invoke_js("asleep_count", "{}"));
  ASSERT_TRUE(tool) << tool.error();
  EXPECT_EQ((*tool)["error"], "Command asleep_count not allowed by ACL");

  make_view("own-app-remote", "<p>remote</p>", "http://other.example/index.html");
  auto remote = run->run_js("own-app-remote", invoke_js("asleep_count", "{}"));
  ASSERT_TRUE(remote) << remote.error();
  EXPECT_EQ((*remote)["error"], "Command asleep_count not allowed by ACL");
}

TEST_F(Studio, AFrameCannotReachTheCore) {
  // A granted view on the app's origin holds a cross-origin frame that tries every road to the core.
  const std::string frame = R"(<script>
    const tries = [];
    try { window.webkit.messageHandlers.kelm.postMessage(JSON.stringify({cmd:'set_language',args:{language:'te'}}));
          tries.push('handler'); } catch (e) {}
    try { parent.document.dispatchEvent(new CustomEvent('kelm:invoke', {detail: JSON.stringify({id:'f',
          cmd:'set_language', args:{language:'te'}})})); tries.push('parent'); } catch (e) {}
    parent.postMessage({tries}, '*');
  </script>)";
  std::string html = "<script>window.frameReport = null; addEventListener('message', (e) => { frameReport = e.data; });"
                     "</script><iframe src=\"data:text/html," + frame + "\"></iframe>";
  // The inline scripts need a page without the app's policy: it is loaded as HTML text.
  make_view("own-app-frames", html, "kelmapp://localhost/frames.html");
  auto report = run->run_js("own-app-frames", R"JS(
    for (let i = 0; i < 50 && !window.frameReport; i++) await new Promise((r) => setTimeout(r, 50));
    return window.frameReport;)JS");
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->is_object()) << report->dump();
  EXPECT_TRUE((*report)["tries"].empty()) << report->dump();
  run->pump_for(std::chrono::milliseconds(300));
  auto studio = states().find<kelm::Studio>();
  ASSERT_TRUE(studio);
  EXPECT_NE(studio->settings.get().language, std::optional<std::string>("te"));
  // The same view's top frame is granted.
  auto top = run->run_js("own-app-frames", invoke_js("asleep_count", "{}"));
  ASSERT_TRUE(top);
  EXPECT_EQ((*top)["ok"], true) << top->dump();
}

TEST_F(Studio, AnotherOriginInTheShellViewIsRefused) {
  // data: pages pass the shell's navigation filter but are not the app's own origin.
  WebKitWebView* shell_view = run->shell().view("shell");
  webkit_web_view_load_uri(shell_view, "data:text/html,<p>elsewhere</p>");
  ASSERT_TRUE(run->pump_until([&] {
    const char* u = webkit_web_view_get_uri(shell_view);
    return u && std::string(u).starts_with("data:") && !webkit_web_view_is_loading(shell_view);
  }));
  auto r = run->run_js("shell", invoke_js("asleep_count", "{}"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["error"], "Command asleep_count not allowed by ACL");
  webkit_web_view_load_uri(shell_view, "kelmapp://localhost/index.html");
  ASSERT_TRUE(run->pump_until([&] {
    const char* u = webkit_web_view_get_uri(shell_view);
    return u && std::string(u).starts_with("kelmapp:") && !webkit_web_view_is_loading(shell_view);
  }));
  auto back = run->run_js("shell", invoke_js("asleep_count", "{}"));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["ok"], true);
}

TEST_F(Studio, ShellNavigationStaysOnTheApp) {
  auto before = run->run_js("shell", "location.href = 'https://example.org/away'; "
                                     "await new Promise((r) => setTimeout(r, 500)); return location.href;");
  ASSERT_TRUE(before) << before.error();
  EXPECT_EQ(*before, "kelmapp://localhost/index.html");
}

TEST_F(Studio, TheShellPageSentToABlankPageComesBack) {
  WebKitWebView* shell_view = run->shell().view("shell");
  ASSERT_TRUE(run->run_js("shell", "window.kelmBeforeBlank = 1; return true;"));
  auto gone = run->run_js("shell", "setTimeout(() => { location.href = 'about:blank'; }, 0); return true;");
  ASSERT_TRUE(gone) << gone.error();
  // The blank page commits, then the studio's own page is back.
  ASSERT_TRUE(run->pump_until(
      [&] {
        const char* u = webkit_web_view_get_uri(shell_view);
        return u && std::string(u) == "about:blank";
      },
      std::chrono::seconds(5)));
  ASSERT_TRUE(run->pump_until(
      [&] {
        const char* u = webkit_web_view_get_uri(shell_view);
        return u && std::string(u) == "kelmapp://localhost/index.html" && !webkit_web_view_is_loading(shell_view);
      },
      std::chrono::seconds(10)));
  ASSERT_TRUE(run->wait_shell_started());
  auto page = run->run_js("shell",
                          "return {href: location.href, root: !!document.getElementById('root') && "
                          "document.getElementById('root').childElementCount > 0};");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ((*page)["href"], "kelmapp://localhost/index.html");
  EXPECT_TRUE((*page)["root"].get<bool>()) << page->dump();
  auto call = run->run_js("shell", invoke_js("asleep_count", "{}"));
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ((*call)["ok"], true) << call->dump();
  EXPECT_TRUE(run->save_screen("shell-back-from-blank"));
}

// ---- Stopping with a panel window open: a studio of its own, in a process of its own ----------------------------

constexpr const char* kStopPhase = "KELM_STOP_PHASE";

// The studio goes while its panel window's page has not answered the save asked at shutdown. The wind-down waits
// for that page and then for its window; it must not outlive the shell it waits with, nor end the program through
// the studio that went.
TEST(StudioStop, WithAPanelWindowWhosePageNeverSaves) {
  if (std::getenv(kStopPhase)) GTEST_SKIP() << "runs the phase, not inside it";
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("StudioStopPhase.*", {{kStopPhase, "1"}}), 0);
}

TEST(StudioStopPhase, StopsWithAPanelWindowOpen) {
  if (!std::getenv(kStopPhase)) GTEST_SKIP() << "run by StudioStop in a process of its own";
  auto* studio = new StudioRun();
  ASSERT_TRUE(studio->wait_loaded("shell"));
  auto opened = studio->run_js(
      "shell", invoke_js("panel_window_open",
                         "{key: 'wall', title: 'Class wall', target: {t: 'app', query: {own: 'wall', slug: 's1'}}}"));
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ((*opened)["ok"], true) << opened->dump();
  ASSERT_TRUE(studio->wait_loaded("own-app-wall"));
  // A page with no one listening for "own-flush".
  webkit_web_view_load_uri(studio->shell().view("own-app-wall"), "data:text/html,<p>busy</p>");
  ASSERT_TRUE(studio->wait_loaded("own-app-wall"));
  kelm::testing::stop_studio_then(studio);
  // Longer than the wind-down's waits for the page (4 s) and for its window (2.5 s).
  std::this_thread::sleep_for(std::chrono::seconds(7));
}

}  // namespace
