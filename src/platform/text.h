#pragma once
// Small text helpers shared by the whole core.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelm {

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view s);
// One scalar decoded from UTF-8: a byte that does not start a well-formed character (overlong, surrogate, past
// U+10FFFF, cut short) gives U+FFFD, one byte long, not ok.
struct Utf8Scalar {
  char32_t c;
  std::size_t len;
  bool ok;
};
Utf8Scalar decode_utf8_at(std::string_view s, std::size_t i);
// Unicode White_Space.
bool is_white_space(char32_t c);
// Appends a scalar value as UTF-8.
void append_utf8(std::string& out, char32_t cp);
// Removes Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text);
// The general categories of word characters: letters, marks, decimal and letter numbers, connector punctuation.
bool is_word_category(char32_t c);

// ASCII letters and digits only, whatever the locale.
inline bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
inline bool ascii_alnum(char c) {
  return ascii_letter(c) || ascii_digit(c);
}

}  // namespace kelm
