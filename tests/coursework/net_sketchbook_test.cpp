// The sketchbook push and the pending scan against the course-server double on real host names, with a real
// sign-in through the double's sign-in service: every outcome end to end, a restart, overlapping pushes, and a
// pushing process killed at random points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "coursework/coursework_names.h"
#include "coursework/sketchbook_push.h"
#include "coursework/sketchbook_record.h"
#include "coursework/sketchbook_state.h"
#include "platform/paths.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "support/course_server.h"
#include "support/data_home.h"
#include "support/fake_shell.h"
#include "support/memory_keychain.h"
#include "support/project_service.h"
#include "support/signin_service.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using namespace kelm;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

// Carries the refresh token to the pushing child process. Its presence is also how a process knows
// that it is that child.
constexpr const char* kChildRefresh = "KELM_SKETCHBOOK_CHILD_REFRESH";

Environment test_environment() {
  return double_environment("production");
}

// A sheet on disk, last written an hour ago so that it is due.
fs::path write_sheet(const std::string& room, const std::string& text) {
  // The file name joins environment, user and room, and it is the key under which the record of
  // pushed sheets stores its entries.
  fs::path p = *paths::app_data_dir() / "easels" / ("production--ana--" + room + ".excalidraw");
  fs::create_directories(p.parent_path());
  // The unnamed stream is closed at the end of this statement. That has to happen before the time
  // is set below, because a later write would move it back to the present.
  std::ofstream(p, std::ios::binary) << text;
  auto t = std::chrono::system_clock::now() - 1h;
  struct timespec when = {std::chrono::system_clock::to_time_t(t), 0};
  // Access and modification time are both set, in whole seconds.
  const struct timespec times[2] = {when, when};
  ::utimensat(AT_FDCWD, p.c_str(), times, 0);
  return p;
}

// Builds the entry the record should hold for a file as it now stands: modification time in whole
// seconds and size.
SyncedEntry entry_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return {static_cast<std::uint64_t>(st.st_mtim.tv_sec), static_cast<std::uint64_t>(st.st_size)};
}

// A file replaced by renaming another over it gets a new inode number, so a change here shows that
// the record was rewritten. A missing file gives 0.
ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string file_name(const std::string& room) {
  return "production--ana--" + room + ".excalidraw";
}

// The double is shared by the suite, and the two pointers below point into it. All three stay null
// if the double cannot run.
ProjectDouble* double_ = nullptr;
SignInService* signin = nullptr;
ProjectService* projects = nullptr;

class NetSketchbook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The pushing child must not start a second double; it talks to the one its parent already
    // runs.
    if (!CourseServer::available() || std::getenv(kChildRefresh)) return;
    double_ = new ProjectDouble();
    signin = &double_->signin;
    projects = &double_->projects;
  }
  static void TearDownTestSuite() {
    delete double_;
    double_ = nullptr;
    signin = nullptr;
    projects = nullptr;
  }
  void SetUp() override {
    if (!double_) GTEST_SKIP() << "needs tests/netns-run.sh";
    signin->reset();
    projects->reset();
    keychain->items["refresh-production"] = signin->issue_refresh("ana");
    // The shell is a member of the fixture but is reached through a global pointer, so TearDown
    // has to take it out before the fixture is destroyed.
    set_shell(&shell);
  }
  void TearDown() override { set_shell(nullptr); }

  // The monotonic clock reads a member that stands still, so retry times can be compared exactly.
  // The wall clock is real, since it is set against real file times.
  SketchbookClocks clocks() {
    return {.monotonic = [this] { return mono; }, .wall = [] { return std::chrono::system_clock::now(); }};
  }
  // Runs one push to its end on the calling thread. The lambda keeps its own shares of the studio
  // and the sign-in, so several threads can push at once.
  Result<SketchbookStatus> push(const std::string& room, std::optional<std::string> picture) {
    auto s = studio;
    auto a = auth;
    auto c = clocks();
    return rt::block_on<Result<SketchbookStatus>>(
        [=] { return push_sketchbook(*s, *a, test_environment(), room, picture, c); });
  }
  // Gives the rooms in the order the scan found them, which the tests compare as well. A failed
  // scan throws at value() and so fails the test.
  std::vector<std::string> pending_rooms() {
    auto s = studio;
    auto a = auth;
    auto c = clocks();
    auto due = rt::block_on<Result<std::vector<PendingSheet>>>(
        [=] { return sketchbook_pending(*s, *a, test_environment(), c); });
    std::vector<std::string> rooms;
    for (const auto& p : due.value()) rooms.push_back(p.room);
    return rooms;
  }
  // A restart: the memory of the running studio is gone, the files stay.
  void restart() {
    // Push times, retry times and statuses live in the Studio and are lost. The new Auth signs in
    // again from the same keychain.
    studio = std::make_shared<Studio>();
    auth = std::make_shared<Auth>(keychain);
  }

  DataHome home;
  FakeShell shell;
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Studio> studio = std::make_shared<Studio>();
  std::shared_ptr<Auth> auth = std::make_shared<Auth>(keychain);
  // No test moves it, so a retry due in 300 seconds is exactly this value plus 300 seconds.
  std::chrono::steady_clock::time_point mono = std::chrono::steady_clock::time_point(100000s);
};

TEST_F(NetSketchbook, EveryOutcomeEndToEnd) {
  using Status = Result<SketchbookStatus>;
  // Holds an escaped line break, quotes, a character outside ASCII and a final newline, so the
  // body comparison below also checks how the text is escaped.
  const std::string scene = "{\"type\":\"excalidraw\",\"text\":\"line\\none \\\"q\\\" \xE2\x80\xBA\"}\n";
  struct Case {
    const char* name;
    std::string room;
    std::optional<std::string> picture;
    ProjectService::Course course;
    std::string scene;
    std::optional<std::string> put_path;  // none: no request
    std::string state;
    std::optional<std::string> error;  // the command's rejection
    Json url;                          // kept only
  };
  // With a picture of 845,888 characters this makes 39,845,888, which is 38 * 1,048,576 and still
  // accepted. The last case adds one byte to the picture and must be refused without a request.
  const std::string big_scene(39000000, 'x');
  const std::vector<Case> cases = {
      {"kept",
       "abc",
       "/9j/4AAQ",
       {},
       scene,
       "/v1/courses/abc/sketchbook/easel",
       "kept",
       {},
       "https://code.kelmtest.ac.in/abc/easel"},
      {"kept, marked sheet, no picture",
       "abc--mark-design",
       std::nullopt,
       {},
       scene,
       "/v1/courses/abc/sketchbook/marked-design",
       "kept",
       {},
       "https://code.kelmtest.ac.in/abc/marked-design"},
      {"kept, answer a list",
       "def--idea-b-20250131-0930",
       "p",
       {200, "[1,2]", 0ms},
       scene,
       "/v1/courses/def/sketchbook/idea-b-20250131-0930",
       "kept",
       {},
       nullptr},
      {"kept after a slow answer",
       "slow",
       "p",
       {200, "", 1500ms},
       scene,
       "/v1/courses/slow/sketchbook/easel",
       "kept",
       {},
       "https://code.kelmtest.ac.in/slow/easel"},
      {"no project",
       "ghi",
       "p",
       {404, "", 0ms},
       scene,
       "/v1/courses/ghi/sketchbook/easel",
       "no-project",
       "no project for this course (404)",
       nullptr},
      {"server error",
       "jkl",
       "p",
       {500, "", 0ms},
       scene,
       "/v1/courses/jkl/sketchbook/easel",
       "error",
       "the server failed (500)",
       nullptr},
      {"exactly the limit",
       "big",
       std::string(845888, 'p'),
       {},
       big_scene,
       "/v1/courses/big/sketchbook/easel",
       "kept",
       {},
       "https://code.kelmtest.ac.in/big/easel"},
      {"one byte over", "big", std::string(845889, 'p'), {}, big_scene, std::nullopt, "too-large", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projects->reset();
    shell.clear();
    // A room and its marked sheet share one course slug: "abc--mark-design" goes to the course
    // "abc". Statuses and retry times are kept by slug, while flush marks and push times are kept
    // by room.
    auto slug = sketchbook_sheet(c.room)->slug;
    if (c.course.status != 200 || !c.course.body.empty() || c.course.delay.count() > 0)
      projects->course(slug, c.course);
    fs::path file = write_sheet(c.room, c.scene);
    // Taken before the push, because the record must describe the file as it was when sent.
    const SyncedEntry on_disk = entry_of(file);
    // Marks the room as waiting to be flushed, so that its removal by a recorded outcome can be
    // seen. The push time is erased next, as the room "big" is used twice.
    studio->sketchbook_flush_rooms.set({c.room});
    studio->sketchbook_pushed_at.with([&](auto& pushed) { pushed.erase(c.room); });
    studio->sketchbook_retry_after.set({{slug, mono - 1s}});  // an expired retry: a kept push removes it
    // Files from earlier cases stay in the record, so a failed push is compared with this copy and
    // not with an empty map.
    const auto synced_before = read_synced();

    Status got = push(c.room, c.picture);

    // The request: its path and its body bytes.
    auto puts = projects->puts();
    if (c.put_path) {
      ASSERT_EQ(puts.size(), 1u);
      EXPECT_EQ(puts[0].path, *c.put_path);
      // Small bodies are compared byte for byte, with a null picture when there is none. Large
      // ones are compared by length: the scene is plain letters that need no escaping, so the
      // total is scene plus picture plus 25 for the surrounding JSON.
      if (c.scene.size() < 1000)
        EXPECT_EQ(puts[0].body,
                  Json({{"picture", c.picture ? Json(*c.picture) : Json(nullptr)}, {"scene", c.scene}}).dump());
      else
        EXPECT_EQ(puts[0].body.size(),
                  c.scene.size() + c.picture->size() + std::string(R"({"picture":"","scene":""})").size());
    } else {
      EXPECT_TRUE(puts.empty());
    }
    // The answer, the stored status and the event.
    Json status = sketchbook_status_json(studio->sketchbook_rooms.get().at(slug));
    EXPECT_EQ(status["state"], c.state);
    EXPECT_EQ(status["slug"], slug);
    // A failed push rejects the call but still stores a status and sends an event. Too large is no
    // rejection: the call succeeds and the state tells the outcome.
    if (c.error) {
      EXPECT_EQ(got, Status(std::unexpected(*c.error)));
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(sketchbook_status_json(*got), status);
    }
    if (c.state == "kept") {
      EXPECT_EQ(status["url"], c.url);
      // The time is in milliseconds; a value in seconds would be about a thousand times too small
      // to pass.
      EXPECT_GT(status["at"].get<std::int64_t>(), 1767225600000);
    }
    if (c.state == "error") {
      EXPECT_EQ(status["error"], *c.error);
    }
    auto events = shell.emits();
    // One event for each push, with the same content as the stored status.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, "*");
    EXPECT_EQ(events[0].event, "sketchbook");
    EXPECT_EQ(events[0].payload, status);
    // The sync state by the outcome table.
    const bool recorded = c.state == "kept" || c.state == "too-large";
    auto synced = read_synced();
    if (recorded)
      EXPECT_EQ(synced[file_name(c.room)], on_disk);
    else
      EXPECT_EQ(synced, synced_before);
    EXPECT_EQ(studio->sketchbook_flush_rooms.get().contains(c.room), !recorded);
    EXPECT_EQ(studio->sketchbook_pushed_at.get().contains(c.room), c.state == "kept");
    std::optional<std::chrono::steady_clock::time_point> retry;
    if (auto all = studio->sketchbook_retry_after.get(); all.contains(slug)) retry = all.at(slug);
    // A kept push removes the expired retry and a too-large one leaves it untouched. A missing
    // project waits 600 seconds, a server error 300.
    const std::map<std::string, std::optional<std::chrono::steady_clock::time_point>> retry_after = {
        {"kept", std::nullopt}, {"too-large", mono - 1s}, {"no-project", mono + 600s}, {"error", mono + 300s}};
    EXPECT_EQ(retry, retry_after.at(c.state));
  }
}

TEST_F(NetSketchbook, PendingSheetsAreFoundAfterARestart) {
  projects->course("ghi", {500, "", 0ms});
  for (const char* room : {"abc", "abc--mark-design", "def", "ghi"}) write_sheet(room, "{}");
  // The marked sheet comes first because the order follows the file names: after "abc" one has "-"
  // and the other ".", and "-" sorts before ".".
  EXPECT_EQ(pending_rooms(), (std::vector<std::string>{"abc--mark-design", "abc", "def", "ghi"}));
  ASSERT_TRUE(push("abc", "p"));
  ASSERT_TRUE(push("def", "p"));
  EXPECT_FALSE(push("ghi", "p"));
  // Pushing "abc" does not cover its marked sheet, although both belong to the same course, since
  // the record goes by file.
  EXPECT_EQ(pending_rooms(), (std::vector<std::string>{"abc--mark-design"}));  // ghi waits out its retry

  restart();
  // The retry time was lost with the old Studio, so "ghi" is due again. "abc" and "def" stay away
  // because their entries are on disk.
  EXPECT_EQ(pending_rooms(), (std::vector<std::string>{"abc--mark-design", "ghi"}));
  // The new text is 16 bytes long where the old one had 2, so the entry differs even if both files
  // carry the same time.
  write_sheet("abc", "{\"changed\":true}");
  EXPECT_EQ(pending_rooms(), (std::vector<std::string>{"abc--mark-design", "abc", "ghi"}));
}

TEST_F(NetSketchbook, OverlappingPushesAreAllRecorded) {
  constexpr int kPushes = 8;
  std::vector<std::string> rooms;
  for (int i = 0; i < kPushes; ++i) {
    rooms.push_back("course-" + std::to_string(i));
    // The delay keeps the eight requests open together, so their updates of the one record file
    // come close to each other.
    projects->course(rooms.back(), {200, "", 300ms});
    write_sheet(rooms.back(), std::string(1000 * (i + 1), 'x'));
  }
  std::vector<std::future<Result<SketchbookStatus>>> all;
  for (const auto& room : rooms)
    all.push_back(std::async(std::launch::async, [this, room] { return push(room, "p"); }));
  for (auto& f : all) EXPECT_TRUE(f.get());
  // An update that wrote back an outdated copy of the record would lose a neighbour's entry and
  // leave fewer than eight.
  auto synced = read_synced();
  EXPECT_EQ(synced.size(), static_cast<std::size_t>(kPushes));
  for (const auto& room : rooms) EXPECT_TRUE(synced.contains(file_name(room))) << room;
  EXPECT_TRUE(pending_rooms().empty());
}

TEST_F(NetSketchbook, APusherKilledAnywhereLeavesTheRecordWhole) {
  constexpr int kSheets = 40;
  for (int i = 0; i < kSheets; ++i) write_sheet("sheet-" + std::to_string(i), "{\"n\":" + std::to_string(i) + "}");
  const fs::path record = *synced_path();
  // A record of a long-used studio, so that each rewrite takes a while and the kills land inside some of them.
  SyncedMap earlier;
  // None of these sheets exist on disk. The counts below rely on their entries staying in the
  // record all the same.
  for (int i = 0; i < 20000; ++i) earlier["production--ana--old-" + std::to_string(i) + ".excalidraw"] = {1, 2};
  std::ofstream(record, std::ios::binary) << synced_text(earlier);
  // The fixed seed repeats the same series of waits on each run, though where a kill lands still
  // depends on timing.
  std::mt19937 random(20250131);
  std::size_t recorded = earlier.size();
  for (int round = 0; round < 20; ++round) {
    // The child keeps its keychain in memory and loses it when killed, so every round issues a new
    // token.
    std::string refresh = std::string(kChildRefresh) + "=" + signin->issue_refresh("ana");
    std::string data = "XDG_DATA_HOME=" + home.root().string();
    // The child must use this test's data folder. The parent's own value is left out of the copy
    // below so that the name appears once.
    std::vector<std::string> env_text = {refresh, data};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) env_text.emplace_back(*e);
    // The pointers are collected after the list of texts is complete, because a growing vector
    // moves its strings and would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child is this same test program, started with a filter that picks the single pushing
    // test.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=NetSketchbookPusher.PushesUntilKilled";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Standard output goes to /dev/null first, and standard error is then pointed at the same
    // place, so the order of the two actions matters.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, 1, 2);
    pid_t child = 0;
    int spawned = ::posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);
    // Once the pusher has replaced the record at least once, kill it at a random point of its later pushes.
    const ino_t before = inode_of(record);
    // Ends the wait for the first rewrite after 20 seconds, so that a child that records nothing
    // cannot hang the test.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (inode_of(record) == before && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(2ms);
    // Waits between 0 and 299 milliseconds more.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended by itself was not cut off by the kill, and its round would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the pusher ended on its own in round " << round;
    auto map = read_synced();
    EXPECT_FALSE(map.empty()) << "round " << round << ": " << slurp(record).substr(0, 200);
    // A kill may cost the push in progress but nothing recorded earlier, so the count must not
    // fall from one round to the next.
    EXPECT_GE(map.size(), recorded) << "round " << round;
    recorded = map.size();
  }
  // Beyond the 20,000 old entries the count is the number of sheets recorded. With 20,025
  // recorded, 25 of the 40 sheets are done and the last check expects 15 still pending.
  ASSERT_GT(recorded, earlier.size()) << "no push was recorded before a kill";
  int torn = 0;
  for (const auto& e : fs::directory_iterator(record.parent_path()))
    torn += e.path().filename().string().starts_with(".synced.json.");
  // Writes cut short by a kill leave their temporary files; the record itself stayed whole.
  RecordProperty("writes_cut_short", torn);
  // What was recorded is not sent again.
  EXPECT_EQ(pending_rooms().size(), kSheets + earlier.size() - recorded);
}

// The pushing process of the test above: pushes every sheet round and round until it is killed.
TEST(NetSketchbookPusher, PushesUntilKilled) {
  const char* refresh = std::getenv(kChildRefresh);
  // In an ordinary run the variable is not set and this test has nothing to do.
  if (!refresh) GTEST_SKIP() << "started by APusherKilledAnywhereLeavesTheRecordWhole";
  auto keychain = std::make_shared<MemoryKeychain>();
  keychain->items["refresh-production"] = refresh;
  auto studio = std::make_shared<Studio>();
  auto auth = std::make_shared<Auth>(keychain);
  // Has no way out of its own: the parent ends the process with SIGKILL.
  for (;;) {
    // The count must match kSheets in the test above. After the last sheet it starts over and
    // pushes recorded ones again, so the record keeps being rewritten until the kill.
    for (int i = 0; i < 40; ++i) {
      std::string room = "sheet-" + std::to_string(i);
      auto r = rt::block_on<Result<SketchbookStatus>>(
          [=] { return push_sketchbook(*studio, *auth, test_environment(), room, "p", SketchbookClocks{}); });
      // A failed push does not stop the loop. The output is discarded, so the parent judges by the
      // record file alone.
      if (!r) ADD_FAILURE() << r.error();
    }
  }
}

}  // namespace
