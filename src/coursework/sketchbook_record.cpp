/*
 * Remembers, in one JSON file, the modification time and size with which each sheet was last
 * recorded as synced. record_synced reads the whole map, changes one entry and writes it all back
 * under a lock; read_synced takes no lock itself. A missing, unreadable or malformed file counts
 * as an empty map.
 */
#include "coursework/sketchbook_record.h"

#include <mutex>

#include "core/files.h"
#include "coursework/coursework_names.h"
#include "platform/json.h"
#include "platform/json_strict.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "core/store_lock.h"

namespace kelm {

namespace {

// The synced record is read, changed and written back whole: one writer at a time.
struct SyncedRecord;

// A whole number from 0 to 2^64 - 1 as written (no sign, no fraction, no exponent).
std::optional<std::uint64_t> whole_number(const sjson::Value& v) {
  // The sign is checked in the written text, so "-0" is refused too.
  if (v.kind != sjson::Kind::integer || v.number_text.starts_with('-')) return std::nullopt;
  return v.unsigned_int;
}

}  // namespace

std::optional<std::filesystem::path> synced_path() {
  auto data = paths::app_data_dir();
  if (!data) return std::nullopt;
  return *data / "easels" / "synced.json";
}

SyncedMap parse_synced(std::string_view text) {
  // Repeated keys are let through, and the last one wins by insert_or_assign below.
  auto doc = sjson::parse(text, {.refuse_duplicate_keys = false});
  if (!doc || !doc->is_object()) return {};
  SyncedMap out;
  for (const auto& m : doc->members) {
    const auto& v = m.value;
    // One malformed entry empties the whole result instead of being skipped.
    if (!v.is_array() || v.items.size() != 2) return {};
    auto seconds = whole_number(v.items[0]);
    auto size = whole_number(v.items[1]);
    if (!seconds || !size) return {};
    out.insert_or_assign(m.key, SyncedEntry{*seconds, *size});
  }
  return out;
}

std::string synced_text(const SyncedMap& map) {
  Json out = Json::object();
  // An entry with time 120 and size 5 is written as "name":[120,5], the two-item form that
  // parse_synced demands.
  for (const auto& [name, entry] : map) out[name] = Json::array({entry.first, entry.second});
  return out.dump();
}

SyncedMap read_synced() {
  auto path = synced_path();
  if (!path) return {};
  // Two steps up from "easels/synced.json" is the app data folder, the root the file must lie
  // beneath.
  auto text = read_text_file_beneath(path->parent_path().parent_path(), *path);
  if (!text || !*text) return {};
  return parse_synced(**text);
}

void record_synced(std::string_view env, std::string_view user, std::string_view room, std::uint64_t seconds,
                   std::uint64_t size) {
  auto easel = easel_path(live_store_scope(std::string(env)), user, room);
  if (!easel) return;
  auto path = synced_path();
  if (!path) return;
  std::string name = easel->filename().string();
  // The file name becomes a JSON key, and dump would throw on invalid UTF-8.
  if (name.empty() || !is_valid_utf8(name)) return;
  // Taken before the read and held through the write; otherwise two pushes ending together could
  // each write back a map without the other's entry.
  std::lock_guard hold(store_lock<SyncedRecord>());
  SyncedMap map = read_synced();
  map.insert_or_assign(std::move(name), SyncedEntry{seconds, size});
  (void)write_file_beneath(path->parent_path().parent_path(), *path, synced_text(map));
}

}  // namespace kelm
