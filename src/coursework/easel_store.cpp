/*
 * Stores each easel sheet as one file under the app data folder and tells which rooms have one.
 * Loading passes the text through unparsed. A save checks size and name, makes the folder, then
 * takes the shared easel lock for the history copy and the write. The commands at the end are thin
 * wrappers over these functions.
 */
#include "coursework/easel_store.h"

#include <sys/stat.h>

#include <mutex>

#include "core/blocking.h"
#include "core/files.h"
#include "core/studio.h"
#include "coursework/coursework_names.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

std::vector<bool> easels_exist(const StoreScope& s, std::string_view user, const std::vector<std::string>& rooms) {
  std::vector<bool> out;
  out.reserve(rooms.size());
  for (const auto& room : rooms) {
    auto path = easel_path(s, user, room);
    // One entry per room in the order given, so the caller can match answers by index. The path is
    // tested first because the app data folder is only dereferenced once easel_path has succeeded.
    out.push_back(path && stat_beneath(*s.app_data, *path).has_value());
  }
  return out;
}

std::expected<Json, std::string> easel_load(const StoreScope& s, std::string_view user, std::string_view room) {
  return coursework_text_or_null(s, easel_path(s, user, room));
}

// A scene of exactly 62914560 bytes is still accepted; one byte more is refused.
std::expected<void, std::string> easel_save(const StoreScope& s, std::string_view user, std::string_view room,
                                            std::string_view json) {
  // The size comes first: an oversize scene touches nothing, whatever its name.
  if (json.size() > kEaselMaxBytes) return fail(kEaselTooLarge);
  auto path = TRY(easel_path(s, user, room));
  TRY(make_folders_beneath(*s.app_data, path.parent_path()));
  std::lock_guard hold(store_lock<EaselFiles>());
  // The copy must come before the write, which replaces the content being copied. Both run under
  // one lock, so no other save can slip in between and replace content that was never copied.
  keep_history_copy(path, now_secs(s), *s.app_data);
  return write_file_beneath(*s.app_data, path, json);
}

void register_account_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  register_store_command(c, sources, "easels_exist", reads(arg<S>("user"), arg<std::vector<S>>("rooms")),
                         [](const StoreScope& s, const S& user, const std::vector<S>& rooms) -> Result<Json> {
                           return Json(easels_exist(s, user, rooms));
                         });
  register_store_command(c, sources, "easel_load", reads(arg<S>("user"), arg<S>("room")),
                         [](const StoreScope& s, const S& user, const S& room) { return easel_load(s, user, room); });
  // The scene is moved out of the call, not read as a copy: it may run to tens of megabytes.
  register_store_command(c, sources, "easel_save", reads(arg<S>("user"), arg<S>("room"), taken_text("json")),
                         [](const StoreScope& s, const S& user, const S& room, const S& json) {
                           return null_or_error(easel_save(s, user, room, json));
                         });
}

}  // namespace kelm
