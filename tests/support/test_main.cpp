// The main of every test program. Test files are gathered into a few programs per folder; a program started with
// --source=<file name> runs only the tests defined in that file, so each file can still run on its own (under the
// wrapper its tests need) and side by side with the others.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

bool ends_with_file(std::string_view path, std::string_view file) {
  return path == file ||
         (path.size() > file.size() && path.ends_with(file) && path[path.size() - file.size() - 1] == '/');
}

// The filter naming every test defined in `file`; empty when the program has none.
std::string filter_for_file(std::string_view file) {
  std::string filter;
  auto* unit = ::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const auto* suite = unit->GetTestSuite(i);
    for (int j = 0; j < suite->total_test_count(); ++j) {
      const auto* info = suite->GetTestInfo(j);
      if (!ends_with_file(info->file(), file)) continue;
      if (!filter.empty()) filter += ':';
      filter += std::string(suite->name()) + "." + info->name();
    }
  }
  return filter;
}

// A program that runs past its time limit is killed without a word: shortly before that, say which test is running and
// where every thread waits, so the log shows what hung.
void watch_for_a_hang() {
  const char* after = std::getenv("KELM_TEST_HANG_AFTER");
  const int seconds = after ? std::atoi(after) : 0;
  if (seconds <= 0) return;
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "[hang] still running after %d s, in %s\n", seconds,
                 test ? (std::string(test->test_suite_name()) + "." + test->name()).c_str() : "a suite's set-up or tear-down");
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string pid = std::to_string(getpid());
    if (std::system("command -v gdb >/dev/null 2>&1") == 0) {
      const std::string cmd = "gdb -p " + pid + " -batch -nx -ex 'thread apply all bt 30' </dev/null 1>&2 2>/dev/null";
      [[maybe_unused]] int rc = std::system(cmd.c_str());
      return;
    }
    // Without a debugger: each thread's name and what it waits in.
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
      std::ifstream comm(task.path() / "comm"), wchan(task.path() / "wchan");
      std::string name, where;
      std::getline(comm, name);
      std::getline(wchan, where);
      std::fprintf(stderr, "[hang] thread %s %s waits in %s\n", task.path().filename().c_str(), name.c_str(),
                   where.c_str());
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  constexpr std::string_view kSource = "--source=";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!arg.starts_with(kSource)) continue;
    std::string_view file = arg.substr(kSource.size());
    std::string filter = filter_for_file(file);
    if (filter.empty()) {
      std::fprintf(stderr, "No tests of %.*s are in this program.\n", static_cast<int>(file.size()), file.data());
      return 1;
    }
    GTEST_FLAG_SET(filter, filter);
  }
  watch_for_a_hang();
  return RUN_ALL_TESTS();
}
