/*
 * Checks the rules for Library tools without a server: which versions and ids count, what a
 * listing answer does to its cache, when an open view is reused or closed, and whose stored name
 * is believed. Server answers are passed in directly as Json or as an error text. Tests that touch
 * disk make an AppHome first and then compare files under library_dir, while the window and
 * question tests fill a Packages by hand and look at what is left in it. Each test builds its own
 * state, so they can run in any order.
 */
#include "library/library_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/files.h"
#include "library/open_package.h"
#include "support/app_home.h"
#include "support/fake_shell.h"
#include "support/memory_keychain.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

const Json kPackage = {{"version", "1.2.0"}, {"url", "https://u/p"}, {"sha256", "ab"}, {"signature", "c2ln"}};

std::string read(const std::filesystem::path& p) {
  return read_whole_file(p).value_or("<none>");
}

TEST(ToolVersion, ParsesThreeUnsignedParts) {
  struct Case {
    std::string text;
    bool ok;
  };
  // Each part must fit in 64 unsigned bits: 18446744073709551615 is the largest such number and
  // passes, one more is refused. A leading plus is accepted; a minus, an empty part or any count
  // other than three parts is not.
  for (const Case& c : {Case{"1.4.0", true}, Case{"+1.+2.3", true}, Case{"18446744073709551615.0.0", true},
                        Case{"18446744073709551616.0.0", false}, Case{"1.2", false}, Case{"1.2.3.4", false},
                        Case{"1.-2.3", false}, Case{"1..3", false}, Case{"a.b.c", false}, Case{"", false}})
    EXPECT_EQ(parse_tool_version(c.text).has_value(), c.ok) << c.text;
}

// Parts compare as numbers, so 1.10.0 is newer than 1.9.9 although it would sort before it as
// text. An equal version is not older, and the recorded version only moves up while the stored one
// parses.
TEST(ToolVersion, OlderVersionRuleAndRecordingRun) {
  AppHome home;
  record_version_run("production", "kit", "1.10.0");
  EXPECT_TRUE(listing_is_older("production", "kit", "1.9.9"));
  EXPECT_FALSE(listing_is_older("production", "kit", "1.10.0"));
  record_version_run("production", "kit", "1.9.0");  // older: nothing written
  EXPECT_EQ(read_versions_seen("production").at("kit"), "1.10.0");
  record_version_run("production", "kit", "2.0.0");
  EXPECT_EQ(read_versions_seen("production").at("kit"), "2.0.0");
  // A stored entry that does not parse never refuses and is replaced.
  auto path = *library_dir("production") / "versions.json";
  // "1.2" has two parts and so does not parse. The temporary stream closes at the end of the
  // statement, so the text is on disk before the next line reads it.
  std::ofstream(path) << R"({"kit":"1.2"})";
  EXPECT_FALSE(listing_is_older("production", "kit", "0.0.1"));
  record_version_run("production", "kit", "0.0.1");
  EXPECT_EQ(read(path), R"({"kit":"0.0.1"})");
  // A file that is not JSON reads as no versions seen at all, not as an error.
  std::ofstream(path) << "{damaged";
  EXPECT_TRUE(read_versions_seen("production").empty());
}

TEST(Listing, AnswersAreReadAndCachedAsTheRulesSay) {
  AppHome home;
  auto cache = *library_dir("production") / "kit.listing.json";
  // Two entries share the id "kit"; the first one wins, so the answer is 1.2.0 and not 9.9.9.
  Json two{{"items", {{{"id", "kit"}, {"package", kPackage}}, {{"id", "kit"}, {"package", {{"version", "9.9.9"}}}}}}};
  auto first = listing_from_answer("production", "kit", two);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<PkgRef>(*first).version, "1.2.0");
  // The exact text is compared, so the key order and the lack of spaces are part of the check.
  EXPECT_EQ(read(cache), R"({"version":"1.2.0","url":"https://u/p","sha256":"ab","signature":"c2ln"})");

  // Unreachable: the cached entry; a Library error or signed-out: passed through without the cache.
  auto offline =
      listing_from_answer("production", "kit", std::unexpected(std::string("could not reach the Kelm gateway")));
  ASSERT_TRUE(offline);
  EXPECT_EQ(std::get<PkgRef>(*offline).url, "https://u/p");
  EXPECT_EQ(listing_from_answer("production", "kit", std::unexpected(std::string("[lib-busy] wait (503)"))).error(),
            "[lib-busy] wait (503)");
  EXPECT_EQ(listing_from_answer("production", "kit", std::unexpected(std::string("signed-out"))).error(), "signed-out");

  // Not listed (no items array, a package whose signature is a number): the cache goes.
  Json bad_sig = kPackage;
  // One field of the wrong type is enough to make the whole entry count as not listed.
  bad_sig["signature"] = 3;
  for (const Json& answer : {Json{{"items", "x"}}, Json{{"items", {{{"id", "kit"}, {"package", bad_sig}}}}}}) {
    // Written anew for each answer, because the previous pass removed the file and the check below
    // would then prove nothing.
    std::ofstream(cache) << kPackage.dump();
    auto r = listing_from_answer("production", "kit", answer);
    ASSERT_TRUE(r);
    EXPECT_TRUE(std::holds_alternative<NotListed>(*r));
    EXPECT_FALSE(std::filesystem::exists(cache));
  }
  // The loop left no cache, so an unreachable server has nothing to fall back on and the error
  // becomes kLibOffline.
  EXPECT_EQ(listing_from_answer("production", "kit", std::unexpected(std::string("could not reach"))).error(),
            kLibOffline);
}

TEST(PackagesState, ClosingOneToolLeavesTheOthersAndTheirQuestions) {
  ScopedFakeShell fake;
  // The try-c view gets no window record below, and the lessons view shares the label prefix
  // without being a package view.
  fake.shell.set_views(
      {"shell", "tool-production-pkg-a", "tool-production-pkg-b", "tool-production-try-c", "tool-production-lessons"});
  Packages p;
  auto pkg = std::make_shared<const ToolPackage>();
  p.windows.with([&](auto& w) {
    w["tool-production-pkg-a"] = {"a", "", "|", pkg, false};
    w["tool-production-pkg-b"] = {"b", "", "|", pkg, false};
  });
  auto sa = std::make_shared<QuestionSignal>(), sb = std::make_shared<QuestionSignal>();
  p.questions.with([&](auto& q) {
    q.emplace(1, OpenQuestion("tool-production-pkg-a", sa));
    q.emplace(2, OpenQuestion("tool-production-pkg-b", sb));
  });
  // Closing "a" has to do both things: drop its window record and finish its open question, while
  // "b" keeps both.
  close_package_windows(&fake.shell, p, "a");
  EXPECT_TRUE(sa->finished());
  EXPECT_FALSE(sb->finished());
  EXPECT_EQ(p.windows.get().count("tool-production-pkg-a"), 0u);
  EXPECT_EQ(p.windows.get().count("tool-production-pkg-b"), 1u);
  // All tools: also the package view without a record, never another child view.
  close_package_windows(&fake.shell, p, std::nullopt);
  EXPECT_TRUE(sb->finished());
  EXPECT_TRUE(p.windows.get().empty());
  EXPECT_EQ(fake.shell.view_labels(), (std::vector<std::string>{"shell", "tool-production-lessons"}));
}

TEST(PackagesState, AViewIsReusedOnlyWhileItsRecordHoldsTheListedVersion) {
  Packages p;
  auto v1 = std::make_shared<ToolPackage>();
  v1->version = "1.0.0";
  p.windows.with([&](auto& w) { w["tool-e-try-a"] = {"a", "hi", "|", v1, true}; });
  auto same = reusable_window(p, "tool-e-try-a", "1.0.0");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->language, "hi");
  // The record exists but holds 1.0.0, so a listing that has moved to 1.0.1 cannot reuse the view;
  // the next line has no record at all.
  EXPECT_FALSE(reusable_window(p, "tool-e-try-a", "1.0.1"));
  EXPECT_FALSE(reusable_window(p, "tool-e-try-b", "1.0.0"));
  // A trial ended while an opening looks: the opening sees the view either there or gone, and never fails.
  std::atomic<bool> stop{false};
  // Erasing and putting back are two separate locked steps, so a lookup can fall into the gap
  // between them.
  std::thread ender([&] {
    while (!stop) {
      p.windows.with([&](auto& w) { w.erase("tool-e-try-a"); });
      p.windows.with([&](auto& w) { w["tool-e-try-a"] = {"a", "hi", "|", v1, true}; });
    }
  });
  int found = 0;
  // How many lookups miss depends on timing, so only at least one hit is required.
  for (int i = 0; i < 20000; ++i) found += reusable_window(p, "tool-e-try-a", "1.0.0") ? 1 : 0;
  // The thread loops until it sees this flag, so it must be set before the join or the join would
  // never return.
  stop = true;
  ender.join();
  EXPECT_GT(found, 0);
}

TEST(PackagesState, LibraryAnswerEndsOnlyItsOwnQuestion) {
  Packages p;
  auto s1 = std::make_shared<QuestionSignal>(), s2 = std::make_shared<QuestionSignal>();
  p.questions.with([&](auto& q) {
    q.emplace(1, OpenQuestion("tool-e-pkg-a", s1));
    q.emplace(2, OpenQuestion("tool-e-pkg-b", s2));
  });
  // No question has the number 99, so nothing changes; answering 1 finishes that signal and
  // removes its entry, which leaves one.
  library_answer(p, 99);
  EXPECT_FALSE(s1->finished());
  library_answer(p, 1);
  EXPECT_TRUE(s1->finished());
  EXPECT_FALSE(s2->finished());
  EXPECT_EQ(p.questions.with([](auto& q) { return q.size(); }), 1u);
}

TEST(OpenPackage, TheToolIdRule) {
  for (std::string ok : std::vector<std::string>{"a", "draw-kit", std::string(40, 'k')})
    EXPECT_TRUE(is_tool_id(ok)) << ok;
  // Besides length, capitals, underscores and misplaced hyphens, the last two ids are refused:
  // they contain "pkg-" and "try-", the marks that view labels such as tool-e-pkg-a put before the
  // tool id.
  for (std::string bad : std::vector<std::string>{"", std::string(41, 'k'), "-kit", "kit-", "draw--kit", "Draw",
                                                  "my_kit", "kitpkg-x", "retry-it"})
    EXPECT_FALSE(is_tool_id(bad)) << bad;
}

TEST(OpenPackage, LookAndViewAddress) {
  auto look = tool_look(std::string("fr"), std::string("Dark"), Json(2.0), "hi");
  EXPECT_EQ(look.language, "hi");
  EXPECT_FALSE(look.theme);
  EXPECT_EQ(look.scale, "2.00");
  // The look joins theme and scale with a bar. "Dark" with a capital is not a theme, so its side
  // stays empty and 2.0 is written with two decimals.
  EXPECT_EQ(look.look(), "|2.00");
  EXPECT_FALSE(tool_look({}, {}, Json(2.01), "").scale);
  EXPECT_FALSE(tool_look({}, {}, Json(0.79), "").scale);
  EXPECT_FALSE(tool_look({}, {}, Json("1.5"), "").scale);
  auto trial = tool_look(std::string("en"), std::string("dark"), Json(1.25), "");
  // The keep value is written even when off, while shared and trial appear only when set, and an
  // absent language, theme or scale is left out.
  EXPECT_EQ(tool_view_address("sketcher", trial, false, false, true),
            "kelmtool://localhost/sketcher/index.html?lang=en&keep=0&trial=1&theme=dark&scale=1.25");
  EXPECT_EQ(tool_view_address("kit", tool_look({}, {}, {}, ""), true, false, false),
            "kelmtool://localhost/kit/index.html?shared=1&keep=0");
  EXPECT_EQ(tool_look({}, {}, {}, "").look(), "|");
}

// The same three inputs give the same 32 characters again, and changing any one of them gives a
// different identifier.
TEST(OpenPackage, StoreIdentifierBelongsToPersonEnvironmentAndTool) {
  std::string id = tool_store_id("production", "asha", "kit");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id, tool_store_id("production", "asha", "kit"));
  EXPECT_NE(id, tool_store_id("production", "ravi", "kit"));
  EXPECT_NE(id, tool_store_id("box-1", "asha", "kit"));
  EXPECT_NE(id, tool_store_id("production", "asha", "kit2"));
}

TEST(OpenPackage, NavigationStaysInsideTheToolsOwnPath) {
  struct Case {
    std::string address;
    bool allowed;
  };
  // "kit2" begins with "kit", so a bare prefix comparison would let it through; a user name or
  // another host in the address is refused as well.
  for (const Case& c :
       {Case{"kelmtool://localhost/kit/other.html?x=1", true}, Case{"about:blank", true},
        Case{"kelmtool://localhost/kit2/index.html", false}, Case{"kelmtool://localhost/other/index.html", false},
        Case{"https://kelmhub.in/kit/", false}, Case{"kelmtool://me@localhost/kit/index.html", false},
        Case{"kelmtool://elsewhere/kit/index.html", false}, Case{"about:srcdoc", false}})
    EXPECT_EQ(package_nav_allowed(c.address, "kit"), c.allowed) << c.address;
}

TEST(OpenPackage, UsableVersions) {
  EXPECT_TRUE(is_usable_version("1.4.0"));
  for (std::string bad : std::vector<std::string>{"", ".", "..", "1.4", "1.4.0/x", std::string(201, '1')})
    EXPECT_FALSE(is_usable_version(bad)) << bad;
}

TEST(OpenPackage, ABadIdAnswersAtOnceEvenWhileAnotherOpeningHoldsTheLock) {
  Packages p;
  // The test holds the lock during the whole call. If the id were checked after waiting for the
  // lock, block_on would never return, since nothing else unlocks it.
  ASSERT_TRUE(p.open_lock.try_lock_now());
  Studio studio;
  Auth auth(nullptr);
  auto r = rt::block_on<Result<void>>([&] {
    return open_library_package(studio, auth, p, OpenRequest{"Draw", false, {}, {}, {}});
  });
  EXPECT_EQ(r.error(), kNotALibraryTool);
  p.open_lock.unlock();
}

TEST(OpenPackage, TheStoredPersonCountsOnlyForTheSignInThatWroteIt) {
  AppHome home;
  auto keychain = std::make_shared<MemoryKeychain>();
  Auth auth(keychain);
  keychain->items["refresh-production"] = "token-of-asha";
  // The name is tied to the refresh token in the keychain at this moment, so the token has to be
  // set first.
  remember_person(auth, "production", "asha");
  EXPECT_EQ(stored_person(auth, "production"), "asha");
  // Another person signed in on this computer since: the name left behind is not theirs.
  keychain->items["refresh-production"] = "token-of-ravi";
  EXPECT_FALSE(stored_person(auth, "production"));
  keychain->items.clear();
  EXPECT_FALSE(stored_person(auth, "production"));
  // A name without a binding (an earlier version's file) is not trusted either.
  keychain->items["refresh-production"] = "token-of-asha";
  // The right token is back, so the missing binding file is the only reason left for the refusal.
  std::filesystem::remove(*library_dir("production") / "person.sign-in");
  EXPECT_FALSE(stored_person(auth, "production"));
}

}  // namespace
