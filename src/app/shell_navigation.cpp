#include "app/shell_navigation.h"

#include "platform/buildconfig.h"
#include "platform/url.h"

namespace kelm {

bool shell_navigation_filter(std::string_view address, const std::function<void(const std::string&)>& open) {
  auto u = url::parse(address);
  if (!u) return false;
  const std::string& scheme = u->scheme;
  std::string host = u->hostname();
  std::string path = u->pathname();
  bool default_port = !u->port.has_value();

  if (scheme == "data" || scheme == "blob" || scheme == "about") return true;
  // The app's own pages: the whole origin must match, so an http page on the same host never gets in.
  if (scheme == build::kAppScheme && host == build::kAppHost && default_port) return true;
  if (scheme == "https" && host == build::kVideoEmbedHost && path.starts_with("/embed/")) return true;
  if (scheme == "https" && host == build::kSiteHost && default_port && path == "/kelm-player/" && !u->fragment)
    return true;
  if ((scheme == "http" || scheme == "https") && open) open(std::string(address));
  return false;
}

bool shell_main_frame_filter(std::string_view address) {
  auto u = url::parse(address);
  return u && u->scheme != "about";
}

}  // namespace kelm
