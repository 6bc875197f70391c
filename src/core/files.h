#pragma once
// Whole-file work: the atomic file writer and the platform's I/O error text.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/text.h"

namespace kelm {

// Replaces a whole file so that readers see either the old or the new content: writes
// ".{name}.{pid}-{n}.tmp" beside the target, flushes it to disk, renames it over the target. A file that can be
// made again from others (a cache) may skip the flush: after a power cut it may then be found empty or torn.
enum class Flush { to_disk, skip };
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view data,
                                                       Flush flush = Flush::to_disk);

// The I/O error text of the platform: "<message> (os error <n>)".
std::string io_error_text(int err);

}  // namespace kelm
