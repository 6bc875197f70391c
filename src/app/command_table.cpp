#include "app/command_table.h"

#include "app/environment_switching.h"
#include "app/setup.h"
#include "core/watchdog.h"

#include "core/errlog/errlog.h"
#include "core/studio.h"
#include "coursework/course_projects.h"
#include "coursework/desk_snapshots.h"
#include "coursework/easel_store.h"
#include "coursework/easel_versions.h"
#include "coursework/exports.h"
#include "coursework/ideas_store.h"
#include "coursework/lab_files.h"
#include "coursework/room_file.h"
#include "coursework/shelf_store.h"
#include "coursework/sketchbook_push.h"
#include "library/open_package.h"
#include "platform/try.h"
#include "servers/server_list.h"
#include "servers/studio_state.h"
#include "signin/api_client.h"
#include "signin/clips.h"
#include "signin/course_assistant.h"
#include "signin/sign_out.h"
#include "signin/signin.h"
#include "stores/ai_help.h"
#include "stores/caught_moments.h"
#include "stores/companion_pages.h"
#include "stores/outbox.h"
#include "stores/store_kit.h"
#include "system/companion_lock.h"
#include "system/media_state.h"
#include "system/notifications.h"
#include "system/updates.h"
#include "windows/app_menu.h"
#include "windows/child_views.h"
#include "windows/desk_pictures.h"
#include "windows/pane_scripts.h"
#include "windows/panel_windows.h"
#include "windows/panes.h"
#include "windows/sealed_views.h"
#include "windows/shell_operations.h"
#include "windows/site_language.h"

namespace kelm {

namespace {

// The signed-in person in an environment of the server list, through the sign-in's own state.
rt::Awaitable<Result<std::string>> signed_in_user_name(const Call& call, std::string env) {
  auto auth = CO_TRY(state<Auth>(call, "auth"));
  Environment e = environment_for_setting(env);
  if (e.id != env) co_return fail(kSignedOut);
  co_return co_await current_user(*auth, std::move(e));
}

// Where the personal stores and the course work find the environment, the signed-in person and the time.
StoreSources store_sources() {
  return StoreSources{
      .environment = [](Studio& studio) { return current_environment_id(studio.settings.get()); },
      .signed_in_user = signed_in_user_name,
      .now = system_wall_clock,
  };
}

}  // namespace

// What a sign-out runs of the other modules, one field each: a step named twice does not compile.
SignOutSteps studio_sign_out_steps() {
  return SignOutSteps{
      .wind_down = [] { return close_panel_windows(WindDown::sign_out); },
      .close_package_windows =
          [] {
            if (auto packages = states().find<Packages>()) close_package_windows(shell(), *packages, std::nullopt);
          },
      .close_sealed_panels =
          [] {
            if (Shell* sh = shell()) close_panels_and_sealed_views(*sh, "studio");
          },
      .forget_tool_storage =
          [](bool close_windows) {
            if (auto packages = states().find<Packages>()) forget_storage(shell(), *packages, close_windows);
          },
      // The sealed views' windows, their website data stores (sealed-stores/) and the sealed-profiles folder.
      .reset_sealed_profiles =
          [](bool close_windows) {
            reset_sealed_profiles(close_windows ? std::optional<std::string>("studio") : std::nullopt);
          },
  };
}

namespace {

Commands build_command_table() {
  const StoreSources sources = store_sources();
  Commands c;
  register_studio_commands(c);
  register_shell_operation_commands(c);
  register_studio_state_commands(c);
  register_watchdog_commands(c);
  register_site_language_commands(c);
  register_sealed_commands(c, sources.signed_in_user);
  register_panel_window_commands(c, sources.signed_in_user);
  register_errlog_commands(c);
  register_child_view_commands(c);
  register_environment_switching_commands(c);
  register_panes_commands(c);
  register_server_list_commands(c);
  register_caught_commands(c, sources);
  register_outbox_commands(c, sources);
  register_account_commands(c, sources);
  register_projects_commands(c, sources);
  register_auth_commands(c);
  register_api_client_commands(c);
  register_course_assistant_commands(c);
  register_sign_out_commands(c, studio_sign_out_steps());
  register_qovi_commands(c, sources);
  register_aihelp_commands(c, sources);
  register_sketchbook_commands(c);
  register_course_projects_commands(c);
  register_notify_commands(c);
  register_lock_commands(c);
  register_media_commands(c);
  // Updates.
  register_update_commands(c);
  // Application menu
  register_app_menu_commands(c);
  // ideas of a room, and the room as one file
  register_ideas_commands(c, sources);
  register_room_file_commands(c, sources);
  // Pane scripting, lesson control, snapshots, desk pictures and clips
  register_pane_script_commands(c);
  register_desk_picture_commands(c, DeskSources{.signed_in_user = signed_in_user_name});
  register_clip_commands(c);
  register_desk_snapshot_commands(c, sources);
  // Shelf, room files, exports and lab files.
  register_shelf_commands(c, sources);
  register_export_commands(c);
  register_lab_commands(c, sources);
  // The tool library.
  register_library_commands(c);
  return c;
}

}  // namespace

const Commands& command_table() {
  static const Commands table = build_command_table();
  return table;
}

}  // namespace kelm
