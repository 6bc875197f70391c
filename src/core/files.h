#pragma once
// Whole-file work: reading a file whole, listing a folder, the atomic file writer and the platform's I/O error text.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The whole file's bytes, or the error number that stopped the read (EISDIR for a folder). One buffer sized from
// the file, so a large file is held once; a file that grew meanwhile is read on to its end.
std::expected<std::string, int> read_file_bytes(const std::filesystem::path& path);
// The whole file, or nothing when it cannot be read (also a folder).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);
// A whole UTF-8 text file: nothing when it does not exist, else its text or the system's error text
// ("stream did not contain valid UTF-8" for other bytes).
std::expected<std::optional<std::string>, std::string> read_text_file(const std::filesystem::path& path);

// Names of a folder's entries in listing order; nothing when the folder cannot be listed. Entries that cannot
// be read are skipped, and a listing error ends the list.
std::optional<std::vector<std::string>> list_folder(const std::filesystem::path& dir);

// A folder opened once, so that the many files of a listing are read by name without walking the whole path
// for each, and into one reused buffer.
class OpenFolder {
 public:
  struct Entry {
    std::string name;
    bool plain_file = false;  // the listing says it is a regular file
  };
  explicit OpenFolder(const std::filesystem::path& dir);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Entries in listing order (none when the folder is not open); a listing error ends the list.
  std::vector<Entry> entries() const;
  // Reads the entry whole, using `buffer` (kept between reads) for its bytes; nothing when it cannot be read
  // (also a folder).
  std::optional<std::string_view> read(const Entry& entry, std::string& buffer) const;

 private:
  int fd_ = -1;
};

// Deletes a file; a file that is not there is no error. Else the system's error text.
std::expected<void, std::string> remove_file_if_there(const std::filesystem::path& path);

}  // namespace kelm
