#include "core/blocking.h"
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>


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

}  // namespace kelm
