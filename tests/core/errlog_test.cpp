/*
 * Tests the error log along the path its data takes. redact_text masks a string, make_error_entry
 * builds an entry from a report, write_error_entry_json and parse_error_line turn the entry into a
 * line and back, and the file functions append, rotate, read and clear the numbered logs. Two
 * fixtures then enter from outside: one through the command table, the other from a child process
 * that crashes while its parent reads the file left behind. File tests work in temporary folders,
 * but environment variables and the log target belong to the process and outlast a test.
 */
#include "core/errlog/errlog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "core/studio.h"
#include "platform/ipc.h"
#include "platform/runtime.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace {


// Puts a file in place with exact bytes, creating its folders first, so tests can prepare logs
// without going through the writer.
void spit(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Serialises an entry without the closing newline; tests that compare whole files add it
// themselves.
std::string line_of(const Entry& e) {
  std::string s;
  write_error_entry_json(e, s);
  return s;
}

// ---- Redaction ------------------------------------------------------------------------------------------------

struct RedactCase {
  const char* name;
  std::string in;
  std::string out;
};

// The rows come in pairs where possible, one just inside a rule and one just outside.
// "eyJabcdef.x" is masked while "eyJabcde.x", one letter shorter, is kept; 24 mixed characters are
// masked and 23 are kept; "password" is a secret key but "tokenizer" is not. The Kelvin sign row
// shows that key matching folds case beyond ASCII.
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

// Runs all rows even after a failure and prints the label of the one that differs.
TEST(Redaction, Table) {
  for (const auto& c : kRedactCases) EXPECT_EQ(redact_text(c.in), c.out) << c.name;
}

// Applies the masking twice and expects no change the second time, so text that passes through
// redact_text more than once keeps its masks as they are.
TEST(Redaction, MasksHoldNoDigitsSoRuleNineLeavesThem) {
  std::string once = redact_text("/home/bob1 bearer x password=y a@b.co https://h.in/?q");
  EXPECT_EQ(redact_text(once), once);
}

// Four times the input may cost at most twelve times the time (quadratic work would cost sixteen).
// Near-matches that make a naive matcher retry the same run from every start.
struct Adversary {
  const char* name;
  // The short piece that repeat_to multiplies into a long input.
  std::string unit;
};

// Each unit is the opening of some rule, packed tightly. A run of plain "a", for instance, could
// be an email's local part from any position, though no at sign ever follows.
const Adversary kAdversaries[] = {
    {"jwt starts", "eyJ-"},      {"scheme starts", "http://"}, {"email local part", "a"}, {"email at signs", "a@b"},
    {"windows drive", "a:/"},    {"query names", "?a"},        {"boundaries", "a-1-"},    {"secret keys", "key "},
    {"bearer words", "bearer "}, {"home paths", "/home/"},
};

// CPU time of this thread, so other work on the machine does not count.
double thread_seconds() {
  // The clock counts CPU time used by the calling thread, so redact_text has to do its work on
  // this thread to be measured.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Times one input three times and returns the fastest, the figure least affected by noise.
double seconds_for(const std::string& text) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    double t0 = thread_seconds();
    auto out = redact_text(text);
    double t1 = thread_seconds();
    best = std::min(best, t1 - t0);
    // An empty result would mean the call had not really processed the text, and its time would
    // say nothing.
    EXPECT_FALSE(out.empty());
  }
  return best;
}

// The length can end slightly above `bytes` because units are not cut; the reserve includes one
// spare unit, so growing the string causes no reallocation.
std::string repeat_to(const std::string& unit, std::size_t bytes) {
  std::string s;
  s.reserve(bytes + unit.size());
  while (s.size() < bytes) s += unit;
  return s;
}

// Four times the input may take at most ten times as long (a quadratic matcher takes sixteen times).
TEST(Redaction, StaysLinearOnAdversarialInput) {
  for (const auto& a : kAdversaries) {
    double small = seconds_for(repeat_to(a.unit, 256 * 1024));
    double large = seconds_for(repeat_to(a.unit, 1024 * 1024));
    // The floor of 1e-3 s stops a very fast small run from setting an impossibly tight limit: with
    // 0.2 ms the bound is 12 ms, not 2.4 ms.
    EXPECT_LT(large, std::max(small, 1e-3) * 12) << a.name << ": " << small << " s vs " << large << " s";
  }
}

// ---- Entries ---------------------------------------------------------------------------------------------------

TEST(Entry, KindIsOneOfFive) {
  const std::pair<const char*, const char*> cases[] = {
      {"page", "page"},       {"core", "core"},      {"frame", "frame"},  {"script", "script"},
      {"promise", "promise"}, {"Promise", "script"}, {"other", "script"}, {"", "script"}};
  for (auto [in, out] : cases) EXPECT_EQ(make_error_entry(in, "m", "", "", "1").kind, out) << in;
}

// Checks the cleaning rules for place, message and version side by side; fields a row does not
// care about get simple values.
TEST(Entry, FieldRules) {
  struct Case {
    const char* name;
    std::string where, msg, v;
    std::string want_where, want_msg, want_v;
  };
  // Exactly at the limits of 500 and 80 bytes, so one more character tips a field into being cut.
  std::string a500(500, 'a');
  std::string a80(80, 'w');
  // 499 ASCII bytes and a two-byte character straddling byte 500.
  std::string straddle = std::string(499, 'b') + "\u00E9";
  // A cut field is the allowed length plus an ellipsis: 81 bytes of place become 80 and the mark.
  // The last row shows that the version is only shortened, since its blank and home path both
  // stay.
  const Case cases[] = {
      {"slash dropped from place", "src/app.js:12", "m", "1", "srcapp.js:12", "m", "1"},
      {"non-ASCII place is empty", "\u00E9\u00E8", "m", "1", "", "m", "1"},
      {"place of 81 is cut", a80 + "x", "m", "1", a80 + "\u2026", "m", "1"},
      {"message of 500 kept", "", a500, "1", "", a500, "1"},
      {"message of 501 cut", "", a500 + "a", "1", "", a500 + "\u2026", "1"},
      {"cut never splits a character", "", straddle, "1", "", std::string(499, 'b') + "\u2026", "1"},
      {"blank message is empty", "", " \n\t\u2028 ", "1", "", "", "1"},
      {"message trimmed", "", "  word\n", "1", "", "word", "1"},
      {"version of 21 cut", "", "m", std::string(21, '9'), "", "m", std::string(20, '9') + "\u2026"},
      {"version neither trimmed nor redacted", "", "m", " /home/x", "", "m", " /home/x"},
  };
  for (const auto& c : cases) {
    Entry e = make_error_entry("page", c.msg, "", c.where, c.v);
    EXPECT_EQ(e.where, c.want_where) << c.name;
    EXPECT_EQ(e.msg, c.want_msg) << c.name;
    EXPECT_EQ(e.v, c.want_v) << c.name;
  }
}

TEST(Entry, StackTrimmedRedactedAndCutTo4000) {
  // Trimming and masking are visible at the start of the stack and the cut at its end. The run of
  // z has no digit, so it is not taken for a token and remains long enough to need cutting.
  Entry e = make_error_entry("core", "m", "  at /home/ann/x\n" + std::string(5000, 'z'), "", "1");
  EXPECT_TRUE(e.stack.starts_with("at /home/[user]/x\n"));
  // 4000 bytes of text and the three-byte ellipsis.
  EXPECT_EQ(e.stack.size(), 4003u);
  EXPECT_TRUE(e.stack.ends_with("\u2026"));
}

TEST(Entry, TimeAndPlatform) {
  // Milliseconds since the epoch, the unit of `t`.
  auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  Entry e = make_error_entry("page", "m", "", "", "1");
  EXPECT_GE(e.t, static_cast<std::uint64_t>(before));
  EXPECT_THAT(e.os, testing::StartsWith("linux "));
  // Entries take their platform text from error_log_os(), so the two must agree.
  EXPECT_EQ(e.os, error_log_os());
}

TEST(Entry, JsonLineFormat) {
  // Members are filled in declaration order: t, kind, msg, stack, where, v, os. The blank after
  // \x7f also ends that hex escape in the source.
  Entry e{1700000000123, "page", "a \"q\" \\ \b\t\n\f\r\x01\x1f\x7f \u00E9", "", "w", "0.5.10", "linux x86_64"};
  EXPECT_EQ(line_of(e),
            "{\"t\":1700000000123,\"kind\":\"page\",\"msg\":\"a \\\"q\\\" \\\\ \\b\\t\\n\\f\\r\\u0001\\u001f\x7f "
            "\u00E9\",\"stack\":\"\",\"where\":\"w\",\"v\":\"0.5.10\",\"os\":\"linux x86_64\"}");
  // Reading must undo every escape, or the two entries would differ.
  EXPECT_EQ(parse_error_line(line_of(e)), e);
}

// The entry is repaired when it is built, so a bad byte in a report does not reach the log file.
TEST(Entry, InvalidUtf8BecomesReplacementCharacter) {
  Entry e = make_error_entry("page", "bad \xff byte", "", "", "1");
  EXPECT_EQ(e.msg, "bad \uFFFD byte");
}

// ---- Files ------------------------------------------------------------------------------------------------------

TEST(Files, FirstEntryCreatesFolderAndFile) {
  TempDir t;
  // Two levels that do not exist yet, both to be created by the append.
  fs::path dir = t.path() / "logs" / "production";
  Entry e = make_error_entry("page", "hello", "", "p", "0.5.10");
  ASSERT_TRUE(append_error_entry(dir, e));
  EXPECT_EQ(slurp(error_log_file(dir, 0)), line_of(e) + "\n");
  // Fixes the naming of the older files, with the number between the stem and the extension.
  EXPECT_EQ(error_log_file(dir, 3), dir / "errors.3.log");
}

TEST(Files, RotationAtTheLimit) {
  TempDir t;
  fs::path dir = t.path();
  Entry e{1, "page", "m", "", "", "1", "linux x86_64"};
  std::size_t line = line_of(e).size() + 1;
  // Exactly at the limit: no rotation.
  spit(error_log_file(dir, 0), std::string(1000 - line, '\n'));
  ASSERT_TRUE(append_error_entry(dir, e, 1000));
  // No errors.1.log yet, so reaching the limit exactly has not caused a rotation.
  EXPECT_FALSE(fs::exists(error_log_file(dir, 1)));
  EXPECT_EQ(fs::file_size(error_log_file(dir, 0)), 1000u);
  // One byte over: rotate first, the line lands alone in the new file.
  ASSERT_TRUE(append_error_entry(dir, e, 1000));
  // The full file was renamed whole, with neither filler nor line lost.
  EXPECT_EQ(fs::file_size(error_log_file(dir, 1)), 1000u);
  EXPECT_EQ(slurp(error_log_file(dir, 0)), line_of(e) + "\n");
}

TEST(Files, RotationDropsTheOldest) {
  TempDir t;
  fs::path dir = t.path();
  // Each file starts with its own number, which lets the test follow where its content goes.
  for (int n = 0; n <= 4; ++n) spit(error_log_file(dir, n), "file" + std::to_string(n) + std::string(100, '.'));
  Entry e{1, "page", "m", "", "", "1", "linux x86_64"};
  // The current file is 105 bytes long, so a limit of 100 forces the rotation before the new line
  // is written.
  ASSERT_TRUE(append_error_entry(dir, e, 100));
  // Content from file n - 1 must now be in file n. The text "file4" has no higher slot and
  // disappears.
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(slurp(error_log_file(dir, n)).starts_with("file" + std::to_string(n - 1)));
  EXPECT_EQ(slurp(error_log_file(dir, 0)), line_of(e) + "\n");
}

TEST(Files, AppendFailureGivesSystemText) {
  TempDir t;
  // With a plain file as the parent, no folder can be made below it.
  spit(t.path() / "plain", "x");
  auto r = append_error_entry(t.path() / "plain" / "env", make_error_entry("page", "m", "", "", "1"));
  ASSERT_FALSE(r);
  // The "(os error " part marks a system failure passed on to the caller; the append returns it
  // rather than throwing.
  EXPECT_THAT(r.error(), testing::HasSubstr("(os error "));
}

// Writers crossing the limit together lose no line.
TEST(Files, ConcurrentWritersLoseNothing) {
  TempDir t;
  Entry e{1, "page", "m", "", "", "1", "linux x86_64"};
  // Length of one stored line; multiplied by 60 it gives a limit that falls exactly on a line
  // boundary.
  std::size_t line = line_of(e).size() + 1;
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w)
    writers.emplace_back([&] {
      // All threads append to the same folder with the same small limit, so writes and rotations
      // overlap. Had one thread rotated between another's size check and its write, the counts
      // below would come out uneven.
      for (int i = 0; i < 50; ++i) ASSERT_TRUE(append_error_entry(t.path(), e, line * 60));
    });
  // All writers must be finished before the files are counted.
  for (auto& w : writers) w.join();
  std::size_t lines = 0;
  for (int n = 0; n <= 4; ++n) {
    std::string s = slurp(error_log_file(t.path(), n));
    lines += static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
  }
  // Six full files and a rest of 40 were produced, and the current file plus four older ones
  // survive, so 280 of the 400 lines are still on disk.
  EXPECT_EQ(lines, 40u + 4u * 60u);  // 400 written: the current file holds 40, four full older files, none torn
  EXPECT_EQ(read_error_log(t.path()).size(), 200u);
}

// Builds a small valid line whose timestamp doubles as its identity.
std::string good_line(int n) {
  return line_of(Entry{static_cast<std::uint64_t>(n), "page", std::to_string(n), "", "", "1", "o"});
}

// Lines are appended in rising order, so newest first means reading each file backwards and file 0
// before file 1. Index 149 is the oldest line of the current file (100) and index 150 the newest
// of the older one (99).
TEST(Reading, NewestFirstAcrossFilesAndStopsAt200) {
  TempDir t;
  std::string current, older;
  for (int i = 0; i < 100; ++i) older += good_line(i) + "\n";
  for (int i = 100; i < 250; ++i) current += good_line(i) + "\n";
  spit(error_log_file(t.path(), 0), current);
  spit(error_log_file(t.path(), 1), older);
  auto got = read_error_log(t.path());
  ASSERT_EQ(got.size(), 200u);
  EXPECT_EQ(got.front().t, 249u);
  EXPECT_EQ(got[149].t, 100u);
  EXPECT_EQ(got[150].t, 99u);
  EXPECT_EQ(got.back().t, 50u);
}

// Shows what the parser accepts: surrounding white space and unknown keys are fine, while a wrong
// type, a missing required key, a repeated known key, or anything after the object makes it return
// nothing.
TEST(Reading, StrictLines) {
  struct Case {
    const char* name;
    std::string line;
    bool read;
  };
  const Case cases[] = {
      {"good", R"({"t":1,"kind":"page","msg":"m"})", true},
      {"white space around", " \t{\"t\":1,\"kind\":\"page\",\"msg\":\"m\"} ", true},
      {"extra key dropped", R"({"t":1,"kind":"page","msg":"m","x":[1,{"x":1,"x":2}]})", true},
      {"negative t", R"({"t":-1,"kind":"page","msg":"m"})", false},
      {"fractional t", R"({"t":1.5,"kind":"page","msg":"m"})", false},
      {"string t", R"({"t":"1","kind":"page","msg":"m"})", false},
      {"no msg", R"({"t":1,"kind":"page"})", false},
      {"kind twice", R"({"t":1,"kind":"page","kind":"core","msg":"m"})", false},
      {"null where", R"({"t":1,"kind":"page","msg":"m","where":null})", false},
      {"empty", "", false},
      {"text after object", R"({"t":1,"kind":"page","msg":"m"} x)", false},
      {"array", "[1]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error_line(c.line).has_value(), c.read) << c.name;
  // The top of the unsigned 64-bit range must not be rounded or refused.
  auto e = parse_error_line(R"({"t":18446744073709551615,"kind":"k","msg":"m"})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->t, 18446744073709551615u);
  // A missing optional field reads as an empty string.
  EXPECT_EQ(e->stack, "");
}

TEST(Reading, CarriageReturnsBadLinesAndNonUtf8Files) {
  TempDir t;
  // The reader copes with Windows line ends and passes over junk between good lines, so entries 3
  // and 4 both come back.
  spit(error_log_file(t.path(), 0), good_line(3) + "\r\nnot json\n\n" + good_line(4) + "\r\n");
  // Validity is judged for the file as a whole: its good entry 2 is lost with the bad byte.
  spit(error_log_file(t.path(), 1), good_line(2) + "\n\xff\n");
  // Proves that a rejected file does not end the search through older ones.
  spit(error_log_file(t.path(), 2), good_line(1) + "\n");
  auto got = read_error_log(t.path());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].t, 4u);
  EXPECT_EQ(got[1].t, 3u);
  EXPECT_EQ(got[2].t, 1u);
}

// Removes all five files but leaves the folder itself, and a repeat on the empty folder changes
// nothing.
TEST(Clearing, RemovesFilesKeepsFolder) {
  TempDir t;
  for (int n = 0; n <= 4; ++n) spit(error_log_file(t.path(), n), "x");
  clear_error_log(t.path());
  clear_error_log(t.path());
  EXPECT_TRUE(fs::is_directory(t.path()));
  EXPECT_TRUE(fs::is_empty(t.path()));
}

// ---- Commands -------------------------------------------------------------------------------------------------

class ErrlogCommands : public testing::Test {
 protected:
  void SetUp() override {
    // The environment must point into the temporary home before commands run, or they would use
    // the real user's data. The final 1 overwrites values already set.
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    register_errlog_commands(table);
  }
  // Sends one command and waits for its answer. If the responder were never called, get() would
  // block and the test would hang rather than fail.
  Answer call(const std::string& cmd, Json args) {
    std::promise<Answer> done;
    Call c;
    c.cmd = cmd;
    c.payload = std::move(args);
    c.label = "shell";
    // The lambda refers to the local `done`, which lives until get() has returned.
    c.respond = std::make_shared<Responder>([&](Answer a) { done.set_value(std::move(a)); });
    EXPECT_TRUE(table.dispatch(std::move(c)));
    return done.get_future().get();
  }
  TempDir home;
  Commands table;
};

TEST_F(ErrlogCommands, WriteReadClear) {
  // A log that does not exist yet reads as an empty list, not an error.
  EXPECT_EQ(call("errlog_read", {{"env", "production"}}), Answer(Json::array()));
  // Two corrections in one write: the unknown kind "Page" becomes "script", and " token=abc " is
  // trimmed and masked.
  ASSERT_EQ(call("errlog_write", {{"env", "production"}, {"kind", "Page"}, {"msg", " token=abc "}}), Answer(nullptr));
  ASSERT_EQ(
      call("errlog_write",
           {{"env", "production"}, {"kind", "promise"}, {"msg", "two"}, {"stack", nullptr}, {"at", "app/x.ts:3"}}),
      Answer(nullptr));
  auto read = call("errlog_read", {{"env", "production"}});
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0]["msg"], "two");
  // The argument is called `at` but the stored field is `where`.
  EXPECT_EQ((*read)[0]["where"], "appx.ts:3");
  EXPECT_EQ((*read)[1]["kind"], "script");
  EXPECT_EQ((*read)[1]["msg"], "token=[hidden]");
  EXPECT_EQ((*read)[1]["stack"], "");
  EXPECT_EQ((*read)[1]["v"], "0.5.10");
  // All seven fields are present, including the stack that this write did not supply.
  EXPECT_EQ(read->at(1).size(), 7u);
  EXPECT_EQ(call("errlog_clear", {{"env", "production"}}), Answer(nullptr));
  EXPECT_EQ(call("errlog_read", {{"env", "production"}}), Answer(Json::array()));
}

// Tests both sides of the 32-character limit, and names such as "../up" that would lead out of the
// logs folder. A bad name gives an error answer, while dispatch itself still returns true.
TEST_F(ErrlogCommands, EnvironmentNames) {
  const std::pair<std::string, bool> cases[] = {
      {"production", true}, {"a-1", true},        {std::string(32, 'e'), true}, {std::string(33, 'e'), false},
      {"", false},          {"has blank", false}, {"caf\u00E9", false},         {"../up", false}};
  for (const auto& [env, ok] : cases) {
    auto r = call("errlog_clear", {{"env", env}});
    if (ok)
      EXPECT_EQ(r, Answer(nullptr)) << env;
    else
      EXPECT_EQ(r, Answer(std::unexpected(std::string("bad environment")))) << env;
  }
}

// The argument name in the error lets the caller see which value had the wrong type.
TEST_F(ErrlogCommands, ArgumentErrorsComeFirst) {
  auto r = call("errlog_write", {{"env", "production"}, {"kind", 3}, {"msg", "m"}});
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), testing::HasSubstr("invalid args `kind` for command `errlog_write`"));
}

TEST_F(ErrlogCommands, CaughtFailureWritesCoreEntry) {
  // errlog_core takes no environment, so the target has to be set first; it decides which folder
  // receives the entry.
  set_error_log_target(std::string("caught"));
  errlog_core("job failed for /home/zed/file", "caught_list", "");
  auto got = read_error_log(*logs_dir() / "caught");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "core");
  EXPECT_EQ(got[0].where, "caught_list");
  // An entry made by the core goes through the same masking as one sent by a command.
  EXPECT_EQ(got[0].msg, "job failed for /home/[user]/file");
  EXPECT_EQ(got[0].v, "0.5.10");
}

// ---- Fatal-error hook ---------------------------------------------------------------------------------------------

class FatalHookDeathTest : public testing::Test {
 protected:
  // With "fast" the child continues from the fork and still has the parent's temporary path, which
  // the parent needs for finding the entry afterwards.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  fs::path dir() const { return t.path() / "logs" / "env1"; }
  // Called inside the dying statement, so the parent's own target stays as it was.
  void aim() const { set_error_log_target(t.path() / "logs", "env1", "0.5.10"); }
  TempDir t;
};

TEST_F(FatalHookDeathTest, FatalSignalWritesCoreEntryThenDefaultAction) {
#if defined(__SANITIZE_ADDRESS__)
  // Skipped under the sanitizer, whose own SIGSEGV handling would replace the ending this test
  // expects.
  GTEST_SKIP() << "the address sanitizer handles SIGSEGV itself";
#endif
  // The hook has to hand the signal back to the default action after logging; a plain exit would
  // not satisfy KilledBySignal.
  EXPECT_EXIT(
      {
        aim();
        install_fatal_error_hook();
        volatile int* p = reinterpret_cast<volatile int*>(std::strtoul("16", nullptr, 10));
        *p = 1;
      },
      testing::KilledBySignal(SIGSEGV), "");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "core");
  EXPECT_EQ(got[0].where, "core");
  EXPECT_EQ(got[0].v, "0.5.10");
  EXPECT_EQ(got[0].msg, "fatal signal SIGSEGV");
  // Address 16 is written in hex as 0x10.
  EXPECT_THAT(got[0].stack, testing::StartsWith("at signal SIGSEGV at 0x10\n"));
  auto lines = std::count(got[0].stack.begin(), got[0].stack.end(), '\n');
  // At least two lines mean that something follows the signal line; 40 is the upper bound for the
  // trace.
  EXPECT_GE(lines, 2);
  EXPECT_LE(lines, 40);
}

// Order matters in the child: the hook can only hand on to a handler that was there when it was
// installed.
TEST_F(FatalHookDeathTest, PreviousSignalHandlerStillRuns) {
  EXPECT_EXIT(
      {
        aim();
        signal(SIGBUS, [](int) { _exit(42); });
        install_fatal_error_hook();
        raise(SIGBUS);
      },
      testing::ExitedWithCode(42), "");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, "fatal signal SIGBUS");
}

// The throw happens on a second thread, so the hook must work for the whole process. The home path
// in the exception text is masked, and the abort that follows is not logged again.
TEST_F(FatalHookDeathTest, UncaughtExceptionLoggedOnceAndHandedOn) {
  EXPECT_EXIT(
      {
        aim();
        install_fatal_error_hook();
        std::thread([] { throw std::runtime_error("boom in /home/alice/x"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "terminate called after throwing");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, "boom in /home/[user]/x");
  // A terminate has no signal or address, so the trace opens with this fixed line instead.
  EXPECT_THAT(got[0].stack, testing::StartsWith("at std::terminate\n"));
}

// Covers an exception not derived from std::exception, for which no what() exists, and a custom
// terminate handler that must still run after the log line is written.
TEST_F(FatalHookDeathTest, NonTextPayloadIsPanicAndPreviousTerminateRuns) {
  EXPECT_EXIT(
      {
        aim();
        std::set_terminate([] { _exit(7); });
        install_fatal_error_hook();
        std::thread([] { throw 42; }).join();
      },
      testing::ExitedWithCode(7), "");
  auto got = read_error_log(dir());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, "panic");
}

}  // namespace
