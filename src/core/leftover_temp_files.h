#pragma once
// Temporary files that the atomic writer left behind when its process was killed mid-write.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace kelm {

// The writer's process id when `name` has the atomic writer's temporary form ".{name}.{pid}-{n}.tmp".
std::optional<pid_t> atomic_writer_temp_pid(std::string_view name);

// Removes, under `root` and without following links, every temporary file of the atomic writer whose process is
// gone. A file whose process id is alive (the writer itself, or another process that got its number) stays.
// Answers how many were removed.
std::size_t remove_leftover_temp_files(const std::filesystem::path& root);

}  // namespace kelm
