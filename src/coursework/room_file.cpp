/*
 * Gathers what is stored of one room into a single JSON object and writes it out as a file.
 * room_file scans the easels folder, reads the shelf and then scans the snapshots folder, telling
 * the room's files from others by name prefix and suffix. Its parts travel in a RoomFileContents,
 * which to_json moves into the final object. write_room_file calls room_file first, so a refused
 * or empty room creates no folder and no file.
 */
#include "coursework/room_file.h"

#include <chrono>
#include <cstdio>

#include "core/errlog/chars.h"
#include "core/files.h"
#include "coursework/coursework_names.h"
#include "coursework/exports.h"
#include "platform/crypto.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

// A Desk picture's name in a room file: the pane's tool, 1 to 32 lower-case letters. Anything else under the
// room's prefix is another room's picture ("design" and "design-101").
bool picture_name_ok(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (c < 'a' || c > 'z') return false;
  return true;
}

std::optional<Json> parse_json(std::string_view text) {
  // The UTF-8 check comes before the parser, which is told not to throw: bad text gives a
  // discarded value, turned into none here.
  if (!is_valid_utf8(text)) return std::nullopt;
  Json v = Json::parse(text, nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

struct Stamp {
  std::string exported, file;
};
Stamp stamp_of(std::chrono::system_clock::time_point at) {
  auto secs = std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
  // A time before 1970 counts as the epoch itself.
  if (secs < 0) secs = 0;
  std::chrono::sys_seconds t{std::chrono::seconds(secs)};
  auto day = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{t - day};
  char exported[32], file[32];
  std::snprintf(exported, sizeof exported, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count()));
  std::snprintf(file, sizeof file, "%04d%02u%02u-%02d%02d", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                int(hms.hours().count()), int(hms.minutes().count()));
  return {exported, file};
}

// A little more than the indented text of `v` will take: its strings and numbers, and a line per member.
std::size_t json_text_estimate(const Json& v, std::size_t depth = 1) {
  // Two more for the quotes; characters that need escaping are not counted, so this stays an
  // estimate and the buffer may still grow.
  if (v.is_string()) return v.get_ref<const std::string&>().size() + 2;
  if (!v.is_structured()) return 24;
  // For {"a":1} at depth 1 this starts at 4, and the member adds 24 for the number, 2 for indent,
  // 4 for punctuation and 5 for its key: 39 in all, well above the text's real length.
  std::size_t n = 2 + depth * 2;
  for (auto it = v.begin(); it != v.end(); ++it)
    n += json_text_estimate(*it, depth + 1) + depth * 2 + 4 + (v.is_object() ? it.key().size() + 4 : 0);
  return n;
}

}  // namespace

// Either folder may be absent. room_file refuses to work without the data folder, but without the
// cache folder it only leaves the pictures out.
RoomFilePlaces live_room_file_places() {
  return {paths::app_data_dir(), paths::app_cache_dir()};
}

std::expected<Json, std::string> room_file(const RoomFilePlaces& places, const RoomFileRequest& req,
                                           std::chrono::system_clock::time_point at) {
  // The user is a folder name below the cache folder, so it may not begin with "." either.
  if (!is_safe_name(req.user, kUserPunctuation) || !is_safe_name_part(req.room, kRoomPunctuation))
    return fail(kBadRoomName);
  if (!places.app_data) return fail(kNoDataFolder);
  // The prefix has no closing mark, so for room "design" it also fits files of "design-101". The
  // exact tests on `rest` below keep those out: "-101.excalidraw" fits none of them.
  const std::string prefix = coursework_name_prefix(req.env, req.user) + req.room;

  Json sheets = Json::object();
  Json ideas = nullptr;
  {
    OpenFolder easels(*places.app_data, *places.app_data / "easels");
    std::string buffer;
    for (const auto& entry : easels.entries()) {
      std::string name = errlog_detail::lossy_utf8(entry.name);
      if (!name.starts_with(prefix)) continue;
      std::string_view rest = std::string_view(name).substr(prefix.size());
      std::optional<std::string> sheet;
      bool is_ideas = false;
      // The bare suffix is the main sheet, stored as "easel". Other sheets carry their name
      // between "--" and ".excalidraw": "--plan.excalidraw" has 17 bytes, so 17 - 2 - 11 = 4 bytes
      // from position 2 give "plan".
      if (rest == ".excalidraw")
        sheet = "easel";
      else if (rest == ".ideas.json")
        is_ideas = true;
      else if (rest.starts_with("--") && rest.size() >= 13 && rest.ends_with(".excalidraw"))
        sheet = std::string(rest.substr(2, rest.size() - 2 - 11));
      else
        continue;
      auto bytes = easels.read(entry, buffer);
      // A file that cannot be read or parsed does not fail the export: a sheet is left out, and
      // the ideas become null.
      std::optional<Json> value = bytes ? parse_json(*bytes) : std::nullopt;
      if (is_ideas)
        ideas = value ? std::move(*value) : Json(nullptr);
      else if (value)
        sheets[*sheet] = std::move(*value);
    }
  }

  // Stays null when the shelf has no path, cannot be read, does not parse or has no "items". Only
  // the value of "items" goes into the room file, not the object around it.
  Json shelf = nullptr;
  if (auto path = shelf_path(StoreScope{places.app_data, req.env}, req.user, req.room)) {
    if (auto bytes = read_file_bytes_beneath(*places.app_data, *path))
      if (auto v = parse_json(*bytes); v && v->is_object() && v->contains("items")) shelf = (*v)["items"];
  }

  Json pictures = Json::object();
  if (places.app_cache) {
    OpenFolder snapshots(*places.app_cache, *places.app_cache / "snapshots" / req.user);
    const std::string picture_prefix = "pane-" + req.env + "-" + req.room + "-";
    std::string buffer;
    for (const auto& entry : snapshots.entries()) {
      std::string_view name = entry.name;
      if (!name.starts_with(picture_prefix) || !name.ends_with(".jpg")) continue;
      std::string_view rest = name.substr(picture_prefix.size());
      if (rest.size() < 4) continue;
      // With environment "prod" and room "design", "pane-prod-design-model.jpg" leaves "model".
      // "pane-prod-design-101-model.jpg" leaves "101-model", which picture_name_ok refuses for its
      // digits and hyphen.
      std::string_view tool = rest.substr(0, rest.size() - 4);
      if (!picture_name_ok(tool)) continue;
      if (auto bytes = snapshots.read(entry, buffer))
        pictures[std::string(tool)] = "data:image/jpeg;base64," + crypto::base64_encode(*bytes);
    }
  }

  // Missing sources are not errors one by one; only here is it decided that there is too little to
  // export. Ideas alone do not count as content.
  if (sheets.empty() && pictures.empty() && shelf.is_null()) return fail(kNothingOfRoom);

  // The Json constructor finds to_json below through the argument's type, and the temporary lets
  // the large parts be moved rather than copied.
  return Json(RoomFileContents{req, stamp_of(at).exported, std::move(ideas), std::move(pictures), std::move(sheets),
                               std::move(shelf)});
}

void to_json(Json& j, RoomFileContents f) {
  RoomFileRequest& r = f.room;
  // A braced list whose items are all pairs starting with a string becomes a JSON object, so every
  // entry must keep that shape; an item of another shape would turn the whole into an array.
  j = {{"about", kRoomFileAbout},
       {"app", "Kelm Studio " KELM_VERSION},
       {"course", {{"slug", std::move(r.room)}, {"title", std::move(r.title)}}},
       {"environment", std::move(r.env)},
       {"exported", std::move(f.exported)},
       {"format", "kelm-room"},
       {"ideas", std::move(f.ideas)},
       {"owner", std::move(r.user)},
       {"pictures", std::move(f.pictures)},
       {"project", or_null(r.project)},
       {"sheets", std::move(f.sheets)},
       {"shelf", std::move(f.shelf)},
       {"version", 1}};
}

std::expected<std::string, std::string> write_room_file(const RoomFilePlaces& places, const RoomFileRequest& req,
                                                        std::chrono::system_clock::time_point at) {
  auto file = TRY(room_file(places, req, at));
  auto folder = TRY(studio_documents_folder());
  TRY(make_folder(folder));
  // The stamp is in UTC and stops at the minute, so two exports of one room within the same minute
  // get the same path.
  fs::path path = folder / (req.room + "-" + stamp_of(at).file + ".kelmroom");
  // The text runs to tens of megabytes: written into one buffer sized up front rather than grown step by step.
  std::string text;
  text.reserve(json_text_estimate(file));
  // With the replace handler, bytes that are not valid UTF-8, for instance in a title, are written
  // as the replacement character; the default handler would throw.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(file, true, false, 2);
  TRY(replace_file(path, text));
  // Reached only once the file is in place, as TRY returns early when the write fails.
  opener().reveal(path);
  return errlog_detail::lossy_utf8(path.string());
}

void register_room_file_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  // The person comes from the caller, while the environment and the time come from `sources`,
  // which the handler keeps its own copy of.
  c.blocking("room_export",
             reads(shared<Studio>("studio"), arg<S>("user"), arg<S>("room"), arg<S>("title"),
                   arg<std::optional<S>>("project")),
             [sources](Studio& studio, const S& user, const S& room, const S& title,
                       const std::optional<S>& project) -> Result<S> {
               return write_room_file(live_room_file_places(),
                                      {sources.environment(studio), user, room, title, project}, sources.now());
             });
}

}  // namespace kelm
