#pragma once
// The application's folders, following XDG. The three app roots are created private (0700) on first use.
#include <filesystem>
#include <optional>

namespace kelm::paths {

inline constexpr const char* kAppIdentifier = "org.kelmhub.studio";

// $XDG_CONFIG_HOME/org.kelmhub.studio (default ~/.config/...); nullopt when no home can be found.
std::optional<std::filesystem::path> app_config_dir();
// $XDG_DATA_HOME/org.kelmhub.studio (default ~/.local/share/...).
std::optional<std::filesystem::path> app_data_dir();
// $XDG_CACHE_HOME/org.kelmhub.studio (default ~/.cache/...).
std::optional<std::filesystem::path> app_cache_dir();
// The person's documents folder ($XDG_DOCUMENTS_DIR from user-dirs.dirs, else ~/Documents).
std::optional<std::filesystem::path> documents_dir();
// The person's home folder ($HOME, else the password database).
std::optional<std::filesystem::path> home_dir();

// Removes the entry `below` (a relative path) of the folder `root`, with everything under it, never following a
// symbolic link: a link there is removed itself, links under it are unlinked, and a link on the way to it is not
// entered (what lies beyond is not ours, and nothing is removed). The root is taken as given. Answers false only
// when something that was there could not be removed.
bool remove_in_place(const std::filesystem::path& root, const std::filesystem::path& below);

}  // namespace kelm::paths
