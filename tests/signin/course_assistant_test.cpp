// The course assistant's pieces that need no server: course names, lane names and generations, and the line
// splitter that carries the answer's bytes from chunk to chunk.
#include "signin/course_assistant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelm;

namespace KELM_FILE_LOCAL {

// A usable lane name is lower-case letters, at most 16 of them; other input falls back to main
// instead of giving an error. The rows sit on the limit: 16 letters come back unchanged, 17 become
// main.
TEST(AskLanes, UnusableNamesMeanMain) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "main"},
      {"Main", "main"},
      {"a1", "main"},
      {"", "main"},
      {std::string(17, 'a'), "main"},
      {"as-ide", "main"},
      {"\xc3\xa9", "main"},
      {"aside", "aside"},
      {std::string(16, 'q'), std::string(16, 'q')},
  };
  for (const auto& [lane, want] : cases) EXPECT_EQ(ask_lane_name(lane), want) << lane.value_or("(none)");
}

// Generations count up per lane, so work holding an older number can tell that it was replaced.
// The test compares with first + 1, not a fixed number, because the counter lives outside the
// test.
TEST(AskLanes, ANewRegistrationMakesTheOlderStale) {
  auto first = register_ask_lane("testlanea");
  EXPECT_TRUE(ask_lane_current("testlanea", first));
  auto second = register_ask_lane("testlanea");
  EXPECT_EQ(second, first + 1);
  EXPECT_FALSE(ask_lane_current("testlanea", first));
  EXPECT_TRUE(ask_lane_current("testlanea", second));
  // Other lanes are untouched.
  auto other = register_ask_lane("testlaneb");
  register_ask_lane("testlanea");
  EXPECT_TRUE(ask_lane_current("testlaneb", other));
}

TEST(CourseSlug, LowerLettersDigitsAndHyphens) {
  EXPECT_TRUE(is_course_slug("design-101"));
  for (std::string bad : {"", "Design", "a b", "a_b", "a/b", "\xc3\xa9"}) EXPECT_FALSE(is_course_slug(bad)) << bad;
}

// Feeds the chunks in order to one splitter and copies each line out of its view. last ends up
// with the result of the final chunk, overwriting earlier ones.
std::vector<std::string> split(const std::vector<std::string>& chunks, LineSplitter& s,
                               LineSplitter::Fed* last = nullptr) {
  std::vector<std::string> lines;
  for (const auto& c : chunks) {
    auto fed = s.feed(c, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
    if (last) *last = fed;
  }
  return lines;
}

TEST(LineSplitter, LinesAcrossChunksComeOutWhole) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    // Bytes still held after the last chunk, waiting for a newline: 4 for the unfinished tail, 0
    // when the input ends on a newline.
    std::size_t pending;
  };
  const Case cases[] = {
      {{"{\"a\":1}\n{\"b\"", ":2}\n"}, {"{\"a\":1}\n", "{\"b\":2}\n"}, 0},
      // A UTF-8 sequence cut between chunks.
      {{"{\"t\":\"\xc3", "\xa9\"}\r\n"}, {"{\"t\":\"\xc3\xa9\"}\r\n"}, 0},
      {{"a\n\nb\n", "tail"}, {"a\n", "\n", "b\n"}, 4},
      {{"x", "y", "z\n"}, {"xyz\n"}, 0},
  };
  for (const auto& c : cases) {
    LineSplitter s;
    EXPECT_EQ(split(c.chunks, s), c.lines);
    EXPECT_EQ(s.pending(), c.pending);
  }
}

TEST(LineSplitter, StopsWhenTheReceiverStops) {
  LineSplitter s;
  int seen = 0;
  // The receiver returns true for the first line (1 < 2) and false for the second (2 < 2), so c is
  // never handed over.
  auto fed = s.feed("a\nb\nc\n", [&](std::string_view) { return ++seen < 2; });
  EXPECT_EQ(fed, LineSplitter::Fed::stopped);
  EXPECT_EQ(seen, 2);
}

TEST(LineSplitter, AnEndlessLineIsRefusedAtTheCap) {
  LineSplitter s(64);
  LineSplitter::Fed last{};
  // The first 40 bytes fit under the cap of 64; the second chunk would make 80, so that feed is
  // refused.
  auto lines = split({std::string(40, 'a'), std::string(40, 'a')}, s, &last);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(last, LineSplitter::Fed::too_long);
  EXPECT_LE(s.pending(), 64u);
  // Complete lines longer than the cap inside one chunk still pass: only the kept remainder is bounded.
  LineSplitter t(8);
  // The line is 21 bytes with its newline, against a cap of 8.
  EXPECT_EQ(split({std::string(20, 'b') + "\n"}, t).size(), 1u);
}

}  // namespace
