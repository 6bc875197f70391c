// The compact reader and writer of the personal stores' records: the encoder must write exactly what the general
// reader and writer would make of a record, and both refuse what cannot be written out again.
#include "platform/json_compact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelm;

namespace KELM_FILE_LOCAL {

// The brackets close at once around nothing, so nested(3) is "[[[]]]" and the depth equals levels
// exactly.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(CompactReader, ReadsOneValueAndNothingTooDeep) {
  // The expected text is what dump makes of the tree: keys sorted, so "a" comes before "b", the
  // escape written out as ü, and the outer blanks gone.
  EXPECT_EQ(parse_json_text(" {\"b\":[1,2.5,null],\"a\":\"\\u00fc\"} ")->dump(), R"({"a":"ü","b":[1,2.5,null]})");
  for (const char* bad : {"", "{} {}", "{\"a\":1,}", "[1", "\"\xff\"", "nul", "{\"a\" 1}"})
    EXPECT_FALSE(parse_json_text(bad)) << bad;
  // The limit is inclusive: 128 levels are read and the 129th is refused.
  EXPECT_TRUE(parse_json_text(nested(128)));
  EXPECT_FALSE(parse_json_text(nested(129)));
}

TEST(CompactEncoder, WritesWhatTheGeneralWriterWouldForEachRecord) {
  const char* records[] = {
      R"({"z":1,"a":{"y":[true,false,null],"b":"x"},"m":-0.5})",
      R"({"a":1,"a":2,"c":"\u00e9\n\"q\""})",
      R"( { "n" : 12345678901234567890 , "e" : 1e3 , "s" : "\ud83d\ude00" } )",
      R"({})",
  };
  CompactJsonEncoder encoder;
  for (const char* record : records) {
    // The bracket already in out shows that a record is appended behind earlier text, as when a
    // list is built up.
    std::string out = "[";
    double sort = -1;
    // With an empty member name nothing is added to the record, so the result can be compared with
    // a plain dump.
    ASSERT_TRUE(encoder.append_object(record, out, "n", "", "", sort)) << record;
    EXPECT_EQ(out, "[" + parse_json_text(record)->dump()) << record;
  }
}

TEST(CompactEncoder, SetsTheExtraMemberAndReadsTheSortKey) {
  CompactJsonEncoder encoder;
  std::string out;
  double sort = -1;
  // The stored "room" is replaced, not repeated, and its new value stands in sorted order after
  // "id".
  ASSERT_TRUE(encoder.append_object(R"({"at":17.5,"room":"old","id":"x"})", out, "at", "room", "crit", sort));
  EXPECT_EQ(out, R"({"at":17.5,"id":"x","room":"crit"})");
  EXPECT_EQ(sort, 17.5);
  out.clear();
  // sort still holds 17.5 from the first record, so the 0 below must have been written by this
  // call.
  ASSERT_TRUE(encoder.append_object(R"({"at":"soon"})", out, "at", "room", "crit", sort));
  EXPECT_EQ(out, R"({"at":"soon","room":"crit"})");
  EXPECT_EQ(sort, 0) << "a sort key that is not a number counts as 0";
}

TEST(CompactEncoder, LeavesTheOutputAsItWasForAnythingButOneObject) {
  CompactJsonEncoder encoder;
  for (const char* bad : {"[1,2]", "\"text\"", "{\"a\":1} x", "{\"a\":", "{\"a\":[1,]}"}) {
    std::string out = "kept";
    double sort = 0;
    EXPECT_FALSE(encoder.append_object(bad, out, "at", "", "", sort)) << bad;
    EXPECT_EQ(out, "kept") << bad;
  }
}

TEST(TotalOrder, FollowsTheOrderOfDoubles) {
  const double inf = std::numeric_limits<double>::infinity();
  const double ordered[] = {-inf, -1e300, -1.0, -5e-324, -0.0, 0.0, 5e-324, 1.0, 1e300, inf};
  // Neighbours must differ strictly, which holds -0.0 below 0.0 although the operator < calls
  // those two equal.
  for (std::size_t i = 1; i < std::size(ordered); ++i)
    EXPECT_LT(total_order_key(ordered[i - 1]), total_order_key(ordered[i])) << ordered[i - 1] << " < " << ordered[i];
  // NaN has no place under <, so its sign decides: a negative one goes below -inf, a positive one
  // above inf.
  EXPECT_LT(total_order_key(-std::nan("")), total_order_key(-inf));
  EXPECT_GT(total_order_key(std::nan("")), total_order_key(inf));
}

}  // namespace
