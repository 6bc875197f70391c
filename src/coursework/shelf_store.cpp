/*
 * Saves and loads the text of a shelf and registers the shelf commands together with the link
 * lookup. Both store functions get the file's place from shelf_path, so a shelf is found again
 * under the same scope, user and room.
 */
#include "coursework/shelf_store.h"

#include "core/files.h"
#include "coursework/coursework_names.h"
#include "coursework/precedent_lookup.h"
#include "platform/try.h"

namespace kelm {

std::expected<void, std::string> shelf_save(const StoreScope& s, std::string_view user, std::string_view room,
                                            std::string_view json) {
  // Checked first, so that oversized text is never parsed.
  if (json.size() > kShelfMaxBytes) return fail(kShelfTooLarge);
  auto path = TRY(shelf_path(s, user, room));
  // Only the JSON syntax is checked, not the presence of "items"; the text itself is then written
  // unchanged.
  if (!Json::accept(json)) return fail(kNotAShelf);
  return write_file_beneath(*s.app_data, path, json);
}

std::expected<Json, std::string> shelf_load(const StoreScope& s, std::string_view user, std::string_view room) {
  return coursework_text_or_null(s, shelf_path(s, user, room));
}

void register_shelf_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  register_store_command(c, sources, "shelf_save", reads(arg<S>("user"), arg<S>("room"), arg<S>("json")),
                         [](const StoreScope& s, const S& user, const S& room, const S& json) {
                           return null_or_error(shelf_save(s, user, room, json));
                         });
  register_store_command(c, sources, "shelf_load", reads(arg<S>("user"), arg<S>("room")),
                         [](const StoreScope& s, const S& user, const S& room) { return shelf_load(s, user, room); });
  c.task("precedent_meta", reads(arg<S>("url")), [](const S& url) -> rt::Awaitable<Result<OrderedJson>> {
    // The lookup waits on the network, so it runs through run_blocking. The job holds its own copy
    // of the address and does not depend on the handler's argument.
    std::function<Result<OrderedJson>()> job = [url]() -> Result<OrderedJson> {
      return OrderedJson(TRY(fetch_precedent_meta(url)));
    };
    co_return co_await run_blocking<OrderedJson>(std::move(job), "precedent_meta");
  });
}

}  // namespace kelm
