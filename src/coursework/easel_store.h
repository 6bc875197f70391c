#pragma once
// The Easel store: one file per sheet of a person's course room, kept byte for byte, with a history copy of the
// previous content before every save. Commands: easels_exist, easel_load, easel_save.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "stores/store_kit.h"

namespace kelm {

// The largest scene kept: 60 MiB of text.
inline constexpr std::size_t kEaselMaxBytes = 62914560;
inline constexpr std::string_view kEaselTooLarge =
    "the Easel is too large to keep (over 60 MB) - remove some clipped pictures";

// For each room key, whether that sheet has an easel file; a refused name counts as no file.
std::vector<bool> easels_exist(const StoreScope& s, std::string_view user, const std::vector<std::string>& rooms);
// The sheet's text as a JSON string, or null when it has no file.
std::expected<Json, std::string> easel_load(const StoreScope& s, std::string_view user, std::string_view room);
// Keeps a history copy of the sheet's file and replaces it atomically with `json`.
std::expected<void, std::string> easel_save(const StoreScope& s, std::string_view user, std::string_view room,
                                            std::string_view json);

void register_account_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
