/*
 * Checks which sheets on disk are offered for pushing, and the commands that report, hurry and
 * push them. A sheet passes two filters: the scan goes by file name, modification time and the
 * record of synced sheets, then the due check applies the retry times, push times and flush flags
 * held in Studio. Commands called through the table and functions called directly share one Studio
 * and Auth, so what one changes the other sees. The fixture supplies both clocks, and sheets are
 * dated relative to kNow, so limits are tested exactly and without waiting.
 */
#include "coursework/sketchbook_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "coursework/coursework_names.h"
#include "coursework/sketchbook_push.h"
#include "coursework/sketchbook_record.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "support/call_command.h"
#include "support/data_home.h"
#include "support/fake_shell.h"
#include "support/memory_keychain.h"
#include "support/signin_service.h"

using namespace kelm;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

using Wall = std::chrono::system_clock::time_point;
using Mono = std::chrono::steady_clock::time_point;

// A fixed time on a whole second, so an age such as 59s + 999ms gives the same file time on each
// run.
const Wall kNow = Wall(std::chrono::seconds(1767225600));

class Sketchbook : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared here as well as in TearDown, so that no state managed by an earlier test is found in
    // place of this fixture's.
    states().clear();
    states().manage(studio);
    states().manage(auth);
    register_sketchbook_commands(table, clocks());
  }
  void TearDown() override { states().clear(); }

  // Both lambdas read the fixture's fields when called, so a later change of mono or wall is seen.
  // They hold `this` and must not outlive the fixture.
  SketchbookClocks clocks() {
    return {.monotonic = [this] { return mono; }, .wall = [this] { return wall; }};
  }
  // Writes a sheet whose modification time is `age` before kNow.
  fs::path sheet(const std::string& name, std::chrono::nanoseconds age, const std::string& text = "{}") {
    fs::path p = home.app() / "easels" / name;
    // The name may contain a folder, as "history/..." does below.
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement. The text has to be written before
    // the time is set, or the write would move the modification time again.
    std::ofstream(p, std::ios::binary) << text;
    // Nanoseconds since the epoch, split below into seconds and remainder: an age of 59.999 s
    // gives 1767225540 s and 1000000 ns. Access and modification time get the same value.
    auto t = std::chrono::duration_cast<std::chrono::nanoseconds>((kNow - age).time_since_epoch()).count();
    const struct timespec times[2] = {{t / 1000000000, t % 1000000000}, {t / 1000000000, t % 1000000000}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    return p;
  }
  // Calls the scan alone: the setting, the sign-in and the retry and hour rules play no part here.
  std::vector<std::string> scanned_rooms(const std::string& user = "ana") {
    std::vector<std::string> rooms;
    for (const auto& s : scan_pending_easels("production", user, kNow)) rooms.push_back(s.room);
    return rooms;
  }
  // Puts a token straight into Auth. Its hour runs on the real steady clock, not on the fixture's
  // mono.
  void sign_in(const std::string& user) {
    auth->tokens.with([&](auto& tokens) {
      tokens["production"] = {SignInService::jwt_for(user, 1), std::chrono::steady_clock::now() + 1h};
    });
  }
  Result<std::vector<PendingSheet>> pending() {
    auto s = studio;
    auto a = auth;
    auto c = clocks();
    return rt::block_on<Result<std::vector<PendingSheet>>>(
        [s, a, c] { return sketchbook_pending(*s, *a, builtin_environment(), c); });
  }
  // nullopt means the person never chose, which counts as on.
  void set_sketchbook(std::optional<bool> on) {
    studio->settings.with([&](Settings& settings) { settings.sketchbook = on; });
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  DataHome home;
  std::shared_ptr<Studio> studio = std::make_shared<Studio>();
  std::shared_ptr<Auth> auth = std::make_shared<Auth>(std::make_shared<MemoryKeychain>());
  Commands table;
  // Far enough from zero that an hour earlier is still a positive time.
  Mono mono = Mono(100000s);
  Wall wall = kNow;
};

TEST_F(Sketchbook, StatusReportsTheSettingAndEveryCourseSorted) {
  studio->sketchbook_rooms.with([](auto& rooms) {
    rooms["zed"] = {.state = "no-project", .slug = "zed", .at = {}, .url = {}, .error = {}};
    rooms["abc"] = {.state = "kept", .slug = "abc", .at = 5, .url = Json("u"), .error = {}};
  });
  // Fields without a value are left out of the reply. The dumps are compared as text, so the order
  // of keys counts too.
  const Json rooms = {{"abc", {{"at", 5}, {"slug", "abc"}, {"state", "kept"}, {"url", "u"}}},
                      {"zed", {{"slug", "zed"}, {"state", "no-project"}}}};
  for (auto [setting, on] :
       std::vector<std::pair<std::optional<bool>, bool>>{{std::nullopt, true}, {true, true}, {false, false}}) {
    set_sketchbook(setting);
    auto a = call_command(table, "sketchbook_status", Json::object());
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->dump(), Json({{"on", on}, {"rooms", rooms}}).dump());
  }
}

TEST_F(Sketchbook, FlushTakesAnyTextAndNowClearsEveryRetry) {
  EXPECT_EQ(call_command(table, "sketchbook_flush", {{"room", "not even a key"}}), Answer(Json(nullptr)));
  EXPECT_FALSE(call_command(table, "sketchbook_flush", Json::object()));
  EXPECT_FALSE(call_command(table, "sketchbook_flush", {{"room", 3}}));
  // Read after the two refused calls, so it also shows that a missing or non-text room adds
  // nothing.
  EXPECT_EQ(studio->sketchbook_flush_rooms.get(), (std::unordered_set<std::string>{"not even a key"}));
  // Both times are still ahead of mono, so only the command can have removed them.
  studio->sketchbook_retry_after.set({{"abc", mono + 300s}, {"def", mono + 600s}});
  EXPECT_EQ(call_command(table, "sketchbook_now", Json::object()), Answer(Json(nullptr)));
  EXPECT_TRUE(studio->sketchbook_retry_after.get().empty());
}

// Of these thirteen files two are offered at kNow. A sheet must be at least 60 s old: the first is
// exactly that, while 59.999 s is too fresh.
TEST_F(Sketchbook, ScanOffersChangedQuietSheetsOfThisUserAndEnvironment) {
  sheet("production--ana--abc.excalidraw", 60s);
  sheet("production--ana--abc--idea-b-20250131-0930.excalidraw", 1h);
  sheet("production--ana--def--mark-design.excalidraw", 59s + 999ms);  // still being written
  sheet("production--ana--ghi.excalidraw", -10s);                      // written in the future
  sheet("production--ana--abc.ideas.json", 1h);
  sheet("production--ana--Design-101.excalidraw", 1h);
  // A double dash in the room is not enough for a marked sheet: this is refused, while
  // abc--idea-b-20250131-0930 passes.
  sheet("production--ana--a--b.excalidraw", 1h);
  sheet("production--ana--.excalidraw", 1h);
  sheet("production--ana--ben--abc.excalidraw", 1h);  // a sheet of a user named ana--ben
  sheet("production--ben--abc.excalidraw", 1h);
  sheet("staging--ana--abc.excalidraw", 1h);
  sheet("synced.json", 1h, "{}");
  sheet("history/production--ana--abc.excalidraw.1767225000", 1h);
  auto found = scan_pending_easels("production", "ana", kNow);
  ASSERT_EQ(found.size(), 2u);
  // The marked sheet comes first; it is the older of the two, and its file name also sorts first,
  // as "-" comes before ".".
  EXPECT_EQ(OrderedJson(found[0]).dump(),
            R"({"user":"ana","room":"abc--idea-b-20250131-0930","slug":"abc","sheet":"idea-b-20250131-0930"})");
  EXPECT_EQ(found[1], (PendingSheet{"ana", "abc", "abc", "easel"}));
  // By now def has passed the limit as well. One second later ghi, dated kNow + 10 s, is exactly
  // 60 s old and makes four.
  EXPECT_EQ(scan_pending_easels("production", "ana", kNow + 69s).size(), 3u);  // the future one: 59 s old
  EXPECT_EQ(scan_pending_easels("production", "ana", kNow + 70s).size(), 4u);
}

TEST_F(Sketchbook, ASheetIsOfferedOnlyToThePersonWhoWroteIt) {
  // User "ana--ben" in room "mark-x" against user "ana" in room "ben--mark-x" (a marked sheet of course "ben").
  auto theirs = easel_path(live_store_scope("production"), "ana--ben", "mark-x");
  ASSERT_TRUE(theirs);
  sheet(theirs->filename().string(), 1h);
  EXPECT_TRUE(scanned_rooms("ana").empty());
  EXPECT_EQ(scanned_rooms("ana--ben"), std::vector<std::string>{"mark-x"});
  auto mine = easel_path(live_store_scope("production"), "ana", "ben--mark-x");
  ASSERT_TRUE(mine);
  // Joined plainly with double dashes, both pairs would give production--ana--ben--mark-x, and one
  // person's sheet would overwrite or pass for the other's.
  EXPECT_NE(*mine, *theirs);
  sheet(mine->filename().string(), 1h);
  EXPECT_EQ(scanned_rooms("ana"), std::vector<std::string>{"ben--mark-x"});
  EXPECT_EQ(scanned_rooms("ana--ben"), std::vector<std::string>{"mark-x"});
}

TEST_F(Sketchbook, ScanSkipsWhatTheRecordHoldsUntilTheSheetChanges) {
  fs::path p = sheet("production--ana--abc.excalidraw", 2h, "12345");
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The record keeps the time in whole seconds and the size in bytes, here 5 for "12345". A
  // difference in either one offers the sheet again, even when the file's time is not newer.
  record_synced("production", "ana", "abc", static_cast<std::uint64_t>(st.st_mtim.tv_sec), 5);
  EXPECT_TRUE(scanned_rooms().empty());
  sheet("production--ana--abc.excalidraw", 1h, "54321");  // saved again, same size
  EXPECT_EQ(scanned_rooms(), std::vector<std::string>{"abc"});
  sheet("production--ana--abc.excalidraw", 2h, "123456");  // old time, new size
  EXPECT_EQ(scanned_rooms(), std::vector<std::string>{"abc"});
}

// A retry time is kept per course and holds all its sheets; a push time is kept per room and holds
// that room for 3600 s. A flush flag lifts the hour but not the retry. Both limits end exactly at
// their time, and a push time in the future still holds, as -1 s is less than an hour.
TEST_F(Sketchbook, RetryHourAndFlushRules) {
  const std::vector<PendingSheet> both = {{"ana", "abc", "abc", "easel"},
                                          {"ana", "abc--mark-design", "abc", "marked-design"}};
  struct Case {
    const char* name;
    std::map<std::string, Mono> retry, pushed;
    std::unordered_set<std::string> flush;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"nothing held", {}, {}, {}, {"abc", "abc--mark-design"}},
      {"retry holds the whole course", {{"abc", mono + 1ns}}, {}, {}, {}},
      {"retry holds a flagged room too", {{"abc", mono + 300s}}, {}, {"abc"}, {}},
      {"retry passes at its time", {{"abc", mono}}, {}, {}, {"abc", "abc--mark-design"}},
      {"retry of another course", {{"def", mono + 300s}}, {}, {}, {"abc", "abc--mark-design"}},
      {"pushed 3599.9 s ago", {}, {{"abc", mono - 3599900ms}}, {}, {"abc--mark-design"}},
      {"pushed 3600 s ago", {}, {{"abc", mono - 3600s}}, {}, {"abc", "abc--mark-design"}},
      {"pushed 10 s ago, flagged", {}, {{"abc", mono - 10s}}, {"abc"}, {"abc", "abc--mark-design"}},
      {"pushed in the future", {}, {{"abc", mono + 1s}}, {}, {"abc--mark-design"}},
  };
  for (const auto& c : cases) {
    // All three are set for each case, so nothing carries over from the one before.
    studio->sketchbook_retry_after.set({c.retry.begin(), c.retry.end()});
    studio->sketchbook_pushed_at.set({c.pushed.begin(), c.pushed.end()});
    studio->sketchbook_flush_rooms.set(c.flush);
    std::vector<std::string> got;
    for (const auto& s : due_sheets(*studio, both, mono)) got.push_back(s.room);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(Sketchbook, PendingNeedsTheSettingAndASignIn) {
  sheet("production--ana--abc.excalidraw", 1h);
  // An empty list, not an error: value() needs a successful result.
  EXPECT_EQ(pending().value(), std::vector<PendingSheet>{}) << "nobody signed in";
  sign_in("ana");
  EXPECT_EQ(pending().value(), (std::vector<PendingSheet>{{"ana", "abc", "abc", "easel"}}));
  set_sketchbook(false);
  EXPECT_EQ(pending().value(), std::vector<PendingSheet>{});
  set_sketchbook(std::nullopt);
  studio->sketchbook_retry_after.set({{"abc", mono + 300s}});
  EXPECT_EQ(pending().value(), std::vector<PendingSheet>{});
  // Clears the retry set above, so the same sheet is due again without the clock moving.
  call_command(table, "sketchbook_now", Json::object());
  EXPECT_EQ(pending().value().size(), 1u);
}

// The refusals come in order: the setting, the sign-in, the room's name, then the file. The first
// call is both switched off and signed out, and reports the setting.
TEST_F(Sketchbook, PushRefusalsTouchNothing) {
  FakeShell fake;
  set_shell(&fake);
  sheet("production--ana--abc.excalidraw", 1h);
  set_sketchbook(false);
  EXPECT_EQ(call_command(table, "sketchbook_push", {{"room", "abc"}}),
            Answer(std::unexpected(std::string(kSketchbookOff))));
  set_sketchbook(std::nullopt);
  EXPECT_EQ(call_command(table, "sketchbook_push", {{"room", "abc"}}),
            Answer(std::unexpected(std::string("signed-out"))));
  sign_in("ana");
  EXPECT_EQ(call_command(table, "sketchbook_push", {{"room", "Design-101"}}),
            Answer(std::unexpected(std::string(kNotASketchbook))));
  auto missing = call_command(table, "sketchbook_push", {{"room", "def"}});
  EXPECT_EQ(missing, Answer(std::unexpected(std::string("No such file or directory (os error 2)"))));
  EXPECT_FALSE(call_command(table, "sketchbook_push", {{"room", "abc"}, {"picture", 5}}));
  EXPECT_FALSE(call_command(table, "sketchbook_push", Json::object()));
  // No refusal leaves a room state, a sketchbook call to the shell or a synced record behind.
  EXPECT_TRUE(studio->sketchbook_rooms.get().empty());
  EXPECT_EQ(fake.count("sketchbook"), 0u);
  EXPECT_FALSE(fs::exists(*synced_path()));
  // The shell pointer must be reset before `fake` goes out of scope. The checks above are all
  // EXPECT, which do not return early and skip this.
  set_shell(nullptr);
}

}  // namespace
