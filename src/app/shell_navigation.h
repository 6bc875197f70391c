#pragma once
// What the studio window's own view may show.
#include <functional>
#include <string>
#include <string_view>

namespace kelm {

// Decides a navigation of the shell view: the app's own pages, data: and blob:, about:, the video-embed host's
// /embed/ pages and the site's /kelm-player/ page load; everything else is cancelled, and http(s) addresses are
// handed to the system opener through `open`.
bool shell_navigation_filter(std::string_view url, const std::function<void(const std::string&)>& open);

// Decides the address the shell view's main frame has committed to. The filter lets about: through for the page's
// frames; the main frame on about:blank would leave the studio window blank, so it is refused there.
bool shell_main_frame_filter(std::string_view url);

}  // namespace kelm
