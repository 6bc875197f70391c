#pragma once
// Small text helpers shared by the whole core.
#include <string>
#include <string_view>

namespace kelm {

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view s);
// Unicode White_Space.
bool is_white_space(char32_t c);
// Appends a scalar value as UTF-8.
void append_utf8(std::string& out, char32_t cp);
// Removes Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text);
// The general categories of word characters: letters, marks, decimal and letter numbers, connector punctuation.
bool is_word_category(char32_t c);

}  // namespace kelm
