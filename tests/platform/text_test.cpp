#include "platform/text.h"

#include <gtest/gtest.h>

namespace kelm {
namespace KELM_FILE_LOCAL {

TEST(Utf8Decode, WellFormedAndIllFormedScalars) {
  struct Case {
    std::string_view bytes;
    char32_t c;
    std::size_t len;
    bool ok;
  } cases[] = {
      {"a", U'a', 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE0\xA4\x95", 0x915, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xC0\xA0", 0xFFFD, 1, false},          // overlong space
      {"\xE0\x80\xAF", 0xFFFD, 1, false},      // overlong slash
      {"\xED\xA0\x80", 0xFFFD, 1, false},      // a surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // past U+10FFFF
      {"\xE0\xA4", 0xFFFD, 1, false},          // cut short
      {"\x80", 0xFFFD, 1, false},              // a lone continuation byte
  };
  for (const auto& k : cases) {
    auto d = decode_utf8_at(k.bytes, 0);
    EXPECT_EQ(d.c, k.c) << k.bytes;
    EXPECT_EQ(d.len, k.len) << k.bytes;
    EXPECT_EQ(d.ok, k.ok) << k.bytes;
    EXPECT_EQ(d.ok, is_valid_utf8(k.bytes)) << k.bytes;
  }
}

TEST(TrimWhiteSpace, TakesUnicodeSpaceButNotOverlongForms) {
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 word\xC2\xA0\n"), "word");
  EXPECT_EQ(trim_white_space(" \t "), "");
  // An overlong encoding of a space is not a space: it stays for the validation that refuses it.
  EXPECT_EQ(trim_white_space("\xC0\xA0x\xC0\xA0"), "\xC0\xA0x\xC0\xA0");
}

}  // namespace
}  // namespace kelm
