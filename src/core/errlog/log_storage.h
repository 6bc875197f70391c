#pragma once
// The log's files and its target as system calls and fixed storage, shared with the crash path, which may
// neither allocate nor wait for long.
#include <limits.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "core/guarded.h"

namespace kelm::errlog_detail {

// errors.1.log .. errors.4.log are kept beside errors.log.
inline constexpr int kOlderLogFiles = 4;

// Tries `attempt` up to `tries` times, 10 ms apart; true once it succeeds.
template <class Attempt>
bool try_for_crash(int tries, Attempt attempt) {
  for (int i = 0; i < tries; ++i) {
    if (attempt()) return true;
    if (i + 1 < tries) {
      timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  return false;
}

// One process-wide lock for appends, rotations, reads and clears, so that two writers crossing the size limit
// cannot rename each other's fresh file away. The owner is kept so that the crash path never waits for itself.
struct FilesLock {
  std::mutex m;
  std::atomic<long> owner{0};
  void lock();
  void unlock();
  // For the crash path: waits up to about 2 s; false when the lock could not be had (then the caller writes
  // without it: the process is ending).
  bool try_lock_for_crash();
};
extern FilesLock files_lock;

// Appends one whole line to dir/errors.log (creating dir), rotating first when the line would take the file past
// `rotate_at` bytes. Only system calls: the crash path uses it too. Gives 0 or the error number. The caller holds
// the files lock.
int append_line(const char* dir, std::string_view line, std::uint64_t rotate_at);

// Where the core's own writers log, kept in fixed storage so the crash path can copy it without allocating
// (under try_with, which never waits).
struct Target {
  bool set = false;
  char dir[PATH_MAX] = {};
  char version[64] = {};
};
extern Guarded<Target> target;

}  // namespace kelm::errlog_detail
