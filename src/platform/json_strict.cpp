/*
 * Parses JSON text into a tree of Value nodes that note where they ended, so that a later
 * complaint about a value's type can still name its line and column. Each parse makes one Parser,
 * which walks the text by recursive descent; its steps return false on failure and leave the
 * finished message in a shared error text. Callers stop at the first false, so the first message
 * is the one reported. The tree can then be turned into ordered JSON, and small helpers word
 * values and positions for error texts.
 */
#include "platform/json_strict.h"

#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <unordered_set>
#include "platform/try.h"

namespace kelm::sjson {

namespace {

class Parser {
 public:
  Parser(std::string_view text, Options o) : s_(text), opt_(o) {}

  std::expected<Value, std::string> document() {
    skip_ws();
    if (i_ >= s_.size()) return fail("EOF while parsing a value");
    Value v;
    if (!value(v, 0)) return std::unexpected(err_);
    skip_ws();
    if (i_ < s_.size()) {
      ++i_;
      return fail("trailing characters");
    }
    return v;
  }

 private:
  std::string_view s_;
  Options opt_;
  std::size_t i_ = 0;
  // Only skip_ws moves the line and its start. That is enough, because a raw newline inside a
  // string is refused.
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  std::string err_;

  // The column is the number of bytes, not characters, consumed on the line. An error about a byte
  // therefore consumes it first: the ']' in "[1,]" is reported at column 4.
  Pos pos() const { return Pos{line_, i_ - line_start_}; }

  std::unexpected<std::string> fail(std::string_view what) {
    err_ = std::string(what) + " " + at(pos());
    return std::unexpected(err_);
  }
  // The recursive steps' form of fail: it stores the same message but returns false, so that a
  // step can fail in one statement.
  bool set_fail(std::string_view what) {
    err_ = std::string(what) + " " + at(pos());
    return false;
  }

  void skip_ws() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\n') {
        ++i_;
        ++line_;
        line_start_ = i_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else {
        break;
      }
    }
  }

  // Goes byte by byte to place the error: "nul" ends too early, while "nulx" fails at column 4.
  bool literal(std::string_view word) {
    for (char c : word) {
      if (i_ >= s_.size()) return set_fail("EOF while parsing a value");
      if (s_[i_] != c) {
        ++i_;
        return set_fail("expected ident");
      }
      ++i_;
    }
    return true;
  }

  // `depth` is the number of containers open around the value. `v` must be newly made, since the
  // false case sets only the kind, and text, items and members are added to what is there.
  bool value(Value& v, std::size_t depth) {
    if (i_ >= s_.size()) return set_fail("EOF while parsing a value");
    char c = s_[i_];
    switch (c) {
      case 'n':
        if (!literal("null")) return false;
        v.kind = Kind::null;
        break;
      case 't':
        if (!literal("true")) return false;
        v.kind = Kind::boolean;
        v.boolean = true;
        break;
      case 'f':
        if (!literal("false")) return false;
        v.kind = Kind::boolean;
        break;
      case '"':
        ++i_;
        if (!string(v.text)) return false;
        v.kind = Kind::string;
        break;
      case '[':
        // Checked before recursing, which is what bounds the stack. With a limit of 1, [1] is read
        // and [[1]] is refused at column 2.
        if (depth + 1 > opt_.max_depth) {
          ++i_;
          return set_fail("recursion limit exceeded");
        }
        ++i_;
        if (!array(v, depth + 1)) return false;
        break;
      case '{':
        if (depth + 1 > opt_.max_depth) {
          ++i_;
          return set_fail("recursion limit exceeded");
        }
        ++i_;
        if (!object(v, depth + 1)) return false;
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          if (!number(v)) return false;
        } else {
          ++i_;
          return set_fail("expected value");
        }
    }
    // This is the end of the value, not its start: in "[12]" the number gets column 3.
    v.pos = pos();
    return true;
  }

  bool digits() {
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  bool number(Value& v) {
    std::size_t start = i_;
    bool neg = false;
    if (s_[i_] == '-') {
      neg = true;
      ++i_;
    }
    if (i_ >= s_.size()) return set_fail("EOF while parsing a value");
    // No digit is taken after a leading zero, so "01" gives 0 and the caller then refuses the 1.
    if (s_[i_] == '0') {
      ++i_;
    } else if (s_[i_] >= '1' && s_[i_] <= '9') {
      digits();
    } else {
      ++i_;
      return set_fail("invalid number");
    }
    bool is_float = false;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      is_float = true;
      if (!digits()) {
        if (i_ < s_.size()) ++i_;
        return set_fail(i_ >= s_.size() ? "EOF while parsing a value" : "invalid number");
      }
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      is_float = true;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) {
        if (i_ < s_.size()) ++i_;
        return set_fail(i_ >= s_.size() ? "EOF while parsing a value" : "invalid number");
      }
    }
    std::string_view text = s_.substr(start, i_ - start);
    // The source spelling is kept for describe, which quotes 1e2 back as 1e2 and not as 100.
    v.number_text = std::string(text);
    if (!is_float) {
      if (neg) {
        std::int64_t n = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
          v.kind = Kind::integer;
          // "-0" ends up as an integer 0 that is not marked negative, so to_json reads it from the
          // unsigned field.
          v.negative = n < 0;
          v.signed_int = n;
          if (n >= 0) v.unsigned_int = static_cast<std::uint64_t>(n);
          return true;
        }
      } else {
        std::uint64_t n = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
          v.kind = Kind::integer;
          v.unsigned_int = n;
          // Above 9223372036854775807 this copy wraps, so 18446744073709551615 gives -1 here;
          // `unsigned_int` holds the true value.
          v.signed_int = static_cast<std::int64_t>(n);
          return true;
        }
      }
    }
    // Integers beyond 64 bits are read as floating-point numbers, like any other number with a fraction.
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    // from_chars also reports values too small for a double as out of range, so 1e-400 is refused
    // like 1e400.
    if (r.ec != std::errc() || !std::isfinite(d)) return set_fail("number out of range");
    v.kind = Kind::floating;
    v.floating = d;
    return true;
  }

  static void put_utf8(std::string& out, char32_t cp) { append_utf8(out, cp); }

  // Each digit is consumed as it is read, so an error points at the bad one. For "20ac" `out`
  // grows 2, 32, 522, 8364.
  bool hex4(std::uint32_t& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ >= s_.size()) return set_fail("EOF while parsing a string");
      char c = s_[i_++];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return set_fail("invalid escape");
      out = out * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
  }

  // Checks one UTF-8 sequence starting at i_ and appends it.
  bool utf8_char(std::string& out) {
    auto b0 = static_cast<unsigned char>(s_[i_]);
    // The lead byte alone sets the length; 0x80 to 0xC1 and anything above 0xF4 cannot start a
    // sequence.
    std::size_t n = b0 < 0x80                    ? 1
                    : (b0 >= 0xC2 && b0 <= 0xDF) ? 2
                    : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                    : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                                 : 0;
    if (n == 0 || i_ + n > s_.size()) {
      ++i_;
      return set_fail("invalid UTF-8");
    }
    // Starts from the lead byte's payload bits, and each further byte adds six: C3 A9 gives 3,
    // then 3 * 64 + 0x29 = 0xE9.
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      auto b = static_cast<unsigned char>(s_[i_ + k]);
      if ((b & 0xC0) != 0x80) {
        i_ += k;
        return set_fail("invalid UTF-8");
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    // Longer overlong forms, surrogates and values past U+10FFFF show only in the finished code
    // point. E0 80 80, for instance, comes to 0, which needs one byte, not three.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      i_ += n;
      return set_fail("invalid UTF-8");
    }
    // The source bytes are copied as they are; the code point served only the checks.
    out.append(s_.substr(i_, n));
    i_ += n;
    return true;
  }

  // Starts just past the opening quote, which the caller has consumed, and appends to `out`.
  bool string(std::string& out) {
    while (true) {
      if (i_ >= s_.size()) return set_fail("EOF while parsing a string");
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        ++i_;
        return set_fail("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c == '\\') {
        ++i_;
        if (i_ >= s_.size()) return set_fail("EOF while parsing a string");
        char e = s_[i_++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            std::uint32_t u = 0;
            if (!hex4(u)) return false;
            if (u >= 0xDC00 && u <= 0xDFFF) return set_fail("lone leading surrogate in hex escape");
            if (u >= 0xD800 && u <= 0xDBFF) {
              if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
                if (i_ < s_.size()) ++i_;
                return set_fail("unexpected end of hex escape");
              }
              i_ += 2;
              std::uint32_t low = 0;
              if (!hex4(low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return set_fail("lone leading surrogate in hex escape");
              u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            }
            put_utf8(out, u);
            break;
          }
          default:
            return set_fail("invalid escape");
        }
        continue;
      }
      if (!utf8_char(out)) return false;
    }
  }

  bool array(Value& v, std::size_t depth) {
    v.kind = Kind::array;
    skip_ws();
    // The one place where ']' may stand instead of an item; after a comma it is refused below.
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return true;
    }
    while (true) {
      skip_ws();
      Value item;
      if (!value(item, depth)) return false;
      v.items.push_back(std::move(item));
      skip_ws();
      if (i_ >= s_.size()) return set_fail("EOF while parsing a list");
      char c = s_[i_++];
      if (c == ']') return true;
      if (c != ',') return set_fail("expected `,` or `]`");
      // Looked for here so that the message names the comma; value() would only say "expected
      // value".
      skip_ws();
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return set_fail("trailing comma");
      }
    }
  }

  // Members keep their source order, and repeated keys are all stored when the options allow them.
  bool object(Value& v, std::size_t depth) {
    v.kind = Kind::object;
    std::unordered_set<std::string> seen;
    skip_ws();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    while (true) {
      skip_ws();
      if (i_ >= s_.size()) return set_fail("EOF while parsing an object");
      if (s_[i_] != '"') {
        ++i_;
        return set_fail("key must be a string");
      }
      ++i_;
      Member m;
      if (!string(m.key)) return false;
      m.pos = pos();
      if (opt_.refuse_duplicate_keys && !seen.insert(m.key).second) return set_fail("duplicate field `" + m.key + "`");
      skip_ws();
      if (i_ >= s_.size()) return set_fail("EOF while parsing an object");
      if (s_[i_] != ':') {
        ++i_;
        return set_fail("expected `:`");
      }
      ++i_;
      skip_ws();
      // `depth` already counts this object, so a container in the value is checked as one level
      // deeper.
      if (!value(m.value, depth)) return false;
      v.members.push_back(std::move(m));
      skip_ws();
      if (i_ >= s_.size()) return set_fail("EOF while parsing an object");
      char c = s_[i_++];
      if (c == '}') return true;
      if (c != ',') return set_fail("expected `,` or `}`");
      skip_ws();
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return set_fail("trailing comma");
      }
    }
  }
};

}  // namespace

std::expected<Value, std::string> parse(std::string_view text, Options options) {
  return Parser(text, options).document();
}

// Parser errors and invalid_type both end in this text, so positions read alike in either.
std::string at(Pos p) {
  return "at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
}

std::string describe(const Value& v) {
  switch (v.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return std::string("boolean `") + (v.boolean ? "true" : "false") + "`";
    case Kind::integer:
      return "integer `" + v.number_text + "`";
    case Kind::floating:
      return "floating point `" + v.number_text + "`";
    case Kind::string:
      // dump adds the quotes and escapes. The replace handler turns invalid UTF-8 into U+FFFD,
      // where the default one would throw.
      return "string " + Json(v.text).dump(-1, ' ', false, Json::error_handler_t::replace);
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
  }
  return "value";
}

std::string invalid_type(const Value& v, std::string_view what) {
  return "invalid type: " + describe(v) + ", expected " + std::string(what) + " " + at(v.pos);
}

OrderedJson to_json(const Value& v) {
  switch (v.kind) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return v.boolean;
    case Kind::integer:
      // Only negative numbers need the signed field; the unsigned one covers the rest of the range
      // up to 18446744073709551615.
      if (v.negative) return v.signed_int;
      return v.unsigned_int;
    case Kind::floating:
      return v.floating;
    case Kind::string:
      return v.text;
    case Kind::array: {
      OrderedJson a = OrderedJson::array();
      for (const auto& item : v.items) a.push_back(to_json(item));
      return a;
    }
    case Kind::object: {
      OrderedJson o = OrderedJson::object();
      // Assigning by key merges repeats: the first keeps its place and the last gives the value,
      // so {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
      for (const auto& m : v.members) o[m.key] = to_json(m.value);
      return o;
    }
  }
  return nullptr;
}

std::expected<OrderedJson, std::string> parse_to_json(std::string_view text) {
  // Runs with parse's default options, which settle the nesting limit and whether repeated keys
  // reach to_json at all.
  auto v = TRY(parse(text));
  return to_json(v);
}

}  // namespace kelm::sjson
