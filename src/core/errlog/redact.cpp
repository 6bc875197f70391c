// Redaction: the nine masking rules, each a hand-written matcher with the leftmost-first, greedy meaning of its
// pattern. A failed attempt skips every later start that is bound to fail the same way, so each rule runs in time
// linear in the text.
#include "core/errlog/redact.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "core/errlog/chars.h"
#include "core/errlog/redact_into.h"
#include "platform/buildconfig.h"
#include "platform/text.h"

namespace kelm::errlog_detail {

namespace {

// The end of the text counts as a non-word character, so a word that closes the text still has a
// boundary after it.
bool word_after(std::string_view t, std::size_t i) {
  return i < t.size() && is_word(decode(t, i).c);
}
// Steps back from i over at most three UTF-8 continuation bytes to reach the first byte of the
// previous character, then decodes it whole. Testing t[i - 1] alone would judge a multi-byte
// letter by its last byte.
bool word_before(std::string_view t, std::size_t i) {
  if (i == 0) return false;
  std::size_t k = i - 1;
  while (k > 0 && i - k < 4 && (static_cast<unsigned char>(t[k]) >> 6) == 0x2) --k;
  return is_word(decode(t, k).c);
}
// The pattern's \b: true where exactly one side is a word character, so both ends of the text
// qualify only next to one.
bool boundary(std::string_view t, std::size_t i) {
  return word_before(t, i) != word_after(t, i);
}

// Length of the run of characters at i that satisfy `pred(char32_t)`.
template <class Pred>
std::size_t run_of(std::string_view t, std::size_t i, Pred pred) {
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
  // The index moves by the decoded length rather than by one, so the returned end falls on a
  // character boundary of the text.
  for (char w : word) {
    if (i >= t.size()) return npos;
    auto d = decode(t, i);
    if (fold_letter(d.c) != w) return npos;
    i += d.len;
  }
  return i;
}

// Byte offsets into the searched text. start to end is the span that gets replaced; g1 and g2 are
// the parts an emitter copies back. Rules that replace the whole span leave the groups at 0.
struct Match {
  std::size_t start = 0, end = 0;
  std::size_t g1s = 0, g1e = 0, g2s = 0, g2e = 0;
};
using Found = std::optional<Match>;

// 1. (?i)([a-z]:[\\/]+users[\\/]+)[^\\/:\r\n"']+  ->  ${1}[user]
Found rule_windows_user(std::string_view t, std::size_t pos) {
  auto sep = [](char32_t c) { return c == '\\' || c == '/'; };
  for (std::size_t i = pos; i < t.size();) {
    auto d = decode(t, i);
    std::size_t next = i + d.len;
    // For "C:\Users\ann\x" the separators end at 3 and 9 and the name at 12, so bytes 0 to 9 are
    // kept as group 1 and "ann" is masked.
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
    // head counts the slash at i as well: "/Users/" is 7 bytes, "/home/" is 6. In "/home/ann/x"
    // the name therefore starts at 6 and ends at 9. The comparison is case-sensitive, unlike the
    // Windows rule.
    std::size_t head = rest.starts_with("Users/") ? 7 : rest.starts_with("home/") ? 6 : 0;
    if (!head) continue;
    std::size_t c = i + head;
    std::size_t e = run_of(t, c, [](char32_t ch) { return ch != '/' && ch != ':' && !is_white_space(ch); });
    if (e > c) return Match{i, e, i, c};
  }
  return std::nullopt;
}

// The range test comes before the casts to char: U+0230 narrowed to one byte would be 0x30 and
// pass for the digit 0.
bool token_char_folded(char32_t c) {
  return fold_letter(c) ||
         (c < 0x80 && (ascii_digit(static_cast<char>(c)) || std::strchr("._~+/=-", static_cast<int>(c))));
}

// 3. (?i)\bbearer\s+[A-Za-z0-9._~+/=-]+  ->  Bearer [token]
Found rule_bearer(std::string_view t, std::size_t pos) {
  for (std::size_t i = pos; i < t.size(); ++i) {
    if ((t[i] != 'b' && t[i] != 'B') || word_before(t, i)) continue;
    std::size_t w = match_folded(t, i, "bearer");
    if (w == npos) continue;
    std::size_t s = run_of(t, w, is_white_space);
    // At least one white-space character must separate the word from the token, so "bearerabc" is
    // no match.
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
    // A token needs six characters after "eyJ" and no word character in front of it.
    if (!word_before(t, i) && e - (i + 3) >= 6) {
      int parts = 0;
      std::size_t end = e;
      // A dot is taken only when a token character follows it, so in "eyJabcdef.gh.ij." the final
      // dot stays in the text. One or two such parts must follow; with none there is no match.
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
    // Cheap filter on the first byte before the prefix comparisons. app_scheme ends in "://", so
    // its first element exists. A new entry in kSchemes with another initial must be added here
    // too.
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
      return !is_white_space(ch) && ch != '?' && ch != '#' && ch != '\'' && ch != '"' && ch != '<' && ch != '>';
    });
    if (e < t.size() && (t[e] == '?' || t[e] == '#')) {
      std::size_t v = run_of(t, e + 1, [](char32_t ch) {
        return !is_white_space(ch) && ch != '\'' && ch != '"' && ch != '<' && ch != '>' && ch != ')';
      });
      return Match{i, v, i, e};
    }
    // Later starts before e stop at the same character.
    i = std::max(i, e == 0 ? 0 : e - 1);
  }
  return std::nullopt;
}

// Compared with the end of a folded key, so entries must be lower case, and "access_token" is
// caught by "token". The longest entry, "authorization", has 13 letters, which is the size of
// `tail` in the rule below; a longer one needs a larger `tail`, or the offset computed there would
// wrap around.
constexpr std::string_view kSecretWords[] = {"token",  "password", "passwd",        "secret", "session", "cookie",
                                             "apikey", "api_key",  "authorization", "auth",   "code",    "key",
                                             "ticket", "sig"};

bool key_char(char32_t c) {
  return c == '_' || fold_letter(c);
}

// 6. (?i)\b([a-z_]*(?:token|...|sig))(["']?\s*[:=]\s*["']?)[^\s"',;&)}]+  ->  ${1}${2}[hidden]
Found rule_secret_value(std::string_view t, std::size_t pos) {
  for (std::size_t i = pos; i < t.size();) {
    auto d = decode(t, i);
    // A key starts only where no word character precedes it, so scanning never begins in the
    // middle of a word.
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
      // Sliding window over the last 13 folded characters: keys of any length are judged without
      // allocating. For "my_Token" the window ends in "my_token" and count is 8, enough to compare
      // the last five with "token".
      std::memmove(tail.data(), tail.data() + 1, tail.size() - 1);
      tail.back() = f;
      ++count;
      k += kd.len;
    }
    bool secret = false;
    for (auto w : kSecretWords)
      if (count >= w.size() && std::string_view(tail.data() + tail.size() - w.size(), w.size()) == w) secret = true;
    std::size_t key_start = i, e = k;
    // Set before the failure exits below, so a key that fails is skipped whole rather than tried
    // again from its second letter.
    i = k;
    if (!secret) continue;
    std::size_t s = e;
    // This quote closes a quoted key, as in JSON. In "token": "abc" with its quotes, group 1 is
    // the bare key, group 2 runs from the key's closing quote to the value's opening quote, and
    // only abc is replaced.
    if (s < t.size() && (t[s] == '"' || t[s] == '\'')) ++s;
    s = run_of(t, s, is_white_space);
    if (s >= t.size() || (t[s] != ':' && t[s] != '=')) continue;
    s = run_of(t, s + 1, is_white_space);
    if (s < t.size() && (t[s] == '"' || t[s] == '\'')) ++s;
    std::size_t v = run_of(t, s, [](char32_t ch) {
      return !is_white_space(ch) && ch != '"' && ch != '\'' && ch != ',' && ch != ';' && ch != '&' && ch != ')' &&
             ch != '}';
    });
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
    // Needs a non-empty name and then '='; the value may be empty. The "?[query]" left by the URL
    // rule is not matched again, because '[' cannot be part of a name.
    if (n == i + 1 || n >= t.size() || t[n] != '=') continue;
    std::size_t v = run_of(t, n + 1, [](char32_t ch) {
      return !is_white_space(ch) && ch != '\'' && ch != '"' && ch != '<' && ch != '>' && ch != ')';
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
    // k goes up to re itself, because the closing boundary can lie just past the run's last
    // character. In a lone "-ab1-" the boundaries are 1 and 4, so the hyphens stay outside the
    // match.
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
      if (letter && digit) return Match{first, last};
    }
    i = re;
  }
  return std::nullopt;
}

// Copies the text between matches and lets `emit` write each replacement. A rule must return a
// non-empty match that starts at or after pos, or the loop would not advance.
template <class Out, class Find, class Emit>
void replace_all(std::string_view t, Out& out, Find find, Emit emit) {
  std::size_t pos = 0;
  // The rule gets the whole text plus a position, not a cut-off remainder, so that word_before can
  // still see the character in front of pos.
  while (auto m = find(t, pos)) {
    out.put(t.substr(pos, m->start - pos));
    emit(t, *m, out);
    pos = m->end;
  }
  out.put(t.substr(pos));
}

}  // namespace

// `text` must not lie in a or b, since the first step clears a. The nine steps alternate a, b, a
// and so on, so the result ends up in a and the view holds only until a is changed. With a fixed
// buffer, output beyond its capacity is dropped.
template <class Out>
std::string_view redact_into(std::string_view text, Out& a, Out& b) {
  Out* out = &a;
  Out* other = &b;
  std::string_view cur = text;
  // Reads cur while writing *out, so the two must be different buffers; the swap after each pass
  // ensures that for the next one.
  auto step = [&](auto find, auto emit) {
    out->clear();
    replace_all(cur, *out, find, emit);
    cur = out->view();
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
  // Has to run before the secret-value rule, whose value stops at white space. "Authorization:
  // Bearer abc" becomes "Authorization: Bearer [token]" here and "Authorization: [hidden] [token]"
  // there; in the reverse order "Bearer" would be consumed and abc left readable.
  step(rule_bearer, fixed("Bearer [token]"));
  step(rule_jwt, fixed("[token]"));
  step(rule_url_query, group1_then("?[query]"));
  step(rule_secret_value, [](std::string_view t, const Match& m, Out& o) {
    o.put(t.substr(m.g1s, m.g1e - m.g1s));
    o.put(t.substr(m.g2s, m.g2e - m.g2s));
    o.put("[hidden]");
  });
  step(rule_bare_query, fixed("?[query]"));
  step(rule_email, fixed("[email]"));
  // The rule finds mixed runs of any length; the 24-byte minimum is applied here, and shorter ones
  // are written back unchanged. "abc1" stays, while a 36-byte UUID with letters and digits becomes
  // "[token]".
  step(rule_mixed_token, [](std::string_view t, const Match& m, Out& o) {
    if (m.end - m.start >= 24)
      o.put("[token]");
    else
      o.put(t.substr(m.start, m.end - m.start));
  });
  return cur;
}

// The template's body is visible only in this source file, so callers elsewhere link to these two
// instantiations. Another buffer type needs its own line.
template std::string_view redact_into(std::string_view, StringOut&, StringOut&);
template std::string_view redact_into(std::string_view, RedactBuffer&, RedactBuffer&);

}  // namespace kelm::errlog_detail

namespace kelm {

std::string redact_text(std::string_view text) {
  using namespace errlog_detail;
  std::string a, b;
  StringOut oa{a}, ob{b};
  // Copies the result out, because the view points into a local string.
  return std::string(redact_into(text, oa, ob));
}

}  // namespace kelm
