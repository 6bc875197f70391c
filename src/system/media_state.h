#pragma once
// What plays in a lesson, as the pages report it for the desktop's media controls.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/commands.h"
#include "platform/media_keys.h"

namespace kelm {

struct MediaNow {
  std::string title;
  std::string course;
  bool playing = false;
  bool next = false;
  bool previous = false;
};

// The media-controls state: the desktop's controls, null where there are none to show the report on.
struct MediaControls {
  std::shared_ptr<media_keys::Controls> controls;
};

// Made at setup: the controls on the session bus, each key reaching the pages as "media-key".
std::shared_ptr<MediaControls> make_media_controls(std::function<void(const std::string& event, const Json& payload)> emit_all,
                                                   std::string bus_address = {});

void register_media_commands(Commands& c);

namespace args {
// null or a MediaNow as {title, course, playing, next, previous} (other keys ignored) or a list of those five.
template <>
std::expected<std::optional<MediaNow>, std::string> read<std::optional<MediaNow>>(const Call& c, std::string_view key);
}  // namespace args

}  // namespace kelm
