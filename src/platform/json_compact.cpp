/*
 * Reads JSON text strictly and gives either a value tree or the text's compact, key-sorted form.
 * One recursive-descent reader serves both: parse_json_text runs it to build a Json, and the
 * encoder runs a subclass that reuses its string, number and literal readers but walks objects and
 * arrays itself, writing output as it reads. A failure returns false up through the whole
 * recursion, and the outermost call then drops the result or cuts the output back. The encoder's
 * buffers live on between records, so two threads must not use one encoder at once.
 */
#include "platform/json_compact.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>

namespace kelm {

namespace {


// A strict JSON reader that builds the value tree directly: the lists read thousands of records per call,
// and this reads them several times faster than the general parser. It accepts exactly RFC 8259 JSON in
// valid UTF-8 (no byte-order mark), keeps the last of repeated members, reads integers that fit 64 bits as
// integers and every other number as the nearest double, and refuses nesting deeper than 128 levels, so that
// no value it gives is too deep to write out again.
class JsonReader {
 public:
  // Keeps only pointers into `text`, which must outlive the reader. A reader is good for one pass:
  // after a failure neither `p_` nor `depth_` is put back.
  explicit JsonReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Json> read() {
    Json v;
    skip_space();
    if (!value(v)) return std::nullopt;
    skip_space();
    if (p_ != end_) return std::nullopt;
    return v;
  }

 protected:
  // Objects and arrays share this count and scalars add nothing, so 128 nested brackets are read
  // and the 129th is refused. The limit also keeps CompactWriter's index into `levels` in range.
  static constexpr int kMaxDepth = 128;

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    // The length is compared first so that the view cannot reach past the end. What follows the
    // word is the caller's concern: "trueX" matches here and fails on the X afterwards.
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // Expects `p_` on the value's first character, as callers skip the white space. On false `out`
  // may hold a partial value, which read() discards.
  bool value(Json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out);
      case '[':
        return array(out);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        // Any other character lands here, and number() refuses what starts with neither a minus
        // nor a digit. That is how the ']' in "[1,]" is turned down.
        return number(out);
    }
  }

  bool object(Json& out) {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      --depth_;
      return true;
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_space();
      Json member;
      if (!value(member)) return false;
      // Overwrites an earlier member of the same name: {"a":1,"a":2} gives 2.
      members.insert_or_assign(std::move(key), std::move(member));
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        skip_space();
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      --depth_;
      return true;
    }
  }

  bool array(Json& out) {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      --depth_;
      return true;
    }
    for (;;) {
      // The element is built in place. Nested calls grow only containers inside it, so the
      // reference from back() holds until the next emplace_back.
      items.emplace_back();
      if (!value(items.back())) return false;
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        skip_space();
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      --depth_;
      return true;
    }
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u".
  bool code_unit(std::uint32_t& unit) {
    // Checked up front so that the loop can index four characters; `p_` moves only when all are
    // good. For "00e9" the unit grows 0, 0, 14, 233.
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex(p_[i]);
      if (d < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  // Expects a code point that is no surrogate; string() pairs those first. 0xE9 takes two bytes:
  // 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Expects `p_` on the opening quote and appends to `out` without clearing it. Plain stretches
  // are copied as one run, so a string without escapes costs a single append.
  bool string(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++p_;
          continue;
        }
        // Longer characters are checked but not decoded; their bytes stay part of the run.
        std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) return false;
        p_ += n;
      }
      out.append(run, p_);
      if (p_ == end_) return false;
      char c = *p_++;
      if (c == '"') return true;
      if (c != '\\') return false;  // a control character
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t unit;
          if (!code_unit(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a lone low surrogate
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, unit);
          break;
        }
        default:
          return false;
      }
    }
  }

  // The length of the valid UTF-8 sequence of two to four bytes at `p`, or 0.
  static std::size_t utf8_sequence(const char* p, const char* end) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(p[k]); };
    unsigned char c = at(0);
    std::size_t n;
    // The second byte's range narrows after four lead bytes: 0xE0 and 0xF0 would otherwise admit
    // overlong forms, 0xED surrogates, and 0xF4 values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    // The length test comes first so that at(1) cannot read past `end`.
    if (static_cast<std::size_t>(end - p) < n || at(1) < lo || at(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
      if ((at(k) & 0xC0) != 0x80) return 0;
    return n;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Walks the number by JSON's grammar before converting it, because from_chars alone also takes
  // forms such as "1." that JSON refuses.
  bool number(Json& out) {
    const char* start = p_;
    bool negative = false, fraction = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || !digit(*p_)) return false;
    // A zero ends the integer part: "01" reads as 0, and the 1 left over fails in the caller.
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && *p_ == '.') {
      fraction = true;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      fraction = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    // 18446744073709551615 still fits and stays exact; 18446744073709551616 drops through to the
    // double below. "-0" becomes the integer 0.
    if (!fraction) {
      if (negative) {
        std::int64_t n;
        if (auto r = std::from_chars(start, p_, n); r.ec == std::errc() && r.ptr == p_) {
          out = n;
          return true;
        }
      } else {
        std::uint64_t n;
        if (auto r = std::from_chars(start, p_, n); r.ec == std::errc() && r.ptr == p_) {
          out = n;
          return true;
        }
      }
    }
    double d;
    auto r = std::from_chars(start, p_, d);
    // from_chars gives this one error for overflow and underflow alike and stores no value. strtod
    // tells them apart, but needs a terminated text, hence the copy.
    if (r.ec == std::errc::result_out_of_range) {
      // Too small a value reads as the nearest double (zero or a subnormal); too large a one is refused.
      d = std::strtod(std::string(start, p_).c_str(), nullptr);
      if (std::isinf(d)) return false;
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return false;
    }
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;
};

}  // namespace

// Non-negative doubles already sort by their bits. For negative ones the shifts make a mask of
// every bit but the sign, and flipping those reverses their order: -0.0, with only its sign bit
// set, becomes -1, just below +0.0 at 0.
std::int64_t total_order_key(double d) {
  std::int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  return bits;
}

namespace {

// ---- Compact re-encoding ----------------------------------------------------------------------------------

struct Member {
  // Points into the record's source text or into `keys`, so it is good only while that record is
  // being encoded.
  std::string_view key;
  // Offsets, because the output's storage may move as it grows.
  std::size_t begin = 0, end = 0;  // its value's text in the output
};

// Kept between records so that a listing allocates only while its buffers grow.
struct CompactBuffers {
  // Indexed by `depth_`, from 1 to 128. The outer vector is not resized, so an object's reference
  // to its own list survives the nested objects.
  std::vector<std::vector<Member>> levels = std::vector<std::vector<Member>>(130);  // per depth (at most 128)
  // A deque does not move its elements when one is added at the end, which the views held by
  // members rely on.
  std::deque<std::string> keys;  // the keys of the current record that held escapes, decoded
  std::string text;              // a string's decoded text
  // One buffer serves every depth, since an object fills it only after its nested objects are
  // done.
  std::string joined;            // an object's members in key order
};

// A string as the value tree's writer writes it: the short escapes, \u00xx for the other control characters,
// every other byte as it is.
void append_escaped(std::string& out, std::string_view s) {
  out.push_back('"');
  const char* run = s.data();
  const char* end = run + s.size();
  for (const char* p = run; p < end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, p);
    run = p + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(u, 6);
      }
    }
  }
  out.append(run, end);
  out.push_back('"');
}

// Reads one record by the strict reader's rules and writes its compact, key-sorted text as it goes: an
// object's member values are written in reading order, then moved into key order once the object closes.
class CompactWriter : public JsonReader {
 public:
  CompactWriter(std::string_view text, std::string& out, CompactBuffers& b) : JsonReader(text), out_(out), b_(b) {}

  bool record(const char* sort_key, std::string_view extra_name, std::string_view extra_value, double& sort_value) {
    sort_key_ = sort_key;
    extra_name_ = extra_name;
    extra_value_ = extra_value;
    skip_space();
    // Only an object may stand at the top, where the base reader takes any value.
    if (p_ == end_ || *p_ != '{') return false;
    if (!object_out()) return false;
    skip_space();
    if (p_ != end_) return false;
    sort_value = sort_value_;
    return true;
  }

 private:
  bool value_out() {
    // Tells object_out whether the value just written was a number. Nested values change the flag
    // too, so the object and array writers clear it again when they finish.
    last_number_ = false;
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object_out();
      case '[':
        return array_out();
      case '"':
        b_.text.clear();
        if (!string(b_.text)) return false;
        append_escaped(out_, b_.text);
        return true;
      case 't':
        // Written before the check; on a mismatch append_object cuts it off again.
        out_ += "true";
        return literal("true");
      case 'f':
        out_ += "false";
        return literal("false");
      case 'n':
        out_ += "null";
        return literal("null");
      default: {
        Json n;  // a number holds no heap memory
        if (!number(n)) return false;
        std::array<char, 64> buf{};
        char* end;
        // The library's own shortest-digits writer keeps the text equal to what dump gives, so 1e2
        // becomes 100.0. It needs a finite value, which number() ensures.
        if (n.is_number_float())
          end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), n.get<double>());
        else if (n.is_number_unsigned())
          end = std::to_chars(buf.data(), buf.data() + buf.size(), n.get<std::uint64_t>()).ptr;
        else
          end = std::to_chars(buf.data(), buf.data() + buf.size(), n.get<std::int64_t>()).ptr;
        out_.append(buf.data(), end);
        last_number_ = true;
        number_ = n.get<double>();
        return true;
      }
    }
  }

  // An object's key: a view of the text itself when it holds no escapes (which always shorten it).
  bool key_in(std::string_view& key) {
    const char* open = p_;
    b_.text.clear();
    if (!string(b_.text)) return false;
    // `p_` is past the closing quote, so both quotes come off. Equal lengths then mean no escapes:
    // the key a\n has 3 raw bytes but 2 decoded ones, so its decoded form is stored in `keys`.
    std::string_view raw(open + 1, static_cast<std::size_t>(p_ - open - 2));
    key = raw.size() == b_.text.size() ? raw : std::string_view(b_.keys.emplace_back(b_.text));
    return true;
  }

  bool object_out() {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    const std::size_t start = out_.size();
    // Objects at the same depth take turns with this list, which may still hold entries of an
    // earlier one.
    auto& members = b_.levels[static_cast<std::size_t>(depth_)];
    members.clear();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
    } else {
      for (;;) {
        if (p_ == end_ || *p_ != '"') return false;
        std::string_view key;
        if (!key_in(key)) return false;
        skip_space();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skip_space();
        // Only the value goes to the output, and its key is just noted. After {"b":1,"a":2} an
        // empty output holds 12, with b at [0,1) and a at [1,2).
        const std::size_t begin = out_.size();
        if (!value_out()) return false;
        members.push_back({key, begin, out_.size()});
        // Depth 1 is the record itself. A repeated sort key sets the value again, so the last one
        // counts here as it does in the output.
        if (depth_ == 1 && sort_key_ && key == sort_key_) sort_value_ = last_number_ ? number_ : 0.0;
        skip_space();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          skip_space();
          continue;
        }
        if (*p_ != '}') return false;
        ++p_;
        break;
      }
    }
    // Added after the members that were read, so that the stable sort leaves it last among equal
    // names and it wins.
    if (depth_ == 1 && !extra_name_.empty()) {
      const std::size_t begin = out_.size();
      append_escaped(out_, extra_value_);
      members.push_back({extra_name_, begin, out_.size()});
      if (sort_key_ && extra_name_ == sort_key_) sort_value_ = 0.0;
    }
    // Lowered only now, because the checks above need this object's own depth.
    --depth_;
    sort_members(members);
    auto& joined = b_.joined;
    joined.clear();
    joined.push_back('{');
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Sorting has made equal keys neighbours, so looking one ahead finds every repeat.
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;  // the last one counts
      if (!first) joined.push_back(',');
      first = false;
      append_escaped(joined, members[i].key);
      joined.push_back(':');
      joined.append(out_, members[i].begin, members[i].end - members[i].begin);
    }
    joined.push_back('}');
    // The values lie in the part being cut, so they had to be copied to `joined` first. The 12
    // above is replaced by {"a":2,"b":1}.
    out_.resize(start);
    out_ += joined;
    last_number_ = false;
    return true;
  }

  // Stable, so that of repeated names the last read stays last; small objects without the merge buffer.
  static void sort_members(std::vector<Member>& m) {
    // Compares bytes as unsigned values, the same order in which Json's map keeps its keys.
    auto less = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (m.size() > 32) {
      std::stable_sort(m.begin(), m.end(), less);
      return;
    }
    // An insertion sort that moves a member left only past strictly greater keys, so equal keys
    // stay in reading order.
    for (std::size_t i = 1; i < m.size(); ++i) {
      Member x = m[i];
      std::size_t j = i;
      for (; j > 0 && less(x, m[j - 1]); --j) m[j] = m[j - 1];
      m[j] = x;
    }
  }

  // Elements keep their order, so they go straight to the output with no joining step.
  bool array_out() {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    out_.push_back('[');
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
    } else {
      for (;;) {
        if (!value_out()) return false;
        skip_space();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          skip_space();
          out_.push_back(',');
          continue;
        }
        if (*p_ != ']') return false;
        ++p_;
        break;
      }
    }
    --depth_;
    out_.push_back(']');
    last_number_ = false;
    return true;
  }

  std::string& out_;
  CompactBuffers& b_;
  const char* sort_key_ = nullptr;
  std::string_view extra_name_, extra_value_;
  double sort_value_ = 0.0;
  bool last_number_ = false;
  double number_ = 0.0;
};

}  // namespace

std::optional<Json> parse_json_text(std::string_view text) {
  return JsonReader(text).read();
}

struct CompactJsonEncoder::Buffers {
  CompactBuffers buffers;
};

CompactJsonEncoder::CompactJsonEncoder() : b_(std::make_unique<Buffers>()) {}
// Defined here because unique_ptr needs the complete Buffers type to destroy it.
CompactJsonEncoder::~CompactJsonEncoder() = default;

// `text` and the extra strings must not point into `out`, whose storage may move while they are
// still being read.
bool CompactJsonEncoder::append_object(std::string_view text, std::string& out, const char* sort_key,
                                       std::string_view extra_name, std::string_view extra_value, double& sort_value) {
  const std::size_t begin = out.size();
  // Views of these keys may remain in `levels`, but object_out clears a list before using it.
  b_->buffers.keys.clear();
  CompactWriter writer(text, out, b_->buffers);
  if (!writer.record(sort_key, extra_name, extra_value, sort_value)) {
    // A failure can come after much has been written; the cut leaves the records already in `out`
    // intact.
    out.resize(begin);
    return false;
  }
  return true;
}

}  // namespace kelm
