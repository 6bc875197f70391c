/*
 * Reads, lists, atomically replaces and removes files through direct system calls, either at a
 * plain path or confined to a root folder. The confined functions turn a path into an open folder
 * handle and a bare file name, refusing symbolic links below the root, and then act through that
 * handle, so renaming a folder on the way cannot redirect them. Writes of both kinds end in the
 * same routine, which fills a temporary file and renames it over the target. Inner helpers mostly
 * pass errno values up, and the outer functions turn them into text where they promise text.
 */
#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/blocking.h"
#include "platform/text.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

// Takes the number as an argument so that callers can save errno before cleanup calls overwrite
// it. ENOENT ends in "(os error 2)".
std::string io_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

namespace {

// Together with the process id this gives each write its own temporary name, so threads replacing
// the same file do not share one.
std::atomic<std::uint64_t> temp_counter{0};

}  // namespace

namespace {

// Accepts exactly one path component. A slash or ".." would let the name leave the folder whose
// handle it is used with.
bool is_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         is_valid_utf8(name);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& path, std::string_view data, Flush flush) {
  fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(io_error_text(ec.value()));
  }
  // A bare "a.txt" has no parent and is refused rather than written to the current folder. "/" is
  // its own parent, so it needs the separate root test.
  if (parent.empty() || path == path.root_path()) return std::unexpected(std::string("no folder to write in"));
  std::string name = path.filename().string();
  if (!is_file_name(name)) return std::unexpected(std::string("not a file name"));
  Fd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return std::unexpected(io_error_text(errno));
  return write_file_atomically_at(dir.get(), name, data, flush);
}

// The temporary file lives in the target's own folder, so the rename stays within one file system
// and readers see either the old content or the whole new one. dir_fd stays open and belongs to
// the caller.
std::expected<void, std::string> write_file_atomically_at(int dir_fd, std::string_view name_view, std::string_view data,
                                                          Flush flush) {
  if (!is_file_name(name_view)) return std::unexpected(std::string("not a file name"));
  std::string name(name_view);
  std::uint64_t n = temp_counter.fetch_add(1);
  // For "a.json", process 12 and counter 3 this is ".a.json.12-3.tmp".
  std::string temp = "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";

  // O_TRUNC reuses a leftover from an earlier process that had the same id, and O_NOFOLLOW makes
  // the open fail if the name is a link.
  int fd = ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return std::unexpected(io_error_text(err));
  }
  // Common exit once the temporary file exists: closes it if still open, then removes it. The
  // error number arrives by value, so these calls cannot change it.
  auto fail = [&](int err) -> std::expected<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return std::unexpected(io_error_text(err));
  };
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    // write may take only part of the data, so p and left advance by what was accepted.
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  // Runs before the rename, so that the final name does not come to refer to data still waiting to
  // reach the disk.
  while (flush == Flush::to_disk && ::fsync(fd) != 0) {
    if (errno != EINTR) return fail(errno);
  }
  if (::close(fd) != 0) {
    int err = errno;
    // Linux releases the descriptor even when close fails; a second close in `fail` could hit a
    // file another thread has just opened.
    fd = -1;
    return fail(err);
  }
  fd = -1;
  if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) return fail(errno);
  return {};
}

namespace {

// The whole of an open file (closed here).
std::expected<std::string, int> read_open_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(err);
  }
  // A read-only open succeeds on a folder, so the case is caught here and reported as EISDIR.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::unexpected(EISDIR);
  }
  std::string text;
  std::size_t got = 0;
  int err = 0;
  // Only a first guess that lets most files be read into one allocation. Pipes and files that
  // report size 0 start from nothing.
  std::size_t expected = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // Avoids zero-filling the buffer first; the returned count becomes the string's size, so a file
  // that shrank leaves no stray bytes.
  text.resize_and_overwrite(expected, [&](char* buf, std::size_t size) {
    while (got < size) {
      ssize_t n = ::read(fd, buf + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  });
  char more[65536];
  // Reads on until read gives 0, which picks up content added since fstat and files whose reported
  // size was 0.
  while (err == 0 && got == text.size()) {
    ssize_t n = ::read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    text.append(more, static_cast<std::size_t>(n));
    got = text.size();
  }
  ::close(fd);
  if (err != 0) return std::unexpected(err);
  return text;
}

}  // namespace

std::expected<std::string, int> read_file_bytes(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  return read_open_file(fd);
}

// Folds a missing file and a failed read into the same empty answer; read_text_file keeps them
// apart.
std::optional<std::string> read_whole_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

namespace {

// Three outcomes: a missing file is a success holding no text, an empty file a success holding "",
// and other failures or invalid UTF-8 are errors.
std::expected<std::optional<std::string>, std::string> text_of(std::expected<std::string, int> bytes) {
  if (!bytes) {
    if (bytes.error() == ENOENT) return std::optional<std::string>{};
    return std::unexpected(io_error_text(bytes.error()));
  }
  if (!is_valid_utf8(*bytes)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return std::optional<std::string>(std::move(*bytes));
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_text_file(const fs::path& path) {
  return text_of(read_file_bytes(path));
}

// Names come in the order the system lists them, unsorted. Only a folder that cannot be opened
// gives nothing.
std::optional<std::vector<std::string>> list_folder(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;  // the end, or a listing error that ends the list
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

// A failed open is not reported here: fd_ is then -1, entries() gives an empty list and read()
// gives nothing.
OpenFolder::OpenFolder(const fs::path& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::OpenFolder(const fs::path& root, const fs::path& dir) {
  // The Fd closes its own descriptor when this statement ends, so the object keeps a duplicate.
  if (auto fd = open_folder_beneath(root, dir)) fd_ = ::dup(fd->get());
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<OpenFolder::Entry> OpenFolder::entries() const {
  std::vector<Entry> out;
  if (fd_ < 0) return out;
  // closedir closes the descriptor it was given, so a duplicate is listed and fd_ survives for
  // read(). Both share one read position, hence the rewind below; otherwise a second call would
  // start where the first stopped.
  int listing = ::dup(fd_);
  if (listing < 0) return out;
  DIR* d = ::fdopendir(listing);
  if (!d) {
    ::close(listing);
    return out;
  }
  ::rewinddir(d);
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // Some file systems report no type. Such entries count as not plain, which costs read() an
    // extra call but does not change its result.
    out.push_back(Entry{std::string(name), e->d_type == DT_REG});
  }
  ::closedir(d);
  return out;
}

// The view points into `buffer` and holds until that is next changed. The buffer is kept larger
// than the content so it can be reused between files; the length is the view's, not buffer.size().
std::optional<std::string_view> OpenFolder::read(const Entry& entry, std::string& buffer) const {
  if (fd_ < 0) return std::nullopt;
  int fd = ::openat(fd_, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Files here are only ever replaced whole by a rename, never grown in place, so for a plain file a short
  // read is its end: most files then take a single read.
  if (buffer.size() < 65536) buffer.resize(65536);
  std::size_t used = 0;
  for (;;) {
    // A 70000-byte file fills the first 65536 bytes, the buffer doubles to 131072, and the next
    // read brings 4464, less than the room left, which ends a plain file.
    if (used == buffer.size()) buffer.resize(buffer.size() * 2);
    std::size_t room = buffer.size() - used;
    ssize_t n = ::read(fd, buffer.data() + used, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    used += static_cast<std::size_t>(n);
    if (n == 0 || (entry.plain_file && static_cast<std::size_t>(n) < room)) break;
  }
  ::close(fd);
  return std::string_view(buffer.data(), used);
}

// A file that is already gone counts as removed, so the call can be repeated.
std::expected<void, std::string> remove_file_if_there(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error_text(errno));
}

// ---- Files below one of the app's roots ----------------------------------------------------------------------

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1 so that its destructor closes nothing. The self-check keeps an object
// from closing the descriptor it is about to keep.
Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

namespace {

// The folder names from `root` down to `dir`, or EXDEV when `dir` does not lie below `root`.
std::expected<std::vector<std::string>, int> parts_below(const fs::path& root, const fs::path& dir) {
  // Works on the text of the paths alone. With root /a/b, "/a/b/c/../d" gives {"d"}, "/a/x"
  // becomes "../x" and is refused, and the root itself gives an empty list.
  fs::path rel = dir.lexically_normal().lexically_relative(root.lexically_normal());
  if (rel.empty()) return std::unexpected(EXDEV);
  std::vector<std::string> parts;
  for (const auto& part : rel) {
    std::string name = part.string();
    if (name == "..") return std::unexpected(EXDEV);
    if (!name.empty() && name != ".") parts.push_back(std::move(name));
  }
  return parts;
}

// The whole way in one call where the kernel has openat2; nothing when it does not.
std::optional<std::expected<Fd, int>> open_in_one(int root, const std::vector<std::string>& parts) {
  // Remembered for the whole process after the first refusal. Relaxed order is enough, since the
  // flag guards no other data.
  static std::atomic<bool> missing{false};
  if (missing.load(std::memory_order_relaxed)) return std::nullopt;
  std::string rel;
  for (const auto& p : parts) rel += (rel.empty() ? "" : "/") + p;
  // The root itself was asked for; an empty path would fail with ENOENT.
  if (rel.empty()) rel = ".";
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  long fd = ::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how);
  if (fd >= 0) return std::expected<Fd, int>(Fd(static_cast<int>(fd)));
  // EPERM can come from a system-call filter and E2BIG from a kernel that does not accept this
  // structure. These mean "walk the folders instead"; other errors are real answers about the
  // path.
  if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
    missing.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  return std::expected<Fd, int>(std::unexpected(errno));
}

// The folder of `path` below `root` and the file's name in it.
struct Place {
  Fd dir;
  std::string name;
};
std::expected<Place, int> place_beneath(const fs::path& root, const fs::path& path, MakeFolders make) {
  std::string name = path.filename().string();
  // Checked before the folders are opened, so a bad name creates none. A path ending in a slash
  // has an empty name and stops here.
  if (!is_file_name(name)) return std::unexpected(EISDIR);
  auto dir = TRY(open_folder_beneath(root, path.parent_path(), make));
  return Place{std::move(dir), std::move(name)};
}

}  // namespace

std::expected<Fd, int> open_subfolder(int at, const char* name, MakeFolders make) {
  // The first round may create the folder, the second opens it. EEXIST is accepted because another
  // process may have made it in between; if it vanishes again, the result is ENOENT.
  for (int tries = 0; tries < 2; ++tries) {
    Fd fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() >= 0) return fd;
    int err = errno;
    if (err == ENOENT && make == MakeFolders::yes) {
      if (::mkdirat(at, name, 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
      continue;
    }
    // O_DIRECTORY answers a link with ENOTDIR; name it as the link it is.
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) err = ELOOP;
    return std::unexpected(err);
  }
  return std::unexpected(ENOENT);
}

// The root is opened as an ordinary path and may itself be a link; links are refused only below
// it. With MakeFolders::yes a missing root is created too.
std::expected<Fd, int> open_folder_beneath(const fs::path& root, const fs::path& dir, MakeFolders make) {
  auto parts = TRY(parts_below(root, dir));
  Fd at(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0 && errno == ENOENT && make == MakeFolders::yes) {
    std::error_code ec;
    fs::create_directories(root, ec);
    at = Fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (at.get() < 0) return std::unexpected(errno);
  // openat2 creates nothing, so ENOENT with folders to be made falls through to the step-by-step
  // walk. Other results are final.
  if (auto whole = open_in_one(at.get(), parts);
      whole && (whole->has_value() || whole->error() != ENOENT || make == MakeFolders::no))
    return std::move(*whole);
  for (const auto& part : parts) {
    // The next folder is opened through the current handle before the assignment closes that
    // handle.
    at = TRY(open_subfolder(at.get(), part.c_str(), make));
  }
  return at;
}

std::expected<void, std::string> write_file_beneath(const fs::path& root, const fs::path& path, std::string_view data,
                                                    Flush flush) {
  auto place = place_beneath(root, path, MakeFolders::yes);
  if (!place) return std::unexpected(io_error_text(place.error()));
  return write_file_atomically_at(place->dir.get(), place->name, data, flush);
}

// A link as the last component is refused, unlike in read_file_bytes, which follows it.
std::expected<std::string, int> read_file_bytes_at(int dir_fd, const char* name) {
  int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  return read_open_file(fd);
}

std::expected<std::string, int> read_file_bytes_beneath(const fs::path& root, const fs::path& path) {
  auto place = TRY(place_beneath(root, path, MakeFolders::no));
  return read_file_bytes_at(place.dir.get(), place.name.c_str());
}

std::expected<std::optional<std::string>, std::string> read_text_file_beneath(const fs::path& root,
                                                                              const fs::path& path) {
  return text_of(read_file_bytes_beneath(root, path));
}

std::expected<void, std::string> remove_file_beneath(const fs::path& root, const fs::path& path) {
  auto place = place_beneath(root, path, MakeFolders::no);
  if (!place) {
    // When a folder on the way is missing, the file cannot exist either, so this is success as
    // well.
    if (place.error() == ENOENT) return {};
    return std::unexpected(io_error_text(place.error()));
  }
  if (::unlinkat(place->dir.get(), place->name.c_str(), 0) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error_text(errno));
}

// The source folder is resolved first, so if it is missing no target folders are created. An
// existing file at the target is replaced.
std::expected<void, int> rename_beneath(const fs::path& root, const fs::path& from, const fs::path& to) {
  auto source = TRY(place_beneath(root, from, MakeFolders::no));
  auto target = TRY(place_beneath(root, to, MakeFolders::yes));
  if (::renameat(source.dir.get(), source.name.c_str(), target.dir.get(), target.name.c_str()) != 0)
    return std::unexpected(errno);
  return {};
}

std::expected<struct ::stat, int> stat_beneath(const fs::path& root, const fs::path& path) {
  struct stat st {};
  // The root has no name below itself, so it is handled separately and a link there is followed.
  // Below it, a link as the last component is described itself, not what it points to.
  if (path.lexically_normal() == root.lexically_normal()) {
    if (::stat(root.c_str(), &st) != 0) return std::unexpected(errno);
    return st;
  }
  auto place = TRY(place_beneath(root, path, MakeFolders::no));
  if (::fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(errno);
  return st;
}

std::expected<void, std::string> make_folders_beneath(const fs::path& root, const fs::path& dir) {
  auto fd = open_folder_beneath(root, dir, MakeFolders::yes);
  if (!fd) return std::unexpected(io_error_text(fd.error()));
  return {};
}

}  // namespace kelm
