#pragma once
// The two text buffers the entry builders write into: a growing string for everyone, and fixed, preallocated
// storage for the fatal-signal path (no allocation inside a signal handler). Builders are templates over both.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/errlog/chars.h"

namespace kelm::errlog_detail {

struct StringOut {
  std::string& s;
  void put(std::string_view v) { s.append(v); }
  void put(char c) { s.push_back(c); }
  void clear() { s.clear(); }
  std::string_view view() const { return s; }
};

template <std::size_t N>
struct FixedOut {
  std::array<char, N> data;
  std::size_t len = 0;
  void put(std::string_view v) {
    std::size_t n = std::min(v.size(), N - len);
    std::memcpy(data.data() + len, v.data(), n);
    len += n;
  }
  void put(char c) {
    if (len < N) data[len++] = c;
  }
  void clear() { len = 0; }
  std::string_view view() const { return {data.data(), len}; }
};

// The text whole when it has at most `limit` bytes; else its longest prefix of at most `limit` bytes that ends on a
// character boundary, followed by "…".
template <class Out>
void put_cut(Out& out, std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return out.put(s);
  out.put(s.substr(0, boundary_at_or_before(s, limit)));
  out.put("\xE2\x80\xA6");
}

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Digits of v in base 10 or 16 (lower case), without allocating.
template <class Out>
void put_number(Out& out, std::uint64_t v, unsigned base = 10) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = kHexDigits[v % base];
    v /= base;
  } while (v);
  while (n) out.put(digits[--n]);
}

}  // namespace kelm::errlog_detail
