#pragma once
// What plays in a lesson, as the pages report it for the desktop's media controls.
#include <optional>
#include <string>

#include "core/commands.h"

namespace kelm {

struct MediaNow {
  std::string title;
  std::string course;
  bool playing = false;
  bool next = false;
  bool previous = false;
};

void register_media_commands(Commands& c);

namespace args {
// null or a MediaNow as {title, course, playing, next, previous} (other keys ignored) or a list of those five.
template <>
std::expected<std::optional<MediaNow>, std::string> read<std::optional<MediaNow>>(const Call& c, std::string_view key);
}  // namespace args

}  // namespace kelm
