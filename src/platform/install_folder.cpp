/*
 * Finds the install folder from the path of the running executable, and reads or moves the link
 * that picks the bundle to start. The link's target is relative, "versions/<name>", so it still
 * holds when the whole install folder is moved. Reading accepts that same shape alone, which lets
 * current_bundle read back what switch_current wrote.
 */
#include "platform/install_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelm::install {

namespace fs = std::filesystem;

namespace {

std::string os_error(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace

std::optional<fs::path> running_install_folder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  fs::path versions = exe.parent_path();
  if (versions.filename() != kVersionsFolder) return std::nullopt;
  return versions.parent_path();
}

std::expected<void, std::string> switch_current(const fs::path& install_folder, std::string_view file_name) {
  fs::path link = install_folder / kCurrentLink;
  // The process id keeps two processes from sharing a temporary link. A leftover with this name is
  // unlinked first, because symlink fails on an existing path.
  fs::path fresh = install_folder / ("." + std::string(kCurrentLink) + "." + std::to_string(::getpid()) + ".tmp");
  std::string target = (fs::path(kVersionsFolder) / file_name).string();
  ::unlink(fresh.c_str());
  if (::symlink(target.c_str(), fresh.c_str()) != 0) return std::unexpected(os_error(errno));
  if (::rename(fresh.c_str(), link.c_str()) != 0) {
    // Saved before the unlink, which may overwrite errno.
    int err = errno;
    ::unlink(fresh.c_str());
    return std::unexpected(os_error(err));
  }
  // The rename is durable only once the folder itself is on disk.
  int dir = ::open(install_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    while (::fsync(dir) != 0 && errno == EINTR) {
    }
    ::close(dir);
  }
  return {};
}

std::optional<std::string> current_bundle(const fs::path& install_folder) {
  std::error_code ec;
  fs::path target = fs::read_symlink(install_folder / kCurrentLink, ec);
  if (ec || target.parent_path() != kVersionsFolder) return std::nullopt;
  return target.filename().string();
}

}  // namespace kelm::install
