// The fatal-error hook: fatal signals and uncaught exceptions logged, then handed on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <future>
#include <stdexcept>
#include <thread>

#include "core/errlog/crash_hook.h"
#include "core/errlog/log.h"
#include "core/errlog/log_storage.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The forked child writes the log and the parent reads it back, so dir() must name the same folder
// that aim() sets as the target.
class FatalHookDeathTest : public testing::Test {
 protected:
  // The fast style forks without running the test binary again, so the child inherits the path in
  // `t`. A child that started the test afresh would build its own TempDir, and the parent would
  // find no entry.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  fs::path dir() const { return t.path() / "logs" / "env1"; }
  void aim() const { set_error_log_target(t.path() / "logs", "env1", "0.5.10"); }
  TempDir t;
};

TEST_F(FatalHookDeathTest, FatalSignalWritesCoreEntryThenDefaultAction) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer handles SIGSEGV itself";
#endif
  // Target, handlers and crash all live in the child; what reaches the parent is the exit status,
  // stderr and the file on disk.
  EXPECT_EXIT(
      {
        aim();
        install_fatal_error_hook();
        volatile int* p = reinterpret_cast<volatile int*>(std::strtoul("16", nullptr, 10));
        *p = 1;
      },
      testing::KilledBySignal(SIGSEGV), "");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "core");
  EXPECT_EQ(got[0].where, "core");
  EXPECT_EQ(got[0].v, "0.5.10");
  EXPECT_EQ(got[0].msg, "fatal signal SIGSEGV");
  // The child stores through address 16, parsed from decimal text, hence 0x10 in the first stack
  // line.
  EXPECT_THAT(got[0].stack, testing::StartsWith("at signal SIGSEGV at 0x10\n"));
  auto lines = std::count(got[0].stack.begin(), got[0].stack.end(), '\n');
  EXPECT_GE(lines, 2);
  EXPECT_LE(lines, 40);
}

// The SIGBUS handler is set before the hook, so exit code 42 shows the hook called it, and the
// entry shows the hook wrote its line first.
TEST_F(FatalHookDeathTest, PreviousSignalHandlerStillRuns) {
  EXPECT_EXIT(
      {
        aim();
        signal(SIGBUS, [](int) { _exit(42); });
        install_fatal_error_hook();
        raise(SIGBUS);
      },
      testing::ExitedWithCode(42), "");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, "fatal signal SIGBUS");
}

TEST_F(FatalHookDeathTest, ATargetHeldElsewhereIsNotWaitedFor) {
  EXPECT_EXIT(
      {
        aim();
        signal(SIGBUS, [](int) { _exit(42); });
        install_fatal_error_hook();
        std::promise<void> holding;
        std::thread([&holding] {
          // The callback never returns, so the target stays held until the process ends. The
          // promise is set from inside it, so the main thread raises the signal after the hold has
          // begun, not before.
          errlog_detail::target.with([&](errlog_detail::Target&) {
            holding.set_value();
            for (;;) pause();
          });
        }).detach();
        holding.get_future().wait();
        raise(SIGBUS);
      },
      testing::ExitedWithCode(42), "");
  EXPECT_TRUE(read_error_log(dir()).empty()) << "no entry rather than a hang";
}

// An exception leaving a std::thread ends in std::terminate. The hook logs it and passes on to the
// library's handler, which prints the expected text and aborts; a single entry shows that the
// SIGABRT adds no second one.
TEST_F(FatalHookDeathTest, UncaughtExceptionLoggedOnceAndHandedOn) {
  EXPECT_EXIT(
      {
        aim();
        install_fatal_error_hook();
        std::thread([] { throw std::runtime_error("boom in /home/alice/x"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "terminate called after throwing");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, "boom in /home/[user]/x");
  EXPECT_THAT(got[0].stack, testing::StartsWith("at std::terminate\n"));
}

// An int carries no text to log, so the message falls back to "panic". Exit code 7 comes from the
// terminate handler that was set before the hook.
TEST_F(FatalHookDeathTest, NonTextPayloadIsPanicAndPreviousTerminateRuns) {
  EXPECT_EXIT(
      {
        aim();
        std::set_terminate([] { _exit(7); });
        install_fatal_error_hook();
        std::thread([] { throw 42; }).join();
      },
      testing::ExitedWithCode(7), "");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, "panic");
}

// A crash's line stays valid UTF-8, so it does not hide the entries already in the file.
TEST_F(FatalHookDeathTest, InvalidUtf8MessageKeepsTheFileReadable) {
  // Written by the parent before the fork, so the crash line is appended to a file that already
  // has content.
  ASSERT_TRUE(append_error_entry(dir(), make_error_entry("page", "before", "", "", "1")));
  EXPECT_EXIT(
      {
        set_error_log_target(t.path() / "logs", "env1", "0.5.10\xff");
        install_fatal_error_hook();
        std::thread([] { throw std::runtime_error("bad \xff byte"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, "bad \uFFFD byte");
  // The version given to the target gets the same byte replacement as the message.
  EXPECT_EQ(got[0].v, "0.5.10\uFFFD");
  EXPECT_EQ(got[1].msg, "before");
}

}  // namespace
