#pragma once
// The Desk tiles' pictures: each pane's last picture, kept per person in the cache folder's snapshots store, handed
// back as data URLs.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "stores/store_kit.h"

namespace kelm {

// {key: data URL} for every key whose kept picture of `user` in environment `env` can be read; a key that is not
// 1 to 80 bytes of a to z, 0 to 9 and '-' has no member.
OrderedJson load_snapshots(const std::optional<std::filesystem::path>& cache, const std::string& env,
                           const std::string& user, const std::vector<std::string>& keys);

// load_snapshots.
void register_desk_snapshot_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm
