// The nine masking rules, and their running time on adversarial input.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "core/errlog/redact.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// One masking example; `name` is printed when the comparison fails.
struct RedactCase {
  const char* name;
  std::string in;
  std::string out;
};

const RedactCase kRedactCases[] = {
    {"mac home", "open /Users/someone/Library/x failed", "open /Users/[user]/Library/x failed"},
    {"linux home", "/home/someone", "/home/[user]"},
    {"linux home stops at colon", "/home/ali:ce", "/home/[user]:ce"},
    {"lower-case users left alone", "/users/someone", "/users/someone"},
    {"windows path", "C:\\Users\\Bob\\AppData", "C:\\Users\\[user]\\AppData"},
    {"windows path any case", "c://USERS/bob/x", "c://USERS/[user]/x"},
    {"bearer", "header bearer abc.DEF-123", "header Bearer [token]"},
    {"bearer upper case", "BEARER xyz", "Bearer [token]"},
    {"bearer needs a word boundary", "xbearer abc", "xbearer abc"},
    {"bearer after no-break space", "bearer\u00A0tok", "Bearer [token]"},
    {"authorization header", "Authorization: Bearer abc123", "Authorization: [hidden] [token]"},
    {"jwt", "t eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln rest", "t [token] rest"},
    {"jwt two parts", "eyJabcdef.x", "[token]"},
    {"jwt too short", "eyJabcde.x", "eyJabcde.x"},
    {"address with query", "see https://kelmhub.in/path?x=1&y=2#frag end", "see https://kelmhub.in/path?[query] end"},
    {"address with fragment", "http://a.in/p#top", "http://a.in/p?[query]"},
    {"address without query", "https://kelmhub.in/path", "https://kelmhub.in/path"},
    {"own page scheme", "kelmapp://localhost/index.html?own=crit", "kelmapp://localhost/index.html?[query]"},
    {"scheme inside a word", "xhttp://a?b", "xhttp://a?[query]"},
    {"websocket", "wss://h.in/s?x", "wss://h.in/s?[query]"},
    {"unlisted scheme loses name=value query", "ftp://host/file?name=value", "ftp://host/file?[query]"},
    {"password", "password=hunter2", "password=[hidden]"},
    {"api key with colon", "api_key: abc", "api_key: [hidden]"},
    {"quoted secret", "\"client_secret\": \"abc\"", "\"client_secret\": \"[hidden]\""},
    {"secret value stops at quote", "my_secret = 'abc def'", "my_secret = '[hidden] def'"},
    {"session_id is not a secret key", "session_id=abc123", "session_id=abc123"},
    {"tokenizer is not a secret key", "tokenizer=abc", "tokenizer=abc"},
    {"kelvin sign folds to k", "\u212Aey=abc", "\u212Aey=[hidden]"},
    {"email", "mail a.b@example.com now", "mail [email] now"},
    {"email domain backtracks to last dot", "a@b.cd9", "[email]9"},
    {"24 mixed", "abcdefghijklmnopqrstuvw1", "[token]"},
    {"23 mixed stays", "abcdefghijklmnopqrstuv1", "abcdefghijklmnopqrstuv1"},
    {"30 letters stay", "abcdefghijklmnopqrstuvwxyzabcd", "abcdefghijklmnopqrstuvwxyzabcd"},
    {"mixed token with hyphens", "x-abc123def456ghi789jkl012mno-", "[token]-"},
    {"unicode letter before is no boundary", "\u00E9abc123def456ghi789jkl012mno", "\u00E9abc123def456ghi789jkl012mno"},
    {"short mixed tokens kept", "v0.5.10 a1 b2", "v0.5.10 a1 b2"},
    {"empty", "", ""},
    {"no match", "nothing to see here.", "nothing to see here."},
};

// EXPECT lets the remaining rows run after a mismatch.
TEST(Redaction, Table) {
  for (const auto& c : kRedactCases) EXPECT_EQ(redact_text(c.in), c.out) << c.name;
}

// Masking must be stable: text that has been masked once passes through again unchanged. If a mask
// could itself match a rule, a second pass would alter it.
TEST(Redaction, MasksHoldNoDigitsSoRuleNineLeavesThem) {
  // Sets off the home, bearer, secret, email and address rules in one string.
  std::string once = redact_text("/home/bob1 bearer x password=y a@b.co https://h.in/?q");
  EXPECT_EQ(redact_text(once), once);
}

// Four times the input may cost at most twelve times the time (quadratic work would cost sixteen).
// Near-matches that make a naive matcher retry the same run from every start.
struct Adversary {
  const char* name;
  // Repeated until the text has the wanted size, so near-matches follow one another without a gap.
  std::string unit;
};

// The units start a rule again and again, mostly without completing it; "eyJ-", for example, has
// no dot to finish a token. That is where a matcher that rescans from each start shows its cost.
const Adversary kAdversaries[] = {
    {"jwt starts", "eyJ-"},      {"scheme starts", "http://"}, {"email local part", "a"}, {"email at signs", "a@b"},
    {"windows drive", "a:/"},    {"query names", "?a"},        {"boundaries", "a-1-"},    {"secret keys", "key "},
    {"bearer words", "bearer "}, {"home paths", "/home/"},
};

// CPU time of this thread, so other work on the machine does not count.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Keeps the lowest of three runs, since disturbances such as cold caches can add time but not take
// it away.
double seconds_for(const std::string& text) {
  // Starts far above any real run, so the first measurement replaces it.
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    double t0 = thread_seconds();
    auto out = redact_text(text);
    double t1 = thread_seconds();
    best = std::min(best, t1 - t0);
    // Checks that masking gave some output and uses the result of the timed call.
    EXPECT_FALSE(out.empty());
  }
  return best;
}

// Appends whole units, so the result may pass `bytes` by up to one unit less a byte; the reserve
// allows for that.
std::string repeat_to(const std::string& unit, std::size_t bytes) {
  std::string s;
  s.reserve(bytes + unit.size());
  while (s.size() < bytes) s += unit;
  return s;
}

// Four times the input may take at most ten times as long (a quadratic matcher takes sixteen times).
TEST(Redaction, StaysLinearOnAdversarialInput) {
  for (const auto& a : kAdversaries) {
    // 256 KiB against 1 MiB is the factor of four on which the limit is based.
    double small = seconds_for(repeat_to(a.unit, 256 * 1024));
    double large = seconds_for(repeat_to(a.unit, 1024 * 1024));
    // Linear work gives a ratio near 4 and quadratic work one near 16, so 12 separates them with
    // room for noise. A small run below one millisecond counts as one millisecond, which keeps the
    // limit at 12 ms or more where timing is too coarse.
    EXPECT_LT(large, std::max(small, 1e-3) * 12) << a.name << ": " << small << " s vs " << large << " s";
  }
}

}  // namespace
