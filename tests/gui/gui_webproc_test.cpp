// Web processes of the real studio's views under Xvfb: a crashed shell page comes back, a page that keeps crashing
// gives way to the crash page, and an idle hidden view loses its web process until it is shown again.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>

#include "core/errlog/errlog.h"
#include "core/watchdog.h"
#include "support/studio.gtk.h"
#include "windows/child_views.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

StudioRun* run = nullptr;

// The WebKit web processes started by this process.
std::set<int> web_processes() {
  std::set<int> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(WebKitWebProces") == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    std::istringstream rest(stat.substr(close + 2));
    rest >> state >> ppid;
    if (ppid == getpid() && state != 'Z') out.insert(std::stoi(name));
  }
  return out;
}

bool shell_page_is_up() {
  auto r = run->run_js("shell", "return !!document.getElementById('root') && location.href;", std::chrono::seconds(2));
  return r && *r == "kelmapp://localhost/index.html";
}

int asleep_count() {
  auto r = run->run_js("shell", kelm::testing::invoke_script("asleep_count", "{}"));
  return r && (*r)["ok"] == true ? (*r)["value"].get<int>() : -1;
}

class WebProcesses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!run) run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
  }
  // The studio stops before the process ends, not while the process tears itself down.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run); }
};

// Runs first: the crash test leaves the crash page in the shell view.
TEST_F(WebProcesses, AnIdleHiddenPaneSleepsWithoutItsProcessAndWakesAtItsLastAddress) {
  const std::string label = "pane-production-board";
  ChildViewSpec spec;
  spec.label = label;
  spec.url = "data:text/html,<p id=x>first</p>";
  spec.rect = {100, 100, 400, 300};
  ASSERT_TRUE(run->shell().create_child_view(spec));
  ASSERT_TRUE(run->wait_loaded(label));
  ASSERT_TRUE(run->shell().load(label, "data:text/html,<p id=x>second</p>"));
  ASSERT_TRUE(run->pump_until([&] {
    auto r = run->run_js(label, "return document.getElementById('x')?.textContent;", std::chrono::seconds(2));
    return r && *r == "second";
  }));
  auto studio = states().find<kelm::Studio>();
  ASSERT_TRUE(studio);
  mark_shown_webviews(*studio, {label});
  std::size_t with_pane = web_processes().size();
  ASSERT_TRUE(run->shell().hide_view(label));
  mark_shown_webviews(*studio, {});
  studio->view_hidden_since.with([&](auto& hidden) { hidden[label] -= std::chrono::minutes(5); });
  SweeperHost host;
  sweep_idle_views(*studio, false, SweeperTimings{}, host);
  EXPECT_TRUE(run->pump_until([&] { return web_processes().size() == with_pane - 1; }))
      << web_processes().size() << " of " << with_pane;
  EXPECT_EQ(asleep_count(), 1);

  mark_shown_webviews(*studio, {label});
  ASSERT_TRUE(run->shell().show_view(label));
  EXPECT_TRUE(run->pump_until([&] {
    auto r = run->run_js(label, "return document.getElementById('x')?.textContent;", std::chrono::seconds(2));
    return r && *r == "second";
  }));
  EXPECT_EQ(web_processes().size(), with_pane);
  EXPECT_EQ(asleep_count(), 0);
  run->shell().close_view(label);
  run->pump_for(std::chrono::milliseconds(200));
}

TEST_F(WebProcesses, AKilledShellPageComesBackAndAPageThatKeepsCrashingShowsTheCrashPage) {
  auto kill_shell_process = [] {
    // Only the shell view is open, so its web process is among these (a spare one may be too).
    auto before = web_processes();
    ASSERT_FALSE(before.empty());
    for (int pid : before) ::kill(pid, SIGKILL);
  };
  std::size_t logged_before = 0;
  if (auto target = error_log_target()) logged_before = read_error_log(target->dir).size();

  kill_shell_process();
  ASSERT_TRUE(run->pump_until([] { return shell_page_is_up(); }, std::chrono::seconds(30)));
  EXPECT_EQ(asleep_count(), 0) << "the page answers calls again";
  auto target = error_log_target();
  ASSERT_TRUE(target);
  auto logged = read_error_log(target->dir);
  ASSERT_EQ(logged.size(), logged_before + 1);
  EXPECT_EQ(logged[0].msg, "The web process of view shell crashed");

  std::string restarted_window;
  run->shell().set_restart([&](const std::string& window) { restarted_window = window; });
  kill_shell_process();
  ASSERT_TRUE(run->pump_until([] { return shell_page_is_up(); }, std::chrono::seconds(30)));
  kill_shell_process();
  ASSERT_TRUE(run->pump_until(
      [] {
        auto r = run->run_js("shell", "return location.href + ' ' + document.body.innerText;", std::chrono::seconds(2));
        return r && r->get<std::string>().starts_with("kelmapp://localhost/crashed.html");
      },
      std::chrono::seconds(30)));
  auto text = run->run_js("shell", "return document.body.innerText;");
  ASSERT_TRUE(text);
  EXPECT_NE(text->get<std::string>().find("crashed 3 times within a minute"), std::string::npos) << *text;
  EXPECT_TRUE(run->save_screen("crash-page"));
  EXPECT_EQ(read_error_log(target->dir).size(), logged_before + 3);

  // The page has no script; its button is a plain form the shell answers.
  ASSERT_TRUE(run->run_js("shell", "document.getElementById('restart').click(); return 1;"));
  EXPECT_TRUE(run->pump_until([&] { return !restarted_window.empty(); }));
  EXPECT_EQ(restarted_window, "studio");
}

}  // namespace
