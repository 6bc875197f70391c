#pragma once
// The ideas of a room: one small JSON document per environment, user and room beside the room's Easel, kept as the
// page wrote it, and the removal of one idea's sheet. Commands: ideas_load, ideas_save, idea_remove.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "stores/store_kit.h"

namespace kelm {

inline constexpr std::size_t kIdeasMaxBytes = 65536;
inline constexpr std::string_view kNotIdeas = "not a list of ideas";
inline constexpr std::string_view kOnlyAnIdea = "only an idea can be removed";

// The ideas file's text as a JSON string, or null when the room has none.
std::expected<Json, std::string> ideas_load(const StoreScope& s, std::string_view user, std::string_view room);
// Replaces the ideas file with `json`, byte for byte, once it is known to be one JSON value of at most 64 KiB.
std::expected<void, std::string> ideas_save(const StoreScope& s, std::string_view user, std::string_view room,
                                            std::string_view json);
// Deletes the sheet of the idea whose room key is `room` ({slug}--idea-{id}), after a history copy of it.
std::expected<void, std::string> idea_remove(const StoreScope& s, std::string_view user, std::string_view room);

void register_ideas_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
