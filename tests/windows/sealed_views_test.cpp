/*
 * Checks the rules that keep sealed views apart from the rest of the program: which addresses they
 * may load, where their data lives, what they report and how their stores are removed. Guards
 * judge an address and may hand refused web addresses to the system opener, which the fake shell
 * records. panel_webview_attributes turns the inputs of a view into its settings, including the
 * store name and the callback for committed pages. The shell is a process-wide pointer, so each
 * test that needs one installs its own fake and takes it away again.
 */
#include "windows/sealed_views.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "app/command_table.h"
#include "app/setup.h"
#include "platform/crypto.h"
#include "support/app_home.h"
#include "support/call_command.h"
#include "support/fake_shell.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// The text must parse, since the result is dereferenced without a check.
url::Url parsed(const char* text) {
  return *url::parse(text);
}

// A plain web address is http or https in either letter case, without a user name or password. The
// built-in host matches itself and its subdomains under different schemes; the match respects
// label boundaries, so notcampus.kelmhub.in is a different host, and the parent kelmhub.in is not
// covered.
TEST(Addresses, PlainWebAndTheBuiltinHost) {
  for (auto a : {"https://a.example.org/x", "HTTPS://a.example.org/", "http://a.example.org:8080/"})
    EXPECT_TRUE(is_plain_web_url(parsed(a))) << a;
  for (auto a : {"https://u@a.example.org/", "https://:p@a.example.org/", "file:///etc/passwd", "about:blank",
                 "ftp://a.example.org/", "data:text/html,x"})
    EXPECT_FALSE(is_plain_web_url(parsed(a))) << a;
  for (auto a : {"https://campus.kelmhub.in/", "http://X.Campus.KelmHub.in/a", "ftp://campus.kelmhub.in/"})
    EXPECT_TRUE(is_builtin_sealed_host(parsed(a))) << a;
  for (auto a : {"https://notcampus.kelmhub.in/", "https://kelmhub.in/", "about:blank"})
    EXPECT_FALSE(is_builtin_sealed_host(parsed(a))) << a;
}

// The same three values give the same id again, so a person finds their data when a view is
// reopened, and changing one of them gives another store. The store name is the id in lower-case
// hex under a fixed prefix.
TEST(Stores, OnePerPersonSystemAndEnvironment) {
  auto a = sealed_data_store_id("production", "ana", "lab");
  EXPECT_EQ(a, sealed_data_store_id("production", "ana", "lab"));
  EXPECT_NE(a, sealed_data_store_id("production", "ben", "lab"));
  EXPECT_NE(a, sealed_data_store_id("production", "ana", "lib"));
  EXPECT_NE(a, sealed_data_store_id("box-1", "ana", "lab"));
  SealedViewInputs in{"sealed-production-lab",
                      "lab",
                      "production",
                      "ana",
                      parsed("https://lab.example.org/"),
                      false,
                      std::nullopt,
                      true};
  auto kept = panel_webview_attributes(in);
  EXPECT_FALSE(kept.ephemeral);
  EXPECT_EQ(kept.store, "sealed-stores/" + crypto::hex_lower(a.data(), a.size()));
  EXPECT_TRUE(kept.refuse_downloads);
  EXPECT_TRUE(kept.new_window);
  // A shared view keeps nothing: it is ephemeral and has no store name at all.
  in.shared = true;
  auto shared = panel_webview_attributes(in);
  EXPECT_TRUE(shared.ephemeral);
  EXPECT_TRUE(shared.store.empty());
}

TEST(Guards, Sealed) {
  ScopedFakeShell fake;
  // Covers the domain itself and its subdomains. evil-uni.ac.in ends in the same letters but not
  // after a dot, so it is refused.
  std::optional<std::string> domain = "uni.ac.in";
  struct Case {
    const char* address;
    bool allow;
    bool opened;
  } cases[] = {
      {"https://lab.uni.ac.in/x", true, false},
      {"https://uni.ac.in/", true, false},
      {"https://evil-uni.ac.in/", false, true},
      {"https://campus.kelmhub.in/", false, true},
      {"about:blank", false, false},
      {"data:text/html,x", false, false},
      // Refused addresses that are not plain web addresses never reach the system opener.
      {"file:///etc/passwd", false, false},
      {"https://user:pw@other.example.org/", false, false},
      {"mailto:a@uni.ac.in", false, false},
  };
  for (auto& c : cases) {
    fake.shell.clear();
    auto v = sealed_navigation_guard(domain, c.address);
    EXPECT_EQ(v.allow, c.allow) << c.address;
    // The follow-up is empty when there is nothing to open, and calling an empty std::function
    // throws.
    if (v.then) v.then();
    EXPECT_EQ(fake.shell.opened().size(), c.opened ? 1u : 0u) << c.address;
    // The guard also judges frames inside the page and judges a main-frame page twice: it never reports.
    EXPECT_EQ(fake.shell.count("sealed-at"), 0u) << c.address;
  }
  // Without a domain an ordinary web address is allowed wherever it leads.
  EXPECT_TRUE(sealed_navigation_guard(std::nullopt, "https://anything.example.com/").allow);
}

// Five commits give two reports. The repeated /a is dropped, about:blank is not reported, and the
// upper-case HTTPS form of /b counts as the same address as the one before it. The last reported
// address belongs to one set of attributes, which is why fresh attributes report /b again and
// bring the total to three.
TEST(Guards, ASealedViewReportsEachMainFrameAddressOnce) {
  ScopedFakeShell fake;
  SealedViewInputs in{"sealed-production-lab", "lab", "production", "ana", parsed("https://lab.example.org/"),
                      false, std::nullopt, true};
  auto spec = panel_webview_attributes(in);
  ASSERT_TRUE(spec.on_committed);
  for (const char* committed : {"https://lab.example.org/a", "https://lab.example.org/a", "about:blank",
                                "https://lab.example.org/b", "HTTPS://lab.example.org/b"})
    spec.on_committed(committed);
  auto emits = fake.shell.emits();
  ASSERT_EQ(emits.size(), 2u);
  EXPECT_EQ(emits[0].target, "shell");
  EXPECT_EQ(emits[0].event, "sealed-at");
  EXPECT_EQ(emits[0].payload, Json::array({"lab", "https://lab.example.org/a"}));
  EXPECT_EQ(emits[1].payload, Json::array({"lab", "https://lab.example.org/b"}));
  // A view made again starts afresh; a view that does not report has nothing to call.
  panel_webview_attributes(in).on_committed("https://lab.example.org/b");
  EXPECT_EQ(fake.shell.count("sealed-at"), 3u);
  in.report = false;
  EXPECT_FALSE(panel_webview_attributes(in).on_committed);
}

// The page guard returns its verdict with a follow-up for the caller to run, while the app guard
// returns a plain bool and opens refused web addresses itself. Its refusal of the kelmtool address
// opens nothing, so two entries are expected from three refusals.
TEST(Guards, PageAndApp) {
  ScopedFakeShell fake;
  EXPECT_TRUE(panel_page_navigation_guard("h.example.org", "https://h.example.org/2").allow);
  EXPECT_TRUE(panel_page_navigation_guard("h.example.org", "http://a.h.example.org/").allow);
  auto other = panel_page_navigation_guard("h.example.org", "https://xh.example.org/");
  EXPECT_FALSE(other.allow);
  ASSERT_TRUE(other.then);
  other.then();
  EXPECT_EQ(fake.shell.opened(), std::vector<std::string>{"https://xh.example.org/"});
  EXPECT_FALSE(panel_page_navigation_guard("h.example.org", "file:///x").allow);
  for (auto a :
       {"kelmapp://localhost/index.html?own=wall", "data:text/html,x", "blob:kelmapp://localhost/1", "about:blank"})
    EXPECT_TRUE(panel_app_navigation_guard(a)) << a;
  fake.shell.clear();
  EXPECT_FALSE(panel_app_navigation_guard("https://example.org/"));
  EXPECT_FALSE(panel_app_navigation_guard("http://localhost:8080/"));
  EXPECT_FALSE(panel_app_navigation_guard("kelmtool://localhost/x/"));
  EXPECT_EQ(fake.shell.opened(), (std::vector<std::string>{"https://example.org/", "http://localhost:8080/"}));
  fake.shell.clear();
  refuse_new_window("https://example.org/n");
  refuse_new_window("javascript:alert(1)");
  EXPECT_EQ(fake.shell.opened(), std::vector<std::string>{"https://example.org/n"});
}

// A shell whose stores are names; removing the first store lets a new sealed view make the second again.
struct StoreShell : FakeShell {
  std::vector<std::string> stores, removed;
  std::function<void()> while_removing;
  // Where each wait for the main thread was made: on a runtime worker it holds that worker for up to 5 s.
  std::atomic<int> waits_on_runtime_workers{0}, waits{0};
  // Called from other threads than the test's own, hence the atomic counters.
  bool post_and_wait(std::function<void()> work, std::chrono::milliseconds limit) override {
    ++waits;
    if (rt::Runtime::shared().tasks().running_in_this_thread()) ++waits_on_runtime_workers;
    return FakeShell::post_and_wait(std::move(work), limit);
  }
  std::vector<std::string> data_stores(const std::string&) override { return stores; }
  std::expected<void, std::string> remove_data_store(const std::string& name) override {
    removed.push_back(name);
    // The hook is emptied before it runs, so it fires during the first removal and not again.
    if (auto f = std::exchange(while_removing, nullptr)) f();
    return {};
  }
};

// Store b is made again while store a is being removed, so the first pass must skip b although it
// was listed at the start. The fake's list does not shrink, so the second pass sees both names
// again and, with nothing made meanwhile, removes both.
TEST(Stores, ARemovalLeavesAStoreMadeAgainMeanwhile) {
  StoreShell fake;
  set_shell(&fake);
  SealedViewInputs a{"sealed-production-a", "a", "production", "ana", parsed("https://a.example.org/"), false,
                     std::nullopt,          true};
  SealedViewInputs b = a;
  b.id = "b";
  std::string store_a = panel_webview_attributes(a).store, store_b = panel_webview_attributes(b).store;
  fake.stores = {store_a, store_b};
  fake.while_removing = [&] { (void)panel_webview_attributes(b); };  // sealed_open made b again
  rt::block_on<void>([] { return remove_data_stores(); });
  EXPECT_EQ(fake.removed, std::vector<std::string>{store_a});
  fake.removed.clear();
  rt::block_on<void>([] { return remove_data_stores(); });
  EXPECT_EQ(fake.removed, (std::vector<std::string>{store_a, store_b})) << "a later removal takes it";
  EXPECT_EQ(fake.waits, 6);
  // Removal has to wait for the main thread away from the runtime workers, or other tasks would
  // stall behind it.
  EXPECT_EQ(fake.waits_on_runtime_workers, 0);
  // The fake lives on this stack frame, so the global pointer must be cleared before it goes.
  set_shell(nullptr);
}

// Each row passes the checks of the rows before it and fails at the next one: id, parsing, plain
// web address, built-in host. The last row has nothing wrong with its arguments and so reaches the
// sign-in check, which fails because the state was cleared and nobody signed in.
TEST(Commands, SealedOpenChecksInOrder) {
  AppHome home;
  states().clear();
  setup_core_state();
  ScopedFakeShell fake;
  struct Case {
    Json args;
    std::string error;
  } cases[] = {
      {{{"id", "-lab"}, {"url", "https://a.example.org/"}}, "not a system"},
      {{{"id", "lab"}, {"url", "::"}}, "not an address"},
      {{{"id", "lab"}, {"url", "ftp://a.example.org/"}}, "only web addresses (http or https) open in a sealed pane"},
      {{{"id", "lab"}, {"url", "https://u:p@a.example.org/"}},
       "only web addresses (http or https) open in a sealed pane"},
      {{{"id", "lab"}, {"url", "https://campus.kelmhub.in/"}},
       "this address opens in the browser only, never in a sealed pane"},
      {{{"id", "lab"}, {"url", "HTTPS://a.example.org/"}}, "signed-out"},
  };
  for (auto& c : cases) EXPECT_EQ(call_command(command_table(), "sealed_open", c.args).error(), c.error) << c.args;
  // Closing a system that has no open view is not an error: the answer is null and no view is
  // closed.
  EXPECT_EQ(call_command(command_table(), "sealed_close", {{"id", "lab"}}), Answer(OrderedJson(nullptr)));
  EXPECT_TRUE(fake.shell.closed_views().empty());
  states().clear();
}

}  // namespace
