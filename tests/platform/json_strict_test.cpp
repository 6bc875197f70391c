// The strict reader of documents from outside (signed descriptors, the stored server list): what it refuses that
// an ordinary reader would take, how deep it goes, and what it keeps of numbers, strings and repeated keys.
#include "platform/json_strict.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Gives arrays inside one another with an empty one at the core, so levels is the depth that the
// reader counts.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(StrictReader, RefusesWhatASignedDocumentMayNotHold) {
  struct Case {
    std::string text;
    std::string error;  // how the refusal begins
  };
  const Case cases[] = {
      {R"({"key":"a","key":"b"})", "duplicate field `key` at line 1 column 16"},
      {"{\"a\":1}\n{\"a\":2}", "trailing characters at line 2 column 1"},
      {R"({"a":1,})", "trailing comma"},
      {"[01]", "expected `,` or `]`"},  // a leading zero ends the number
      {"[1e400]", "number out of range"},
      {"[NaN]", "expected value"},
      {"{a:1}", "key must be a string"},
      {"\"tab\there\"", "control character (\\u0000-\\u001F) found while parsing a string"},
      {R"("\udc00")", "lone leading surrogate in hex escape"},
      {R"("\ud800x")", "unexpected end of hex escape"},
      {"\"\xC0\xAF\"", "invalid UTF-8"},
      {"\xEF\xBB\xBF{}", "expected value"},  // a byte-order mark is not white space
      {"", "EOF while parsing a value"},
      {nested(129), "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    auto v = sjson::parse(c.text);
    ASSERT_FALSE(v) << c.text;
    // Only the beginning is compared, since most cases leave out the position that follows the
    // message.
    EXPECT_TRUE(v.error().starts_with(c.error)) << c.text << " gave " << v.error();
  }
  EXPECT_TRUE(sjson::parse(nested(128)));
  // The depth limit is an option: five levels pass by default but not with max_depth 4.
  EXPECT_FALSE(sjson::parse(nested(5), {.refuse_duplicate_keys = true, .max_depth = 4}));
}

TEST(StrictReader, KeepsRepeatsInOrderWhenAskedAndTheLastWinsInTheTree) {
  // The leading blank counts as column 1, so the third key fills columns 17 to 19 and its position
  // is 19.
  auto v = sjson::parse(R"( {"b":1, "a":2, "b":3} )", {.refuse_duplicate_keys = false});
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->members.size(), 3u);
  EXPECT_EQ(v->members[0].key, "b");
  EXPECT_EQ(v->members[2].value.unsigned_int, 3u);
  EXPECT_EQ(v->members[2].pos.column, 19u);
  // In the tree "b" keeps the place of its first appearance but takes the value of its last, 3.
  EXPECT_EQ(sjson::to_json(*v).dump(), R"({"b":3,"a":2})");
}

TEST(StrictReader, KeepsIntegersApartFromOtherNumbers) {
  // The two long integers are the least signed and the greatest unsigned 64-bit values, the ends
  // of what stays exact.
  auto v = sjson::parse("[-9223372036854775808, 18446744073709551615, 2.50, 1E2, -0]");
  ASSERT_TRUE(v) << v.error();
  const auto& n = v->items;
  EXPECT_EQ(n[0].kind, sjson::Kind::integer);
  EXPECT_TRUE(n[0].negative);
  EXPECT_EQ(n[0].signed_int, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(n[1].kind, sjson::Kind::integer);
  EXPECT_EQ(n[1].unsigned_int, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(n[2].kind, sjson::Kind::floating);
  // The spelling is kept beside the value, so a message can quote 2.50 as written and not as 2.5.
  EXPECT_EQ(n[2].number_text, "2.50");
  EXPECT_EQ(n[3].kind, sjson::Kind::floating);
  // An exponent makes a number floating even when its value is whole, while -0 below stays an
  // integer.
  EXPECT_EQ(n[3].floating, 100.0);
  EXPECT_EQ(n[4].kind, sjson::Kind::integer);
  EXPECT_EQ(sjson::describe(n[1]), "integer `18446744073709551615`");
  // A number is placed at its last character: 2.50 fills columns 46 to 49.
  EXPECT_EQ(sjson::invalid_type(n[2], "a string"),
            "invalid type: floating point `2.50`, expected a string at line 1 column 49");
}

TEST(StrictReader, DecodesEscapesToUtf8) {
  // The surrogate pair joins into the single scalar U+1F600, four bytes long, and an escaped ü
  // gives the same two bytes as a literal one.
  auto v = sjson::parse(R"(["\ud83d\ude00", "\u00fc\/\n", "ü"])");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->items[0].text, "\xF0\x9F\x98\x80");
  EXPECT_EQ(v->items[1].text, "\xC3\xBC/\n");
  EXPECT_EQ(v->items[2].text, "\xC3\xBC");
}

}  // namespace
