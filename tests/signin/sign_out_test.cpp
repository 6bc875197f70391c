// Signing out without a network: the order of the steps, which tokens go, which stores each kind of sign-out
// sweeps on an own and a shared computer, and how the website-data clear answers (done, refused, never) with the
// marker that makes the next start finish it.
#include "signin/sign_out.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "servers/server_list.h"
#include "signin/api_client.h"
#include "support/fake_shell.h"
#include "support/memory_keychain.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Drives both kinds of sign-out against temporary folders, an in-memory keychain and a fake shell.
// The injected steps do no work but append a word to the log, so a test can compare the exact
// order in which they were called. What the sign-out code does by itself shows elsewhere: in the
// folders left, the keychain items, the views closed and the website-clear marker. SetUp is also
// called by hand to restore swept folders between table cases, but it does not empty the log.
class SignOut : public ::testing::Test {
 protected:
  void SetUp() override {
    roots.data = tmp.path() / "data";
    roots.cache = tmp.path() / "cache";
    for (auto name : {"outbox", "moments", "caught", "qovi", "trails", "aihelp", "easels", "shelves", "logs"})
      fs::create_directories(*roots.data / name);
    fs::create_directories(*roots.cache / "snapshots");
    fake.shell.set_views({"shell", "tool-production-notes", "pane-production-1", "sealed-moodle", "own-app-crit"});
    steps.roots = [this] { return roots; };
    // Bounds the wait for a website clear, so the case where the shell gives no answer ends after
    // 300 ms.
    steps.clear_wait = std::chrono::milliseconds(300);
    steps.wind_down = [this]() -> rt::Awaitable<void> {
      log.push_back("wind-down");
      co_return;
    };
    steps.close_package_windows = [this] { log.push_back("packages"); };
    steps.close_sealed_panels = [this] { log.push_back("sealed-panels"); };
    // The flag says whether the step must close the views itself, and the log word keeps the two
    // forms apart.
    steps.forget_tool_storage = [this](bool close) { log.push_back(close ? "tools+close" : "tools"); };
    steps.reset_sealed_profiles = [this](bool close) { log.push_back(close ? "sealed+close" : "sealed"); };
    keychain->items["refresh-production"] = "p";
    keychain->items["refresh-box-0123456789ab"] = "b";
    studio.active.set(std::string("tool-production-notes"));
    set_view_as_slot("student");
  }
  // Also drops the production refresh token, so a later everywhere() has nothing to revoke over a
  // network. Call it after SetUp, which puts the token back.
  void set_shared(bool on) {
    keychain->items.erase("refresh-production");
    Settings s;
    s.shared = on;
    studio.settings.set(s);
  }
  Result<void> out() {
    return rt::block_on<Result<void>>([this] { return sign_out(studio, auth, steps); });
  }
  Result<void> everywhere(bool remove_work) {
    return rt::block_on<Result<void>>(
        [this, remove_work] { return sign_out_everywhere(studio, auth, remove_work, steps); });
  }
  // Merges the folder names directly under both roots and ignores plain files. Both roots must
  // still exist, as directory_iterator throws on a missing one.
  std::set<std::string> stores_left() const {
    std::set<std::string> out;
    for (const auto& root : {*roots.data, *roots.cache})
      for (const auto& e : fs::directory_iterator(root))
        if (e.is_directory()) out.insert(e.path().filename().string());
    return out;
  }

  TempDir tmp;
  AppRoots roots;
  ScopedFakeShell fake;
  std::vector<std::string> log;
  SignOutSteps steps;
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  Auth auth{keychain};
  Studio studio;
};

TEST_F(SignOut, OwnComputerForgetsOnlyTheCurrentEnvironment) {
  // The token has an hour left, so its absence afterwards comes from the sign-out and not from
  // expiry.
  auth.tokens.with([](auto& t) { t["production"] = {"a", std::chrono::steady_clock::now() + std::chrono::hours(1)}; });
  ASSERT_TRUE(out());
  EXPECT_EQ(log, (std::vector<std::string>{"wind-down", "packages", "sealed-panels"}));
  EXPECT_FALSE(keychain->items.contains("refresh-production"));
  EXPECT_TRUE(keychain->items.contains("refresh-box-0123456789ab"));
  EXPECT_FALSE(cached_access_token(auth, "production"));
  EXPECT_FALSE(current_view_as());
  // Nine folders under data and "snapshots" under cache: an ordinary sign-out on an own computer
  // removes none of them.
  EXPECT_EQ(stores_left().size(), 10u);
  EXPECT_TRUE(fake.shell.closed_views().empty());
  EXPECT_EQ(fake.shell.clears(), 0);
}

TEST_F(SignOut, SharedComputerSweepsAllWorkAndResetsProfiles) {
  set_shared(true);
  ASSERT_TRUE(out());
  // Here the steps are told to close the views as well. Signing out everywhere passes false
  // instead, and the views are closed through the shell.
  EXPECT_EQ(log, (std::vector<std::string>{"wind-down", "packages", "sealed-panels", "tools+close", "sealed+close"}));
  EXPECT_EQ(stores_left(), (std::set<std::string>{"easels", "shelves", "logs"}));
}

TEST_F(SignOut, EverywhereSweepsByWorkFlagAndSharing) {
  struct Case {
    bool shared, remove_work;
    std::set<std::string> kept;
  };
  // On an own computer without remove_work only "outbox" and "snapshots" go, leaving 8 of 10.
  // Either remove_work or a shared computer brings that down to 3.
  const Case cases[] = {
      {false, false, {"moments", "caught", "qovi", "trails", "aihelp", "easels", "shelves", "logs"}},
      {false, true, {"easels", "shelves", "logs"}},
      {true, false, {"easels", "shelves", "logs"}},
  };
  for (const auto& c : cases) {
    SetUp();
    log.clear();
    // Revocation at a sign-in service is the network test's; here no listed environment holds a token.
    keychain->items.erase("refresh-production");
    set_shared(c.shared);
    auto r = everywhere(c.remove_work);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(stores_left(), c.kept);
    EXPECT_EQ(log, (std::vector<std::string>{"wind-down", "packages", "tools", "sealed"}));
    auto closed = fake.shell.closed_views();
    // Compared as sets, so the order of closing does not matter. The "shell" and "own-app-crit"
    // views stay open.
    EXPECT_EQ(std::set<std::string>(closed.begin(), closed.end()),
              (std::set<std::string>{"tool-production-notes", "pane-production-1", "sealed-moodle"}));
    EXPECT_FALSE(studio.active.get());
    EXPECT_FALSE(website_clear_pending(roots));
  }
}

TEST_F(SignOut, AClearThatNeverAnswersKeepsTheMarkerForTheNextStart) {
  // Sharing matters here: a failed clear leaves a marker on a shared computer, but not on an own
  // one.
  set_shared(true);
  fake.shell.clearing = FakeShell::Clearing::never;
  auto r = everywhere(false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the browser did not finish clearing");
  EXPECT_TRUE(website_clear_pending(roots));
  // The next start finishes it.
  fs::create_directories(*roots.data / "webview" / "cookies");
  // Finishing removes the whole "webview" folder and then nothing is pending, so a further start
  // has no clear to repeat.
  EXPECT_TRUE(finish_pending_website_clear(roots));
  EXPECT_FALSE(fs::exists(*roots.data / "webview"));
  EXPECT_FALSE(website_clear_pending(roots));
}

TEST_F(SignOut, ARefusedClearAnswersItsTextAndAMissingShellIsSaid) {
  set_shared(true);
  fake.shell.clearing = FakeShell::Clearing::fail;
  EXPECT_EQ(everywhere(false).error(), "clearing refused");
  EXPECT_TRUE(website_clear_pending(roots));
  fake.shell.clearing = FakeShell::Clearing::succeed;
  // With no "shell" view there is nothing to run the clear, so this fails although the fake is set
  // to succeed.
  fake.shell.set_views({"pane-production-1"});
  EXPECT_EQ(everywhere(false).error(), "the studio window is missing");
  fake.shell.set_views({"shell"});
  // A repeat after two failures still succeeds, with the stores already swept, and this time the
  // marker goes.
  ASSERT_TRUE(everywhere(false));
  EXPECT_FALSE(website_clear_pending(roots));
}

TEST_F(SignOut, OwnComputerLeavesNoMarkerEvenWhenTheClearFails) {
  set_shared(false);
  fake.shell.clearing = FakeShell::Clearing::fail;
  // The caller still gets the error; only the marker is left out, so the next start will not wipe
  // the browser data of an own computer.
  EXPECT_FALSE(everywhere(true));
  EXPECT_FALSE(website_clear_pending(roots));
}

}  // namespace
