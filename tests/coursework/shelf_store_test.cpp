/*
 * Saves and loads shelf texts, one file per environment, user and room, directly and through the
 * commands. A text must parse as JSON to be accepted but is stored unchanged, and a refused save
 * must leave the folder as it was.
 */
#include "coursework/shelf_store.h"

#include <gtest/gtest.h>

#include "coursework/coursework_names.h"
#include "support/stores.h"

using namespace kelm;
using kelm::testing::StoreTest;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {
class Shelf : public StoreTest {};

// The uneven spacing and the z-before-a order would be lost if the text were parsed and written
// again. Loading returns the text as one JSON string, not as a parsed value.
TEST_F(Shelf, KeepsTheTextByteForByte) {
  const std::string text = "{ \"pushed\" : false,\n  \"items\": [ {\"z\":1, \"a\":2} ] }  ";
  ASSERT_TRUE(shelf_save(scope, "ana.k_1", "design-101", text));
  EXPECT_EQ(slurp(data / "shelves" / "production--ana.k_1--design-101.json"), text);
  EXPECT_EQ(shelf_load(scope, "ana.k_1", "design-101"), Json(text));
  // A shelf that was not saved loads as null, not as an error, and so does one saved in another
  // environment.
  EXPECT_EQ(shelf_load(scope, "ana.k_1", "never"), Json(nullptr));
  StoreScope other{data, "staging"};
  EXPECT_EQ(shelf_load(other, "ana.k_1", "design-101"), Json(nullptr));
}

TEST_F(Shelf, AcceptsAnyJsonValue) {
  for (const char* text : {"[]", "42", "null", " \"s\" "}) EXPECT_TRUE(shelf_save(scope, "ana", "r", text)) << text;
}

TEST_F(Shelf, RefusalsLeaveTheOldFile) {
  ASSERT_TRUE(shelf_save(scope, "ana", "r", "[1]"));
  auto before = kelm::testing::tree(data);
  // The whole text must be one JSON value, so "[1] [2]" fails. The last row breaks the name, JSON
  // and size rules at once and must report the size, which fixes the order of the checks.
  struct Case {
    std::string user, room, json;
    std::string_view error;
  } cases[] = {
      {"ana", "r", "", kNotAShelf},
      {"ana", "r", "{\"items\": [", kNotAShelf},
      {"ana", "r", "[1] [2]", kNotAShelf},
      {"ana", "r.x", "[]", kBadShelfName},
      {"ana", "r_x", "[]", kBadShelfName},
      {std::string(81, 'u'), "r", "[]", kBadShelfName},
      {"a/b", "r", std::string(kShelfMaxBytes + 1, ' '), kShelfTooLarge},
  };
  for (const auto& c : cases) {
    auto got = shelf_save(scope, c.user, c.room, c.json);
    ASSERT_FALSE(got) << c.json.substr(0, 20);
    EXPECT_EQ(got.error(), c.error);
  }
  EXPECT_EQ(kelm::testing::tree(data), before);
}

TEST_F(Shelf, SizeLimitIsInclusive) {
  // Two brackets and kShelfMaxBytes - 2 spaces make valid JSON of exactly the largest size.
  std::string at_limit = "[" + std::string(kShelfMaxBytes - 2, ' ') + "]";
  EXPECT_TRUE(shelf_save(scope, "ana", "r", at_limit));
}

TEST_F(Shelf, LoadFailsOnBytesThatAreNotText) {
  // Written straight to disk, since 0xff can't occur in UTF-8.
  kelm::testing::put_file(data / "shelves" / "production--ana--r.json", "\xff\xfe");
  auto got = shelf_load(scope, "ana", "r");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "stream did not contain valid UTF-8");
}

TEST_F(Shelf, CommandsUseTheCurrentEnvironment) {
  Commands table;
  register_shelf_commands(table, sources());
  EXPECT_EQ(kelm::testing::run_command(table, "shelf_save", Json{{"user", "ana"}, {"room", "r"}, {"json", "[7]"}}),
            OrderedJson(nullptr));
  EXPECT_EQ(kelm::testing::run_command(table, "shelf_load", Json{{"user", "ana"}, {"room", "r"}}), OrderedJson("[7]"));
  // The commands were registered before this change, so the environment must be looked up at each
  // call.
  env = "staging";
  EXPECT_EQ(kelm::testing::run_command(table, "shelf_load", Json{{"user", "ana"}, {"room", "r"}}),
            OrderedJson(nullptr));
}

}  // namespace
