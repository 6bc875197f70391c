#pragma once
// UTF-8 decoding and the character classes the redaction rules and the entry fields are written in.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace kelm::errlog_detail {

inline constexpr std::size_t npos = std::string_view::npos;

using Decoded = Utf8Scalar;

inline Decoded decode(std::string_view s, std::size_t i) {
  return decode_utf8_at(s, i);
}

// Each byte that does not start a well-formed character becomes U+FFFD, so stored lines are always UTF-8.
template <class Out>
void put_lossy_utf8(Out& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto d = decode(s, i);
    out.put(d.ok ? s.substr(i, d.len) : std::string_view("\xEF\xBF\xBD"));
    i += d.len;
  }
}
std::string lossy_utf8(std::string_view s);

// Unicode word characters: Alphabetic, marks, decimal digits, connector punctuation and the join controls.
bool is_word(char32_t c);

// Case-insensitive letters fold to a-z; the Kelvin sign and the long s fold to k and s as in Unicode simple
// case folding. Anything else gives 0.
inline char fold_letter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return static_cast<char>(c);
  if (c == 0x212A) return 'k';
  if (c == 0x017F) return 's';
  return 0;
}

using kelm::ascii_alnum;
using kelm::ascii_digit;
using kelm::ascii_letter;

// Length of the longest prefix of s of at most `limit` bytes that ends on a character boundary.
inline std::size_t boundary_at_or_before(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) >> 6) == 0x2) --n;
  return n;
}

}  // namespace kelm::errlog_detail
