#pragma once
// Panes: course pages laid beside the lesson room's own screen, each a child view at the rectangle the page
// reserves for it.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/studio.h"
#include "platform/url.h"
#include "servers/server_list.h"

namespace kelm {

struct PaneSpec {
  std::string key;
  std::string url;
  double x = 0, y = 0, width = 0, height = 0;
};

inline constexpr std::string_view kBadPaneName = "bad pane name";
inline constexpr std::string_view kPaneNotOpen = "pane not open";

// "pane-{env}-{key}" for a key of 1 to 80 bytes of a-z, 0-9 and '-'; else kBadPaneName.
std::expected<std::string, std::string> pane_label(const Environment& env, std::string_view key);
// A lesson page in a "-lessons" pane that carries studio=1 gets stage=1 after it (unless it has a stage pair).
// The label of the open pane `key` of the current environment: "bad pane name" or "pane not open" else. A pane that
// the idle sweeper closed is not open.
std::expected<std::string, std::string> open_pane_label(Studio& studio, std::string_view key);
url::Url lesson_pane_url(std::string_view key, url::Url address);

namespace args {
// A list of panes: objects with key, url, x, y, width, height, or arrays of those six values.
template <>
std::expected<std::vector<PaneSpec>, std::string> read<std::vector<PaneSpec>>(const Call& call, std::string_view arg);
}  // namespace args

rt::Awaitable<std::expected<void, std::string>> show_panes(Studio& studio, std::vector<PaneSpec> panes);

// show_panes, pane_nav.
void register_panes_commands(Commands& c);

}  // namespace kelm
