#pragma once
// Starting the program again once it has shut down: the same binary with the same arguments.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

// The arguments in the NUL-separated form of /proc/<pid>/cmdline.
std::vector<std::string> split_command_line(std::string_view raw);
// At the process's normal exit, replaces it by a new run of /proc/self/exe with the arguments it was started with.
// Later calls do nothing.
void relaunch_at_exit();
// The same, but the new run starts `program` (an installed update) instead of /proc/self/exe.
void relaunch_at_exit(const std::filesystem::path& program);

}  // namespace kelm
