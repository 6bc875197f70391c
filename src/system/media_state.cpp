/*
 * Carries a lesson's playback report from the pages to the desktop's media controls, and key
 * presses back to the pages. Both directions meet in the shared MediaControls, whose controls take
 * the key callback at setup and each report from the media_state command. The specialised `read`
 * checks the report's JSON first, so the command sees a complete MediaNow or none.
 */
#include "system/media_state.h"

#include <array>
#include "platform/try.h"

namespace kelm {

std::shared_ptr<MediaControls> make_media_controls(
    std::function<void(const std::string& event, const Json& payload)> emit_all, std::string bus_address) {
  auto on_key = [emit_all = std::move(emit_all)](std::string key) {
    if (emit_all) emit_all("media-key", Json(std::move(key)));
  };
  return std::make_shared<MediaControls>(
      MediaControls{std::make_shared<media_keys::Controls>(std::move(on_key), std::move(bus_address))});
}

void register_media_commands(Commands& c) {
  using namespace cmd;
  c.quick("media_state", reads(shared<MediaControls>("media"), arg<std::optional<MediaNow>>("now")),
          [](MediaControls& media, const std::optional<MediaNow>& now) -> Result<void> {
            // Without controls the report is dropped and the command still succeeds.
            if (!media.controls) return {};
            if (!now) {
              media.controls->show(std::nullopt);
              return {};
            }
            media.controls->show(media_keys::NowPlaying{now->title, now->course, now->playing, now->next, now->previous});
            return {};
          });
}

namespace args {

template <>
std::expected<std::optional<MediaNow>, std::string> read<std::optional<MediaNow>>(const Call& c, std::string_view key) {
  auto value = TRY(read<std::optional<Json>>(c, key));
  // An absent value and an explicit null both become an empty optional, which the command passes
  // on as show(std::nullopt).
  if (!value || value->is_null()) return std::optional<MediaNow>();
  const Json& v = *value;
  auto refuse = [&](std::string why) { return std::unexpected(invalid_args(key, c.cmd, why)); };
  constexpr std::array<const char*, 5> kFields = {"title", "course", "playing", "next", "previous"};
  // Both shapes end as five pointers in kFields order, so the types are checked once for both.
  // They point into `value`, which must outlive them.
  std::array<const Json*, 5> field{};
  if (v.is_array()) {
    if (v.size() != kFields.size())
      return refuse("invalid length " + std::to_string(v.size()) + ", expected struct MediaNow with 5 elements");
    for (std::size_t i = 0; i < kFields.size(); ++i) field[i] = &v[i];
  } else if (v.is_object()) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      auto it = v.find(kFields[i]);
      if (it == v.end()) return refuse(std::string("missing field `") + kFields[i] + "`");
      field[i] = &*it;
    }
  } else {
    return refuse("invalid type: " + describe(v) + ", expected struct MediaNow");
  }
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    // Positions 0 and 1 are texts, 2 to 4 flags. A number is no flag: 1 for `playing` is refused.
    bool text = i < 2;
    if (text ? !field[i]->is_string() : !field[i]->is_boolean())
      return refuse("invalid type: " + describe(*field[i]) + (text ? ", expected a string" : ", expected a boolean"));
  }
  return MediaNow{field[0]->get<std::string>(), field[1]->get<std::string>(), field[2]->get<bool>(),
                  field[3]->get<bool>(), field[4]->get<bool>()};
}

}  // namespace args

}  // namespace kelm
