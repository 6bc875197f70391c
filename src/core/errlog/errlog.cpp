/*
 * Turns error reports into redacted one-line JSON entries, appends them to rotating files in a
 * folder per environment, and reads them back newest first. A report is made valid UTF-8, trimmed,
 * redacted, cut, serialised and then appended under files_lock. The text steps are templates over
 * an output buffer, so the crash hook can run the same rules in preallocated storage. errlog_core
 * and the crash hook write to the shared target, so set_error_log_target has to come first or they
 * record nothing; the commands name their environment in each call instead.
 */
#include "core/errlog/errlog.h"

#include <execinfo.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "core/studio.h"
#include "platform/buildconfig.h"
#include "platform/ipc.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "core/blocking.h"
#include "core/files.h"

namespace kelm {
namespace fs = std::filesystem;

// ---- Text buffers -----------------------------------------------------------------------------------------
// The entry builders are written once over a small buffer interface so that the fatal-signal path can run them
// on fixed, preallocated storage (no allocation inside a signal handler) while everything else uses strings.

namespace {

// Refers to a string owned by the caller, which must outlive this object; put() adds to whatever
// the string already holds.
struct StringOut {
  std::string& s;
  void put(std::string_view v) { s.append(v); }
  void put(char c) { s.push_back(c); }
  void clear() { s.clear(); }
  std::string_view view() const { return s; }
};

// Holds at most N bytes and silently drops the rest, so it never has to grow. Only the first len
// bytes of data mean anything: with N = 96 and len = 90, a put of 10 bytes copies 6.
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

// ---- UTF-8 and character classes ----------------------------------------------------------------------------

struct Decoded {
  char32_t c;
  // At least 1 even on failure, so a loop that adds it moves on.
  std::size_t len;
  bool ok;
};

// i must be below s.size(). A failure covers a single byte and gives U+FFFD, so the next call can
// try the byte after it.
Decoded decode(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  if (c0 < 0x80) return {c0, 1, true};
  // The high bits of the first byte give the length: 110 for 2, 1110 for 3, 11110 for 4. A stray
  // continuation byte, or a character that would run past the end, fails.
  std::size_t n = (c0 >> 5) == 0x6 ? 2 : (c0 >> 4) == 0xE ? 3 : (c0 >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return {0xFFFD, 1, false};
  // The shift leaves the payload bits of the first byte: 0x1F, 0x0F or 0x07. E2 80 A6 then builds
  // up as 0x2, 0x80 and 0x2026.
  char32_t c = c0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) >> 6) != 0x2) return {0xFFFD, 1, false};
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  // Smallest code point for each length, indexed by n, so that overlong forms fail: C0 80 decodes
  // to 0, below the 0x80 that two bytes need. Surrogates and values above 0x10FFFF fail as well.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1, false};
  return {c, n, true};
}


// Each byte that does not start a well-formed character becomes U+FFFD, so stored lines are always UTF-8.
std::string lossy_utf8(std::string_view s) {
  // Well-formed text is copied as it is. Other text goes through the decoder, where an a, a lone
  // FF byte and a b grow from 3 bytes to 5.
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    auto d = decode(s, i);
    if (d.ok)
      out.append(s.substr(i, d.len));
    else
      out.append("\xEF\xBF\xBD");
    i += d.len;
  }
  return out;
}

// Unicode White_Space.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Unicode word characters: Alphabetic, marks, decimal digits, connector punctuation and the join controls.
bool is_word(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  // Beyond ASCII the GLib category decides. An accented letter therefore counts as part of a word
  // and removes the boundary next to an ASCII letter, while the U+FFFD of a bad byte is a symbol
  // and does not.
  switch (g_unichar_type(c)) {
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_CONNECT_PUNCTUATION:
      return true;
    default:
      break;
  }
  // Join controls, and the symbols that Unicode counts as alphabetic (circled and squared letters).
  return c == 0x200C || c == 0x200D || (c >= 0x24B6 && c <= 0x24E9) || (c >= 0x1F130 && c <= 0x1F149) ||
         (c >= 0x1F150 && c <= 0x1F169) || (c >= 0x1F170 && c <= 0x1F189);
}

// Case-insensitive letters fold to a-z; the Kelvin sign and the long s fold to k and s as in Unicode simple
// case folding. Anything else gives 0.
char fold_letter(char32_t c) {
  // Callers also use the result as a test, since 0 means that c does not fold to a letter.
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return static_cast<char>(c);
  if (c == 0x212A) return 'k';
  if (c == 0x017F) return 's';
  return 0;
}

bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool ascii_alnum(char c) {
  return ascii_letter(c) || ascii_digit(c);
}

bool word_after(std::string_view t, std::size_t i) {
  // Past the end there is no word character, so a word that ends the text still has a boundary
  // there.
  return i < t.size() && is_word(decode(t, i).c);
}
bool word_before(std::string_view t, std::size_t i) {
  if (i == 0) return false;
  // decode has to start on a lead byte, so this walks back over continuation bytes to the start of
  // the previous character, at most four bytes before i.
  std::size_t k = i - 1;
  while (k > 0 && i - k < 4 && (static_cast<unsigned char>(t[k]) >> 6) == 0x2) --k;
  return is_word(decode(t, k).c);
}
// The \b of the patterns below: true where exactly one side is a word character.
bool boundary(std::string_view t, std::size_t i) {
  return word_before(t, i) != word_after(t, i);
}

// Length of the run of characters at i that satisfy `pred(char32_t)`.
template <class Pred>
std::size_t run_of(std::string_view t, std::size_t i, Pred pred) {
  // The value given back is the index just past the run, not a count. It equals i when the first
  // character already fails, which the rules test with comparisons such as e > c.
  std::size_t j = i;
  while (j < t.size()) {
    auto d = decode(t, j);
    if (!pred(d.c)) break;
    j += d.len;
  }
  return j;
}

// Matches `word` (lower-case ASCII) case-insensitively at i; gives the end or npos.
std::size_t match_folded(std::string_view t, std::size_t i, std::string_view word) {
  // The matched text can be longer in bytes than `word`: "users" spelt with one long s takes 6
  // bytes. Callers must go on from the returned index, not from i + word.size().
  for (char w : word) {
    if (i >= t.size()) return std::string_view::npos;
    auto d = decode(t, i);
    if (fold_letter(d.c) != w) return std::string_view::npos;
    i += d.len;
  }
  return i;
}

// ---- Redaction rules -----------------------------------------------------------------------------------------
// Each rule is a hand-written matcher with the leftmost-first, greedy meaning of its pattern. A failed attempt
// skips every later start that is bound to fail the same way, so each rule runs in time linear in the text.

struct Match {
  // Half-open byte ranges into the searched text: the whole match, then the two groups that a
  // replacement may keep. A group that a rule does not set stays empty at 0.
  std::size_t start = 0, end = 0;
  std::size_t g1s = 0, g1e = 0, g2s = 0, g2e = 0;
};
using Found = std::optional<Match>;
constexpr std::size_t npos = std::string_view::npos;

// 1. (?i)([a-z]:[\\/]+users[\\/]+)[^\\/:\r\n"']+  ->  ${1}[user]
Found rule_windows_user(std::string_view t, std::size_t pos) {
  auto sep = [](char32_t c) { return c == '\\' || c == '/'; };
  for (std::size_t i = pos; i < t.size();) {
    auto d = decode(t, i);
    std::size_t next = i + d.len;
    if (fold_letter(d.c) && next < t.size() && t[next] == ':') {
      std::size_t a = next + 1, b = run_of(t, a, sep);
      if (b > a) {
        std::size_t u = match_folded(t, b, "users");
        if (u != npos) {
          std::size_t c = run_of(t, u, sep);
          if (c > u) {
            std::size_t e = run_of(t, c, [](char32_t ch) {
              return ch != '\\' && ch != '/' && ch != ':' && ch != '\r' && ch != '\n' && ch != '"' && ch != '\'';
            });
            if (e > c) return Match{i, e, i, c};
          }
        }
      }
    }
    i = next;
  }
  return std::nullopt;
}

// 2. (/(?:Users|home)/)[^/\s:]+  ->  ${1}[user]
Found rule_unix_user(std::string_view t, std::size_t pos) {
  for (std::size_t i = t.find('/', pos); i != npos; i = t.find('/', i + 1)) {
    std::string_view rest = t.substr(i + 1);
    // head counts the leading slash as well: 1 + 6 for Users/ and 1 + 5 for home/. In /home/me/x
    // that puts c at 6 and e at 8. Unlike in the drive rule, case matters here.
    std::size_t head = rest.starts_with("Users/") ? 7 : rest.starts_with("home/") ? 6 : 0;
    if (!head) continue;
    std::size_t c = i + head;
    std::size_t e = run_of(t, c, [](char32_t ch) { return ch != '/' && ch != ':' && !is_space(ch); });
    if (e > c) return Match{i, e, i, c};
  }
  return std::nullopt;
}

bool token_char_folded(char32_t c) {
  // The c < 0x80 test has to come before the cast, since a wider code point cut down to a char
  // could look like a digit.
  return fold_letter(c) ||
         (c < 0x80 && (ascii_digit(static_cast<char>(c)) || std::strchr("._~+/=-", static_cast<int>(c))));
}

// 3. (?i)\bbearer\s+[A-Za-z0-9._~+/=-]+  ->  Bearer [token]
Found rule_bearer(std::string_view t, std::size_t pos) {
  for (std::size_t i = pos; i < t.size(); ++i) {
    // Stepping by bytes is enough, as an ASCII b is never part of a longer UTF-8 character.
    // word_before keeps the end of "forbearer" from matching.
    if ((t[i] != 'b' && t[i] != 'B') || word_before(t, i)) continue;
    std::size_t w = match_folded(t, i, "bearer");
    if (w == npos) continue;
    std::size_t s = run_of(t, w, is_space);
    if (s == w) continue;
    std::size_t e = run_of(t, s, token_char_folded);
    if (e > s) return Match{i, e};
    i = s - 1;  // nothing in the white space can start a match
  }
  return std::nullopt;
}

bool url_safe(char c) {
  return ascii_alnum(c) || c == '_' || c == '-';
}
std::size_t url_safe_run(std::string_view t, std::size_t i) {
  while (i < t.size() && url_safe(t[i])) ++i;
  return i;
}

// 4. \beyJ[A-Za-z0-9_-]{6,}(?:\.[A-Za-z0-9_-]+){1,2}  ->  [token]
Found rule_jwt(std::string_view t, std::size_t pos) {
  for (std::size_t i = t.find("eyJ", pos); i != npos; i = t.find("eyJ", i)) {
    std::size_t e = url_safe_run(t, i + 3);
    // Six characters after eyJ and one dotted part are the least that counts, and two parts are
    // the most that is taken. In eyJabcdef.gh.ij.kl, e is 9 and `end` moves to 12 and then 15,
    // which leaves [token].kl.
    if (!word_before(t, i) && e - (i + 3) >= 6) {
      int parts = 0;
      std::size_t end = e;
      while (parts < 2 && end + 1 < t.size() && t[end] == '.' && url_safe(t[end + 1])) {
        end = url_safe_run(t, end + 1);
        ++parts;
      }
      if (parts > 0) return Match{i, end};
    }
    // Every later start inside this run ends its run at the same place and fails the same way.
    i = std::max(i + 1, e);
  }
  return std::nullopt;
}

// 5. (scheme://[^\s?#'"<>]*)[?#][^\s'"<>)]*  ->  ${1}?[query]
Found rule_url_query(std::string_view t, std::size_t pos) {
  static constexpr std::string_view kSchemes[] = {"https://", "http://", "wss://", "ws://"};
  const std::string app_scheme = std::string(build::kAppScheme) + "://";
  for (std::size_t i = pos; i < t.size(); ++i) {
    char c = t[i];
    if (c != 'h' && c != 'w' && c != app_scheme[0]) continue;
    std::string_view rest = t.substr(i);
    std::size_t head = 0;
    for (auto s : kSchemes)
      if (rest.starts_with(s)) {
        head = s.size();
        break;
      }
    if (!head && rest.starts_with(app_scheme)) head = app_scheme.size();
    if (!head) continue;
    std::size_t e = run_of(t, i + head, [](char32_t ch) {
      return !is_space(ch) && ch != '?' && ch != '#' && ch != '\'' && ch != '"' && ch != '<' && ch != '>';
    });
    // The query itself may be empty, so a bare ? or # at the end of a URL is replaced too. A
    // closing bracket ends the query: ?a=1) after a URL becomes ?[query]) and keeps the bracket.
    if (e < t.size() && (t[e] == '?' || t[e] == '#')) {
      std::size_t v = run_of(t, e + 1, [](char32_t ch) {
        return !is_space(ch) && ch != '\'' && ch != '"' && ch != '<' && ch != '>' && ch != ')';
      });
      return Match{i, v, i, e};
    }
    // Later starts before e stop at the same character.
    i = std::max(i, e == 0 ? 0 : e - 1);
  }
  return std::nullopt;
}

constexpr std::string_view kSecretWords[] = {"token",  "password", "passwd",        "secret", "session", "cookie",
                                             "apikey", "api_key",  "authorization", "auth",   "code",    "key",
                                             "ticket", "sig"};

// The Kelvin sign and the long s pass as letters here, so a key spelt with them is still compared
// in its folded form.
bool key_char(char32_t c) {
  return c == '_' || fold_letter(c);
}

// 6. (?i)\b([a-z_]*(?:token|...|sig))(["']?\s*[:=]\s*["']?)[^\s"',;&)}]+  ->  ${1}${2}[hidden]
Found rule_secret_value(std::string_view t, std::size_t pos) {
  for (std::size_t i = pos; i < t.size();) {
    auto d = decode(t, i);
    // A key may start only where no word character comes before it, so its run of letters and
    // underscores is entered at the front.
    if (!key_char(d.c) || word_before(t, i)) {
      i += d.len;
      continue;
    }
    // The key is the whole run of [a-z_]: the separator that must follow is not in that class.
    std::array<char, 13> tail{};
    std::size_t count = 0, k = i;
    while (k < t.size()) {
      auto kd = decode(t, k);
      if (!key_char(kd.c)) break;
      char f = kd.c == '_' ? '_' : fold_letter(kd.c);
      // The array is a sliding window over the last 13 folded characters, the length of
      // "authorization", the longest word in the list. A key of any length can thus be judged by
      // its ending without being stored.
      std::memmove(tail.data(), tail.data() + 1, tail.size() - 1);
      tail.back() = f;
      ++count;
      k += kd.len;
    }
    bool secret = false;
    // Only the end of the key is compared, so access_token and APIKEY count as secret while
    // "tokens" does not.
    for (auto w : kSecretWords)
      if (count >= w.size() && std::string_view(tail.data() + tail.size() - w.size(), w.size()) == w) secret = true;
    std::size_t key_start = i, e = k;
    // Moved on before the tests below, so that a failed one resumes after the key and does not
    // read it again.
    i = k;
    if (!secret) continue;
    std::size_t s = e;
    if (s < t.size() && (t[s] == '"' || t[s] == '\'')) ++s;
    s = run_of(t, s, is_space);
    if (s >= t.size() || (t[s] != ':' && t[s] != '=')) continue;
    s = run_of(t, s + 1, is_space);
    if (s < t.size() && (t[s] == '"' || t[s] == '\'')) ++s;
    std::size_t v = run_of(t, s, [](char32_t ch) {
      return !is_space(ch) && ch != '"' && ch != '\'' && ch != ',' && ch != ';' && ch != '&' && ch != ')' && ch != '}';
    });
    // Group 2 is the separator with its spaces and opening quote. In access_token: "abc" the key
    // is 0 to 12, the separator 12 to 15 and the value 15 to 18, which gives access_token:
    // "[hidden]" with the closing quote left in place.
    if (v > s) return Match{key_start, v, key_start, e, e, s};
  }
  return std::nullopt;
}

// 7. \?[A-Za-z0-9_.~%-]+=[^\s'"<>)]*  ->  ?[query]
Found rule_bare_query(std::string_view t, std::size_t pos) {
  auto name = [](char c) { return ascii_alnum(c) || c == '_' || c == '.' || c == '~' || c == '%' || c == '-'; };
  for (std::size_t i = t.find('?', pos); i != npos; i = t.find('?', i + 1)) {
    std::size_t n = i + 1;
    while (n < t.size() && name(t[n])) ++n;
    // A name and an equals sign must follow the question mark directly, so ordinary text such as
    // "why? x=1" is left alone.
    if (n == i + 1 || n >= t.size() || t[n] != '=') continue;
    std::size_t v = run_of(t, n + 1, [](char32_t ch) {
      return !is_space(ch) && ch != '\'' && ch != '"' && ch != '<' && ch != '>' && ch != ')';
    });
    return Match{i, v};
  }
  return std::nullopt;
}

// 8. [A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}  ->  [email]
Found rule_email(std::string_view t, std::size_t pos) {
  auto local = [](char c) { return ascii_alnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-'; };
  auto domain = [](char c) { return ascii_alnum(c) || c == '.' || c == '-'; };
  for (std::size_t i = pos; i < t.size(); ++i) {
    if (!local(t[i])) continue;
    std::size_t e = i;
    while (e < t.size() && local(t[e])) ++e;
    if (e < t.size() && t[e] == '@') {
      std::size_t d0 = e + 1, de = d0;
      while (de < t.size() && domain(t[de])) ++de;
      // Greedy domain with backtracking: the last dot that has two letters after it and domain text before it.
      std::size_t split = npos;
      for (std::size_t s = d0 + 1; s + 2 < de; ++s)
        if (t[s] == '.' && ascii_letter(t[s + 1]) && ascii_letter(t[s + 2])) split = s;
      if (split != npos) {
        std::size_t end = split + 1;
        while (end < t.size() && ascii_letter(t[end])) ++end;
        return Match{i, end};
      }
    }
    // Every later start in this run reaches the same end and fails the same way.
    i = e;
  }
  return std::nullopt;
}

// 9. \b[A-Za-z0-9_-]*[0-9][A-Za-z0-9_-]*[A-Za-z][A-Za-z0-9_-]*\b | the same with letter before digit.
// Within one run of [A-Za-z0-9_-] the leftmost start is its first word boundary and the greedy end its last one;
// the match needs a letter and a digit between them.
Found rule_mixed_token(std::string_view t, std::size_t pos) {
  std::size_t i = pos;
  while (i < t.size()) {
    while (i < t.size() && !url_safe(t[i])) ++i;
    if (i >= t.size()) break;
    std::size_t rs = i, re = url_safe_run(t, i);
    std::size_t first = npos, last = npos;
    // k goes up to and including re, since the end of the run may be the last boundary. A hyphen
    // belongs to the run but is no word character: in -ab12- the boundaries are 1 and 5, so the
    // outer hyphens stay out of the match.
    for (std::size_t k = rs; k <= re; ++k) {
      if (!boundary(t, k)) continue;
      if (first == npos) {
        if (k < re) first = k;
      } else {
        last = k;
      }
    }
    if (first != npos && last != npos) {
      bool letter = false, digit = false;
      for (std::size_t k = first; k < last; ++k) {
        letter = letter || ascii_letter(t[k]);
        digit = digit || ascii_digit(t[k]);
      }
      // Short matches are returned too; the replacement given in redact_into decides by length.
      if (letter && digit) return Match{first, last};
    }
    i = re;
  }
  return std::nullopt;
}

// `find` gets the whole text and a position, not just the remainder, so that word_before can see
// the character before pos. A match must not be empty, or pos would stop moving and the loop would
// not end.
template <class Out, class Find, class Emit>
void replace_all(std::string_view t, Out& out, Find find, Emit emit) {
  std::size_t pos = 0;
  while (auto m = find(t, pos)) {
    out.put(t.substr(pos, m->start - pos));
    emit(t, *m, out);
    pos = m->end;
  }
  out.put(t.substr(pos));
}

// Applies the nine rules in order, alternating between two buffers; gives the view of the one holding the result.
template <class Out>
std::string_view redact_into(std::string_view text, Out& a, Out& b) {
  // `text` must not lie in a or b, which are cleared before they are filled. The first pass reads
  // text and fills a, the second reads a and fills b, and so on, so after nine passes the result
  // lies in a and lasts until a is used again.
  Out* out = &a;
  Out* other = &b;
  std::string_view cur = text;
  auto step = [&](auto find, auto emit) {
    out->clear();
    replace_all(cur, *out, find, emit);
    cur = out->view();
    // The swap keeps cur out of the buffer that the next pass clears.
    std::swap(out, other);
  };
  auto group1_then = [](std::string_view mask) {
    return [mask](std::string_view t, const Match& m, Out& o) {
      o.put(t.substr(m.g1s, m.g1e - m.g1s));
      o.put(mask);
    };
  };
  auto fixed = [](std::string_view mask) { return [mask](std::string_view, const Match&, Out& o) { o.put(mask); }; };
  step(rule_windows_user, group1_then("[user]"));
  step(rule_unix_user, group1_then("[user]"));
  // This has to run before the secret rule. That rule takes only the word after "Authorization: ",
  // so running it first would turn "Authorization: Bearer abc" into "Authorization: [hidden] abc"
  // and leave nothing for this rule to find. In the present order the text ends as "Authorization:
  // [hidden] [token]".
  step(rule_bearer, fixed("Bearer [token]"));
  step(rule_jwt, fixed("[token]"));
  step(rule_url_query, group1_then("?[query]"));
  step(rule_secret_value, [](std::string_view t, const Match& m, Out& o) {
    o.put(t.substr(m.g1s, m.g1e - m.g1s));
    o.put(t.substr(m.g2s, m.g2e - m.g2s));
    o.put("[hidden]");
  });
  // Takes in what the secret rule left behind: /cb?code=abc is /cb?code=[hidden] by now and
  // becomes /cb?[query]. A ?[query] from the URL rule does not match again, because a bracket is
  // not a name character.
  step(rule_bare_query, fixed("?[query]"));
  step(rule_email, fixed("[email]"));
  step(rule_mixed_token, [](std::string_view t, const Match& m, Out& o) {
    // Ordinary names mix letters and digits too, such as x86_64 with its 6 characters, so shorter
    // matches are copied unchanged. A 36-character UUID with both in it is masked.
    if (m.end - m.start >= 24)
      o.put("[token]");
    else
      o.put(t.substr(m.start, m.end - m.start));
  });
  return cur;
}

// ---- Entry building -----------------------------------------------------------------------------------------

template <class Out>
void put_cut(Out& out, std::string_view s, std::size_t limit) {
  // The limit does not count the ellipsis, so the output can reach limit + 3 bytes. s[n] is the
  // first byte left out; while it is a continuation byte the cut would split a character and moves
  // back. With limit 4, "abc" and a three-byte character are cut at 3.
  if (s.size() <= limit) return out.put(s);
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) >> 6) == 0x2) --n;
  out.put(s.substr(0, n));
  out.put("\xE2\x80\xA6");
}

// Line feeds are escaped, so an entry stays on one physical line, which read_error_log relies on
// when it splits a file. Bytes from 0x80 up pass through unchanged, so the output is valid UTF-8
// only if s is.
template <class Out>
void put_json_string(Out& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.put('"');
  for (char ch : s) {
    // Made unsigned because a plain char above 0x7F may be negative and would then count as below
    // 0x20.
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
          char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          out.put(std::string_view(u, 6));
        } else {
          out.put(ch);
        }
    }
  }
  out.put('"');
}

template <class Out>
void put_u64(Out& out, std::uint64_t v) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits. They are produced last digit
  // first and put in reverse, and the do-while makes 0 give one digit.
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) out.put(digits[--n]);
}

template <class Out>
void put_entry_json(Out& out, std::uint64_t t, std::string_view kind, std::string_view msg, std::string_view stack,
                    std::string_view where, std::string_view v, std::string_view os) {
  // The keys go out in this fixed order even when their text is empty. No line feed is added here;
  // the code that writes to a file does that.
  out.put("{\"t\":");
  put_u64(out, t);
  out.put(",\"kind\":");
  put_json_string(out, kind);
  out.put(",\"msg\":");
  put_json_string(out, msg);
  out.put(",\"stack\":");
  put_json_string(out, stack);
  out.put(",\"where\":");
  put_json_string(out, where);
  out.put(",\"v\":");
  put_json_string(out, v);
  out.put(",\"os\":");
  put_json_string(out, os);
  out.put('}');
}

std::uint64_t wall_ms_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // A clock set before 1970 gives 0, as the unsigned cast would make a huge number of it.
  // Otherwise 2 s and 345,678,901 ns give 2000 + 345 = 2345, with the rest of the millisecond
  // dropped.
  if (ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000;
}

constexpr std::string_view kKinds[] = {"page", "core", "frame", "script", "promise"};

template <class Out>
void put_clean_where(Out& out, std::string_view where) {
  std::size_t kept = 0;
  for (char c : where) {
    if (!(ascii_alnum(c) || c == '-' || c == '_' || c == ':' || c == '.')) continue;
    // `kept` counts accepted characters, not those read, and the test stands before the put. The
    // ellipsis thus appears only when an 81st accepted character exists.
    if (kept == 80) {
      out.put("\xE2\x80\xA6");
      return;
    }
    out.put(c);
    ++kept;
  }
}

// ---- Files ----------------------------------------------------------------------------------------------------

// One process-wide lock for appends, rotations, reads and clears, so that two writers crossing the size limit
// cannot rename each other's fresh file away. The owner is kept so that the crash path never waits for itself.
struct FilesLock {
  std::mutex m;
  // Thread id of the holder, or 0 when there is none.
  std::atomic<long> owner{0};
  void lock() {
    m.lock();
    owner.store(::syscall(SYS_gettid));
  }
  void unlock() {
    // Wiped while the mutex is still held. After the unlock another thread could already have
    // stored its own id, and this would erase it.
    owner.store(0);
    m.unlock();
  }
  // For the crash path: waits up to about 2 s; false when the lock could not be had (then the caller writes
  // without it: the process is ending).
  bool try_lock_for_crash() {
    // The crash may have struck while this very thread held the lock. Nobody else could release it
    // then, so waiting would only use up the time.
    if (owner.load() == ::syscall(SYS_gettid)) return false;
    // 200 tries with pauses of 10 ms make up the 2 s.
    for (int i = 0; i < 200; ++i) {
      if (m.try_lock()) {
        owner.store(::syscall(SYS_gettid));
        return true;
      }
      timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
    return false;
  }
};
FilesLock files_lock;

// Path of dir/errors.log or dir/errors.{n}.log into a fixed buffer; false when it does not fit.
bool log_path(char (&out)[PATH_MAX], const char* dir, int n) {
  std::size_t len = std::strlen(dir);
  const char* name = n == 0 ? "errors.log" : nullptr;
  char numbered[] = "errors.0.log";
  // Index 7 is the digit after "errors.", so n must be a single digit; callers here use 0 to 4.
  if (n) {
    numbered[7] = static_cast<char>('0' + n);
    name = numbered;
  }
  std::size_t nl = std::strlen(name);
  // Counts the slash and the terminator. With errors.log, 10 characters, a PATH_MAX of 4096 leaves
  // 4084 for the folder.
  if (len + 1 + nl + 1 > PATH_MAX) return false;
  std::memcpy(out, dir, len);
  out[len] = '/';
  std::memcpy(out + len + 1, name, nl + 1);
  return true;
}

// mkdir -p with system calls only.
int make_folders(const char* dir) {
  char path[PATH_MAX];
  std::size_t len = std::strlen(dir);
  if (len == 0 || len >= PATH_MAX) return ENAMETOOLONG;
  std::memcpy(path, dir, len + 1);
  // Ends the path at each slash in turn, so /a/b makes /a and then /a/b; the terminator at i ==
  // len handles the last part. Starting at 1 keeps a leading slash from giving an empty path.
  for (std::size_t i = 1; i <= len; ++i) {
    if (path[i] != '/' && path[i] != '\0') continue;
    char saved = path[i];
    path[i] = '\0';
    if (::mkdir(path, 0777) != 0 && errno != EEXIST) return errno;
    path[i] = saved;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the finished path is
  // checked to be a folder.
  struct stat st {};
  if (::stat(dir, &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

// Appends one whole line, rotating first when needed. Only system calls: the crash path uses it too. Gives 0 or
// the error number. The caller holds the files lock.
int append_line(const char* dir, std::string_view line, std::uint64_t rotate_at) {
  if (int err = make_folders(dir)) return err;
  char current[PATH_MAX];
  if (!log_path(current, dir, 0)) return ENAMETOOLONG;
  struct stat st {};
  // With a limit of 100 and 90 bytes in the file, a line of 10 still fits and one of 11 rotates.
  // An empty file is not rotated, so a line longer than the limit is written whole and pushes no
  // empty file into the history.
  if (::stat(current, &st) == 0 && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) + line.size() > rotate_at) {
    char from[PATH_MAX], to[PATH_MAX];
    if (log_path(to, dir, 4)) ::unlink(to);
    // Goes from the oldest down to the current file, so that each rename finds its new name free;
    // the other direction would overwrite files not yet moved. A missing number just makes its
    // rename fail and leaves a gap.
    for (int n = 3; n >= 0; --n)
      if (log_path(from, dir, n) && log_path(to, dir, n + 1)) ::rename(from, to);
  }
  // After a rotation errors.log is gone and O_CREAT starts a new one. O_APPEND places each write
  // at the end of the file as it is at that moment.
  int fd = ::open(current, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const char* p = line.data();
  std::size_t left = line.size();
  // write may take only part of the line, or be interrupted by a signal, so it continues from p
  // until nothing is left.
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      int err = errno;
      ::close(fd);
      return err;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  // On Linux the descriptor is released even when close reports EINTR, so that is not counted as a
  // failure and not tried again.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

// ---- Target -----------------------------------------------------------------------------------------------------

// Kept in fixed storage so the crash path can copy it without allocating.
struct Target {
  // Guards the fields below while they are copied in or out, so that the folder and version belong
  // to the same call. It is released before files_lock is taken, and the two are not held
  // together.
  std::mutex m;
  bool set = false;
  char dir[PATH_MAX] = {};
  char version[64] = {};
};
Target target;

}  // namespace

// ---- Public entry API ---------------------------------------------------------------------------------------------

std::string_view error_log_os() {
#if defined(__x86_64__)
  return "linux x86_64";
#elif defined(__aarch64__)
  return "linux aarch64";
#elif defined(__i386__)
  return "linux x86";
#elif defined(__arm__)
  return "linux arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "linux riscv64";
#else
  return "linux unknown";
#endif
}

std::string redact_text(std::string_view text) {
  std::string a, b;
  StringOut oa{a}, ob{b};
  // The view points into a local buffer, so the text is copied before that buffer goes away.
  return std::string(redact_into(text, oa, ob));
}


std::string cut_text(std::string_view text, std::size_t limit) {
  std::string out;
  StringOut o{out};
  put_cut(o, text, limit);
  return out;
}

Entry make_error_entry(std::string_view kind, std::string_view msg, std::string_view stack, std::string_view where,
                       std::string_view v) {
  Entry e;
  // A kind that is not in the list is stored as "script", so an unknown one does not lose the
  // report.
  e.kind = std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds) ? std::string(kind) : "script";
  StringOut w{e.where};
  put_clean_where(w, where);
  e.t = wall_ms_now();
  // The order matters. UTF-8 comes first because the reader skips files that are not valid, and
  // trimming keeps outer white space from using up the limit. Redaction precedes the cut, since a
  // token of 30 characters cut down to 10 would fall below the 24 that the last rule masks.
  e.msg = cut_text(redact_text(trim_white_space(lossy_utf8(msg))), 500);
  e.stack = cut_text(redact_text(trim_white_space(lossy_utf8(stack))), 4000);
  e.v = cut_text(lossy_utf8(v), 20);
  e.os = std::string(error_log_os());
  return e;
}

void write_error_entry_json(const Entry& e, std::string& buffer) {
  StringOut o{buffer};
  put_entry_json(o, e.t, e.kind, e.msg, e.stack, e.where, e.v, e.os);
}

fs::path error_log_file(const fs::path& dir, int n) {
  // These names must stay in step with log_path, which builds them for the writer without
  // allocating.
  if (n == 0) return dir / "errors.log";
  return dir / ("errors." + std::to_string(n) + ".log");
}

std::optional<fs::path> logs_dir() {
  auto data = paths::app_data_dir();
  // Without an app data folder env_error_log_dir answers an error, and set_error_log_target leaves
  // the target as it was.
  if (!data) return std::nullopt;
  return *data / "logs";
}

std::expected<void, std::string> append_error_entry(const fs::path& dir, const Entry& entry, std::uint64_t rotate_at) {
  std::string line;
  // The line is finished, line feed included, before the lock is taken, so the lock covers only
  // the file work.
  write_error_entry_json(entry, line);
  line.push_back('\n');
  std::lock_guard l(files_lock);
  if (int err = append_line(dir.c_str(), line, rotate_at)) return std::unexpected(io_error_text(err));
  return {};
}

namespace {

// Parses a line, noting whether its object names one of the entry's keys twice.
std::optional<Json> parse_entry_object(std::string_view line, bool& repeated) {
  static const std::set<std::string, std::less<>> known = {"t", "kind", "msg", "stack", "where", "v", "os"};
  std::set<std::string, std::less<>> seen;
  // Json keeps one value for each key, so repeats can only be noticed while parsing. Keys of
  // nested objects arrive with a depth above 1 and are not counted, nor are repeats of keys that
  // an entry does not have.
  Json::parser_callback_t cb = [&](int depth, Json::parse_event_t ev, Json& parsed) {
    if (ev == Json::parse_event_t::key && depth == 1) {
      auto k = parsed.get<std::string>();
      if (known.contains(k) && !seen.insert(k).second) repeated = true;
    }
    return true;
  };
  try {
    return Json::parse(line, cb);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Entry> parse_error_line(std::string_view line) {
  bool repeated = false;
  auto parsed = parse_entry_object(line, repeated);
  // A repeated key makes the line ambiguous, so it is refused like one that does not parse.
  if (!parsed || repeated) return std::nullopt;
  const Json& j = *parsed;
  if (!j.is_object()) return std::nullopt;
  Entry e;
  auto t = j.find("t");
  // Refuses 1.5 and integers beyond 64 bits, which the parser turns into floating point.
  if (t == j.end() || !t->is_number_integer()) return std::nullopt;
  if (t->is_number_unsigned())
    e.t = t->get<std::uint64_t>();
  else if (t->get<std::int64_t>() >= 0)
    e.t = static_cast<std::uint64_t>(t->get<std::int64_t>());
  else
    return std::nullopt;
  // kind and msg are required and the other texts may be missing, but a value that is present must
  // be a string: "v":null makes the whole line fail.
  auto text = [&](const char* key, std::string& out, bool required) {
    auto it = j.find(key);
    if (it == j.end()) return !required;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  if (!text("kind", e.kind, true) || !text("msg", e.msg, true) || !text("stack", e.stack, false) ||
      !text("where", e.where, false) || !text("v", e.v, false) || !text("os", e.os, false))
    return std::nullopt;
  return e;
}

std::vector<Entry> read_error_log(const fs::path& dir, std::size_t limit) {
  std::vector<Entry> out;
  // Held over all the files, since a rotation between two of them could move entries already read
  // into the next file and list them twice.
  std::lock_guard l(files_lock);
  // File 0 is the current one and higher numbers are older, so with the backward walk below the
  // entries come out newest first.
  for (int n = 0; n <= 4 && out.size() < limit; ++n) {
    std::ifstream in(error_log_file(dir, n), std::ios::binary);
    if (!in) continue;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // One malformed byte leaves out the whole file, which is why make_error_entry repairs its
    // texts.
    if (in.bad() || !is_valid_utf8(text)) continue;
    std::string_view rest = text;
    if (rest.ends_with('\n')) rest.remove_suffix(1);
    if (text.empty()) continue;
    while (out.size() < limit) {
      // Takes lines from the end: "a", line feed, "b" gives "b" first, then rest is "a", no line
      // feed is found, and the loop ends after that line.
      std::size_t cut = rest.rfind('\n');
      std::string_view line = cut == npos ? rest : rest.substr(cut + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      // A line that is not a valid entry is passed over and does not count towards the limit.
      if (auto e = parse_error_line(line)) out.push_back(std::move(*e));
      if (cut == npos) break;
      rest = rest.substr(0, cut);
    }
  }
  return out;
}

void clear_error_log(const fs::path& dir) {
  // Under the lock no rotation can rename a file to a number that has already been deleted.
  // Missing files are no error.
  std::lock_guard l(files_lock);
  for (int n = 0; n <= 4; ++n) ::unlink(error_log_file(dir, n).c_str());
}

std::expected<fs::path, std::string> env_error_log_dir(std::string_view env) {
  // The name becomes a folder name, so without slashes and dots the joined path stays a direct
  // child of the logs folder. Up to 32 ASCII letters, digits and hyphens are accepted, and an
  // empty name is refused.
  bool ok = !env.empty() && env.size() <= 32 &&
            std::all_of(env.begin(), env.end(), [](char c) { return ascii_alnum(c) || c == '-'; });
  if (!ok) return std::unexpected(std::string("bad environment"));
  auto logs = logs_dir();
  if (!logs) return std::unexpected(std::string("no app data folder"));
  // Nothing is created here; append_line makes the folder when an entry is written.
  return *logs / std::string(env);
}

// ---- Target ---------------------------------------------------------------------------------------------------

void set_error_log_target(std::optional<fs::path> logs, std::string env, std::string version) {
  if (!logs) return;
  std::string dir = (*logs / env).string();
  // A folder that does not fit with its terminator leaves the earlier target in place; a shortened
  // path would name another folder.
  if (dir.size() >= PATH_MAX) return;
  // Leaves one of the 64 bytes for the terminator.
  std::string v = version.substr(0, sizeof(target.version) - 1);
  while (!v.empty() && (static_cast<unsigned char>(v.back()) & 0xC0) == 0x80) v.pop_back();
  if (!v.empty() && static_cast<unsigned char>(v.back()) >= 0xC0) v.pop_back();
  // Both texts are ready by now, so the lock is held only for the copies and the crash path seldom
  // finds it taken.
  std::lock_guard l(target.m);
  std::memcpy(target.dir, dir.c_str(), dir.size() + 1);
  std::memcpy(target.version, v.c_str(), v.size() + 1);
  target.set = true;
}

void set_error_log_target(std::string env) {
  set_error_log_target(logs_dir(), std::move(env), std::string(build::kVersion));
}

std::optional<ErrorLogTargetCopy> error_log_target() {
  std::lock_guard l(target.m);
  if (!target.set) return std::nullopt;
  // Gives copies, so the caller can write its entry without holding the target's lock.
  return ErrorLogTargetCopy{fs::path(target.dir), std::string(target.version)};
}

void errlog_core(std::string_view msg, std::string_view where, std::string_view stack) {
  auto t = error_log_target();
  // Before a target is set the report is dropped. A failed append below is ignored as well, so
  // callers learn of neither.
  if (!t) return;
  (void)append_error_entry(t->dir, make_error_entry("core", msg, stack, where, t->version));
}

// ---- Fatal-error hook -------------------------------------------------------------------------------------------

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Indexed by signal number; filled at installation and read by on_fatal_signal when it hands on.
struct sigaction previous_actions[NSIG];
std::terminate_handler previous_terminate = nullptr;
std::atomic<bool> hook_installed{false};
// An uncaught exception is logged by the terminate handler; the SIGABRT that follows must not log it again.
std::atomic<bool> terminate_logged{false};
// Per thread, so that a fault inside the hook goes straight to the earlier handler, while another
// thread can still log its own crash.
thread_local bool inside_hook = false;

// Fixed storage for the crash path, shared by crashing threads one at a time.
std::atomic<bool> crash_buffers_busy{false};
// Sized for the worst case of the later steps: message and stack are at most 503 and 4003 bytes
// after the cut, and JSON escaping makes up to 6 bytes of one, so 4506 * 6 = 27,036 bytes fit in
// the 49,152 of `line` with room for the other fields.
struct CrashBuffers {
  char dir[PATH_MAX];
  char version[64];
  FixedOut<16 * 1024> raw_trace;
  FixedOut<20 * 1024> stack;
  FixedOut<128 * 1024> a, b;
  FixedOut<1024> msg_cut;
  FixedOut<8 * 1024> stack_cut;
  FixedOut<48 * 1024> line;
};
CrashBuffers crash;

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    default:
      return "signal";
  }
}

// Renders up to 40 frames of the calling thread's trace, one per line, into crash.raw_trace, through a pipe
// (backtrace_symbols_fd does not allocate). `skip` drops the hook's own frames.
__attribute__((noinline)) void capture_trace(int skip) {
  crash.raw_trace.clear();
  void* frames[64];
  int n = backtrace(frames, 64);
  // A trace shorter than skip gives a count of 0 and an empty text. With 60 frames and skip 3, 57
  // remain and 40 are rendered.
  int first = std::min(skip, n);
  int count = std::min(n - first, 40);
  int fds[2];
  // The same thread fills the pipe and empties it afterwards, so a full pipe must not block the
  // write; O_NONBLOCK makes the write fail instead.
  if (count <= 0 || ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  backtrace_symbols_fd(frames + first, count, fds[1]);
  ::close(fds[1]);
  char chunk[4096];
  for (;;) {
    ssize_t r = ::read(fds[0], chunk, sizeof chunk);
    // The write end is closed by now, so an emptied pipe reads as 0 and ends the loop.
    if (r <= 0) break;
    crash.raw_trace.put(std::string_view(chunk, static_cast<std::size_t>(r)));
  }
  ::close(fds[0]);
}

// Writes the "core" entry of a fatal error. Only system calls and fixed buffers, so it is safe in a signal handler.
__attribute__((noinline)) void write_fatal_entry(std::string_view message, std::string_view location, int skip) {
  // The lock is not waited for: when another thread holds it, the crash goes unrecorded rather
  // than being held up.
  if (!target.m.try_lock()) return;
  if (!target.set) {
    target.m.unlock();
    return;
  }
  bool expected = false;
  int waits = 0;
  while (!crash_buffers_busy.compare_exchange_weak(expected, true)) {
    // A failed exchange stores the value it found in `expected`, so it must be set back, or the
    // next try would succeed on a busy flag. 100 pauses of 10 ms limit the wait to about 1 s.
    expected = false;
    if (++waits > 100) {
      target.m.unlock();
      return;
    }
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  // Copied while the lock is held, so that a later change of target cannot alter the folder during
  // the write.
  std::memcpy(crash.dir, target.dir, sizeof crash.dir);
  std::memcpy(crash.version, target.version, sizeof crash.version);
  target.m.unlock();

  // kHookFrames is 2 and the 1 stands for capture_trace itself, so three frames are dropped. The
  // count holds because these functions are marked noinline.
  capture_trace(skip + 1);
  // "at <location>", a line feed, then the trace lines (a carriage return before a line feed dropped).
  crash.stack.clear();
  crash.stack.put("at ");
  crash.stack.put(location);
  crash.stack.put('\n');
  std::string_view trace = crash.raw_trace.view();
  int lines = 0;
  while (!trace.empty() && lines < 40) {
    std::size_t cut = trace.find('\n');
    std::string_view line = trace.substr(0, cut);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Line feeds go between the lines only. The one that ends the trace leaves it empty, which
    // stops the loop without adding a blank line.
    if (lines) crash.stack.put('\n');
    crash.stack.put(line);
    ++lines;
    if (cut == npos) break;
    trace.remove_prefix(cut + 1);
  }

  crash.msg_cut.clear();
  // The redacted view lies in crash.a, so it is cut into msg_cut before the stack goes through the
  // same two buffers.
  put_cut(crash.msg_cut, redact_into(trim_white_space(message), crash.a, crash.b), 500);
  crash.stack_cut.clear();
  put_cut(crash.stack_cut, redact_into(trim_white_space(crash.stack.view()), crash.a, crash.b), 4000);
  FixedOut<96> version;
  put_cut(version, crash.version, 20);
  crash.line.clear();
  put_entry_json(crash.line, wall_ms_now(), "core", crash.msg_cut.view(), crash.stack_cut.view(), "core",
                 version.view(), error_log_os());
  crash.line.put('\n');

  bool locked = files_lock.try_lock_for_crash();
  (void)append_line(crash.dir, crash.line.view(), kErrorLogRotateBytes);
  // Unlocks only what was locked here; the append goes ahead either way.
  if (locked) files_lock.unlock();
  // Comes last, since another crashing thread may overwrite the buffers from here on.
  crash_buffers_busy.store(false);
}

// Frames to drop from the trace: capture_trace, write_fatal_entry and the handler itself.
constexpr int kHookFrames = 2;

__attribute__((noinline)) void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  // The calls below change errno, which the interrupted code may still need if an earlier handler
  // lets it go on.
  int saved_errno = errno;
  if (!inside_hook && !(sig == SIGABRT && terminate_logged.load())) {
    inside_hook = true;
    // 64 bytes are enough: 7 for "signal ", up to 7 for the name, 6 for " at 0x" and 16 hex digits
    // make 36. The text is passed on with its length.
    char location[64] = "signal ";
    std::size_t len = 7;
    std::string_view name = signal_name(sig);
    std::memcpy(location + len, name.data(), name.size());
    len += name.size();
    if (sig != SIGABRT && info) {
      // The faulting address, as far as the kernel tells it.
      const char* at = " at 0x";
      std::memcpy(location + len, at, 6);
      len += 6;
      auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
      char hex[16];
      int n = 0;
      do {
        // Digits come out lowest first, so 0x1f is stored as f and 1, and the loop below copies
        // them in reverse.
        hex[n++] = "0123456789abcdef"[addr & 0xF];
        addr >>= 4;
      } while (addr && n < 16);
      while (n) location[len++] = hex[--n];
    }
    char message[48] = "fatal signal ";
    std::memcpy(message + 13, name.data(), name.size());
    write_fatal_entry(std::string_view(message, 13 + name.size()), std::string_view(location, len), kHookFrames);
    inside_hook = false;
  }
  // Hand on: the earlier handler gets the signal as if this one had never been there.
  struct sigaction& prev = previous_actions[sig];
  ::sigaction(sig, &prev, nullptr);
  errno = saved_errno;
  // The flag tells which kind of handler is stored, because on Linux the two members share their
  // storage. Default, ignored and null handlers end up in the last branch.
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
    prev.sa_sigaction(sig, info, context);
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
    prev.sa_handler(sig);
  } else {
    // Delivered with the default action once this handler returns (a fault recurs at once).
    ::raise(sig);
  }
}

std::string exception_text(std::exception_ptr e) {
  if (!e) return "panic";
  try {
    // Rethrowing is how the type behind the pointer is found out; a type that no clause names ends
    // as "panic".
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "panic";
  } catch (...) {
  }
  return "panic";
}

__attribute__((noinline)) void on_terminate() {
  if (!inside_hook) {
    inside_hook = true;
    std::string message = exception_text(std::current_exception());
    write_fatal_entry(message, "std::terminate", kHookFrames);
    // Set before std::abort raises SIGABRT, so that on_fatal_signal hands that signal on without a
    // second entry.
    terminate_logged.store(true);
    inside_hook = false;
  }
  // An earlier handler is not expected to return; if it does, or if there is none, abort ends the
  // process.
  if (previous_terminate) previous_terminate();
  std::abort();
}

}  // namespace

void install_fatal_error_hook() {
  // A second installation would record on_fatal_signal as its own predecessor, and handing on
  // would then call itself without end.
  if (hook_installed.exchange(true)) return;
  // The first backtrace loads the unwinder, which allocates: do it now, not in a crashing thread.
  void* warm[2];
  (void)backtrace(warm, 2);
  // A stack overflow needs a separate stack for the handler to run at all (this thread's only).
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  ::sigaltstack(&ss, nullptr);
  previous_terminate = std::set_terminate(on_terminate);
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    // SA_SIGINFO delivers the fault address used in the entry, and SA_ONSTACK runs the handler on
    // the alternate stack where the thread has one.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Blocks no further signals during the handler. The signal being handled is blocked by
    // default, which is why a raise of it waits until the handler returns.
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, &previous_actions[sig]);
  }
}

// ---- Commands -----------------------------------------------------------------------------------------------

namespace {

using Job = std::function<std::expected<Json, std::string>()>;

// The argument and environment checks of each command, outside the coroutine: the task bodies only await the
// job these give.
std::expected<Job, std::string> errlog_write_job(const Call& call) {
  auto a =
      args::read_all<std::string, std::string, std::string, std::optional<std::string>, std::optional<std::string>>(
          call, "env", "kind", "msg", "stack", "at");
  if (!a) return std::unexpected(a.error());
  auto& [env, kind, msg, stack, at] = *a;
  auto dir = env_error_log_dir(env);
  if (!dir) return std::unexpected(dir.error());
  // Built here and not in the job, so that t is the time of the call and not the time at which the
  // pool got to it.
  Entry entry = make_error_entry(kind, msg, stack.value_or(""), at.value_or(""), build::kVersion);
  // The job runs after this function has returned, so it owns the folder and the entry.
  return Job([dir = *dir, entry = std::move(entry)]() -> std::expected<Json, std::string> {
    auto appended = append_error_entry(dir, entry);
    if (!appended) return std::unexpected(appended.error());
    return Json(nullptr);
  });
}

std::expected<Job, std::string> errlog_read_job(const Call& call) {
  auto env = args::read<std::string>(call, "env");
  if (!env) return std::unexpected(env.error());
  auto dir = env_error_log_dir(*env);
  if (!dir) return std::unexpected(dir.error());
  return Job([dir = *dir]() -> std::expected<Json, std::string> {
    // An array from the start, so that an empty log answers [] and not null.
    Json out = Json::array();
    std::string buffer;
    for (const Entry& e : read_error_log(dir)) {
      // The writer appends, so a buffer that is not cleared would hold two objects and fail to
      // parse.
      buffer.clear();
      write_error_entry_json(e, buffer);
      out.push_back(Json::parse(buffer));
    }
    return out;
  });
}

std::expected<Job, std::string> errlog_clear_job(const Call& call) {
  auto env = args::read<std::string>(call, "env");
  if (!env) return std::unexpected(env.error());
  auto dir = env_error_log_dir(*env);
  if (!dir) return std::unexpected(dir.error());
  return Job([dir = *dir]() -> std::expected<Json, std::string> {
    clear_error_log(dir);
    // Answers null whether or not there were files to delete.
    return Json(nullptr);
  });
}

// `make` checks the arguments inside the task, so a bad call is answered without using the pool,
// and only the job it gives goes to run_blocking. The name is kept as a pointer and must outlive
// the registration, as the literals below do.
void register_blocking(Commands& c, const char* name, std::expected<Job, std::string> (*make)(const Call&)) {
  // The call is taken by value so that it lives in the coroutine's own frame.
  c.task(name, [make, name](Call call) -> rt::Awaitable<Answer> {
    auto job = make(call);
    if (!job) co_return std::unexpected(job.error());
    Job work = std::move(*job);
    Answer answer = co_await run_blocking<Json>(std::move(work), name);
    co_return answer;
  });
}

}  // namespace

void register_errlog_commands(Commands& c) {
  register_blocking(c, "errlog_write", errlog_write_job);
  register_blocking(c, "errlog_read", errlog_read_job);
  register_blocking(c, "errlog_clear", errlog_clear_job);
}

}  // namespace kelm
