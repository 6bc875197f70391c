#pragma once
// The precedent shelf store: one JSON file per environment, person and room, kept byte for byte (shelf_save,
// shelf_load), and the module's lookup command precedent_meta.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "stores/store_kit.h"

namespace kelm {

inline constexpr std::size_t kShelfMaxBytes = 2000000;
inline constexpr std::string_view kShelfTooLarge = "the shelf is too large";
inline constexpr std::string_view kNotAShelf = "not a shelf";

std::expected<void, std::string> shelf_save(const StoreScope& s, std::string_view user, std::string_view room,
                                            std::string_view json);
// The file's text as a JSON string, or null when there is none.
std::expected<Json, std::string> shelf_load(const StoreScope& s, std::string_view user, std::string_view room);

void register_shelf_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
