#pragma once
// Whole-file work: reading a file whole, listing a folder, the atomic file writer and the platform's I/O error text.
#include <sys/stat.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  // `dir` opened below `root` without following links (see open_folder_beneath); not open when that fails.
  OpenFolder(const std::filesystem::path& root, const std::filesystem::path& dir);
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

// ---- Files below one of the app's roots ----------------------------------------------------------------------
// Everything below a root (the app's data folder, the logs folder) is reached without following symbolic links:
// a link in the way is refused with ELOOP ("Too many levels of symbolic links"), so nothing outside the root is
// ever created, read or deleted through one. The root itself is opened as given. Paths are the root joined with
// a relative path; one that does not lie lexically below the root (or names "..") is refused with EXDEV.

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class MakeFolders { no, yes };
// Opens folder `dir` (the root or below it); with MakeFolders::yes the missing folders are made on the way
// (mkdirat in the opened parent). The error number on failure.
std::expected<Fd, int> open_folder_beneath(const std::filesystem::path& root, const std::filesystem::path& dir,
                                           MakeFolders make = MakeFolders::no);

// One folder step below an opened folder without following a link (ELOOP when `name` is one); with
// MakeFolders::yes it is made when missing. System calls only, no allocation: the crash path uses it too.
std::expected<Fd, int> open_subfolder(int at, const char* name, MakeFolders make);

// The atomic writer in an opened folder: the temporary file and the rename stay in that folder.
std::expected<void, std::string> write_file_atomically_at(int dir_fd, std::string_view name, std::string_view data,
                                                          Flush flush = Flush::to_disk);
// The atomic writer below a root, making the missing folders.
std::expected<void, std::string> write_file_beneath(const std::filesystem::path& root,
                                                    const std::filesystem::path& path, std::string_view data,
                                                    Flush flush = Flush::to_disk);
// The whole of file `name` in an opened folder; a link there is refused (ELOOP), never followed.
std::expected<std::string, int> read_file_bytes_at(int dir_fd, const char* name);
// read_file_bytes below a root; a link as the file itself is refused too.
std::expected<std::string, int> read_file_bytes_beneath(const std::filesystem::path& root,
                                                        const std::filesystem::path& path);
// read_text_file below a root: nothing when it (or its folder) does not exist.
std::expected<std::optional<std::string>, std::string> read_text_file_beneath(const std::filesystem::path& root,
                                                                              const std::filesystem::path& path);
// remove_file_if_there below a root (a link as the file itself is removed, never what it points at).
std::expected<void, std::string> remove_file_beneath(const std::filesystem::path& root,
                                                     const std::filesystem::path& path);
// Renames a file below a root, making the target's missing folders; the error number on failure.
std::expected<void, int> rename_beneath(const std::filesystem::path& root, const std::filesystem::path& from,
                                        const std::filesystem::path& to);
// The entry's own status (a link is not followed), or the error number.
std::expected<struct ::stat, int> stat_beneath(const std::filesystem::path& root, const std::filesystem::path& path);
// Makes the folder and the missing ones above it, below a root.
std::expected<void, std::string> make_folders_beneath(const std::filesystem::path& root,
                                                      const std::filesystem::path& dir);

}  // namespace kelm
