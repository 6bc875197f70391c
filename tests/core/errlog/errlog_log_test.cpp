// The log files: appends, rotation, reading newest first, clearing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

#include "core/errlog/log.h"
#include "core/files.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Creates missing parent folders and replaces old content. Binary mode keeps the bytes exact,
// which the size checks rely on.
void spit(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string line_of(const Entry& e) {
  std::string s;
  write_error_entry_json(e, s);
  return s;
}

// The folders do not exist beforehand, so the append has to create the whole path. Number 0 is the
// current file and higher numbers are older ones.
TEST(Files, FirstEntryCreatesFolderAndFile) {
  TempDir t;
  fs::path dir = t.path() / "logs" / "production";
  Entry e = make_error_entry("page", "hello", "", "p", "0.5.10");
  ASSERT_TRUE(append_error_entry(dir, e));
  EXPECT_EQ(slurp(error_log_file(dir, 0)), line_of(e) + "\n");
  EXPECT_EQ(error_log_file(dir, 3), dir / "errors.3.log");
}

TEST(Files, RotationAtTheLimit) {
  TempDir t;
  fs::path dir = t.path();
  // A fixed entry instead of make_error_entry, so its line has a known, constant length.
  Entry e{1, "page", "m", "", "", "1", "linux x86_64"};
  // The extra 1 is the newline that the append writes after the JSON.
  std::size_t line = line_of(e).size() + 1;
  // Exactly at the limit: no rotation.
  spit(error_log_file(dir, 0), std::string(1000 - line, '\n'));
  ASSERT_TRUE(append_error_entry(dir, e, 1000));
  EXPECT_FALSE(fs::exists(error_log_file(dir, 1)));
  // The filler of 1000 - line bytes plus one line makes exactly 1000, which is still allowed.
  EXPECT_EQ(fs::file_size(error_log_file(dir, 0)), 1000u);
  // One byte over: rotate first, the line lands alone in the new file.
  ASSERT_TRUE(append_error_entry(dir, e, 1000));
  EXPECT_EQ(fs::file_size(error_log_file(dir, 1)), 1000u);
  EXPECT_EQ(slurp(error_log_file(dir, 0)), line_of(e) + "\n");
}

TEST(Files, RotationDropsTheOldest) {
  TempDir t;
  fs::path dir = t.path();
  // Every file holds 4 + 1 + 100 = 105 bytes, already above the limit of 100, so the next append
  // must rotate.
  for (int n = 0; n <= 4; ++n) spit(error_log_file(dir, n), "file" + std::to_string(n) + std::string(100, '.'));
  Entry e{1, "page", "m", "", "", "1", "linux x86_64"};
  ASSERT_TRUE(append_error_entry(dir, e, 100));
  // Each file moves up one number: file 0's text is now in file 1, file 3's in file 4, and what
  // was in file 4 is gone.
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(slurp(error_log_file(dir, n)).starts_with("file" + std::to_string(n - 1)));
  EXPECT_EQ(slurp(error_log_file(dir, 0)), line_of(e) + "\n");
}

TEST(Files, AppendFailureGivesSystemText) {
  TempDir t;
  // A plain file stands where a parent folder is needed, so creating the log folder fails and the
  // system error comes back as text.
  spit(t.path() / "plain", "x");
  auto r = append_error_entry(t.path() / "plain" / "env", make_error_entry("page", "m", "", "", "1"));
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), testing::HasSubstr("(os error "));
}

// Writers crossing the limit together lose no line.
TEST(Files, ConcurrentWritersLoseNothing) {
  TempDir t;
  Entry e{1, "page", "m", "", "", "1", "linux x86_64"};
  std::size_t line = line_of(e).size() + 1;
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w)
    writers.emplace_back([&] {
      // The limit leaves room for exactly 60 lines a file, so the eight threads meet several
      // rotations while they write.
      for (int i = 0; i < 50; ++i) ASSERT_TRUE(append_error_entry(t.path(), e, line * 60));
    });
  for (auto& w : writers) w.join();
  std::size_t lines = 0;
  for (int n = 0; n <= 4; ++n) {
    std::string s = slurp(error_log_file(t.path(), n));
    lines += static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
  }
  // 400 lines fill six files of 60 and leave 40. Four older files are kept, so the two oldest full
  // ones are rotated away and 280 lines remain.
  EXPECT_EQ(lines, 40u + 4u * 60u);  // 400 written: the current file holds 40, four full older files, none torn
  // Of those 280 lines the reader returns its maximum of 200.
  EXPECT_EQ(read_error_log(t.path()).size(), 200u);
}

// The number goes into both `t` and the message, so a test can tell from `t` which line came back.
std::string good_line(int n) {
  return line_of(Entry{static_cast<std::uint64_t>(n), "page", std::to_string(n), "", "", "1", "o"});
}

// The current file gives 249 down to 100, which is 150 entries; the older file adds 99 down to 50
// and the reader stops at 200.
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

// A line needs a non-negative integer `t`, a `kind` and a `msg`. An optional key may be missing
// but not null, and a known key may not appear twice. Duplicates inside an unknown key's value do
// no harm.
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
  // The largest 64-bit value must survive exactly, which a detour through a double would not
  // allow. The kind "k" shows that the reader does not hold kinds to the writer's five.
  auto e = parse_error_line(R"({"t":18446744073709551615,"kind":"k","msg":"m"})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->t, 18446744073709551615u);
  EXPECT_EQ(e->stack, "");
}

TEST(Reading, CarriageReturnsBadLinesAndNonUtf8Files) {
  TempDir t;
  // Carriage returns before the newline are tolerated, and bad or blank lines are skipped one by
  // one.
  spit(error_log_file(t.path(), 0), good_line(3) + "\r\nnot json\n\n" + good_line(4) + "\r\n");
  spit(error_log_file(t.path(), 1), good_line(2) + "\n\xff\n");
  spit(error_log_file(t.path(), 2), good_line(1) + "\n");
  auto got = read_error_log(t.path());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].t, 4u);
  EXPECT_EQ(got[1].t, 3u);
  EXPECT_EQ(got[2].t, 1u);
}

// A link standing for the logs folder or the environment's folder is refused, never followed: no entry is
// written, rotated, read or cleared outside.
TEST(Files, ALinkForALogFolderIsRefused) {
  const std::string held = good_line(9) + "\n";
  for (const char* level : {"logs", "logs/production"}) {
    SCOPED_TRACE(level);
    TempDir t;
    fs::path outside = t.path() / "outside", dir = t.path() / "data" / "logs" / "production";
    // With the link at logs, the path resolves to outside/production; with it at logs/production,
    // it resolves to outside. Both places get files, so following either link would show.
    for (int n = 0; n <= 4; ++n) {
      spit(error_log_file(outside, n), held);
      spit(error_log_file(outside / "production", n), held);
    }
    // Creates the link's parent alone, leaving the link's own name free.
    fs::create_directories((t.path() / "data" / level).parent_path());
    fs::create_directory_symlink(outside, t.path() / "data" / level);
    // The limit of 100 is below one held line plus the new one, so an append that followed the
    // link would also rotate the files outside.
    auto r = append_error_entry(dir, make_error_entry("page", "m", "", "", "1"), 100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), io_error_text(ELOOP));
    EXPECT_TRUE(read_error_log(dir).empty());
    // Clearing returns nothing to check, so the untouched files below are the evidence.
    clear_error_log(dir);
    for (int n = 0; n <= 4; ++n) {
      EXPECT_EQ(slurp(error_log_file(outside, n)), held);
      EXPECT_EQ(slurp(error_log_file(outside / "production", n)), held);
    }
  }
}

// A log file that is a link is neither read nor written through; the real files beside it still are.
TEST(Files, ALinkForALogFileIsNotFollowed) {
  TempDir t;
  fs::path outside = t.path() / "outside.log", dir = t.path() / "logs";
  spit(outside, good_line(7) + "\n");
  spit(error_log_file(dir, 0), good_line(2) + "\n");
  // The link's target holds a perfectly valid line, so entry 7 would appear in the result if the
  // link were followed.
  fs::create_symlink(outside, error_log_file(dir, 1));
  auto got = read_error_log(dir);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].t, 2u);
}

TEST(Clearing, RemovesFilesKeepsFolder) {
  TempDir t;
  for (int n = 0; n <= 4; ++n) spit(error_log_file(t.path(), n), "x");
  // The second call finds no files left and must pass quietly.
  clear_error_log(t.path());
  clear_error_log(t.path());
  EXPECT_TRUE(fs::is_directory(t.path()));
  EXPECT_TRUE(fs::is_empty(t.path()));
}

}  // namespace
