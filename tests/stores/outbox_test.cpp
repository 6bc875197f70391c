/*
 * Drives an outbox in which the file name carries an item's state: .json while it waits, .sending
 * while a sender holds it. Put creates the waiting file, claim turns it into a sending one, and
 * from there release puts it back with new text or done removes it. Listing also returns claims
 * that have grown too old to waiting. The tests either take those steps in order or plant files
 * and set their times by hand to reach states that are hard to get otherwise, such as both files
 * at once. Later tests cover the store's lock, a sender killed midway and the same steps as
 * commands.
 */
#include "stores/outbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <thread>

#include "support/stores.h"

using namespace kelm;
using namespace kelm::testing;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kId2 = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// The extra text goes in just before the closing brace and must begin with a comma; nothing is
// escaped.
std::string item(std::string_view id, std::string_view extra = "") {
  return "{ \"id\": \"" + std::string(id) + "\"" + std::string(extra) + " }";
}

// Uses the real-time clock because the result is compared with file times; a steady clock counts
// from another starting point.
std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Leaves the access time alone and splits the value into seconds and the rest: 1'500'000'000
// becomes 1 s and 500'000'000 ns. It expects a value of zero or more. A failed assertion here ends
// only this helper, and the calling test goes on.
void set_mtime_ns(const fs::path& p, std::int64_t ns) {
  timespec times[2] = {{0, UTIME_OMIT}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Reads the entry itself and not a link's target. If there is no file the zeroed struct gives 0,
// which looks like a very old time.
std::int64_t mtime_ns(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

class Outbox : public StoreTest {
 protected:
  fs::path folder(std::string_view user = "ana", std::string_view env = "production") {
    return data / "outbox" / env / user;
  }
  fs::path waiting(std::string_view id = kId) { return folder() / (std::string(id) + ".json"); }
  fs::path sending(std::string_view id = kId) { return folder() / (std::string(id) + ".sending"); }
  // Claims with ana as both the owner and the person signed in; tests of other pairs call
  // outbox_claim directly.
  std::expected<Json, std::string> claim(std::string_view id = kId) {
    return outbox_claim(scope, "ana", id, std::expected<std::string, std::string>("ana"));
  }
  // The item's state as its files show it.
  std::string state(std::string_view id = kId) {
    // Reads the disk without the store's lock, so it can be called while a test holds that lock.
    bool w = fs::exists(waiting(id)), s = fs::exists(sending(id));
    return w && s ? "doubled" : w ? "waiting" : s ? "sending" : "gone";
  }
};

TEST(OutboxIds, Rule) {
  EXPECT_TRUE(is_outbox_id(kId));
  // An id is 36 characters of small hex digits and hyphens in fixed places. The bad ones are
  // empty, in capitals, in braces, one character short, with a hyphen shifted by one place, with a
  // letter past f, and a path.
  for (std::string_view bad : {"", "0F8FAD5B-D9CB-469F-A165-70867728950E", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                               "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bd-9cb-469f-a165-70867728950e",
                               "0f8fad5b-d9cb-469f-a165-70867728950g", "../../../../../../../../../../etc/pw"})
    EXPECT_FALSE(is_outbox_id(bad)) << bad;
}

TEST_F(Outbox, FolderOrderPutsTheDataFolderFirst) {
  StoreScope none{std::nullopt, "production"};
  // A dot inside a user name is fine, while the environment dev.1 is refused.
  EXPECT_EQ(outbox_user_dir(scope, "ana.b").value(), data / "outbox" / "production" / "ana.b");
  // Both parts are wrong, and the missing data folder is the one reported.
  EXPECT_EQ(outbox_user_dir(none, "a/b").error(), "no data folder");
  EXPECT_EQ(outbox_user_dir(scope, "a/b").error(), "not a person here");
  EXPECT_EQ(outbox_user_dir(StoreScope{data, "dev.1"}, "ana").error(), "not a person here");
}

TEST_F(Outbox, PutStoresTheTextAsSent) {
  const std::string text = item(kId, ",\n  \"to\": \"teacher\", \"at\": 5");
  ASSERT_TRUE(outbox_put(scope, "ana", kId, text));
  EXPECT_EQ(slurp(waiting()), text);
  // Reaches the limit exactly: an opening of 50 characters, filler of kOutboxItemLimit - 52, and 2
  // to close.
  std::string exact = "{\"id\":\"" + std::string(kId2) + "\",\"p\":\"";
  exact += std::string(kOutboxItemLimit - exact.size() - 2, 'x') + "\"}";
  ASSERT_EQ(exact.size(), kOutboxItemLimit);
  ASSERT_TRUE(outbox_put(scope, "ana", kId2, exact));
  EXPECT_EQ(slurp(waiting(kId2)), exact);
}

TEST_F(Outbox, RefusalsChangeNothing) {
  // One item waits and the other is claimed, so a second put can be refused from either state.
  ASSERT_TRUE(outbox_put(scope, "ana", kId, item(kId)));
  ASSERT_TRUE(outbox_put(scope, "ana", kId2, item(kId2)));
  ASSERT_TRUE(outbox_claim(scope, "ana", kId2, std::string("ana")).value().is_string());
  const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  const std::string other = "11111111-2222-4333-8444-555555555555";
  struct Case {
    const char* what;
    std::function<std::expected<void, std::string>()> run;
    std::string error;
  };
  auto put = [&](std::string user, std::string id, std::string json) {
    // The arguments are copied because the case runs after this call has returned.
    return [=, this] { return outbox_put(scope, user, id, json); };
  };
  auto release = [&](std::string id, std::string json) {
    return [=, this] { return outbox_release(scope, "ana", id, json); };
  };
  // The first row is wrong in both id and length and gets the answer for the id, so that is
  // checked first. The rows for a second put carry changed text, which would show in the folder if
  // it were written.
  const std::vector<Case> cases = {
      {"upper-case id, also too long", put("ana", upper, std::string(70000, ' ')), "not an outbox item"},
      {"too long", put("ana", other, item(other, ", \"p\": \"" + std::string(70000, 'x') + "\"")),
       "this is too long to send"},
      {"id differs", put("ana", other, item(kId)), "not an outbox item"},
      {"id a number", put("ana", other, "{\"id\": 5}"), "not an outbox item"},
      {"no id", put("ana", other, "{}"), "not an outbox item"},
      {"an array", put("ana", other, "[\"" + other + "\"]"), "not an outbox item"},
      {"not JSON", put("ana", other, "id=" + other), "not an outbox item"},
      {"object then more", put("ana", other, item(other) + "{}"), "not an outbox item"},
      {"nested too deep", put("ana", other, item(other, ", \"x\": " + std::string(300, '[') + std::string(300, ']'))),
       "not an outbox item"},
      {"already waiting", put("ana", kId, item(kId, ", \"again\": 1")), "already in the outbox"},
      {"already being sent", put("ana", kId2, item(kId2, ", \"again\": 1")), "already in the outbox"},
      {"user ..", put("..", other, item(other)), "not a person here"},
      {"user with /", put("a/b", other, item(other)), "not a person here"},
      {"user with a leading dot", put(".ana", other, item(other)), "not a person here"},
      {"user of 81 bytes", put(std::string(81, 'u'), other, item(other)), "not a person here"},
      {"release of a waiting item", release(kId, item(kId)), "not being sent"},
      {"release with another id inside", release(kId2, item(kId)), "not an outbox item"},
      {"release too long", release(kId2, item(kId2, ", \"p\": \"" + std::string(70000, 'x') + "\"")),
       "this is too long to send"},
      {"release bad user", [this] { return outbox_release(scope, "a b", kId2, item(kId2)); }, "not a person here"},
      {"done bad id", [this] { return outbox_done(scope, "ana", "x"); }, "not an outbox item"},
      {"done bad user", [this] { return outbox_done(scope, "", kId2); }, "not a person here"},
      {"take bad id",
       [this, upper]() -> std::expected<void, std::string> {
         // Take answers a bool, so its result is reduced to success or error to fit the table's
         // type.
         auto r = outbox_take(scope, "ana", upper);
         if (!r) return std::unexpected(r.error());
         return {};
       },
       "not an outbox item"},
  };
  for (const auto& c : cases) {
    // Compares the whole temporary tree, so a stray folder or a leftover temporary file counts as
    // a change too.
    auto before = tree(tmp.path());
    auto r = c.run();
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(tree(tmp.path()), before) << c.what;
  }
}

TEST_F(Outbox, TakeRemovesOnlyAWaitingItem) {
  ASSERT_TRUE(outbox_put(scope, "ana", kId, item(kId)));
  EXPECT_EQ(outbox_take(scope, "ana", kId), true);
  EXPECT_EQ(outbox_list(scope, "ana"), Json::array());
  // False means there was no waiting item to remove; it is not an error.
  EXPECT_EQ(outbox_take(scope, "ana", kId), false);
  ASSERT_TRUE(outbox_put(scope, "ana", kId, item(kId)));
  ASSERT_TRUE(claim()->is_string());
  // An item being sent can no longer be taken back, and trying leaves the claim as it was.
  EXPECT_EQ(outbox_take(scope, "ana", kId), false);
  EXPECT_EQ(state(), "sending");
  EXPECT_EQ(outbox_take(scope, "ana", kId2), false);  // nothing there, and no folder for another user
  EXPECT_EQ(outbox_take(scope, "bob", kId2), false);
}

// Every operation from every state, as the claim protocol lays it out.
TEST_F(Outbox, TransitionsFromEveryState) {
  // The two texts differ so that a release can be seen to store the text it was given and not the
  // old one.
  const std::string put_text = item(kId, ", \"n\": 1");
  const std::string new_text = item(kId, ", \"n\": 2");
  // Clears the folder first, so no case inherits files from the one before.
  auto make = [&](const std::string& s) {
    fs::remove_all(folder());
    if (s == "waiting" || s == "doubled") put_file(waiting(), put_text);
    if (s == "sending" || s == "doubled") put_file(sending(), put_text);
  };
  // Turns the different result types into one string to compare: the error text, null for success
  // without a value, or the value as JSON. The branch must be decided at compile time, since a
  // void result has no value to convert.
  auto show = [](auto r) -> std::string {
    if (!r) return r.error();
    if constexpr (std::is_same_v<decltype(*r), void>) {
      return "null";
    } else {
      return Json(*r).dump();
    }
  };
  struct Case {
    std::string from, op, answer, to;
  };
  // A claim answers with the stored text as a JSON string, so the expected form has quotes and
  // escapes around the item.
  const std::string text = Json(put_text).dump();
  // Four states times five operations make the 20 rows. From doubled, take removes only the
  // waiting copy and done only the claimed one, while release leaves a single waiting file.
  const std::vector<Case> cases = {
      {"waiting", "put", "already in the outbox", "waiting"},
      {"sending", "put", "already in the outbox", "sending"},
      {"doubled", "put", "already in the outbox", "doubled"},
      {"gone", "put", "null", "waiting"},
      {"waiting", "take", "true", "gone"},
      {"sending", "take", "false", "sending"},
      {"doubled", "take", "true", "sending"},
      {"gone", "take", "false", "gone"},
      {"waiting", "claim", text, "sending"},
      {"sending", "claim", "null", "sending"},
      {"doubled", "claim", "null", "doubled"},
      {"gone", "claim", "null", "gone"},
      {"waiting", "release", "not being sent", "waiting"},
      {"sending", "release", "null", "waiting"},
      {"doubled", "release", "null", "waiting"},
      {"gone", "release", "not being sent", "gone"},
      {"waiting", "done", "null", "waiting"},
      {"sending", "done", "null", "gone"},
      {"doubled", "done", "null", "waiting"},
      {"gone", "done", "null", "gone"},
  };
  for (const auto& c : cases) {
    make(c.from);
    std::string answer;
    if (c.op == "put") answer = show(outbox_put(scope, "ana", kId, put_text));
    if (c.op == "take") answer = show(outbox_take(scope, "ana", kId));
    if (c.op == "claim") answer = show(claim());
    if (c.op == "release") answer = show(outbox_release(scope, "ana", kId, new_text));
    if (c.op == "done") answer = show(outbox_done(scope, "ana", kId));
    EXPECT_EQ(answer, c.answer) << c.op << " from " << c.from;
    EXPECT_EQ(state(), c.to) << c.op << " from " << c.from;
    // Matters most from doubled, where an older waiting copy must be replaced by the released
    // text.
    if (c.op == "release" && c.answer == "null") {
      EXPECT_EQ(slurp(waiting()), new_text);
    }
  }
}

TEST_F(Outbox, ClaimIsForTheSignedInOwnerOnly) {
  ASSERT_TRUE(outbox_put(scope, "ana", kId, item(kId)));
  auto before = tree(tmp.path());
  EXPECT_EQ(outbox_claim(scope, "ana", kId, std::string("bob")), Json(nullptr));
  // A failed sign-in is no error for a claim: it gets null, as if there were nothing to send.
  EXPECT_EQ(outbox_claim(scope, "ana", kId, std::unexpected(std::string("signed-out"))), Json(nullptr));
  // Names must match exactly, capitals included.
  EXPECT_EQ(outbox_claim(scope, "ANA", kId, std::string("ana")), Json(nullptr));
  EXPECT_EQ(tree(tmp.path()), before);
  // A user name that cannot be a folder is refused even when nobody is signed in, so that check
  // comes first.
  EXPECT_EQ(outbox_claim(scope, ".ana", kId, std::unexpected(std::string("signed-out"))).error(), "not a person here");
  EXPECT_EQ(claim("x").error(), "not an outbox item");
  EXPECT_EQ(*claim(kId2), Json(nullptr));
  EXPECT_EQ(tree(tmp.path()), before);
}

TEST_F(Outbox, ClaimRepliesTheStoredTextAndStampsTheClaim) {
  const std::string text = "{\n  \"z\": 1,   \"id\": \"" + std::string(kId) + "\"\n}\n";
  ASSERT_TRUE(outbox_put(scope, "ana", kId, text));
  // Makes the waiting file an hour old. Renaming keeps a file's time, so without a fresh stamp the
  // new claim would look long forgotten and the next listing would hand it back.
  set_mtime_ns(waiting(), now_ns() - 3600'000'000'000);
  std::int64_t before = now_ns();
  EXPECT_EQ(*claim(), Json(text));
  std::int64_t stamp = mtime_ns(sending());
  EXPECT_GE(stamp, before - 20'000'000);  // the file system's clock may run a tick behind
  EXPECT_LE(stamp, now_ns());
  // A second claim gets null while the first one holds, which keeps two senders from sending the
  // same item.
  EXPECT_EQ(*claim(), Json(nullptr));
  Json list = outbox_list(scope, "ana");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["state"], "sending");
  // The released text is what the next claim gets.
  ASSERT_TRUE(outbox_release(scope, "ana", kId, item(kId, ", \"tries\": 1")));
  EXPECT_EQ(*claim(), Json(item(kId, ", \"tries\": 1")));
  ASSERT_TRUE(outbox_done(scope, "ana", kId));
  // Done may be repeated: the second call finds no claim and still succeeds.
  ASSERT_TRUE(outbox_done(scope, "ana", kId));
  EXPECT_EQ(state(), "gone");
}

TEST_F(Outbox, AClaimIsForgottenAfterThreeHundredSecondsToTheNanosecond) {
  // One fixed time serves both the stamps and the listing, so the ages are exact however slowly
  // the test runs.
  const std::int64_t now = now_ns();
  put_file(sending(kId), item(kId, ", \"at\": 1"));
  put_file(sending(kId2), item(kId2, ", \"at\": 2"));
  // Sits exactly on the limit and stays claimed; the other item is one nanosecond older and goes
  // back to waiting.
  set_mtime_ns(sending(kId), now - kForgottenClaimNs);
  set_mtime_ns(sending(kId2), now - kForgottenClaimNs - 1);
  Json list = outbox_list(scope, "ana", now);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["state"], "sending");
  EXPECT_EQ(list[1]["state"], "waiting");
  // The files are checked as well, because listing must really move the forgotten claim and not
  // just label it as waiting.
  EXPECT_EQ(state(kId), "sending");
  EXPECT_EQ(state(kId2), "waiting");
  // A claim stamped in the future stays.
  set_mtime_ns(sending(kId), now + 1'000'000'000'000);
  EXPECT_EQ(outbox_list(scope, "ana", now + kForgottenClaimNs * 2)[0]["state"], "sending");
}

TEST_F(Outbox, AForgottenClaimBesideAWaitingCopyIsLeftAlone) {
  const std::int64_t now = now_ns();
  put_file(waiting(), item(kId, ", \"n\": \"w\""));
  put_file(sending(), item(kId, ", \"n\": \"s\""));
  // Old enough to be given back, but a waiting copy already has that name, and moving the claim
  // there would overwrite its text.
  set_mtime_ns(sending(), now - kForgottenClaimNs - 1);
  Json list = outbox_list(scope, "ana", now);
  ASSERT_EQ(list.size(), 2u);
  // A multiset, because neither item has an at and the test does not rely on which is listed
  // first.
  std::multiset<std::string> states = {list[0]["state"], list[1]["state"]};
  EXPECT_EQ(states, (std::multiset<std::string>{"sending", "waiting"}));
  EXPECT_EQ(state(), "doubled");
}

TEST_F(Outbox, ListIsOldestFirstWithItsOwnStateAndSkipsStrays) {
  // The stored state stopped must give way to the one the file name shows.
  put_file(waiting(kId),
           R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","at":20,"state":"stopped","b":{"y":1,"x":2}})");
  put_file(waiting(kId2), R"({"id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","at":10.5})");
  // The id inside does not match the file name, yet the item is listed; that match is asked for on
  // put and release, not here.
  put_file(waiting("11111111-2222-4333-8444-555555555555"), R"({"id":"x","at":"5"})");
  put_file(waiting("21111111-2222-4333-8444-555555555555"), "not json");
  put_file(waiting("31111111-2222-4333-8444-555555555555"), "[1]");
  put_file(folder() / "notes.txt", "{}");
  // A backup, a name with no id and a leftover temporary file all resemble items, and none has
  // exactly an id before its ending.
  put_file(folder() / (std::string(kId) + ".json.bak"), "{}");
  put_file(folder() / ".json", "{}");
  put_file(folder() / ("." + std::string(kId) + ".json.1-0.tmp"), "{}");
  fs::create_directories(folder() / "41111111-2222-4333-8444-555555555555.json");
  Json list = outbox_list(scope, "ana");
  // The order follows at and not the file name: the item with the text 5 comes first, then 10.5,
  // then 20, although the file of the last one would sort first.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].dump(), R"({"at":"5","id":"x","state":"waiting"})");
  EXPECT_EQ(list[1].dump(), R"({"at":10.5,"id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","state":"waiting"})");
  EXPECT_EQ(list[2].dump(),
            R"({"at":20,"b":{"x":2,"y":1},"id":"0f8fad5b-d9cb-469f-a165-70867728950e","state":"waiting"})");
  EXPECT_EQ(outbox_list(scope, ".ana"), Json::array());
  EXPECT_EQ(outbox_list(scope, "bob"), Json::array());
  // The count reads names only: the unparsable item and the folder named like one count, strays do not.
  EXPECT_EQ(outbox_waiting_all(scope), 6u);
}

TEST_F(Outbox, WaitingAllCountsEveryEnvironmentAndPerson) {
  EXPECT_EQ(outbox_waiting_all(scope), 0u);
  EXPECT_EQ(outbox_waiting_all(StoreScope{std::nullopt, ""}), 0u);
  // Two files for one id count as two. With one for bob and one for cy in another environment the
  // total is 4; the stray name and the plain file beside the environments add nothing.
  put_file(folder("ana") / (std::string(kId) + ".json"), "{}");
  put_file(folder("ana") / (std::string(kId) + ".sending"), "{}");
  put_file(folder("bob") / (std::string(kId2) + ".sending"), "{}");
  put_file(folder("cy", "dev") / (std::string(kId2) + ".json"), "{}");
  put_file(folder("cy", "dev") / "stray.json", "{}");
  put_file(data / "outbox" / "file-not-folder", "x");
  EXPECT_EQ(outbox_waiting_all(scope), 4u);
}

TEST_F(Outbox, OperationsWaitForTheLockAndAFailedHolderLeavesItUsable) {
  try {
    // The guard gives the lock back as the exception leaves the block. If it did not, the put
    // below would wait forever.
    std::lock_guard hold(store_lock<OutboxStore>());
    throw std::runtime_error("an operation failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(outbox_put(scope, "ana", kId, item(kId)));
  // Can be released early, which is needed further down before the threads are joined.
  std::unique_lock hold(store_lock<OutboxStore>());
  // The two threads may get the lock in either order; the list has one item before the claim and
  // after it.
  std::thread lister([&] { EXPECT_EQ(outbox_list(scope, "ana").size(), 1u); });
  std::thread claimer([&] { EXPECT_TRUE(claim()->is_string()); });
  // Gives both threads time to reach the lock. The item still waiting afterwards shows that the
  // claim was held back.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(state(), "waiting");
  EXPECT_EQ(outbox_waiting_all(scope), 1u);  // the count takes no lock
  // Must come before the joins, as both threads are waiting for this lock.
  hold.unlock();
  lister.join();
  claimer.join();
  EXPECT_EQ(state(), "sending");
}

// A sender killed at any moment of claim and release never loses the item, and its waiting text is whole.
TEST_F(Outbox, ReleaseSurvivesKillAtAnyPoint) {
  // The texts differ in digit and length, so a cut-off or mixed file matches neither.
  const std::string one = item(kId, ", \"p\": \"" + std::string(30000, '1') + "\"");
  const std::string two = item(kId, ", \"p\": \"" + std::string(50000, '2') + "\"");
  ASSERT_TRUE(outbox_put(scope, "ana", kId, one));
  // Ends after 150 rounds or three seconds, whichever comes first, so a slow disk shortens the
  // test and does not stall it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int round = 1; round <= 150 && std::chrono::steady_clock::now() < deadline; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child has no way out of this loop and ends only when killed, so it does not return
      // into the test runner. It swaps between the two texts, so a release usually has different
      // text to write.
      for (int n = 0;; ++n) {
        (void)claim();
        (void)outbox_release(scope, "ana", kId, n % 2 ? one : two);
      }
    }
    // Spreads the kill over 300 to 15299 microseconds without random numbers: round 1 waits 8219
    // and round 2 waits 1138.
    usleep(static_cast<useconds_t>(300 + (round * 7919) % 15000));
    kill(pid, SIGKILL);
    // Waits until the child is really gone; otherwise it could still be changing files while they
    // are checked.
    waitpid(pid, nullptr, 0);
    std::string now = state();
    ASSERT_NE(now, "gone") << "round " << round;
    // Either name may be missing, but a file that exists must hold one of the two texts in full.
    for (const auto& file : {waiting(), sending()}) {
      if (!fs::exists(file)) continue;
      std::string text = slurp(file);
      ASSERT_TRUE(text == one || text == two) << "round " << round << " size " << text.size();
    }
    // Whatever the kill left, the sender can carry on: a doubled or claimed item goes back to waiting.
    if (now != "waiting") {
      ASSERT_TRUE(outbox_done(scope, "ana", kId));
    }
    // A claim without a waiting copy was removed by the done above, so the item is put in again
    // for the next round.
    if (state() == "gone") {
      ASSERT_TRUE(outbox_put(scope, "ana", kId, one));
    }
    ASSERT_EQ(state(), "waiting") << "round " << round;
  }
}

// ---- Commands ---------------------------------------------------------------------------------------------

class OutboxCommands : public Outbox {
 protected:
  // Registers after the base has been set up. Tests set signed_in later, so the commands have to
  // look it up at each call.
  void SetUp() override {
    Outbox::SetUp();
    register_outbox_commands(table, sources());
  }
  Commands table;
};

TEST_F(OutboxCommands, AnswersThroughTheDispatcher) {
  EXPECT_EQ(run_command(table, "outbox_put", {{"user", "ana"}, {"id", kId}}).error(),
            "invalid args `json` for command `outbox_put`: command outbox_put missing required key json");
  EXPECT_EQ(run_command(table, "outbox_put", {{"user", 1}, {"id", kId}, {"json", item(kId)}}).error(),
            "invalid args `user` for command `outbox_put`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(*run_command(table, "outbox_put", {{"user", "ana"}, {"id", kId}, {"json", item(kId)}}), Json(nullptr));
  EXPECT_EQ(*run_command(table, "outbox_waiting_all", Json::object()), Json(1));
  // Nobody signed in: the claim replies null; an unsafe folder name is refused first.
  EXPECT_EQ(*run_command(table, "outbox_claim", {{"user", "ana"}, {"id", kId}}), Json(nullptr));
  EXPECT_EQ(run_command(table, "outbox_claim", {{"user", "../ana"}, {"id", kId}}).error(), "not a person here");
  signed_in = "ana";
  // The reply is the stored text as one JSON string and not a parsed object.
  EXPECT_EQ(*run_command(table, "outbox_claim", {{"user", "ana"}, {"id", kId}}), Json(item(kId)));
  EXPECT_EQ((*run_command(table, "outbox_list", {{"user", "ana"}}))[0]["state"], "sending");
  EXPECT_EQ(*run_command(table, "outbox_done", {{"user", "ana"}, {"id", kId}}), Json(nullptr));
  // After done there is nothing waiting, so take answers false through the dispatcher as well.
  EXPECT_EQ(*run_command(table, "outbox_take", {{"user", "ana"}, {"id", kId}}), Json(false));
  EXPECT_EQ(*run_command(table, "outbox_list", {{"user", "ana"}}), Json::array());
}

TEST_F(OutboxCommands, TellsThePageThePersonTheClaimAccepts) {
  // With nobody signed in the answer is null, but a sign-in that failed comes back as an error in
  // its own words. The claim treats both alike and answers null.
  EXPECT_EQ(*run_command(table, "outbox_user", Json::object()), Json(nullptr));
  signed_in = fail("could not reach the Kelm sign-in: timed out");
  EXPECT_EQ(run_command(table, "outbox_user", Json::object()).error(), "could not reach the Kelm sign-in: timed out");
  signed_in = "ana";
  ASSERT_EQ(*run_command(table, "outbox_user", Json::object()), Json("ana"));
  // The name it gives is one the claim takes.
  ASSERT_EQ(*run_command(table, "outbox_put", {{"user", "ana"}, {"id", kId}, {"json", item(kId)}}), Json(nullptr));
  EXPECT_EQ(*run_command(table, "outbox_claim", {{"user", "ana"}, {"id", kId}}), Json(item(kId)));
}

}  // namespace
