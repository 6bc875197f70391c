// The studio's real wiring: the table's commands and their kinds, each sign-out step doing the work of the module
// it stands for (not a leftover of an earlier step), and a shared computer's sign-out through the table taking the
// sealed systems' website data with it.
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "library/library_state.h"
#include "signin/signin.h"
#include "support/app_home.h"
#include "support/call_command.h"
#include "support/fake_shell.h"
#include "support/memory_keychain.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// A shell with website data stores that a test names; removals are kept (they come from the runtime's threads).
struct StoreShell : FakeShell {
  // The slash is added before comparing, so "sealed-stores" matches "sealed-stores/0a1b" but would
  // not match a store under "sealed-stores-old".
  std::vector<std::string> data_stores(const std::string& prefix) override {
    std::lock_guard l(m);
    std::vector<std::string> out;
    for (const auto& s : stores)
      if (s.starts_with(prefix + "/")) out.push_back(s);
    return out;
  }
  // Takes the store off the list and records the name in one locked step. A name that is not
  // listed is recorded as well, and the answer is success either way.
  std::expected<void, std::string> remove_data_store(const std::string& name) override {
    std::lock_guard l(m);
    std::erase(stores, name);
    removed.push_back(name);
    return {};
  }
  // Returns a copy made under the lock, because a test polls this while another thread may still
  // be adding names.
  std::vector<std::string> removed_stores() const {
    std::lock_guard l(m);
    return removed;
  }
  // Places all the views in the "studio" window; any other window reports none.
  std::vector<std::string> window_view_labels(const std::string& window) override {
    return window == "studio" ? view_labels() : std::vector<std::string>{};
  }
  // Mutable so that the const reader above can lock it.
  mutable std::mutex m;
  // One sealed store and one tool store, so that a test can tell removing the right one from
  // removing everything.
  std::vector<std::string> stores{"sealed-stores/0a1b", "tool-profiles/keep"};
  std::vector<std::string> removed;
};

// Waits for work that the step leaves running on another thread; false after a generous limit.
template <class F>
bool eventually(F done) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    if (done()) return true;
  // A last look after the deadline catches work that finished during the final sleep.
  return done();
}

// The same label is given to the shell as an open view and to the package list as a tool's window,
// which is how the close steps are seen to connect the two.
constexpr auto kPackageView = "tool-notes-pkg-1";

// Sets up a studio with open panels, open views and leftover profile folders, then lets each test
// run one sign-out step against it. The steps object is built with the other members, before SetUp
// installs the shell.
class Wiring : public ::testing::Test {
 protected:
  void SetUp() override {
    set_shell(&shell);
    shell.set_windows({"studio", "own-sealed-lab", "own-app-crit-x"});
    shell.set_views({"shell", "sealed-lab", kPackageView, "tool-production-notes"});
    // Of the two views whose labels begin with "tool-", just this one is entered as a package
    // window. The other, "tool-production-notes", shows that a step goes by the package list and
    // not by the prefix.
    packages->windows.with([](auto& w) { w[kPackageView].tool_id = "notes"; });
    states().manage(packages);
    for (auto folder : {"library-profiles", "sealed-profiles"}) {
      // Each profile folder gets a subfolder with a file in it, so removing it has to be
      // recursive.
      fs::create_directories(data() / folder / "a");
      std::ofstream(data() / folder / "a" / "cookies") << "the person before";
    }
  }
  // Runs before the members are destroyed, so the global shell pointer is reset while the shell
  // still exists.
  void TearDown() override {
    states().clear();
    set_shell(nullptr);
  }
  fs::path data() const { return home.root() / "data" / "org.kelmhub.studio"; }
  // Waits for the folder to disappear, since a step may return before its deletion has finished.
  bool gone(const char* folder) const {
    return eventually([&] { return !fs::exists(data() / folder); });
  }
  std::vector<std::string> open_windows() { return shell.window_labels(); }

  AppHome home;
  StoreShell shell;
  std::shared_ptr<Packages> packages = std::make_shared<Packages>();
  SignOutSteps steps = studio_sign_out_steps();
};

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The kind is part of the contract: a quick command answers before the call returns, while a task
// reads its arguments on another thread.
TEST(CommandTable, RegistersEachCommandWithItsKind) {
  struct Case {
    const char* name;
    CommandKind kind;
  };
  for (auto [name, kind] : {
           Case{"sign_out", CommandKind::task},
           Case{"sign_out_everywhere", CommandKind::task},
           Case{"open_url", CommandKind::quick},
           Case{"window_close", CommandKind::quick},
           Case{"window_close_pending", CommandKind::quick},
           Case{"window_destroy", CommandKind::quick},
           Case{"set_language", CommandKind::quick},
           Case{"studio_state", CommandKind::quick},
           Case{"easel_save", CommandKind::task},
       })
    EXPECT_EQ(command_table().kind(name), kind) << name;
}

TEST_F(Wiring, WindDownClosesThePanelWindowsAndTheSealedViews) {
  // The step is a coroutine; block_on runs it to its end before the checks look at the shell.
  rt::block_on<void>([this] { return steps.wind_down(); });
  EXPECT_FALSE(has(open_windows(), "own-sealed-lab"));
  EXPECT_TRUE(has(shell.closed_views(), "sealed-lab"));
}

TEST_F(Wiring, ClosePackageWindowsClosesTheToolsViewsAndForgetsThem) {
  steps.close_package_windows();
  // Comparing the whole list also proves that "tool-production-notes" was left open.
  EXPECT_EQ(shell.closed_views(), std::vector<std::string>{kPackageView});
  EXPECT_TRUE(packages->windows.with([](auto& w) { return w.empty(); }));
}

TEST_F(Wiring, CloseSealedPanelsAsksEveryPanelWindowToCloseAndClosesTheSealedViews) {
  steps.close_sealed_panels();
  // The order is checked along with the names, and the absence of "studio" shows that the main
  // window is not taken for a panel.
  EXPECT_EQ(shell.closed_windows(), (std::vector<std::string>{"own-sealed-lab", "own-app-crit-x"}));
  EXPECT_EQ(shell.closed_views(), std::vector<std::string>{"sealed-lab"});
}

TEST_F(Wiring, ForgetToolStorageRemovesTheToolProfilesAndClosesTheirViewsWhenAsked) {
  // With false the profiles go but the views stay open. The list checked after the second call
  // therefore comes from that call alone.
  steps.forget_tool_storage(false);
  EXPECT_TRUE(gone("library-profiles"));
  EXPECT_TRUE(shell.closed_views().empty());
  steps.forget_tool_storage(true);
  EXPECT_EQ(shell.closed_views(), std::vector<std::string>{kPackageView});
  EXPECT_TRUE(fs::exists(data() / "sealed-profiles")) << "only the tools' profiles";
}

TEST_F(Wiring, ResetSealedProfilesRemovesTheSealedStoresAndTheirFolder) {
  steps.reset_sealed_profiles(false);
  // Equality with a one-element list also shows that "tool-profiles/keep" was not removed.
  EXPECT_TRUE(eventually([&] { return shell.removed_stores() == std::vector<std::string>{"sealed-stores/0a1b"}; }))
      << "the sealed systems' cookies stay for the next person";
  EXPECT_TRUE(gone("sealed-profiles"));
  EXPECT_TRUE(shell.closed_windows().empty()) << "no window without the invoking view";
  EXPECT_TRUE(fs::exists(data() / "library-profiles"));
}

TEST_F(Wiring, ResetSealedProfilesWithTheViewClosesTheSealedWindowsFirst) {
  steps.reset_sealed_profiles(true);
  EXPECT_TRUE(has(shell.closed_windows(), "own-sealed-lab"));
  EXPECT_TRUE(has(shell.closed_views(), "sealed-lab"));
  EXPECT_TRUE(eventually([&] { return has(shell.removed_stores(), "sealed-stores/0a1b"); }));
}

// The whole command as a shared computer's sign-out calls it: the next person finds no sealed system signed in.
TEST_F(Wiring, SignOutEverywhereThroughTheTableLeavesNoSealedWebsiteData) {
  auto studio = std::make_shared<Studio>();
  Settings s;
  s.shared = true;
  studio->settings.set(s);
  states().manage(studio);
  states().manage(std::make_shared<Auth>(std::make_shared<MemoryKeychain>()));
  // Leaves no panel window open, so the sealed store has to be removed without one to close.
  shell.set_windows({"studio"});
  auto answer = call_command(command_table(), "sign_out_everywhere", Json{{"removeWork", true}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(eventually([&] { return has(shell.removed_stores(), "sealed-stores/0a1b"); }));
  // Checked after the wait above, when the removal of stores has demonstrably begun.
  EXPECT_FALSE(has(shell.removed_stores(), "tool-profiles/keep"));
  EXPECT_TRUE(gone("sealed-profiles"));
  EXPECT_TRUE(gone("library-profiles"));
}

}  // namespace
