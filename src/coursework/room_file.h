#pragma once
// The room file ("kelm-room", version 1): everything this computer holds of one person's course room (sheets,
// ideas, precedent shelf, Desk pictures) gathered into one JSON file in the studio's Documents folder
// (room_export).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "stores/store_kit.h"

namespace kelm {

inline constexpr std::string_view kBadRoomName = "bad room name";
inline constexpr std::string_view kNothingOfRoom = "there is nothing of this room on this computer yet";
inline constexpr std::string_view kRoomFileAbout =
    "A Kelm Studio room: its Easel, ideas, marked sheets, precedent shelf and Desk pictures. Open it in Kelm "
    "Studio, or read it: it is plain JSON (docs/ROOM-FILE.md).";

// Where a room file's sources and the file itself are.
struct RoomFilePlaces {
  std::optional<std::filesystem::path> app_data;
  std::optional<std::filesystem::path> app_cache;
};
RoomFilePlaces live_room_file_places();

struct RoomFileRequest {
  std::string env, user, room, title;
  std::optional<std::string> project;
};

// What one room file holds: who and which room, when, and the room's parts as this computer has them.
struct RoomFileContents {
  RoomFileRequest room;
  std::string exported;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  Json ideas = nullptr;
  Json pictures = Json::object();
  Json sheets = Json::object();
  Json shelf = nullptr;
};
// The file's object, keys sorted: about, app, course, environment, exported, format, ideas, owner, pictures,
// project, sheets, shelf, version. Taken by value so that the sheets and pictures move into the file.
void to_json(Json& j, RoomFileContents f);

// The room file's object (sorted keys), or "bad room name" / "there is nothing of this room on this computer yet".
std::expected<Json, std::string> room_file(const RoomFilePlaces& places, const RoomFileRequest& req,
                                           std::chrono::system_clock::time_point at);
// Writes "{room}-{YYYYMMDD-HHMM}.kelmroom" into the studio's Documents folder, reveals it, answers its path.
std::expected<std::string, std::string> write_room_file(const RoomFilePlaces& places, const RoomFileRequest& req,
                                                        std::chrono::system_clock::time_point at);

void register_room_file_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
