#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace kelm {
namespace KELM_FILE_LOCAL {

void checked() {
  KELM_ASSERT_MAIN_THREAD();
}

void on_other_thread(void (*f)()) {
  std::thread(f).join();
}

// Each death test runs in a fresh copy of the program ("threadsafe"), so what it records stays there.
class MainThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MainThreadTest, EveryThreadPassesBeforeTheMainThreadIsRecorded) {
  EXPECT_EXIT(
      {
        on_other_thread(checked);
        checked();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MainThreadTest, TheRecordedThreadPasses) {
  EXPECT_EXIT(
      {
        main_thread::record();
        main_thread::record();  // again from the same thread: still the same main thread
        checked();
        std::exit(main_thread::is_current() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MainThreadTest, AnotherThreadAbortsNamingTheFunction) {
  EXPECT_DEATH(
      {
        main_thread::record();
        on_other_thread(checked);
      },
      "checked must run on the main thread \\(.*main_thread_test\\.cpp:[0-9]+\\)");
}

TEST_F(MainThreadTest, RecordingASecondThreadAborts) {
  EXPECT_DEATH(
      {
        main_thread::record();
        on_other_thread(main_thread::record);
      },
      "the main thread is already recorded");
}

}  // namespace
}  // namespace kelm
