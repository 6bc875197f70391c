#include "windows/panel_windows.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/shell.h"
#include "windows/sealed_views.h"

namespace kelm {

bool is_panel_key(std::string_view key) {
  if (key.size() > 60) return false;
  auto colon = key.find(':');
  std::string_view kind = key.substr(0, colon);
  static constexpr std::string_view kinds[] = {"crit",   "wall",   "tool",    "easel",
                                               "handin", "sealed", "lecture", "timetable"};
  if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) return false;
  // The id after the first ':' follows the sealed-id rule, so a second ':' is refused.
  return colon == std::string_view::npos || is_sealed_id(key.substr(colon + 1));
}

void register_panel_window_commands(Commands& c) {
  using namespace cmd;
  c.quick("panel_window_close", reads(arg<std::string>("key")), [](const std::string& key) -> Result<void> {
    if (!is_panel_key(key)) return fail("not a panel");
    std::string suffix = "-" + key;
    std::replace(suffix.begin(), suffix.end(), ':', '-');
    if (Shell* sh = shell())
      for (const auto& label : sh->window_labels())
        if (label.starts_with("own-") && label.ends_with(suffix)) (void)sh->request_close_window(label);
    return {};
  });
}

}  // namespace kelm
