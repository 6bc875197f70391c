// Lossy UTF-8 and the Unicode word class.
#include "core/errlog/chars.h"

#include "core/errlog/text_out.h"
#include "platform/text.h"

namespace kelm::errlog_detail {

std::string lossy_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  StringOut o{out};
  put_lossy_utf8(o, s);
  return out;
}

bool is_word(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  if (is_word_category(c)) return true;
  // Join controls, and the symbols that Unicode counts as alphabetic (circled and squared letters).
  return c == 0x200C || c == 0x200D || (c >= 0x24B6 && c <= 0x24E9) || (c >= 0x1F130 && c <= 0x1F149) ||
         (c >= 0x1F150 && c <= 0x1F169) || (c >= 0x1F170 && c <= 0x1F189);
}

}  // namespace kelm::errlog_detail
