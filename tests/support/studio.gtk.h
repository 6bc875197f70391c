#pragma once
// Runs the real studio in the test process under the test's X server: the same context, shell and setup step
// as the shipped program, with the test driving the main loop.
#include <gtk/gtk.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/studio_app.h"
#include "support/tempdir.h"

namespace kelm::testing {

// The page script that calls a command through the invoke channel and answers {ok, value|error}
// (or {timeout: true} after 15 s).
std::string invoke_script(const std::string& cmd, const std::string& args_json);

// The page script that calls `cmd` `count` times through the invoke channel, 250 calls at a time, with the arguments
// that the script function `args_of` (given i from 0, and the start time `now` in ms) returns; it answers how many
// calls succeeded.
std::string batched_calls_script(const std::string& cmd, int count, const std::string& args_of);

// Presses a key with a modifier held, for real, through XTest (the arguments are X keysyms, XK_Alt_L and the like).
void press_chord(unsigned long modifier, unsigned long key);

// The menu bar inside a window's widgets, if it shows one.
GtkMenuShell* find_menu_bar(GtkWidget* w);
// The item of a menu shell whose label starts with the text, if there is one.
GtkWidget* menu_item(GtkMenuShell* shell, const std::string& starts);

// Runs this test program again in a new process with only `gtest_filter`'s tests, `env` added to its environment;
// answers the exit status (-1 when it could not start). A studio opened again on the same home folder is a new
// process, as it is for the person: one studio per process.
int run_tests_in_new_process(const std::string& gtest_filter,
                             const std::vector<std::pair<std::string, std::string>>& env);

class StudioRun {
 public:
  StudioRun();
  // Opens the studio on an existing home folder (kept when the run ends), as a studio started again finds it.
  explicit StudioRun(const std::filesystem::path& home);
  ~StudioRun();
  WebShell& shell() { return app_->shell(); }
  StudioApp& app() { return *app_; }
  const std::filesystem::path& home() const { return home_path_; }
  // Adds a script that runs in the view's page (main world) before the page's own scripts, from its next load on.
  bool add_page_start_script(const std::string& label, const std::string& source);

  // Iterates the main loop until `done` answers true or the limit passes; answers `done()`.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
  void pump_for(std::chrono::milliseconds d);
  // Runs an async function body in a view's page (main world) and answers its value as JSON.
  std::expected<Json, std::string> run_js(const std::string& label, const std::string& body,
                                          std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Writes what the view shows as a PNG file (after two animation frames, so the picture is current).
  bool save_png(const std::string& label, const std::filesystem::path& file);
  // Saves what the view shows as <name>.png in the screens folder ($KELM_SCREENSHOT_DIR, else build/screens).
  bool save_screen(const std::string& name, const std::string& label = "shell");
  // Saves a window as the screen shows it, its open menus included, as <name>.png in the screens folder.
  bool save_window_screen(const std::string& name, const std::string& window = "studio");
  // Waits until the shell page has started (read the studio's state, drawn its frame and put its listeners on) and
  // has the window's final layout; from then on it reports the content rectangle only when its layout changes.
  bool wait_shell_started(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Loads the shell page again (at the address's `hash`, when given), as the studio does when it starts, and waits
  // until the new page has started.
  bool restart_shell_page(const std::string& hash = "", std::chrono::milliseconds limit = std::chrono::seconds(40));
  // Waits until the view has finished loading a page.
  bool wait_loaded(const std::string& label, std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  void start();
  std::optional<TempDir> own_home_;
  std::filesystem::path home_path_;
  std::unique_ptr<StudioApp> app_;
};

// A GUI suite's end: the studio stops first, then the doubles it talked to go, in the order given; every pointer is
// left null. The core outlives the studio's window in the test process and may still call, so a server among the
// doubles stops answering before any of them goes: no route runs on a service already deleted.
template <typename... Double>
void stop_studio_then(StudioRun*& run, Double*&... doubles) {
  delete run;
  run = nullptr;
  (
      [](auto* d) {
        if constexpr (requires { d->stop(); })
          if (d) d->stop();
      }(doubles),
      ...);
  ((delete doubles, doubles = nullptr), ...);
}

}  // namespace kelm::testing
