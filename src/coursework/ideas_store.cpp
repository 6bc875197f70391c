/*
 * Keeps the ideas text of a room, deletes the sheet of a single idea, and registers these
 * operations as store commands. Each writing function checks its input first, then resolves the
 * path, and only then takes the lock keyed by EaselFiles, so a save and a removal never run at the
 * same time.
 */
#include "coursework/ideas_store.h"

#include <mutex>

#include "core/files.h"
#include "coursework/coursework_names.h"
#include "coursework/easel_store.h"
#include "platform/try.h"

namespace kelm {

std::expected<Json, std::string> ideas_load(const StoreScope& s, std::string_view user, std::string_view room) {
  return coursework_text_or_null(s, ideas_path(s, user, room));
}

std::expected<void, std::string> ideas_save(const StoreScope& s, std::string_view user, std::string_view room,
                                            std::string_view json) {
  // Size and form come before the name and the lock: a refused list touches nothing.
  if (json.size() > kIdeasMaxBytes || !Json::accept(json)) return fail(kNotIdeas);
  auto path = TRY(ideas_path(s, user, room));
  std::lock_guard hold(store_lock<EaselFiles>());
  return write_file_beneath(*s.app_data, path, json);
}

std::expected<void, std::string> idea_remove(const StoreScope& s, std::string_view user, std::string_view room) {
  constexpr std::string_view marker = "--idea-";
  // The id is everything after the first marker: "tower--idea-7" has it at 5, and skipping its 7
  // characters leaves "7" for idea_id_ok. A plain room key has no marker and is refused, which
  // keeps this command from deleting the room's own sheet.
  auto at = room.find(marker);
  if (at == std::string_view::npos || !idea_id_ok(room.substr(at + marker.size()))) return fail(kOnlyAnIdea);
  auto path = TRY(easel_path(s, user, room));
  std::lock_guard hold(store_lock<EaselFiles>());
  // The copy must come before the delete, and both stay under one hold of the lock.
  keep_history_copy(path, now_secs(s), *s.app_data);
  return remove_file_beneath(*s.app_data, path);
}

void register_ideas_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  register_store_command(c, sources, "ideas_load", reads(arg<S>("user"), arg<S>("room")),
                         [](const StoreScope& s, const S& user, const S& room) { return ideas_load(s, user, room); });
  register_store_command(c, sources, "ideas_save", reads(arg<S>("user"), arg<S>("room"), arg<S>("json")),
                         [](const StoreScope& s, const S& user, const S& room, const S& json) -> Result<Json> {
                           return null_or_error(ideas_save(s, user, room, json));
                         });
  register_store_command(c, sources, "idea_remove", reads(arg<S>("user"), arg<S>("room")),
                         [](const StoreScope& s, const S& user, const S& room) -> Result<Json> {
                           return null_or_error(idea_remove(s, user, room));
                         });
}

}  // namespace kelm
