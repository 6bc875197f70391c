#pragma once
// The compact JSON line of an entry and the wall clock it is stamped with, written without allocating so that the
// crash path can use them too.
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/errlog/text_out.h"

namespace kelm::errlog_detail {

// Byte limits of the stored fields, before the "…" of a cut.
inline constexpr std::size_t kMsgLimit = 500;
inline constexpr std::size_t kStackLimit = 4000;
inline constexpr std::size_t kVersionLimit = 20;

template <class Out>
void put_json_string(Out& out, std::string_view s) {
  out.put('"');
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out.put("\\\"");
        break;
      case '\\':
        out.put("\\\\");
        break;
      case '\b':
        out.put("\\b");
        break;
      case '\t':
        out.put("\\t");
        break;
      case '\n':
        out.put("\\n");
        break;
      case '\f':
        out.put("\\f");
        break;
      case '\r':
        out.put("\\r");
        break;
      default:
        if (c < 0x20) {
          char u[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
          out.put(std::string_view(u, 6));
        } else {
          out.put(ch);
        }
    }
  }
  out.put('"');
}

template <class Out>
void put_entry_json(Out& out, std::uint64_t t, std::string_view kind, std::string_view msg, std::string_view stack,
                    std::string_view where, std::string_view v, std::string_view os) {
  out.put("{\"t\":");
  put_number(out, t);
  const std::pair<std::string_view, std::string_view> texts[] = {{",\"kind\":", kind},   {",\"msg\":", msg},
                                                                 {",\"stack\":", stack}, {",\"where\":", where},
                                                                 {",\"v\":", v},         {",\"os\":", os}};
  for (auto [key, text] : texts) {
    out.put(key);
    put_json_string(out, text);
  }
  out.put('}');
}

// Milliseconds since the Unix epoch (0 before it).
std::uint64_t wall_ms_now();

}  // namespace kelm::errlog_detail
