// Building entries from reports, and their stored JSON line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "core/errlog/entry.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Gives the line without its newline, which the file writer adds.
std::string line_of(const Entry& e) {
  std::string s;
  write_error_entry_json(e, s);
  return s;
}

// Matching is case-sensitive: "Promise", unknown names and the empty string all become "script".
TEST(Entry, KindIsOneOfFive) {
  const std::pair<const char*, const char*> cases[] = {
      {"page", "page"},       {"core", "core"},      {"frame", "frame"},  {"script", "script"},
      {"promise", "promise"}, {"Promise", "script"}, {"other", "script"}, {"", "script"}};
  for (auto [in, out] : cases) EXPECT_EQ(make_error_entry(in, "m", "", "", "1").kind, out) << in;
}

// Limits are 80 bytes for the place, 500 for the message and 20 for the version. The ellipsis is
// added after the cut, so it comes on top of the limit.
TEST(Entry, FieldRules) {
  struct Case {
    const char* name;
    std::string where, msg, v;
    std::string want_where, want_msg, want_v;
  };
  std::string a500(500, 'a');
  std::string a80(80, 'w');
  // 499 ASCII bytes and a two-byte character straddling byte 500.
  std::string straddle = std::string(499, 'b') + "\u00E9";
  // The straddling message is 499 + 2 = 501 bytes. A cut at 500 would leave half a character, so
  // it moves back to 499 before the ellipsis is added.
  const Case cases[] = {
      {"slash dropped from place", "src/app.js:12", "m", "1", "srcapp.js:12", "m", "1"},
      {"non-ASCII place is empty", "\u00E9\u00E8", "m", "1", "", "m", "1"},
      {"place of 81 is cut", a80 + "x", "m", "1", a80 + "\u2026", "m", "1"},
      {"message of 500 kept", "", a500, "1", "", a500, "1"},
      {"message of 501 cut", "", a500 + "a", "1", "", a500 + "\u2026", "1"},
      {"cut never splits a character", "", straddle, "1", "", std::string(499, 'b') + "\u2026", "1"},
      {"blank message is empty", "", " \n\t\u2028 ", "1", "", "", "1"},
      {"message trimmed", "", "  word\n", "1", "", "word", "1"},
      {"version of 21 cut", "", "m", std::string(21, '9'), "", "m", std::string(20, '9') + "\u2026"},
      {"version neither trimmed nor redacted", "", "m", " /home/x", "", "m", " /home/x"},
  };
  for (const auto& c : cases) {
    Entry e = make_error_entry("page", c.msg, "", c.where, c.v);
    EXPECT_EQ(e.where, c.want_where) << c.name;
    EXPECT_EQ(e.msg, c.want_msg) << c.name;
    EXPECT_EQ(e.v, c.want_v) << c.name;
  }
}

TEST(Entry, StackTrimmedRedactedAndCutTo4000) {
  // The two leading blanks go, the home name is masked, and the text is then cut to 4000 bytes.
  // The ellipsis takes three bytes in UTF-8, which gives 4003.
  Entry e = make_error_entry("core", "m", "  at /home/ann/x\n" + std::string(5000, 'z'), "", "1");
  EXPECT_TRUE(e.stack.starts_with("at /home/[user]/x\n"));
  EXPECT_EQ(e.stack.size(), 4003u);
  EXPECT_TRUE(e.stack.ends_with("\u2026"));
}

TEST(Entry, TimeAndPlatform) {
  // Taken before the entry is built, so the entry's millisecond stamp cannot be lower unless the
  // system clock is set back.
  auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  Entry e = make_error_entry("page", "m", "", "", "1");
  EXPECT_GE(e.t, static_cast<std::uint64_t>(before));
  EXPECT_THAT(e.os, testing::StartsWith("linux "));
  EXPECT_EQ(e.os, error_log_os());
}

TEST(Entry, JsonLineFormat) {
  Entry e{1700000000123, "page", "a \"q\" \\ \b\t\n\f\r\x01\x1f\x7f \u00E9", "", "w", "0.5.10", "linux x86_64"};
  EXPECT_EQ(line_of(e),
            "{\"t\":1700000000123,\"kind\":\"page\",\"msg\":\"a \\\"q\\\" \\\\ \\b\\t\\n\\f\\r\\u0001\\u001f\x7f "
            "\u00E9\",\"stack\":\"\",\"where\":\"w\",\"v\":\"0.5.10\",\"os\":\"linux x86_64\"}");
  // The written line must parse back to an equal entry, field by field.
  EXPECT_EQ(parse_error_line(line_of(e)), e);
}

TEST(Entry, InvalidUtf8BecomesReplacementCharacter) {
  // One stray byte turns into one U+FFFD, and the text around it stays.
  Entry e = make_error_entry("page", "bad \xff byte", "", "", "1");
  EXPECT_EQ(e.msg, "bad \uFFFD byte");
}

}  // namespace
