// The error log's files: appends with rotation, strict newest-first reads, clearing, the environment folders,
// and the target the core's own writers log to.
#include "core/errlog/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/errlog/chars.h"
#include "core/errlog/log_storage.h"
#include "core/files.h"
#include "platform/buildconfig.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/try.h"

namespace kelm {

namespace fs = std::filesystem;

namespace errlog_detail {

// Held by append, read and clear for their whole pass over the folder, so none of them sees a
// rotation half done. The target has its own guard, and errlog_core copies it out before the
// append takes this lock.
FilesLock files_lock;
constinit Guarded<Target> target;

namespace {

long thread_id() {
  return ::syscall(SYS_gettid);
}

// The name errors.log or errors.{n}.log into a fixed buffer.
void log_name(char (&out)[16], int n) {
  std::memcpy(out, "errors.0.log", 13);
  if (n == 0) {
    std::memcpy(out, "errors.log", 11);
    return;
  }
  out[7] = static_cast<char>('0' + n);
}

// mkdir -p with system calls only.
int make_folders(const char* dir) {
  char path[PATH_MAX];
  std::size_t len = std::strlen(dir);
  if (len == 0 || len >= PATH_MAX) return ENAMETOOLONG;
  std::memcpy(path, dir, len + 1);
  // Starting at 1 keeps a leading slash from being cut to an empty name, and running to `len`
  // itself makes the last folder too: /a/b makes /a, then /a/b.
  for (std::size_t i = 1; i <= len; ++i) {
    if (path[i] != '/' && path[i] != '\0') continue;
    char saved = path[i];
    path[i] = '\0';
    if (::mkdir(path, 0777) != 0 && errno != EEXIST) return errno;
    path[i] = saved;
  }
  // EEXIST also comes back when a plain file has the name, so the finished path is checked to be a
  // folder.
  struct stat st {};
  if (::stat(dir, &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

// The log folder <logs>/<env> opened with its last two names (the logs folder and the environment's) reached
// without following links, made when `make` says so; the folder above them is the app's data folder. System
// calls only.
std::expected<Fd, int> open_log_folder(const char* dir, MakeFolders make) {
  char path[PATH_MAX];
  std::size_t len = std::strlen(dir);
  while (len > 1 && dir[len - 1] == '/') --len;
  if (len == 0 || len >= PATH_MAX) return std::unexpected(ENAMETOOLONG);
  std::memcpy(path, dir, len);
  path[len] = '\0';
  // Cut off the last two names; what is left is opened as given.
  const char* names[2] = {nullptr, nullptr};
  int count = 0;
  // Scans from the end, turning the last two slashes into terminators. /data/app/logs/prod gives
  // the names logs and prod, with /data/app above them. A path with fewer than two slashes, such
  // as logs/prod, ends in EXDEV.
  for (std::size_t i = len; i > 0 && count < 2; --i) {
    if (path[i - 1] != '/') continue;
    path[i - 1] = '\0';
    names[1 - count] = path + i;
    ++count;
    if (i - 1 == 0) break;
  }
  if (count < 2) return std::unexpected(EXDEV);
  // For /logs/prod the cut falls on the leading slash and leaves an empty string, which stands for
  // the root.
  const char* above = path[0] == '\0' ? "/" : path;
  if (make == MakeFolders::yes)
    if (int err = make_folders(above)) return std::unexpected(err);
  Fd at(::open(above, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0) return std::unexpected(errno);
  for (const char* name : names) {
    at = TRY(open_subfolder(at.get(), name, make));
  }
  return at;
}

}  // namespace

// The owner is stored only once the mutex is held, so try_lock_for_crash can tell whether its own
// thread is the holder.
void FilesLock::lock() {
  m.lock();
  owner.store(thread_id());
}

void FilesLock::unlock() {
  // Cleared before the mutex is released; the other way round, this store could wipe the id of the
  // next thread to lock it.
  owner.store(0);
  m.unlock();
}

bool FilesLock::try_lock_for_crash() {
  // A thread that crashed while holding the lock can't wait for itself to release it, so it gives
  // up at once.
  if (owner.load() == thread_id()) return false;
  return try_for_crash(200, [this] {
    if (!m.try_lock()) return false;
    owner.store(thread_id());
    return true;
  });
}

// Takes no lock itself; the caller must hold files_lock. Returns 0 or an errno value.
int append_line(const char* dir, std::string_view line, std::uint64_t rotate_at) {
  auto folder = open_log_folder(dir, MakeFolders::yes);
  if (!folder) return folder.error();
  const int at = folder->get();
  char current[16];
  log_name(current, 0);
  struct stat st {};
  // Rotates only when the line would push the file past the limit: with rotate_at 1000 and 950
  // bytes on disk, a 50-byte line still fits and a 51-byte one rotates. An empty file is never
  // rotated, so an oversized line is still written.
  if (::fstatat(at, current, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) + line.size() > rotate_at) {
    char from[16], to[16];
    log_name(to, kOlderLogFiles);
    ::unlinkat(at, to, 0);
    // Goes from oldest to newest so each rename lands on a name already vacated; the reverse order
    // would overwrite older logs. The last step frees errors.log, which the open below creates
    // again.
    for (int n = kOlderLogFiles - 1; n >= 0; --n) {
      log_name(from, n);
      log_name(to, n + 1);
      ::renameat(at, from, at, to);
    }
  }
  int fd = ::openat(at, current, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    // A write may take only part of the line, so the loop carries on from where it stopped.
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return err;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  // Linux has already released the descriptor when close is interrupted, so EINTR doesn't count as
  // a failure.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace errlog_detail

using namespace errlog_detail;

fs::path error_log_file(const fs::path& dir, int n) {
  if (n == 0) return dir / "errors.log";
  return dir / ("errors." + std::to_string(n) + ".log");
}

std::optional<fs::path> logs_dir() {
  auto data = paths::app_data_dir();
  if (!data) return std::nullopt;
  return *data / "logs";
}

std::expected<void, std::string> append_error_entry(const fs::path& dir, const Entry& entry, std::uint64_t rotate_at) {
  // The entry is turned into text before locking, which keeps the locked stretch down to the file
  // work. The newline is what read_error_log splits on.
  std::string line;
  write_error_entry_json(entry, line);
  line.push_back('\n');
  std::lock_guard l(files_lock);
  if (int err = append_line(dir.c_str(), line, rotate_at)) return std::unexpected(io_error_text(err));
  return {};
}

std::vector<Entry> read_error_log(const fs::path& dir, std::size_t limit) {
  std::vector<Entry> out;
  std::lock_guard l(files_lock);
  // The same folder walk as the writer's: a link planted for the folder or a log file is never read through.
  auto folder = open_log_folder(dir.c_str(), MakeFolders::no);
  if (!folder) return out;
  char name[16];
  for (int n = 0; n <= kOlderLogFiles && out.size() < limit; ++n) {
    log_name(name, n);
    auto bytes = read_file_bytes_at(folder->get(), name);
    // One invalid byte sequence skips the whole file, and the read goes on with the next older
    // one.
    if (!bytes || bytes->empty() || !is_valid_utf8(*bytes)) continue;
    std::string_view rest = *bytes;
    // Without this the backward scan would start with an empty line after the final newline.
    if (rest.ends_with('\n')) rest.remove_suffix(1);
    while (out.size() < limit) {
      // Takes lines off the end: "a\nb\n" yields b, then a. Lines that don't parse are dropped and
      // don't count towards `limit`.
      std::size_t cut = rest.rfind('\n');
      std::string_view line = cut == npos ? rest : rest.substr(cut + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (auto e = parse_error_line(line)) out.push_back(std::move(*e));
      if (cut == npos) break;
      rest = rest.substr(0, cut);
    }
  }
  return out;
}

void clear_error_log(const fs::path& dir) {
  std::lock_guard l(files_lock);
  auto folder = open_log_folder(dir.c_str(), MakeFolders::no);
  if (!folder) return;
  char name[16];
  for (int n = 0; n <= kOlderLogFiles; ++n) {
    log_name(name, n);
    ::unlinkat(folder->get(), name, 0);
  }
}

std::expected<fs::path, std::string> env_error_log_dir(std::string_view env) {
  // With only letters, digits and hyphens allowed, the name can't contain a slash or dots, so it
  // stays a single folder directly under logs.
  bool ok = !env.empty() && env.size() <= 32 &&
            std::all_of(env.begin(), env.end(), [](char c) { return ascii_alnum(c) || c == '-'; });
  if (!ok) return std::unexpected(std::string("bad environment"));
  auto logs = logs_dir();
  if (!logs) return std::unexpected(std::string("no app data folder"));
  return *logs / std::string(env);
}

void set_error_log_target(std::optional<fs::path> logs, std::string env, std::string version) {
  if (!logs) return;
  std::string dir = (*logs / env).string();
  // A missing logs folder or an overlong path leaves any earlier target in place.
  if (dir.size() >= PATH_MAX) return;
  // Valid UTF-8 cut on a character boundary: the crash path copies it into entries as it is.
  std::string v = lossy_utf8(version);
  // One byte is kept back for the terminator copied below.
  v.resize(boundary_at_or_before(v, sizeof(Target::version) - 1));
  target.with([&](Target& t) {
    std::memcpy(t.dir, dir.c_str(), dir.size() + 1);
    std::memcpy(t.version, v.c_str(), v.size() + 1);
    t.set = true;
  });
}

void set_error_log_target(std::string env) {
  set_error_log_target(logs_dir(), std::move(env), std::string(build::kVersion));
}

std::optional<ErrorLogTargetCopy> error_log_target() {
  return target.with([](const Target& t) -> std::optional<ErrorLogTargetCopy> {
    if (!t.set) return std::nullopt;
    return ErrorLogTargetCopy{fs::path(t.dir), std::string(t.version)};
  });
}

void errlog_core(std::string_view msg, std::string_view where, std::string_view stack) {
  // Does nothing until a target has been set. A failed append is dropped, so callers never learn
  // of it.
  auto t = error_log_target();
  if (!t) return;
  (void)append_error_entry(t->dir, make_error_entry("core", msg, stack, where, t->version));
}

}  // namespace kelm
