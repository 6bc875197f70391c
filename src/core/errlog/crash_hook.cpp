// The fatal-error hook: std::terminate and fatal-signal handlers that write a "core" entry with only system calls
// and fixed storage, then hand on to the handlers that were there before.
#include "core/errlog/crash_hook.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/errlog/chars.h"
#include "core/errlog/entry.h"
#include "core/errlog/entry_json.h"
#include "core/errlog/log.h"
#include "core/errlog/log_storage.h"
#include "core/errlog/redact_into.h"

namespace kelm {

using namespace errlog_detail;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous_actions[NSIG];
std::terminate_handler previous_terminate = nullptr;
std::atomic<bool> hook_installed{false};
// An uncaught exception is logged by the terminate handler; the SIGABRT that follows must not log it again.
std::atomic<bool> terminate_logged{false};
thread_local bool inside_hook = false;

// Fixed storage for the crash path, shared by crashing threads one at a time.
std::atomic<bool> crash_buffers_busy{false};
struct CrashBuffers {
  char dir[PATH_MAX];
  char version[64];
  FixedOut<16 * 1024> raw_trace;
  FixedOut<20 * 1024> stack;
  RedactBuffer a, b;
  FixedOut<1024> msg_cut;
  FixedOut<8 * 1024> stack_cut;
  FixedOut<48 * 1024> line;
};
CrashBuffers crash;

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    default:
      return "signal";
  }
}

// Renders up to 40 frames of the calling thread's trace, one per line, into crash.raw_trace, through a pipe
// (backtrace_symbols_fd does not allocate). `skip` drops the hook's own frames.
__attribute__((noinline)) void capture_trace(int skip) {
  crash.raw_trace.clear();
  void* frames[64];
  int n = backtrace(frames, 64);
  int first = std::min(skip, n);
  int count = std::min(n - first, 40);
  int fds[2];
  if (count <= 0 || ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  backtrace_symbols_fd(frames + first, count, fds[1]);
  ::close(fds[1]);
  char chunk[4096];
  for (;;) {
    ssize_t r = ::read(fds[0], chunk, sizeof chunk);
    if (r <= 0) break;
    crash.raw_trace.put(std::string_view(chunk, static_cast<std::size_t>(r)));
  }
  ::close(fds[0]);
}

// Writes the "core" entry of a fatal error. Only system calls and fixed buffers, so it is safe in a signal handler.
__attribute__((noinline)) void write_fatal_entry(std::string_view message, std::string_view location, int skip) {
  // A target held by the thread that crashed (or any other) is not waited for: no entry then.
  std::optional<bool> copied = target.try_with([](const Target& t) {
    if (!t.set) return false;
    bool have_buffers = try_for_crash(101, [] {
      bool expected = false;
      return crash_buffers_busy.compare_exchange_weak(expected, true);
    });
    if (!have_buffers) return false;
    std::memcpy(crash.dir, t.dir, sizeof crash.dir);
    std::memcpy(crash.version, t.version, sizeof crash.version);
    return true;
  });
  if (!copied.value_or(false)) return;

  capture_trace(skip + 1);
  // "at <location>", a line feed, then the trace lines (a carriage return before a line feed dropped).
  crash.stack.clear();
  crash.stack.put("at ");
  crash.stack.put(location);
  crash.stack.put('\n');
  std::string_view trace = crash.raw_trace.view();
  int lines = 0;
  while (!trace.empty() && lines < 40) {
    std::size_t cut = trace.find('\n');
    std::string_view line = trace.substr(0, cut);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (lines) crash.stack.put('\n');
    put_lossy_utf8(crash.stack, line);
    ++lines;
    if (cut == npos) break;
    trace.remove_prefix(cut + 1);
  }

  crash.msg_cut.clear();
  put_clean_text(crash.msg_cut, message, kMsgLimit, crash.a, crash.b);
  crash.stack_cut.clear();
  put_clean_text(crash.stack_cut, crash.stack.view(), kStackLimit, crash.a, crash.b);
  FixedOut<96> version;
  put_cut(version, crash.version, kVersionLimit);
  crash.line.clear();
  put_entry_json(crash.line, wall_ms_now(), "core", crash.msg_cut.view(), crash.stack_cut.view(), "core",
                 version.view(), error_log_os());
  crash.line.put('\n');

  bool locked = files_lock.try_lock_for_crash();
  (void)append_line(crash.dir, crash.line.view(), kErrorLogRotateBytes);
  if (locked) files_lock.unlock();
  crash_buffers_busy.store(false);
}

// Frames to drop from the trace: capture_trace, write_fatal_entry and the handler itself.
constexpr int kHookFrames = 2;

__attribute__((noinline)) void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  int saved_errno = errno;
  if (!inside_hook && !(sig == SIGABRT && terminate_logged.load())) {
    inside_hook = true;
    std::string_view name = signal_name(sig);
    FixedOut<64> location;
    location.put("signal ");
    location.put(name);
    if (sig != SIGABRT && info) {
      // The faulting address, as far as the kernel tells it.
      location.put(" at 0x");
      put_number(location, reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
    }
    FixedOut<48> message;
    message.put("fatal signal ");
    message.put(name);
    write_fatal_entry(message.view(), location.view(), kHookFrames);
    inside_hook = false;
  }
  // Hand on: the earlier handler gets the signal as if this one had never been there.
  struct sigaction& prev = previous_actions[sig];
  ::sigaction(sig, &prev, nullptr);
  errno = saved_errno;
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
    prev.sa_sigaction(sig, info, context);
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
    prev.sa_handler(sig);
  } else {
    // Delivered with the default action once this handler returns (a fault recurs at once).
    ::raise(sig);
  }
}

std::string exception_text(std::exception_ptr e) {
  if (!e) return "panic";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "panic";
  } catch (...) {
  }
  return "panic";
}

__attribute__((noinline)) void on_terminate() {
  if (!inside_hook) {
    inside_hook = true;
    // Allocating is fine here; the line must stay valid UTF-8 or readers skip the whole file.
    std::string message = lossy_utf8(exception_text(std::current_exception()));
    write_fatal_entry(message, "std::terminate", kHookFrames);
    terminate_logged.store(true);
    inside_hook = false;
  }
  if (previous_terminate) previous_terminate();
  std::abort();
}

}  // namespace

void install_fatal_error_hook() {
  if (hook_installed.exchange(true)) return;
  // The first backtrace loads the unwinder, which allocates: do it now, not in a crashing thread.
  void* warm[2];
  (void)backtrace(warm, 2);
  // A stack overflow needs a separate stack for the handler to run at all (this thread's only).
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  ::sigaltstack(&ss, nullptr);
  previous_terminate = std::set_terminate(on_terminate);
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, &previous_actions[sig]);
  }
}

}  // namespace kelm
