#include "app/setup.h"

#include <array>
#include <thread>

#include "app/environment_switching.h"
#include "core/errlog/errlog.h"
#include "core/leftover_temp_files.h"
#include "core/watchdog.h"
#include "library/library_state.h"
#include "platform/buildconfig.h"
#include "platform/install_folder.h"
#include "platform/paths.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "system/companion_lock.h"
#include "system/updates.h"
#include "windows/app_menu.h"
#include "windows/panel_windows.h"
#include "windows/sealed_views.h"

namespace kelm {

void clear_snapshots(const std::filesystem::path& cache_dir) {
  std::error_code ec;
  // A link in the folder's place goes itself: the files of whatever it points at are not the studio's to delete.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(cache_dir / "snapshots", ec))) {
    (void)paths::remove_in_place(cache_dir, "snapshots");
    return;
  }
  for (std::filesystem::directory_iterator it(cache_dir / "snapshots", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (std::filesystem::is_regular_file(it->path(), e2)) std::filesystem::remove(it->path(), e2);
  }
}

namespace {

struct LanguageScript {
  std::string_view language, name, script, debian_package;
};
constexpr LanguageScript kLanguageScripts[] = {{"en", "English", "Latin", "fonts-dejavu-core"},
                                               {"hi", "Hindi", "Devanagari", "fonts-lohit-deva"},
                                               {"ta", "Tamil", "Tamil", "fonts-lohit-taml"},
                                               {"te", "Telugu", "Telugu", "fonts-lohit-telu"}};

}  // namespace

std::optional<std::string> missing_script_font_line(std::string_view language,
                                                    const std::function<bool(std::string_view)>& language_has_font) {
  for (const auto& l : kLanguageScripts) {
    if (l.language != language) continue;
    if (language_has_font(language)) return std::nullopt;
    return "No system font draws the " + std::string(l.script) + " script of " + std::string(l.name) +
           ", the studio's language: the menu bar, window titles, file choosers, dialogs and notifications show " +
           "boxes in place of its letters until one is installed (on Debian: " + std::string(l.debian_package) + ")";
  }
  return std::nullopt;
}

void clear_shared_computer(const AppRoots& roots) {
  if (roots.data) {
    start_profile_folder_removal(*roots.data / "library-profiles");
    start_profile_folder_removal(*roots.data / "sealed-profiles");
  }
  // The sealed systems' stores go too (they are the window system's, found through the shell).
  spawn_data_store_removal();
  forget_local_data(roots, true);
  finish_pending_website_clear(roots);
}

std::shared_ptr<Studio> setup_core_state(SetupInputs inputs) {
  (void)keychain_service();
  Settings settings = read_settings();
  states().manage(make_system_auth());
  states().manage(std::make_shared<Pending>());
  states().manage(std::make_shared<Updater>(Updater{
      .settings = updater_settings_from(inputs.updater, build::kVersion),
      .install_folder = install::running_install_folder(),
      .feed_client = &http::build_descriptor_client(),
      .download_client = &build_download_client(),
      .flush_panel_windows = [] { return close_panel_windows(WindDown::update_install); },
      .restart = std::move(inputs.restart),
  }));
  states().manage(std::make_shared<AppMenu>());
  states().manage(std::make_shared<Packages>());
  if (settings.shared_on()) clear_shared_computer(live_app_roots());
  states().manage(std::make_shared<CompanionLock>(CompanionLock{owner::polkit_owner_check()}));
  if (auto cache = paths::app_cache_dir()) clear_snapshots(*cache);
  load_server_list_at_setup();
  // An environment that is no longer listed leaves the setting as it is; the log goes to the first environment.
  set_error_log_target(current_environment_id(settings));
  // The page brings its own fonts; everything the toolkit draws needs one of the system's.
  if (settings.language && inputs.language_has_font)
    if (auto line = missing_script_font_line(*settings.language, inputs.language_has_font))
      errlog_core(*line, "fonts", "");
  auto studio = std::make_shared<Studio>();
  studio->settings.set(std::move(settings));
  states().manage(studio);
  if (read_servers_switch()) spawn_servers_check();
  // A writer killed mid-write leaves its temporary file beside the target (an Easel one can be 60 MB). The walk
  // may take a while in a large data folder, so it runs beside the start-up.
  std::thread([roots = std::array{paths::app_config_dir(), paths::app_data_dir(), paths::app_cache_dir()}] {
    for (const auto& root : roots)
      if (root) remove_leftover_temp_files(*root);
  }).detach();
  return states().find<Studio>();
}

}  // namespace kelm
