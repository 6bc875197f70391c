/*
 * Parses and resolves URLs with a character state machine modelled on the WHATWG URL Standard, and
 * writes them back as text. parse() decodes and strips the input, then walks it with a pointer
 * that a state may step back so that the next state reads the same character again. Text collects
 * in one shared buffer until a delimiter hands it to the code for that component. Hosts go through
 * parse_host(), which chooses between IPv6, opaque, IPv4 and domain. Components are stored already
 * percent-encoded, so href() and the other getters join them without encoding again.
 */
#include "platform/url.h"

#include "platform/text.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include "platform/try.h"

namespace kelm::url {

namespace {

using CodePoints = std::u32string;
// Lies beyond U+10FFFF, so no decoded character equals it and the end of input can be tested like
// any character.
constexpr char32_t kEof = 0xFFFFFFFF;

// Malformed bytes become U+FFFD instead of an error. A sequence cut short is replaced as a unit
// and the byte that broke it is read afresh: E2 82 41 gives U+FFFD and then "A".
CodePoints decode_utf8(std::string_view s) {
  CodePoints out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = b0 < 0x80                    ? 1
                    : (b0 >= 0xC2 && b0 <= 0xDF) ? 2
                    : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                    : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                                 : 0;
    if (n == 0) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    std::size_t k = 1;
    for (; k < n && i + k < s.size(); ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Catches what the lead byte cannot show: missing continuation bytes, overlong forms,
    // surrogates and values past U+10FFFF. Two-byte forms need no range test, since C0 and C1 were
    // refused as lead bytes.
    if (k < n || (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      out += U'\uFFFD';
      i += std::max<std::size_t>(1, k);
      continue;
    }
    out += cp;
    i += n;
  }
  return out;
}


std::string encode_utf8(const CodePoints& cps) {
  std::string out;
  for (char32_t c : cps) append_utf8(out, c);
  return out;
}

bool is_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool is_hex(char32_t c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char32_t lower(char32_t c) {
  return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}
// Expects a character that passed is_hex(); anything else falls through to the last line and gives
// a meaningless number.
int hex_value(char32_t c) {
  if (is_digit(c)) return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}

// True when `c` must be escaped in that component. '%' belongs to the component and form sets
// alone, so parse() keeps escapes that its input already has, while encoding "%41" as a component
// gives "%2541".
bool in_set(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  auto any = [c](std::u32string_view chars) { return chars.find(c) != std::u32string_view::npos; };
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return any(U" \"<>`");
    case EncodeSet::query:
      return any(U" \"#<>");
    case EncodeSet::special_query:
      return any(U" \"#<>'");
    case EncodeSet::path:
      return any(U" \"#<>?`{}");
    case EncodeSet::userinfo:
      return any(U" \"#<>?`{}/:;=@[\\]^|");
    case EncodeSet::component:
      return any(U" \"#<>?`{}/:;=@[\\]^|$%&+,");
    case EncodeSet::form:
      return any(U" \"#<>?`{}/:;=@[\\]^|$%&+,!'()~");
  }
  return true;
}

void percent_encode_into(std::string& out, char32_t c, EncodeSet set, bool space_as_plus = false) {
  if (space_as_plus && c == ' ') {
    out += '+';
    return;
  }
  if (!in_set(c, set)) {
    // The cast loses nothing, because in_set() claims every character outside 0x20 to 0x7E.
    out += static_cast<char>(c);
    return;
  }
  // Escapes are made from the UTF-8 bytes, not from the code point: U+00E9 is C3 A9 and becomes
  // "%C3%A9".
  std::string bytes;
  append_utf8(bytes, c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : bytes) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

bool is_forbidden_host(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
// Applied after percent-decoding, so a '%' found here is a literal one; left in the name, it could
// be read as an escape when the written URL is parsed again.
bool is_forbidden_domain(char32_t c) {
  return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// ---- IPv4 -------------------------------------------------------------------------------------------------

// The IPv4 number parser; values that overflow are kept saturated (they fail the range checks anyway).
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  // A bare "0x" counts as zero, while a part that was empty from the start has been refused above.
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char ch : s) {
    int d = -1;
    if (ch >= '0' && ch <= '9')
      d = ch - '0';
    else if (radix == 16 && ch >= 'a' && ch <= 'f')
      d = ch - 'a' + 10;
    else if (radix == 16 && ch >= 'A' && ch <= 'F')
      d = ch - 'A' + 10;
    if (d < 0 || d >= radix) return std::nullopt;
    // Skips the arithmetic but not the digit check above, so a bad digit late in a long number
    // still makes it no number at all. With this cap `v` stays below 2^45 and cannot overflow.
    if (v > (1ull << 40)) continue;  // already far beyond any address
    v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
  }
  return v;
}

// Gives at least one part, even for an empty text, so callers may use back() at once. A trailing
// dot yields a last part that is empty.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Decides whether parse_host() reads a name as an IPv4 address. One trailing dot is ignored, so
// "1.2.3.4." counts as well.
bool ends_in_a_number(std::string_view s) {
  auto parts = split_dots(s);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  return ipv4_number(last).has_value();
}

// ---- IPv6 -------------------------------------------------------------------------------------------------

std::optional<std::array<std::uint16_t, 8>> ipv6_parse(const CodePoints& in) {
  // Starts as all zeros, and the pieces that "::" stands for are simply left unwritten.
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  // The piece index just after "::", or -1 while none was seen. A second "::" is refused because
  // the split of the zeros would be ambiguous.
  int compress = -1;
  std::size_t p = 0;
  auto c = [&](std::size_t at) -> char32_t { return at < in.size() ? in[at] : kEof; };
  if (c(p) == ':') {
    if (c(p + 1) != ':') return std::nullopt;
    p += 2;
    ++piece;
    compress = piece;
  }
  while (c(p) != kEof) {
    // All eight pieces are taken, so more input is an error; this also keeps `piece` a valid index
    // for the writes below.
    if (piece == 8) return std::nullopt;
    if (c(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && is_hex(c(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(c(p)));
      ++p;
      ++length;
    }
    if (c(p) == '.') {
      if (length == 0) return std::nullopt;
      // The dot shows that the digits just read as hex open a dotted IPv4 tail, so the pointer
      // goes back to read them as decimal.
      p -= static_cast<std::size_t>(length);
      // The tail fills two pieces, so it can start at piece 6 at the latest.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c(p) != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!is_digit(c(p))) return std::nullopt;
        while (is_digit(c(p))) {
          int number = static_cast<int>(c(p) - '0');
          // -1 means no digit yet. A value of 0 followed by another digit is a leading zero, so
          // "01" is refused here, unlike in ipv4_number(), which takes it as octal.
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share one piece: "192.168" gives 192 * 256 + 168 = 49320, or 0xC0A8.
        // The index therefore moves on after the second and the fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (c(p) == ':') {
      ++p;
      // A single colon at the end, as in "1:", has no piece after it. "1::" passes, because its
      // second colon is handled at the head of the loop.
      if (c(p) == kEof) return std::nullopt;
    } else if (c(p) != kEof) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Moves the pieces written after "::" to the end, last one first. For "1::2:3", `compress` is 2
  // and `piece` is 4, so there are two swaps: index 3 with 7, then 2 with 6, giving 1, five zeros,
  // 2, 3.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string ipv6_serialize(const std::array<std::uint16_t, 8>& a) {
  // The first longest run of two or more zero pieces is compressed.
  int best = -1, best_len = 1;
  // `best_len` starts at 1 and the comparison is strict, so a lone zero is not compressed and the
  // earlier of two equal runs wins. 1:0:0:2:0:0:0:3 is written "1:0:0:2::3".
  for (int i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out;
  bool ignore0 = false;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && a[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // The piece before the run has already written its own colon, so one more makes "::"; at the
      // very start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = a[i];
    // The loop body runs at least once, so a zero piece is written as "0" and other pieces get no
    // leading zeros.
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += piece;
    if (i != 7) out += ':';
  }
  return out;
}

std::string ipv4_serialize(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
         "." + std::to_string(v & 0xFF);
}

// ---- Hosts ------------------------------------------------------------------------------------------------

std::expected<std::uint32_t, std::string> ipv4_parse(std::string_view s) {
  auto parts = split_dots(s);
  // One trailing dot is allowed. An empty part elsewhere, as in "1..2", fails in ipv4_number().
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(std::string("invalid IPv4 address"));
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::unexpected(std::string("invalid IPv4 address"));
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::unexpected(std::string("invalid IPv4 address"));
  // The last number fills all the bytes that the earlier ones leave. "1.2.3" has three numbers, so
  // the last must be below 256^2 = 65536, and the sum 3 + (1 << 24) + (2 << 16) is 1.2.0.3.
  std::uint64_t limit = 1;
  for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
  if (numbers.back() >= limit) return std::unexpected(std::string("invalid IPv4 address"));
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::expected<Host, std::string> parse_opaque_host(const CodePoints& in) {
  // Opaque hosts, those of non-special schemes, are neither percent-decoded nor lower-cased. The
  // check comes before the encoding and does not include '%', so escapes in the input stay.
  for (char32_t c : in)
    if (is_forbidden_host(c)) return std::unexpected(std::string("invalid domain character"));
  Host h;
  h.kind = HostKind::opaque;
  for (char32_t c : in) percent_encode_into(h.name, c, EncodeSet::c0_control);
  return h;
}

std::expected<Host, std::string> parse_host(const CodePoints& in, bool is_opaque) {
  // Brackets are tested before `is_opaque`, so IPv6 addresses are parsed for non-special schemes
  // too. A lone "[" fails the test of the last character, which keeps the length below from
  // wrapping round.
  if (!in.empty() && in[0] == '[') {
    if (in.back() != ']') return std::unexpected(std::string("invalid IPv6 address"));
    auto a = ipv6_parse(in.substr(1, in.size() - 2));
    if (!a) return std::unexpected(std::string("invalid IPv6 address"));
    Host h;
    h.kind = HostKind::ipv6;
    h.ipv6 = *a;
    return h;
  }
  if (is_opaque) return parse_opaque_host(in);
  // Decoding comes before the ASCII conversion so that escaped international names are converted
  // as well. The forbidden characters are checked after both, since either step can bring one in:
  // "a%2Fb" decodes to "a/b" and must not pass as a host.
  std::string domain = percent_decode(encode_utf8(in));
  auto ascii = TRY(domain_to_ascii(domain));
  for (char c : ascii)
    if (is_forbidden_domain(static_cast<unsigned char>(c)))
      return std::unexpected(std::string("invalid domain character"));
  // Tested on the converted name, so digits that the conversion maps to ASCII, such as full-width
  // ones, are also read as an IPv4 address.
  if (ends_in_a_number(ascii)) {
    auto v = TRY(ipv4_parse(ascii));
    Host h;
    h.kind = HostKind::ipv4;
    h.ipv4 = v;
    return h;
  }
  Host h;
  h.kind = HostKind::domain;
  h.name = std::move(ascii);
  return h;
}

// ---- Paths ------------------------------------------------------------------------------------------------

bool is_windows_drive_letter(const CodePoints& s, bool normalized) {
  // With `normalized` set, "C:" is the one accepted shape; without it "C|" passes too, which the
  // path state rewrites to "C:".
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}
bool is_windows_drive_letter(std::string_view s, bool normalized) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

// The pair must make up a whole segment: "C|/x" and "C:" at the end of the input count, "C:x" does
// not.
bool starts_with_windows_drive_letter(const CodePoints& in, std::size_t p) {
  if (in.size() < p + 2) return false;
  if (!is_alpha(in[p]) || (in[p + 1] != ':' && in[p + 1] != '|')) return false;
  if (in.size() == p + 2) return true;
  char32_t c = in[p + 2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The escaped dot counts in either case, so "%2E" cannot carry a dot segment past the path
// handling.
bool is_single_dot(std::string_view s) {
  return s == "." || ascii_iequal(s, "%2e");
}
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequal(s, ".%2e") || ascii_iequal(s, "%2e.") || ascii_iequal(s, "%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_windows_drive_letter(url.path[0], true)) return;
  if (!url.path.empty()) url.path.pop_back();
}

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment
};

bool is_c0_or_space(char32_t c) {
  return c <= 0x20;
}

}  // namespace

// The comparison is exact, so the scheme must be in lower case already, as parse() stores it.
bool is_special_scheme(std::string_view s) {
  return s == "ftp" || s == "file" || s == "http" || s == "https" || s == "ws" || s == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "ftp") return 21;
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  return std::nullopt;
}

bool Url::special() const {
  return is_special_scheme(scheme);
}

std::string Host::serialize() const {
  switch (kind) {
    case HostKind::ipv4:
      return ipv4_serialize(ipv4);
    case HostKind::ipv6:
      return "[" + ipv6_serialize(ipv6) + "]";
    default:
      return name;
  }
}

std::string Url::hostname() const {
  return host ? host->serialize() : std::string();
}
std::string Url::port_text() const {
  return port ? std::to_string(*port) : std::string();
}
std::string Url::host_port() const {
  if (!host) return {};
  return port ? host->serialize() + ":" + std::to_string(*port) : host->serialize();
}
std::string Url::pathname() const {
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const auto& seg : path) out += "/" + seg;
  return out;
}
// An empty query reads the same as none. href() does tell them apart and keeps the bare "?", so a
// URL cannot be rebuilt faithfully from this text; hash() treats the fragment likewise.
std::string Url::search() const {
  return query && !query->empty() ? "?" + *query : std::string();
}
std::string Url::hash() const {
  return fragment && !fragment->empty() ? "#" + *fragment : std::string();
}

std::string Url::href(bool exclude_fragment) const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (has_credentials()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host->serialize();
    if (port) out += ":" + std::to_string(*port);
  }
  // Without a host, a path whose first segment is empty would be written "//x" and read back as a
  // host. The "/." keeps it a path: the segments "" and "x" of scheme "a" give "a:/.//x", and
  // parsing drops the dot segment again.
  if (!host && !has_opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
  out += pathname();
  if (query) out += "?" + *query;
  if (!exclude_fragment && fragment) out += "#" + *fragment;
  return out;
}

// A '%' without two hex digits after it is copied as it stands, so "%zz" and a final "%4" survive.
// The result is raw bytes: it may hold NUL or be malformed UTF-8.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && is_hex(static_cast<unsigned char>(s[i + 1])) &&
        is_hex(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(hex_value(static_cast<unsigned char>(s[i + 1])) * 16 +
                               hex_value(static_cast<unsigned char>(s[i + 2])));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string percent_encode(std::string_view utf8, EncodeSet set, bool space_as_plus) {
  std::string out;
  // The text is decoded first, so malformed bytes come out as the escaped U+FFFD, "%EF%BF%BD", and
  // not as their own values.
  for (char32_t c : decode_utf8(utf8)) percent_encode_into(out, c, set, space_as_plus);
  return out;
}

// Takes the short, octal and hex forms as well: "127.1" and "0x7f.1" both give 127.0.0.1.
std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  if (!ends_in_a_number(text)) return std::nullopt;
  auto v = ipv4_parse(text);
  if (!v) return std::nullopt;
  return *v;
}

// Expects the address without its brackets; "[::1]" gives nothing.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text) {
  return ipv6_parse(decode_utf8(text));
}

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
  bool ascii = std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    // ASCII names need only lower-casing, unless a label claims to be Punycode: then it must decode to a
    // valid international label.
    std::string out(domain);
    for (char& c : out) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    bool punycode = false;
    for (auto label : split_dots(out))
      if (label.size() >= 4 && label.substr(0, 4) == "xn--") punycode = true;
    if (!punycode) {
      if (out.empty()) return std::unexpected(std::string("empty host"));
      return out;
    }
  }
  // UTS #46 as browsers apply it: non-transitional, CheckBidi and CheckJoiners on, STD3 rules off. One
  // instance serves every thread (ICU's UTS #46 object is immutable once opened).
  static const std::unique_ptr<UIDNA, decltype(&uidna_close)> idna = [] {
    // Opened once, on the first name that needs it. If that fails the null pointer stays for the
    // life of the process, and each later name that gets this far is refused.
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return std::unique_ptr<UIDNA, decltype(&uidna_close)>(U_SUCCESS(status) ? p : nullptr, &uidna_close);
  }();
  if (!idna) return std::unexpected(std::string("invalid international domain name"));
  // ICU takes lengths as int32_t; this limit keeps both the input length and the buffer size of
  // twice that plus 16 within range.
  if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4))
    return std::unexpected(std::string("invalid international domain name"));
  // ICU always reports hyphen placement and DNS lengths; the URL rules check neither (CheckHyphens and
  // VerifyDnsLength off), so those bits alone are no failure.
  constexpr std::uint32_t kNotChecked = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                        UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Must be fresh for each attempt, because ICU functions return at once when handed a status
    // that already holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t n = uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      // On overflow ICU returns the length it needs, so the second attempt has room for the whole
      // name and its terminator.
      out.assign(static_cast<std::size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kNotChecked) != 0)
      return std::unexpected(std::string("invalid international domain name"));
    out.resize(static_cast<std::size_t>(n));
    if (out.empty()) return std::unexpected(std::string("empty host"));
    return out;
  }
  return std::unexpected(std::string("invalid international domain name"));
}

// `base` may be null, in which case input without a scheme is refused. The base is read during the
// call and left unchanged.
std::expected<Url, std::string> parse(std::string_view raw, const Url* base) {
  CodePoints in = decode_utf8(raw);
  // Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
  std::size_t b = 0, e = in.size();
  while (b < e && is_c0_or_space(in[b])) ++b;
  while (e > b && is_c0_or_space(in[e - 1])) --e;
  CodePoints input;
  input.reserve(e - b);
  for (std::size_t i = b; i < e; ++i)
    if (in[i] != '\t' && in[i] != '\n' && in[i] != '\r') input += in[i];

  Url url;
  State state = State::scheme_start;
  CodePoints buffer;
  // The two authority flags outlive the buffer, which is emptied at each '@'. `inside_brackets`
  // stops the colons of an IPv6 address from being taken for the start of a port.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  auto fail = [](const char* why) { return std::unexpected(std::string(why)); };
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> char32_t { return i < n ? input[i] : kEof; };
  // Looks one character past the pointer, not at the pointer itself.
  auto remaining_starts = [&](std::size_t p, char32_t ch) { return p + 1 < n && input[p + 1] == ch; };

  // The pointer may step to -1 ("start over"), so it is signed.
  for (std::ptrdiff_t p = 0;; ++p) {
    char32_t c = p >= 0 ? at(static_cast<std::size_t>(p)) : kEof;
    std::size_t up = static_cast<std::size_t>(p);
    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer += lower(c);
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --p;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(c);
        } else if (c == ':') {
          url.scheme = encode_utf8(buffer);
          buffer.clear();
          // "file" is tested before the other special schemes because it has states of its own for
          // hosts and drive letters.
          if (url.scheme == "file") {
            state = State::file;
          } else if (url.special() && base && base->scheme == url.scheme) {
            state = State::special_relative_or_authority;
          } else if (url.special()) {
            state = State::special_authority_slashes;
          } else if (remaining_starts(up, '/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url.has_opaque_path = true;
            url.opaque_path.clear();
            state = State::opaque_path;
          }
        } else {
          // No colon ended the scheme, so the text was not one. The loop's increment turns -1 into
          // 0 and the whole input is read again as a relative reference.
          buffer.clear();
          url.scheme.clear();
          state = State::no_scheme;
          p = -1;
        }
        break;

      case State::no_scheme:
        // A base with an opaque path has no segments to resolve against, so a bare fragment is all
        // that can be applied to it.
        if (!base || (base->has_opaque_path && c != '#')) return fail("relative URL without a base");
        if (base->has_opaque_path && c == '#') {
          url.scheme = base->scheme;
          url.has_opaque_path = true;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.fragment = "";
          state = State::fragment;
        } else if (base->scheme != "file") {
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining_starts(up, '/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        url.scheme = base->scheme;
        if (c == '/' || (url.special() && c == '\\')) {
          state = State::relative_slash;
        } else {
          // Everything but the fragment is inherited first, then cut back according to what
          // follows. Empty input therefore keeps the base's path and query, "?" replaces the
          // query, and a path replaces the last segment and drops the query.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = "";
            state = State::query;
          } else if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          } else if (c != kEof) {
            url.query.reset();
            shorten_path(url);
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (url.special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          // A path starting at the root keeps the base's authority and takes neither its path nor
          // its query.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        if (c == '/' && remaining_starts(up, '/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::special_authority_ignore_slashes;
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority:
        if (c == '@') {
          // An earlier '@' turned out to belong to the credentials, so it is put back in escaped
          // form. "a:b@c@h" gives the user "a", the password "b%40c" and the host "h".
          if (at_sign_seen) buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (char32_t cp : buffer) {
            // The first colon alone separates the user from the password; later ones are escaped
            // as part of the password.
            if (cp == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_into(password_token_seen ? url.password : url.username, cp, EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return fail("empty host");
          // Returns to the first character after the last '@', or to the start of the authority,
          // so that the host state reads the same text again. The extra 1 makes up for the loop's
          // increment.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer += c;
        }
        break;

      case State::host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return fail("empty host");
          auto h = TRY(parse_host(buffer, !url.special()));
          url.host = std::move(h);
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          --p;
          if (url.special() && buffer.empty()) return fail("empty host");
          if (buffer.empty()) {
            url.host = Host{};
          } else {
            url.host = TRY(parse_host(buffer, !url.special()));
          }
          buffer.clear();
          state = State::path_start;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += c;
        }
        break;

      case State::port:
        if (is_digit(c)) {
          buffer += c;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char32_t d : buffer) {
              port = port * 10 + (d - '0');
              // Checked after each digit, so a long run of digits fails before the 32-bit value
              // can overflow. Leading zeros do no harm: "0080" is 80.
              if (port > 65535) return fail("invalid port number");
            }
            if (default_port(url.scheme) == port)
              url.port.reset();
            else
              url.port = static_cast<std::uint16_t>(port);
            buffer.clear();
          }
          state = State::path_start;
          --p;
        } else {
          return fail("invalid port number");
        }
        break;

      case State::file:
        url.scheme = "file";
        url.host = Host{};
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = "";
            state = State::query;
          } else if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          } else if (c != kEof) {
            // A path follows, so the base's query goes. The base's last segment goes too, or its
            // whole path when the input names a drive of its own.
            url.query.reset();
            if (!starts_with_windows_drive_letter(input, up))
              shorten_path(url);
            else
              url.path.clear();
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(input, up) && !base->path.empty() &&
                is_windows_drive_letter(base->path[0], true))
              url.path.push_back(base->path[0]);
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer, false)) {
            // The drive letter stays in the buffer and becomes the first path segment.
            state = State::path;
          } else if (buffer.empty()) {
            url.host = Host{};
            state = State::path_start;
          } else {
            auto h = TRY(parse_host(buffer, false));
            // "localhost" means the same as no host in a file URL, so both spellings give equal
            // results.
            if (h.kind == HostKind::domain && h.name == "localhost") h = Host{};
            url.host = std::move(h);
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer += c;
        }
        break;

      case State::path_start:
        if (url.special()) {
          state = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query = "";
          state = State::query;
        } else if (c == '#') {
          url.fragment = "";
          state = State::fragment;
        } else if (c != kEof) {
          state = State::path;
          if (c != '/') --p;
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (url.special() && c == '\\') || c == '?' || c == '#') {
          std::string seg = encode_utf8(buffer);
          bool slash = c == '/' || (url.special() && c == '\\');
          if (is_double_dot(seg)) {
            shorten_path(url);
            // A dot segment at the end leaves an empty segment behind, so the result ends in a
            // slash: "/a/b/.." becomes "/a/". When a slash follows, the next segment takes that
            // place.
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(seg) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(seg)) {
            // Only the first segment of a file path can be a drive, and "C|" is stored as "C:" so
            // that shorten_path() recognises it.
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(seg, false)) seg[1] = ':';
            url.path.push_back(std::move(seg));
          }
          buffer.clear();
          if (c == '?') {
            url.query = "";
            state = State::query;
          }
          if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          std::string enc;
          percent_encode_into(enc, c, EncodeSet::path);
          // The buffer holds text that is already escaped, hence ASCII. '%' itself is not escaped
          // here, so a typed "%2e" reaches the dot tests unchanged.
          for (char ch : enc) buffer += static_cast<unsigned char>(ch);
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url.query = "";
          state = State::query;
        } else if (c == '#') {
          url.fragment = "";
          state = State::fragment;
        } else if (c != kEof) {
          // Very little is escaped in an opaque path: a space or a quote stays as typed, while
          // control and non-ASCII characters are encoded.
          percent_encode_into(url.opaque_path, c, EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#' || c == kEof) {
          // Special schemes also escape the apostrophe: "?a'b" becomes "?a%27b" under https but
          // keeps the apostrophe under a scheme of one's own.
          EncodeSet set = url.special() ? EncodeSet::special_query : EncodeSet::query;
          for (char32_t cp : buffer) percent_encode_into(*url.query, cp, set);
          buffer.clear();
          if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          buffer += c;
        }
        break;

      case State::fragment:
        // '#' is not in the fragment set, so a second one stays in the fragment as it is.
        if (c != kEof) percent_encode_into(*url.fragment, c, EncodeSet::fragment);
        break;
    }
    // Tested after the state has run, so each state gets to see the end of input as kEof. A state
    // that stepped the pointer back keeps the loop going, and its successor handles the end as
    // well.
    if (p >= static_cast<std::ptrdiff_t>(n)) break;
  }
  return url;
}

FormPairs form_urlencoded_parse(std::string_view q) {
  FormPairs out;
  std::size_t start = 0;
  while (start <= q.size()) {
    std::size_t amp = q.find('&', start);
    std::string_view seq = q.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    // Empty pieces between ampersands are skipped, while a name without '=' gets an empty value:
    // "a=1&&b" gives ("a", "1") and ("b", "").
    if (!seq.empty()) {
      std::size_t eq = seq.find('=');
      std::string name(seq.substr(0, eq));
      std::string value(eq == std::string_view::npos ? std::string_view() : seq.substr(eq + 1));
      // Has to come before the percent-decoding. Done afterwards, it would also turn an escaped
      // plus, "%2B", into a space.
      std::replace(name.begin(), name.end(), '+', ' ');
      std::replace(value.begin(), value.end(), '+', ' ');
      // Decoded bytes that are not UTF-8 read as U+FFFD, as the standard's "UTF-8 decode without BOM" does.
      out.emplace_back(encode_utf8(decode_utf8(percent_decode(name))), encode_utf8(decode_utf8(percent_decode(value))));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return out;
}

// Pairs keep their order and duplicates. A space becomes '+' and a real plus "%2B", so
// form_urlencoded_parse() gives back the same pairs for well-formed UTF-8.
std::string form_urlencoded_serialize(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += percent_encode(name, EncodeSet::form, true);
    out += '=';
    out += percent_encode(value, EncodeSet::form, true);
  }
  return out;
}

}  // namespace kelm::url
