#pragma once
// The AI-help store: one store.json per person and environment with the facts of AI use, small traces of the
// drafts the AI wrote, the person's contribution maps and the end of the term. Facts and drafts expire (term
// end, 200 days); maps stay. Every command reads, prunes, changes and writes the whole file under one lock.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc.h"
#include "platform/runtime.h"
#include "stores/store_kit.h"

namespace kelm {

class Commands;

inline constexpr std::size_t kHelpStoreMaxBytes = 524288;
inline constexpr double kHelpExpiryMs = 17280000000.0;  // 200 days
inline constexpr std::size_t kHelpMaxFacts = 4000;
inline constexpr std::size_t kHelpMaxDrafts = 400;
inline constexpr std::size_t kHelpMaxMaps = 200;

inline constexpr std::string_view kHelpTooLarge = "the map is too large to keep";

// ---- Store operations (only while holding the store lock) -------------------------------------------------

Json default_help_store();
// The folder's store.json when it is a valid store, else the default store. Never fails, never writes. Below
// `root` (empty: the folder itself) no link is followed.
Json read_help_store(const std::filesystem::path& folder, const std::filesystem::path& root = {});
// Drops what the term end or the 200-day expiry has taken; true when anything was removed or reset.
bool prune_help_store(Json& store, double now);

// What a write must not drop when it has to make room: the fact or draft that the command is adding.
struct HelpKeep {
  bool last_fact = false;
  std::optional<std::string> draft;
};
// Writes the store compactly with sorted keys. A text over the cap first loses its oldest facts, then its
// oldest drafts, until it fits (the store then holds what was written); if it still does not fit, nothing is
// written and the answer is "the map is too large to keep".
std::expected<void, std::string> write_help_store(const std::filesystem::path& folder, Json& store,
                                                  const HelpKeep& keep = {}, const std::filesystem::path& root = {});

// <app data>/aihelp/<env>/<user>, after the data folder and the name tests ("no data folder", "not a person here").
std::expected<std::filesystem::path, std::string> aihelp_folder_for(const StoreScope& s, std::string_view user);

// A person's AI-help folder and the time a command runs at (milliseconds since the Unix epoch).
struct HelpFolder {
  std::filesystem::path folder;
  double now = 0.0;
  std::filesystem::path root;  // the app's data folder, below which no link is followed (empty: the folder)
};

// ---- Command steps, each under the store lock --------------------------------------------------------------

Answer aihelp_read(const HelpFolder& at);
Answer aihelp_term(const HelpFolder& at, std::optional<double> end);
Answer aihelp_forget_seen(const HelpFolder& at);
Answer aihelp_record(const HelpFolder& at, std::string_view json);
Answer aihelp_draft_keep(const HelpFolder& at, std::string_view id, std::string_view stage,
                         std::string_view course, std::vector<std::uint32_t> sketch, std::uint32_t words);
Answer aihelp_draft_sketch(const HelpFolder& at, std::string_view id);
Answer aihelp_draft_saved(const HelpFolder& at, std::string_view id, std::string_view changed);
Answer aihelp_map_save(const HelpFolder& at, std::string_view key, std::string_view json);

// Registers the eight AI-help commands, each for the signed-in person.
void register_aihelp_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
