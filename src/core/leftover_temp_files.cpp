/*
 * Walks a folder tree and deletes the temporary files whose names carry the process id of a writer
 * that has ended. A name must parse completely before its process is probed, and errors reduce
 * what is removed without being reported.
 */
#include "core/leftover_temp_files.h"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace kelm {
namespace fs = std::filesystem;

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Signal 0 delivers nothing, it just tests the id. EPERM means a live process of another user, so
// ESRCH alone counts as gone.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::optional<pid_t> atomic_writer_temp_pid(std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (!name.starts_with('.') || !name.ends_with(suffix)) return std::nullopt;
  std::string_view rest = name.substr(1, name.size() - 1 - suffix.size());  // "{name}.{pid}-{n}"
  // The last dot is used because the target's name may hold dots: ".a.json.12-3.tmp" gives stamp
  // "12-3" and pid 12.
  auto dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view stamp = rest.substr(dot + 1);
  auto dash = stamp.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view pid_text = stamp.substr(0, dash), n = stamp.substr(dash + 1);
  if (!all_digits(pid_text) || !all_digits(n)) return std::nullopt;
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  // Zero is refused since kill(0, 0) would probe the caller's own process group.
  if (ec != std::errc() || end != pid_text.data() + pid_text.size() || pid <= 0) return std::nullopt;
  return pid;
}

std::size_t remove_leftover_temp_files(const fs::path& root) {
  std::size_t removed = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    auto status = it->symlink_status(e2);
    if (e2 || !fs::is_regular_file(status)) continue;
    auto pid = atomic_writer_temp_pid(it->path().filename().string());
    if (!pid || !process_gone(*pid)) continue;
    if (fs::remove(it->path(), e2)) ++removed;
  }
  return removed;
}

}  // namespace kelm
