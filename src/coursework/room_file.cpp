#include "coursework/room_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "core/files.h"
#include "coursework/coursework_names.h"
#include "platform/buildconfig.h"
#include "platform/crypto.h"
#include "platform/paths.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAbout =
    "A Kelm Studio room: its Easel, ideas, marked sheets, precedent shelf and Desk pictures. Open it in Kelm Studio, "
    "or read it: it is plain JSON (docs/ROOM-FILE.md).";

// The JSON of a text file below the data folder; nothing when it is missing, unreadable or not JSON.
std::optional<Json> read_json(const fs::path& root, const fs::path& file) {
  auto text = read_text_file_beneath(root, file);
  if (!text || !*text) return std::nullopt;
  Json v = Json::parse(**text, nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

struct UtcTime {
  std::string exported;  // YYYY-MM-DDTHH:MM:SSZ
  std::string stamp;     // YYYYMMDD-HHMM
};

UtcTime utc_time(std::int64_t secs) {
  std::time_t t = static_cast<std::time_t>(secs < 0 ? 0 : secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char exported[32], stamp[32];
  std::strftime(exported, sizeof exported, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M", &tm);
  return {exported, stamp};
}

}  // namespace

std::expected<Json, std::string> room_file_value(const StoreScope& s, const RoomFilePlaces& places, std::string_view user,
                                                 std::string_view room, std::string_view title,
                                                 const std::optional<std::string>& project, std::int64_t at) {
  if (!is_safe_name_part(user, kUserPunctuation) || !is_safe_name_part(room, kRoomPunctuation)) return fail(kBadRoomName);
  if (!s.app_data) return fail("no data folder");
  const std::string prefix = s.env + "--" + std::string(user) + "--" + std::string(room);
  const fs::path easels = *s.app_data / "easels";

  Json sheets = Json::object();
  Json ideas = nullptr;
  for (const auto& name : list_folder(easels).value_or(std::vector<std::string>{})) {
    if (!name.starts_with(prefix)) continue;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    constexpr std::string_view ext = ".excalidraw";
    if (rest == ext) {
      if (auto v = read_json(*s.app_data, easels / name)) sheets["easel"] = std::move(*v);
    } else if (rest == ".ideas.json") {
      ideas = read_json(*s.app_data, easels / name).value_or(Json(nullptr));
    } else if (rest.starts_with("--") && rest.size() >= 13 && rest.ends_with(ext)) {
      if (auto v = read_json(*s.app_data, easels / name))
        sheets[std::string(rest.substr(2, rest.size() - 2 - ext.size()))] = std::move(*v);
    }
  }

  Json shelf = nullptr;
  if (auto v = read_json(*s.app_data, *s.app_data / "shelves" / (prefix + ".json")); v && v->is_object() && v->contains("items"))
    shelf = (*v)["items"];

  Json pictures = Json::object();
  if (places.cache) {
    const fs::path folder = *places.cache / "snapshots" / std::string(user);
    const std::string lead = "pane-" + s.env + "-" + std::string(room) + "-";
    for (const auto& name : list_folder(folder).value_or(std::vector<std::string>{})) {
      if (!name.starts_with(lead) || name.size() - lead.size() < 4 || !name.ends_with(".jpg")) continue;
      auto bytes = read_whole_file(folder / name);
      if (!bytes) continue;
      pictures[name.substr(lead.size(), name.size() - lead.size() - 4)] = "data:image/jpeg;base64," + crypto::base64_encode(*bytes);
    }
  }

  if (sheets.empty() && pictures.empty() && shelf.is_null()) return fail(kNothingOfThisRoom);
  Json file = Json::object();
  file["about"] = kAbout;
  file["app"] = std::string(build::kProductName) + " " + std::string(build::kVersion);
  file["course"] = {{"slug", room}, {"title", title}};
  file["environment"] = s.env;
  file["exported"] = utc_time(at).exported;
  file["format"] = "kelm-room";
  file["ideas"] = std::move(ideas);
  file["owner"] = user;
  file["pictures"] = std::move(pictures);
  file["project"] = project ? Json(*project) : Json(nullptr);
  file["sheets"] = std::move(sheets);
  file["shelf"] = std::move(shelf);
  file["version"] = 1;
  return file;
}

std::expected<fs::path, std::string> write_room_file(const StoreScope& s, const RoomFilePlaces& places,
                                                     std::string_view user, std::string_view room,
                                                     std::string_view title,
                                                     const std::optional<std::string>& project) {
  const std::int64_t at = now_secs(s);  // one reading for the file's time and its name
  auto value = room_file_value(s, places, user, room, title, project, at);
  if (!value) return fail(value.error());
  if (!places.documents) return fail("no home folder");
  std::error_code ec;
  fs::create_directories(*places.documents, ec);
  if (ec) return fail(ec.message());
  fs::path target = *places.documents / (std::string(room) + "-" + utc_time(at).stamp + ".kelmroom");
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << value->dump(2);
  out.close();
  if (!out) return fail(std::strerror(errno));
  return target;
}

void register_room_file_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  register_store_command(
      c, sources, "room_export",
      reads(arg<S>("user"), arg<S>("room"), arg<S>("title"), arg<std::optional<S>>("project")),
      [](const StoreScope& s, const S& user, const S& room, const S& title, const std::optional<S>& project) -> Result<Json> {
        RoomFilePlaces places{paths::app_cache_dir(), paths::documents_dir()};
        if (places.documents) *places.documents /= "Kelm Studio";
        auto written = write_room_file(s, places, user, room, title, project);
        if (!written) return fail(written.error());
        return Json(written->string());
      });
}

}  // namespace kelm
