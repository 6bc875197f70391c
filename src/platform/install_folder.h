#pragma once
// The studio's install folder as updates lay it out: every installed bundle under "versions/", and the link
// "current" naming the one that starts. Moving the link is one rename, so a start sees either the old or the new
// version, and the old bundle stays for going back by hand.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelm::install {

inline constexpr std::string_view kVersionsFolder = "versions";
inline constexpr std::string_view kCurrentLink = "current";

// The install folder of the running program: the parent of the "versions" folder that holds /proc/self/exe.
// Nothing when the program was not started from an installed bundle (a build tree, a distribution package).
std::optional<std::filesystem::path> running_install_folder();

// Points "current" at versions/<file_name> by renaming a fresh link over it, then flushes the folder.
std::expected<void, std::string> switch_current(const std::filesystem::path& install_folder,
                                                std::string_view file_name);

// The bundle "current" names now, as a file name inside "versions"; nothing when there is no such link.
std::optional<std::string> current_bundle(const std::filesystem::path& install_folder);

}  // namespace kelm::install
