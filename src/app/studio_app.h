#pragma once
// The studio application on the GTK shell (start-up and the setup step's window work).
#include <memory>

#include "core/studio.h"
#include "platform/assets.h"
#include "platform/webshell.h"
#include "windows/placements.h"

namespace kelm {

// The fixed description of the application the shell needs before it starts.
struct AppContext {
  assets::AssetTable assets;
  std::string policy;
  // Settings of the shell's facilities, keyed by facility: {"updater": {endpoints, pubkey, windows}}.
  Json plugins;
};

AppContext build_app_context(assets::EmbeddedTable table);
// Makes the context on a thread with an 8 MiB stack and waits for it.
std::unique_ptr<AppContext> make_app_context_on_thread();

class StudioApp {
 public:
  StudioApp(std::unique_ptr<AppContext> context, bool automation = false);
  ~StudioApp();
  int run();
  // Registers and activates the application without running its loop; the caller iterates the main context.
  void start_for_test();
  WebShell& shell() { return *shell_; }
  GtkApplication* gtk_app() { return app_.get(); }

 private:
  std::expected<void, std::string> app_setup();
  void window_event_handler(const std::string& window, WindowEventKind kind);
  void hand_views_to_webdriver();
  void start_shell_page();
  void install_notices();

  std::unique_ptr<AppContext> context_;
  std::unique_ptr<WebShell> shell_;
  GRef<GtkApplication> app_;
  bool set_up_ = false;
  std::shared_ptr<class WindowOps> studio_ops_;
  int exit_code_ = 0;
};

int app_main(bool automation = false);

}  // namespace kelm
