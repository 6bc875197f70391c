/*
 * Checks the synced.json record, which maps each sketchbook file name to a pair of unsigned
 * integers. The parser is strict: one bad entry empties the whole map. record_synced adds or
 * replaces an entry in that one file, so the later tests run it from many threads and kill a
 * process in the middle of its writes, then expect read_synced to return every finished entry.
 */
#include "coursework/sketchbook_record.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <thread>

#include "support/data_home.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

TEST(SketchbookRecord, StrictReader) {
  struct Case {
    std::string text;
    SyncedMap want;
  };
  const SyncedMap one = {{"production--ana--abc.excalidraw", {1767225600, 42}}};
  // For a repeated key the last value wins. Numbers must be plain unsigned 64-bit integers:
  // 18446744073709551615 is the largest accepted and one more is refused, as are -0, 1.0 and 1e3.
  // Text after the object and a leading byte order mark also empty the result.
  const std::vector<Case> cases = {
      {R"({"production--ana--abc.excalidraw":[1767225600,42]})", one},
      {" \t\r\n{ \"production--ana--abc.excalidraw\" : [ 1767225600 , 42 ] }\n\t ", one},
      {R"({"production--ana--abc.excalidraw":[1,2],"production--ana--abc.excalidraw":[1767225600,42]})", one},
      {R"({"a":[0,18446744073709551615]})", {{"a", {0, 18446744073709551615ull}}}},
      {"{}", {}},
      // Any deviation empties the whole record.
      {R"({"a":[1,2],"b":[1,2,3]})", {}},
      {R"({"a":[1,2],"b":[1]})", {}},
      {R"({"a":[1,2],"b":[-1,2]})", {}},
      {R"({"a":[1,2],"b":[-0,2]})", {}},
      {R"({"a":[1,2],"b":[1.5,2]})", {}},
      {R"({"a":[1,2],"b":[1.0,2]})", {}},
      {R"({"a":[1,2],"b":[1e3,2]})", {}},
      {R"({"a":[18446744073709551616,2]})", {}},
      {R"({"a":["1",2]})", {}},
      {R"({"a":{"0":1,"1":2}})", {}},
      {R"({"a":[1,2]} x)", {}},
      {R"({"a":[1,2]}{})", {}},
      {R"([["a",1,2]])", {}},
      {"", {}},
      {"\xEF\xBB\xBF{}", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_synced(c.text), c.want) << c.text;
}

TEST(SketchbookRecord, WrittenCompactlyAndReadBack) {
  SyncedMap map = {{"production--ana--abc.excalidraw", {1767225600, 42}}, {"b", {0, 7}}};
  // Entries are written in key order, so "b" comes first although it was listed second.
  EXPECT_EQ(synced_text(map), R"({"b":[0,7],"production--ana--abc.excalidraw":[1767225600,42]})");
  EXPECT_EQ(parse_synced(synced_text(map)), map);
}

TEST(SketchbookRecord, MissingRecordIsEmptyAndAMalformedOneIsRewrittenWhole) {
  DataHome home;
  EXPECT_TRUE(read_synced().empty());
  fs::create_directories(home.app() / "easels");
  std::ofstream(home.app() / "easels" / "synced.json") << R"({"old":[1,2,3]})";
  EXPECT_TRUE(read_synced().empty());
  // The malformed record reads as empty, so this write starts from nothing and the "old" entry
  // disappears.
  record_synced("production", "ana", "abc--mark-design", 1767225600, 42);
  EXPECT_EQ(slurp(home.app() / "easels" / "synced.json"),
            R"({"production--ana--abc--mark-design.excalidraw":[1767225600,42]})");
  // The same name again replaces the pair and adds no second entry.
  record_synced("production", "ana", "abc--mark-design", 1767225700, 43);
  EXPECT_EQ(read_synced(), (SyncedMap{{"production--ana--abc--mark-design.excalidraw", {1767225700, 43}}}));
}

TEST(SketchbookRecord, RefusedNamesWriteNothing) {
  DataHome home;
  // record_synced returns no error here, so the absent file is the proof of refusal.
  for (auto [env, user, room] : std::vector<std::array<std::string, 3>>{
           {"production", "ana", "Bad Room"}, {"production", "", "abc"}, {"prod/x", "ana", "abc"}})
    record_synced(env, user, room, 1, 2);
  EXPECT_FALSE(fs::exists(home.app() / "easels" / "synced.json"));
}

TEST(SketchbookRecord, OverlappingRecordsKeepEveryEntry) {
  DataHome home;
  // Every thread uses its own names, so 8 × 25 = 200 entries must remain. If two writers started
  // from the same old map, one entry would be lost and the count would fall short.
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i)
        record_synced("production", "ana", "c" + std::to_string(t) + "-" + std::to_string(i), 1, 2);
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(read_synced().size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(SketchbookRecord, AWriterKilledAnywhereLeavesAWholeRecord) {
  DataHome home;
  const fs::path record = home.app() / "easels" / "synced.json";
  // A fixed seed repeats the same series of delays in every run.
  std::mt19937 random(20250131);
  int seen_entries = 0;
  for (int round = 0; round < 20; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child must not leave this loop, or it would carry on running the tests as a second
      // process; the kill ends it.
      for (int i = 0;; ++i)
        record_synced("production", "ana", "r" + std::to_string(round) + "-" + std::to_string(i), 1, 2);
    }
    // The kill lands anywhere after the first record is on disk (a slow start, e.g. under a sanitizer, must not
    // leave every round killed before it).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // From the second round on the record already exists, so this wait ends at once.
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Up to about 20 ms more, to spread the kill over different moments of a write.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    // Waiting for the child to end ensures that nothing is still writing when the record is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(record)) << "round " << round << ": no record written within 20 s";
    // A half-written file would parse as empty, so a non-empty map shows that the record is whole.
    auto map = read_synced();
    EXPECT_FALSE(map.empty()) << "round " << round << ": " << slurp(record).substr(0, 200);
    // Names carry the round number, so finished entries add up across rounds. The count may stay
    // equal when the kill comes before a round's first write, but it must not drop.
    EXPECT_GE(static_cast<int>(map.size()), seen_entries) << "round " << round;
    seen_entries = static_cast<int>(map.size());
  }
  EXPECT_GT(seen_entries, 0);
}

}  // namespace
