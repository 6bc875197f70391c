#pragma once
// The sketchbook's sync record, easels/synced.json: per easel file, the [modification seconds, size] it had when
// it was last pushed (or found too large), so that the pending scan offers a sheet again only after it changed.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelm {

// [modification time in whole Unix seconds, size in bytes]
using SyncedEntry = std::pair<std::uint64_t, std::uint64_t>;
using SyncedMap = std::map<std::string, SyncedEntry, std::less<>>;

std::optional<std::filesystem::path> synced_path();

// The record's text: one object of two-number arrays, white space between tokens, nothing after it. Anything
// else reads as empty as a whole; a repeated key keeps its last value.
SyncedMap parse_synced(std::string_view text);
// Compact JSON of the whole map.
std::string synced_text(const SyncedMap& map);

// The record on disk; missing or unreadable is empty.
SyncedMap read_synced();

// Sets the entry of that sheet's easel file and rewrites the record. Silent: a failure changes nothing.
// Read, change and write are serialised across the process, and the file is replaced atomically, so
// overlapping pushes keep both entries and a crash leaves the old or the new record, never a torn one.
void record_synced(std::string_view env, std::string_view user, std::string_view room, std::uint64_t seconds,
                   std::uint64_t size);

}  // namespace kelm
