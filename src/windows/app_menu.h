#pragma once
// The application menu built from the shell page's model: a GTK menu bar in the studio window (F10 opens it), the
// page's command items with their accelerators, their enabled states, the same menu popped up on request, and
// every chosen command item handed back to the shell page as "menu-cmd".
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/guarded.h"
#include "platform/shell.h"

namespace kelm {

// The shared state: the installed menu's command items by id (their index among the command items) and the menu.
struct AppMenu {
  Guarded<std::map<std::string, std::size_t>> items;
  Guarded<std::optional<std::uint64_t>> menu;
};

// 1 to 32 bytes of a-z and '-'.
bool is_menu_item_id(std::string_view id);
// "Cmd+Comma", "ctrl+shift+k", "F11" as a GTK accelerator ("<Primary>comma"); none when it does not parse.
std::optional<std::string> parse_accelerator(std::string_view text);

// The model read whole: a failure is the JSON reader's reason.
std::expected<std::vector<SubmenuSpec>, std::string> read_menu_model(const Json& model);

// Forwards a chosen item's id to the shell page as "menu-cmd"; ids outside the rule are dropped.
void menu_cmd_forwarder(const std::string& id);

// set_app_menu, app_menu_state, app_menu_popup.
void register_app_menu_commands(Commands& c);

}  // namespace kelm
