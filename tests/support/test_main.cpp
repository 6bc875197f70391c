// The main of every test program. Test files are gathered into a few programs per folder; a program started with
// --source=<file name> runs only the tests defined in that file, so each file can still run on its own (under the
// wrapper its tests need) and side by side with the others.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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
  return RUN_ALL_TESTS();
}
