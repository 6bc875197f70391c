#include "core/blocking.h"
#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace kelm {
namespace fs = std::filesystem;

std::string io_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

namespace {

std::atomic<std::uint64_t> temp_counter{0};

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& path, std::string_view data, Flush flush) {
  fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(io_error_text(ec.value()));
  }
  if (parent.empty() || path == path.root_path()) return std::unexpected(std::string("no folder to write in"));
  std::string name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name))
    return std::unexpected(std::string("not a file name"));

  std::uint64_t n = temp_counter.fetch_add(1);
  fs::path temp = parent / ("." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(io_error_text(err));
  }
  auto fail = [&](int err) -> std::expected<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(io_error_text(err));
  };
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  while (flush == Flush::to_disk && ::fsync(fd) != 0) {
    if (errno != EINTR) return fail(errno);
  }
  if (::close(fd) != 0) {
    int err = errno;
    fd = -1;
    return fail(err);
  }
  fd = -1;
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}


std::expected<std::string, int> read_file_bytes(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::unexpected(EISDIR);
  }
  std::string text;
  std::size_t got = 0;
  int err = 0;
  std::size_t expected = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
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

std::optional<std::string> read_whole_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::expected<std::optional<std::string>, std::string> read_text_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) {
    if (bytes.error() == ENOENT) return std::optional<std::string>{};
    return std::unexpected(io_error_text(bytes.error()));
  }
  if (!is_valid_utf8(*bytes)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return std::optional<std::string>(std::move(*bytes));
}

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

OpenFolder::OpenFolder(const fs::path& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<OpenFolder::Entry> OpenFolder::entries() const {
  std::vector<Entry> out;
  if (fd_ < 0) return out;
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
    out.push_back(Entry{std::string(name), e->d_type == DT_REG});
  }
  ::closedir(d);
  return out;
}

std::optional<std::string_view> OpenFolder::read(const Entry& entry, std::string& buffer) const {
  if (fd_ < 0) return std::nullopt;
  int fd = ::openat(fd_, entry.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Files here are only ever replaced whole by a rename, never grown in place, so for a plain file a short
  // read is its end: most files then take a single read.
  if (buffer.size() < 65536) buffer.resize(65536);
  std::size_t used = 0;
  for (;;) {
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

std::expected<void, std::string> remove_file_if_there(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error_text(errno));
}

}  // namespace kelm
