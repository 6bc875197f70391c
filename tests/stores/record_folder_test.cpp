/*
 * Compares the store's JSON reader with the general parser by giving both the same text. Each is
 * wrapped to return either the dump of the parsed value or the word refused, so one string
 * comparison covers acceptance, value and number type. One test walks a fixed list of edge cases;
 * the other uses generated documents and copies with one byte changed.
 */
#include "stores/record_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "platform/json_compact.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// ---- The JSON reader -------------------------------------------------------------------------------------

// The store's reader accepts and reads exactly what the general parser does, except for a byte-order mark
// and nesting deeper than 128 levels, which it refuses.
std::string general(std::string_view text) {
  // The null callback and the false turn exceptions off, so bad input comes back as a discarded
  // value. The word refused cannot be mistaken for a document, because a JSON string dumps with
  // its quotes.
  Json v = Json::parse(text.begin(), text.end(), nullptr, false);
  return v.is_discarded() ? "refused" : v.dump();
}
std::string ours(std::string_view text) {
  auto v = parse_json_text(text);
  return v ? v->dump() : "refused";
}

TEST(JsonReader, AgreesWithTheGeneralParser) {
  const std::vector<std::string> cases = {
      "{}",
      "[]",
      " {\"a\" : [1, -2, 3.5, -0, -0.0, 0e0, 1E+2, 1e-2]} ",
      "\"\\u00e9\\ud83d\\ude00\\n\\/\"",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "1e400",
      "-1e400",
      "1e-400",
      "0.1",
      "123456789012345678901234567890",
      "true",
      "false",
      "null",
      "{\"k\":1,\"k\":2}",
      "\"caf\xC3\xA9\"",
      "\"\xF0\x9F\x98\x80\"",
      // refused by both
      "",
      " ",
      "{",
      "[1,]",
      "{\"a\":1,}",
      "01",
      "1.",
      ".5",
      "-",
      "+1",
      "1e",
      "0x10",
      "NaN",
      "Infinity",
      "tru",
      "nul",
      "[1 2]",
      "{\"a\" 1}",
      "{a:1}",
      "'a'",
      "\"a",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\\ud800\\u0041\"",
      "\"a\tb\"",
      "\"a\nb\"",
      "\"\xC3\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xFF\"",
      "{} {}",
      "[] x",
      "1 2",
      "[\"a\"]]",
      "{\"a\":}",
  };
  for (const auto& c : cases) EXPECT_EQ(ours(c), general(c)) << c;
  EXPECT_EQ(ours("\xEF\xBB\xBF{}"), "refused");
  // Nesting of 128 levels must pass and 129 must not. Three characters are enough here, since a
  // refusal would give "ref".
  EXPECT_EQ(ours(std::string(128, '[') + std::string(128, ']')).substr(0, 3), "[[[");
  EXPECT_EQ(ours(std::string(129, '[') + std::string(129, ']')), "refused");
}

TEST(JsonReader, AgreesOnRandomDocumentsAndTheirDamagedCopies) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::function<Json(int)> make = [&](int depth) -> Json {
    // Past depth 4 only the first five cases, the scalars, can be drawn. Containers therefore nest
    // at most five deep (depths 0 to 4), far under the 128-level limit.
    switch (depth > 4 ? pick(5) : pick(7)) {
      case 0:
        return Json(nullptr);
      case 1:
        return Json(pick(2) == 0);
      case 2:
        return Json(static_cast<std::int64_t>(rng()) - (1ll << 31));
      case 3:
        return Json(std::ldexp(static_cast<double>(rng()), pick(80) - 40));
      case 4: {
        std::string s;
        // Each piece is complete, valid UTF-8, because dump throws on a string that is not.
        const char* pieces[] = {"a", "\xC3\xA9", "\"", "\\", "\n", "\x01", "\xF0\x9F\x98\x80", "z", "/"};
        for (int i = pick(8); i > 0; --i) s += pieces[pick(9)];
        return Json(s);
      }
      case 5: {
        Json a = Json::array();
        for (int i = pick(5); i > 0; --i) a.push_back(make(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        for (int i = pick(5); i > 0; --i) o[std::string(1, static_cast<char>('a' + pick(6)))] = make(depth + 1);
        return o;
      }
    }
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text = make(0).dump(round % 3 == 0 ? 2 : -1);
    ASSERT_EQ(ours(text), general(text)) << text;
    for (int k = 0; k < 3 && !text.empty(); ++k) {
      std::string damaged = text;
      // There are fourteen characters, so pick(14) gives 0 to 13 and never reaches the closing
      // zero. The copy may still be valid JSON, for example when one digit becomes 0; the readers
      // must agree either way.
      damaged[static_cast<std::size_t>(pick(static_cast<int>(damaged.size())))] = "{}[]\",:0-e.\\ \x80"[pick(14)];
      ASSERT_EQ(ours(damaged), general(damaged)) << damaged;
    }
  }
}

}  // namespace
