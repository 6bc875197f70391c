#include "stores/store_kit.h"

#include <gtest/gtest.h>

#include "support/stores.h"

using namespace kelm;
using namespace kelm::testing;
namespace fs = std::filesystem;

namespace {

// ---- Folder rules -----------------------------------------------------------------------------------------

TEST(SafeNames, Rule) {
  struct Case {
    std::string name;
    std::string_view allowed;
    bool ok;
  };
  const Case cases[] = {
      {std::string(80, 'a'), "-", true},
      {std::string(81, 'a'), "-", false},
      {"", "-_.", false},
      {"an\xC3\xA1", "-_.", false},
      {"ana@school.in", "-_.", false},
      {"a/b", "-_.", false},
      {"a\\b", "-_.", false},
      {"a b", "-_.", false},
      {"..", "-_.", false},
      {".ana", "-_.", false},
      {"a.n_a-b", "-_.", true},
      {"Ana.B", "-_.", true},
      {"pd-101", "-", true},
      {"pd.101", "-", false},
      {"pd_101", "-", false},
      {"-lead", "-", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_name(c.name, c.allowed), c.ok) << c.name;
}

}  // namespace
