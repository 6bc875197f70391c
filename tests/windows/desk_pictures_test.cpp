// Web-view snapshots, the kept pane pictures and the Desk's dated pictures with their thinning.
#include "windows/desk_pictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "app/setup.h"
#include "core/studio.h"
#include "support/call_command.h"
#include "support/page_shell.h"
#include "support/tempdir.h"
#include "windows/snapshots.h"

using namespace kelm;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kPane = "pane-production-r12-lessons";
constexpr std::int64_t kT0 = 1'760'000'400;  // a half-hour boundary: 2025-10-09 09:00 UTC

// Makes the parent folders first and replaces whatever an existing file held, which is how a test
// swaps the kept picture for newer bytes. Binary mode writes the bytes as given.
void put(const fs::path& p, const std::string& bytes = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Sorted because a directory iterator gives names in no fixed order. A missing folder throws, so a
// call also proves that the folder is there.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A studio with its own command table, a sign-in the test can switch off through user and a clock
// it sets through now. The sources capture this and read the fields when called, so a change
// between two commands counts for the next one.
struct DeskRun : PageStudio {
  std::optional<std::string> user = "u42";
  std::int64_t now = kT0;
  // Where the moment's folders were looked up for its file work: on a runtime worker that work holds the worker.
  std::atomic<int> roots_on_runtime_workers{0}, roots_asked{0};
  Commands table;
  DeskRun() : PageStudio({"shell", kPane, "tool-production-lessons"}) {
    page.picture = [](const std::string& label) { return "jpeg of " + label; };
    DeskSources sources;
    sources.signed_in_user = [this](const Call&, std::string) -> rt::Awaitable<Result<std::string>> {
      if (user) co_return *user;
      co_return fail("signed-out");
    };
    sources.now = [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now)); };
    sources.roots = [this] {
      ++roots_asked;
      if (rt::Runtime::shared().tasks().running_in_this_thread()) ++roots_on_runtime_workers;
      return live_desk_roots();
    };
    register_desk_picture_commands(table, sources);
  }
  // The low-spec flag is set through a free function and outlives this object, so it is cleared
  // here for the tests that follow.
  ~DeskRun() { set_low_spec_flag(false); }
  Answer call(const std::string& cmd, Json args) { return call_command(table, cmd, std::move(args)); }
  fs::path data() const { return home.root() / "data" / "org.kelmhub.studio"; }
  fs::path cache() const { return home.root() / "cache" / "org.kelmhub.studio"; }
  fs::path tool_dir() const { return data() / "moments/production/u42/r12/lessons"; }
};

// A keep name of 80 characters passes and one of 81 does not; it may hold dots but not begin with
// one. Labels are stricter: pane_x and pane.x fail, while A.b_c-9 passes as a keep name. Without a
// cache folder there is no path, even for good names.
TEST(Snapshots, PathRules) {
  const fs::path cache = "/c";
  struct Case {
    std::string keep, label;
    bool kept;
  } cases[] = {
      {"u42", "pane-production-r12-lessons", true},
      {"A.b_c-9", "tool-x", true},
      {std::string(80, 'a'), "shell", true},
      {std::string(81, 'a'), "shell", false},
      {"", "shell", false},
      {".u", "shell", false},
      {"u/v", "shell", false},
      {"u", "pane_x", false},
      {"u", "pane.x", false},
      {"u", "pane/x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(snapshot_path(c.keep, c.label, cache).has_value(), c.kept) << c.keep << " " << c.label;
  EXPECT_EQ(*snapshot_path("u42", kPane, cache), fs::path("/c/snapshots/u42/pane-production-r12-lessons.jpg"));
  EXPECT_FALSE(snapshot_path("u42", kPane, std::nullopt));
}

TEST(Snapshots, SnapshotPaneKeepsBothPicturesForTheSignedInUser) {
  DeskRun r;
  auto a = r.call("snapshot_pane", {{"key", "r12-lessons"}});
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, jpeg_data_url(std::string("jpeg of ") + kPane));
  EXPECT_EQ(slurp(r.cache() / "snapshots/u42/pane-production-r12-lessons.jpg"), std::string("jpeg of ") + kPane);
  EXPECT_EQ(slurp(r.tool_dir() / (std::to_string(kT0) + ".jpg")), std::string("jpeg of ") + kPane);
  // One snapshot looks the folders up once. The check after this needs that lookup to have
  // happened, or its zero would prove nothing.
  EXPECT_EQ(r.roots_asked, 1);
  EXPECT_EQ(r.roots_on_runtime_workers, 0) << "the moment's file work ran on a runtime worker";
  EXPECT_EQ(r.page.qualities.back(), 0.7);
  // Low-spec mode lowers the quality.
  set_low_spec_flag(true);
  ASSERT_TRUE(r.call("snapshot_tool", {{"toolId", "lessons"}}));
  EXPECT_EQ(r.page.qualities.back(), 0.45);
}

// The cached picture needs a signed-in user; a dated one also needs a key that gives a room and a
// tool. ux-101-lessons is split at its last hyphen into ux-101 and lessons, r12 has no tool, and
// r12-code2 gets no dated picture either. Signed out, the call still succeeds but neither picture
// is written.
TEST(Snapshots, WhatIsKeptDependsOnKeyAndUser) {
  struct Case {
    const char* key;
    bool signed_in;
    const char* moments;  // the tool folder below the user's moments, or "" for none
  } cases[] = {
      {"ux-101-lessons", true, "ux-101/lessons"},
      {"r12", true, ""},
      {"r12-code2", true, ""},
      {"r12-lessons", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    DeskRun r;
    std::string label = std::string("pane-production-") + c.key;
    r.page.set_views({"shell", label});
    if (!c.signed_in) r.user.reset();
    auto a = r.call("snapshot_pane", {{"key", c.key}});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(fs::exists(r.cache() / "snapshots/u42" / (label + ".jpg")), c.signed_in);
    fs::path moments = r.data() / "moments/production/u42";
    if (*c.moments)
      EXPECT_EQ(names_in(moments / c.moments), std::vector<std::string>{std::to_string(kT0) + ".jpg"});
    else
      EXPECT_FALSE(fs::exists(moments) && !fs::is_empty(moments));
  }
}

// Each failure has its own text, and a failed capture leaves no file. A malformed key is told
// apart from a closed pane: r12-Lessons is a bad name because of its capital, while r13-lessons is
// well formed but not open.
TEST(Snapshots, FailuresOfTheCapture) {
  DeskRun r;
  // A view closed after it was found: the step is dropped and the call fails at once.
  r.page.picture = nullptr;
  auto t0 = std::chrono::steady_clock::now();
  auto a = r.call("snapshot_pane", {{"key", "r12-lessons"}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "the pane did not answer");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_FALSE(fs::exists(r.cache() / "snapshots"));
  // The capture's own error passes through; nothing is kept.
  r.page.picture = [](const std::string&) -> std::expected<std::string, std::string> {
    return std::unexpected(std::string("capture failed (gone)"));
  };
  a = r.call("snapshot_pane", {{"key", "r12-lessons"}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "capture failed (gone)");
  EXPECT_FALSE(fs::exists(r.data() / "moments"));
  // Views that are not open.
  a = r.call("snapshot_tool", {{"toolId", "design"}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "tool not open");
  a = r.call("snapshot_pane", {{"key", "r12-Lessons"}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "bad pane name");
  a = r.call("snapshot_pane", {{"key", "r13-lessons"}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "pane not open");
}

// A stamp is the name before .jpg read as an unsigned 64-bit number, so leading zeros and a plus
// sign are accepted and 0012 gives 12. A minus, a space, a name without digits, a capital JPG and
// 18446744073709551616, one past the largest value, are skipped. The result is ascending, and a
// folder that does not exist gives an empty list.
TEST(DeskPictures, StampsOfAToolFolder) {
  TempDir d;
  for (const char* n : {"0012.jpg", "+5.jpg", "7.jpg", "abc.jpg", "12.png", "notes.txt", "+.jpg", ".jpg", "-3.jpg",
                        "18446744073709551615.jpg", "18446744073709551616.jpg", "9.JPG", "1 .jpg"})
    put(d.path() / n);
  EXPECT_EQ(list_desk_stamps(d.path()), (std::vector<std::uint64_t>{5, 7, 12, 18446744073709551615ull}));
  EXPECT_TRUE(list_desk_stamps(d.path() / "none").empty());
}

// keep_moment files the picture that already lies in the cache under the pane's label, so the test
// has to put it there first. A later picture replaces an earlier one of the same half hour: kT0 +
// 300 and kT0 + 1500 leave just the second, while kT0 + 2100 falls in the next slot and is added.
TEST(DeskPictures, HalfHourSlotsKeepTheNewest) {
  DeskRun r;
  const std::int64_t t1005 = kT0 + 5 * 60, t1025 = kT0 + 25 * 60, t1035 = kT0 + 35 * 60;
  put(r.cache() / "snapshots/u42" / (std::string(kPane) + ".jpg"), "picture");
  DeskRoots roots{r.data(), r.cache()};
  keep_moment(roots, kPane, "production", "u42", "r12", "lessons", t1005);
  keep_moment(roots, kPane, "production", "u42", "r12", "lessons", t1025);
  EXPECT_EQ(names_in(r.tool_dir()), std::vector<std::string>{std::to_string(t1025) + ".jpg"});
  keep_moment(roots, kPane, "production", "u42", "r12", "lessons", t1035);
  EXPECT_EQ(names_in(r.tool_dir()),
            (std::vector<std::string>{std::to_string(t1025) + ".jpg", std::to_string(t1035) + ".jpg"}));
  // Twice in the same second: one picture, the newer bytes.
  put(r.cache() / "snapshots/u42" / (std::string(kPane) + ".jpg"), "newer");
  keep_moment(roots, kPane, "production", "u42", "r12", "lessons", t1035);
  EXPECT_EQ(names_in(r.tool_dir()).size(), 2u);
  EXPECT_EQ(slurp(r.tool_dir() / (std::to_string(t1035) + ".jpg")), "newer");
}

// The earlier picture may go only after the new one is written; removing it first would lose both
// here. kT0 + 60 and kT0 + 120 share a slot, so a successful write would have replaced the first.
TEST(DeskPictures, AFailedWriteKeepsTheSlotsEarlierPicture) {
  DeskRun r;
  put(r.cache() / "snapshots/u42" / (std::string(kPane) + ".jpg"), "picture");
  DeskRoots roots{r.data(), r.cache()};
  keep_moment(roots, kPane, "production", "u42", "r12", "lessons", kT0 + 60);
  // A folder where the new picture would go: the write fails, and the earlier picture of the slot stays.
  fs::create_directories(r.tool_dir() / (std::to_string(kT0 + 120) + ".jpg"));
  keep_moment(roots, kPane, "production", "u42", "r12", "lessons", kT0 + 120);
  EXPECT_EQ(slurp(r.tool_dir() / (std::to_string(kT0 + 60) + ".jpg")), "picture");
}

// now / day is 20370, so old_day lies in day 20362 and recent in day 20364. The newest of the old
// day is 643600 seconds old, past the 604800 of a week, and survives as that day's one picture.
// The recent ones are at most 547200 seconds old and stay.
TEST(DeskPictures, PicturesOlderThanAWeekAreThinnedToOneADay) {
  DeskRun r;
  put(r.cache() / "snapshots/u42" / (std::string(kPane) + ".jpg"), "picture");
  const std::int64_t day = 86400, now = kT0;
  const std::int64_t eight = (now / day - 8) * day, six = (now / day - 6) * day;
  std::vector<std::int64_t> old_day = {eight + 3600, eight + 7200, eight + 80000};
  std::vector<std::int64_t> recent = {six + 3600, six + 7200, six + 7300};
  const std::int64_t future = now + 4000;  // the clock was set back: age 0, never thinned
  for (auto t : old_day) put(r.tool_dir() / (std::to_string(t) + ".jpg"));
  for (auto t : recent) put(r.tool_dir() / (std::to_string(t) + ".jpg"));
  put(r.tool_dir() / (std::to_string(future) + ".jpg"));
  // Adds the picture for now and thins the tool folder. The half-hour rule leaves other slots
  // alone: six + 7200 and six + 7300 share a slot, yet both remain.
  keep_moment({r.data(), r.cache()}, kPane, "production", "u42", "r12", "lessons", now);
  std::vector<std::uint64_t> want = {static_cast<std::uint64_t>(eight + 80000)};
  for (auto t : recent) want.push_back(t);
  want.push_back(now);
  want.push_back(future);
  EXPECT_EQ(list_desk_stamps(r.tool_dir()), want);
}

// Four pictures count: the folders notes2 and Lessons are left out for their names, and so are
// files that are not stamped pictures. The list merges the tools by time; the two at 300 are not
// held to an order between them.
TEST(DeskPictures, ListingARoomAndReadingAPicture) {
  DeskRun r;
  fs::path room = r.data() / "moments/production/u42/r12";
  put(room / "lessons/300.jpg", "L300");
  put(room / "lessons/0012.jpg", "L12");
  put(room / "sketch/100.jpg", "S100");
  put(room / "sketch/300.jpg", "S300");
  put(room / "sketch/notes.txt");
  put(room / "notes2/5.jpg");
  put(room / "Lessons/5.jpg");
  put(room / "notes.txt");
  auto listed = r.call("desk_moments", {{"room", "r12"}});
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 4u);
  std::vector<std::uint64_t> ats;
  for (auto& m : *listed) {
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.begin().key(), "tool");
    ats.push_back(m["at"].get<std::uint64_t>());
  }
  EXPECT_EQ(ats, (std::vector<std::uint64_t>{12, 100, 300, 300}));
  EXPECT_EQ((*listed)[0]["tool"], "lessons");
  EXPECT_EQ((*listed)[1]["tool"], "sketch");
  EXPECT_EQ(OrderedJson(std::vector<DeskMoment>{{"lessons", 12}, {"sketch", 1767225600}}).dump(),
            R"([{"tool":"lessons","at":12},{"tool":"sketch","at":1767225600}])");

  auto one = r.call("desk_moment", {{"room", "r12"}, {"tool", "sketch"}, {"at", 100}});
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, jpeg_data_url("S100"));
  // These answer null and not an error. 0012.jpg is listed as 12 but is not found when 12 is asked
  // for, Lessons/5.jpg exists under a tool name that is not accepted, and r_12 is no room name.
  for (Json args :
       {Json{{"room", "r12"}, {"tool", "lessons"}, {"at", 12}}, Json{{"room", "r12"}, {"tool", "Lessons"}, {"at", 5}},
        Json{{"room", "r_12"}, {"tool", "sketch"}, {"at", 100}}}) {
    auto none = r.call("desk_moment", args);
    ASSERT_TRUE(none) << none.error();
    EXPECT_EQ(*none, nullptr) << args.dump();
  }
  auto unknown = r.call("desk_moments", {{"room", "r99"}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(*unknown, OrderedJson::array());
  // A negative time fails while the arguments are read, so it is an error and not the null of a
  // missing picture.
  auto bad = r.call("desk_moment", {{"room", "r12"}, {"tool", "sketch"}, {"at", -1}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("invalid args `at`")) << bad.error();
  // Signed out: the sign-in's text.
  r.user.reset();
  for (const char* cmd : {"desk_moments", "desk_moment"}) {
    auto out = r.call(cmd, {{"room", "r12"}, {"tool", "sketch"}, {"at", 100}});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "signed-out");
  }
}

}  // namespace
