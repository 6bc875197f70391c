// The application menu: a menu bar of the application's windows built from the core's description, one action
// per command item (with its accelerator), the standard items done by the focused widget or the active window,
// and the same menu popped up in the studio window.
#include "platform/gtk/webshell_impl.h"
#include "platform/main_thread.h"

namespace kelm {

namespace {

// One action serves the standard items. The item's own name travels as the action's string target,
// as in "app.kelm-native::copy", so a new standard item needs no action of its own.
constexpr const char* kNativeAction = "kelm-native";

// Ties the name a menu item carries to the editing command WebKit runs for it.
struct EditingCommand {
  const char* name;
  const char* webkit;
};
constexpr EditingCommand kEditing[] = {
    {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"selectAll", WEBKIT_EDITING_COMMAND_SELECT_ALL},
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO}};

// This desktop has no application-wide hiding and no Services menu.
bool has_native(const std::string& name) {
  // The names refused here are left out while the menu is built. An unknown name passes, gets an
  // item, and does nothing when chosen, since run_native_menu_item matches no branch for it.
  return name != "hideOthers" && name != "showAll" && name != "services";
}

}  // namespace

// Acts on the application's active window, or on the studio window when none is active; with
// neither, the item does nothing.
void WebShell::run_native_menu_item(const std::string& name) {
  KELM_ASSERT_MAIN_THREAD();
  GtkWindow* active = app_ ? gtk_application_get_active_window(app_) : nullptr;
  if (!active) active = window("studio");
  if (!active) return;
  for (const auto& e : kEditing)
    if (name == e.name) {
      // An editing name ends here even when the focus is not a web view, so it never reaches the
      // window commands below.
      GtkWidget* focus = gtk_window_get_focus(active);
      if (focus && WEBKIT_IS_WEB_VIEW(focus)) webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), e.webkit);
      return;
    }
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(active));
  // A window without a GdkWindow yet counts as neither maximized nor fullscreen, so "zoom"
  // maximizes it and "fullscreen" enters fullscreen.
  GdkWindowState state = gw ? gdk_window_get_state(gw) : GdkWindowState{};
  if (name == "minimize")
    gtk_window_iconify(active);
  else if (name == "zoom")
    (state & GDK_WINDOW_STATE_MAXIMIZED) ? gtk_window_unmaximize(active) : gtk_window_maximize(active);
  else if (name == "fullscreen")
    (state & GDK_WINDOW_STATE_FULLSCREEN) ? gtk_window_unfullscreen(active) : gtk_window_fullscreen(active);
  else if (name == "closeWindow")
    gtk_window_close(active);
  else if (name == "hide") {
    if (GtkWindow* studio = window("studio")) gtk_window_iconify(studio);
  } else if (name == "quit") {
    // The studio window's own close: its page is asked, then the normal shutdown runs.
    if (GtkWindow* studio = window("studio")) gtk_window_close(studio);
  }
}

// Builds the new submenus and actions beside the old ones, then swaps them in and returns the
// handle that the other menu calls must present. Calling it before the application and its menu
// model exist changes nothing and returns an error.
std::expected<std::uint64_t, std::string> WebShell::install_app_menu(const std::vector<SubmenuSpec>& menu) {
  KELM_ASSERT_MAIN_THREAD();
  if (!app_ || !menu_) return std::unexpected(std::string("the application has no windows yet"));
  GActionMap* actions = G_ACTION_MAP(app_);
  // Added on the first install and kept by later ones: it is not listed in menu_actions_, so the
  // cleanup below leaves it alone.
  if (!g_action_map_lookup_action(actions, kNativeAction)) {
    GSimpleAction* native = g_simple_action_new(kNativeAction, G_VARIANT_TYPE_STRING);
    g_signal_connect(native, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* v, gpointer self) {
                       static_cast<WebShell*>(self)->run_native_menu_item(g_variant_get_string(v, nullptr));
                     }),
                     this);
    g_action_map_add_action(actions, G_ACTION(native));
    g_object_unref(native);
  }
  // The handle is part of each command's action name, so new and old actions can sit in the same
  // map until the old ones are removed.
  std::uint64_t handle = menu_handle_ + 1;
  // A command's position here is its index for set_menu_item_enabled. It runs on across submenus
  // and skips separators and native items: open, separator, copy (native), save gives open 0 and
  // save 1.
  std::vector<std::string> names;
  std::vector<GRef<GMenu>> submenus;
  for (const auto& sub : menu) {
    auto submenu = GRef<GMenu>::adopt(g_menu_new());
    auto section = GRef<GMenu>::adopt(g_menu_new());
    // Moves the items gathered so far into the submenu and starts a fresh section. An empty
    // section is dropped, so leading, doubled or trailing separators leave no trace.
    auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0) return;
      g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
      section = GRef<GMenu>::adopt(g_menu_new());
    };
    for (const auto& item : sub.items) {
      switch (item.kind) {
        case MenuItemSpec::Kind::separator:
          close_section();
          break;
        case MenuItemSpec::Kind::native: {
          if (!has_native(item.name)) break;
          std::string detailed = std::string("app.") + kNativeAction + "::" + item.name;
          g_menu_append(section.get(), item.label.c_str(), detailed.c_str());
          break;
        }
        case MenuItemSpec::Kind::command: {
          // With handle 3, the first command becomes "kelm-menu-3-0" and the next "kelm-menu-3-1".
          std::string name = "kelm-menu-" + std::to_string(handle) + "-" + std::to_string(names.size());
          GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
          g_simple_action_set_enabled(action, item.enabled);
          // This copy belongs to the signal connection, which frees it when the handler is
          // disconnected or the action is finalized.
          auto* id = new std::string(item.id);
          g_signal_connect_data(
              action, "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer data) {
                auto* shell = static_cast<WebShell*>(g_object_get_data(G_OBJECT(a), "kelm-shell"));
                std::function<void(const std::string&)> handler;
                {
                  // The handler is copied under the lock and called after it is released, so it
                  // may itself call shell methods that take registry_lock_.
                  std::lock_guard l(shell->registry_lock_);
                  handler = shell->menu_handler_;
                }
                if (handler) handler(*static_cast<std::string*>(data));
              }),
              id, +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags{});
          // The signal's data slot already carries the id, so the shell travels on the action, set
          // before the action can be reached through the map.
          g_object_set_data(G_OBJECT(action), "kelm-shell", this);
          g_action_map_add_action(actions, G_ACTION(action));
          g_object_unref(action);
          std::string detailed = "app." + name;
          g_menu_append(section.get(), item.label.c_str(), detailed.c_str());
          if (!item.accel.empty()) {
            const char* accels[] = {item.accel.c_str(), nullptr};
            gtk_application_set_accels_for_action(app_, detailed.c_str(), accels);
          }
          names.push_back(name);
          break;
        }
      }
    }
    close_section();
    submenus.push_back(submenu);
  }
  // The model object stays the same and is only refilled, so whatever displays it follows the
  // change.
  g_menu_remove_all(menu_.get());
  for (std::size_t i = 0; i < submenus.size(); ++i)
    g_menu_append_submenu(menu_.get(), menu[i].label.c_str(), G_MENU_MODEL(submenus[i].get()));
  // The previous menu's actions and accelerators go with it.
  const char* none[] = {nullptr};
  for (const auto& old : menu_actions_) {
    // Accelerators are kept by the application under the action's name, so removing the action
    // alone would leave them behind.
    gtk_application_set_accels_for_action(app_, ("app." + old).c_str(), none);
    g_action_map_remove_action(actions, old.c_str());
  }
  menu_handle_ = handle;
  menu_actions_ = std::move(names);
  return handle;
}

// A stale handle or an index past the last command is ignored, so a late call for a replaced menu
// cannot touch the current one.
void WebShell::set_menu_item_enabled(std::uint64_t menu, std::size_t index, bool on) {
  KELM_ASSERT_MAIN_THREAD();
  if (!app_ || menu != menu_handle_ || index >= menu_actions_.size()) return;
  if (GAction* a = g_action_map_lookup_action(G_ACTION_MAP(app_), menu_actions_[index].c_str()))
    g_simple_action_set_enabled(G_SIMPLE_ACTION(a), on);
}

// Takes x and y relative to the studio window's content and calls done once, with an error if the
// handle is not the current menu's.
void WebShell::popup_app_menu(std::uint64_t menu, double x, double y,
                              std::function<void(std::expected<void, std::string>)> done) {
  KELM_ASSERT_MAIN_THREAD();
  GtkWindow* studio = window("studio");
  if (!studio || !menu_ || menu == 0 || menu != menu_handle_) return done(std::unexpected(std::string("no menu yet")));
  GtkWidget* content = nullptr;
  {
    std::lock_guard l(registry_lock_);
    content = overlays_[studio];
  }
  // Fractions are cut off, so 10.9 becomes 10. With no content widget recorded, the point is used
  // as the window's own.
  int tx = static_cast<int>(x), ty = static_cast<int>(y);
  if (content) gtk_widget_translate_coordinates(content, GTK_WIDGET(studio), tx, ty, &tx, &ty);
  GtkWidget* popup = gtk_menu_new_from_model(G_MENU_MODEL(menu_.get()));
  gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(studio), nullptr);
  g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* m, gpointer) {
                     // Destroyed once the chosen item's action has run.
                     g_idle_add(
                         +[](gpointer w) -> gboolean {
                           gtk_widget_destroy(GTK_WIDGET(w));
                           return G_SOURCE_REMOVE;
                         },
                         m);
                   }),
                   nullptr);
  // The menu's top left corner is placed on the top left of this one-pixel rectangle.
  GdkRectangle at{tx, ty, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(popup), gtk_widget_get_window(GTK_WIDGET(studio)), &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  // Without a pointer to grab the menu cannot open.
  if (!gtk_widget_get_visible(popup)) gtk_widget_destroy(popup);
  // Answered now that the menu is up: it stays open as long as the person keeps it, and a menu here does not hold
  // the loop, so nothing waits for it to close.
  done({});
}

// Commands look the handler up when chosen, so a new one also serves the menu already installed,
// and an empty one makes its commands do nothing.
void WebShell::set_menu_handler(std::function<void(const std::string& id)> handler) {
  std::lock_guard l(registry_lock_);
  menu_handler_ = std::move(handler);
}

}  // namespace kelm
