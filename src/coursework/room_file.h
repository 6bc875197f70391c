#pragma once
// The room file: everything of one course room that this computer holds for a person (its sheets, ideas, precedent
// shelf and Desk pictures) written as one plain JSON file ("kelm-room", version 1) into the studio's Documents
// folder. Command: room_export.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "stores/store_kit.h"

namespace kelm {

inline constexpr std::string_view kBadRoomName = "bad room name";
inline constexpr std::string_view kNothingOfThisRoom = "there is nothing of this room on this computer yet";

// Where the export reads the Desk pictures from and writes the file to.
struct RoomFilePlaces {
  std::optional<std::filesystem::path> cache;      // the app's cache folder (snapshots/{user}/ below it)
  std::optional<std::filesystem::path> documents;  // the studio's own Documents folder
};

// The room as one JSON value exported at `at` (Unix seconds), or the reason there is none. Reads only.
std::expected<Json, std::string> room_file_value(const StoreScope& s, const RoomFilePlaces& places, std::string_view user,
                                                 std::string_view room, std::string_view title,
                                                 const std::optional<std::string>& project, std::int64_t at);
// Writes "{room}-{YYYYMMDD-HHMM}.kelmroom" and answers its path.
std::expected<std::filesystem::path, std::string> write_room_file(const StoreScope& s, const RoomFilePlaces& places,
                                                                  std::string_view user, std::string_view room,
                                                                  std::string_view title,
                                                                  const std::optional<std::string>& project);

void register_room_file_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
