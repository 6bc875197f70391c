/*
 * Runs the page store against real files in a temporary data tree, so what is checked is both the
 * answer and what is left on disk. Week pages go in through qovi_save and come back through
 * qovi_pages; keyed pages do the same through the qovi_item calls, where a kind picks the folder.
 * Refused calls are kept in tables, and the whole tree is compared before and after each one. The
 * last tests send the same operations through the command dispatcher, which takes the person and
 * the environment from the fixture instead of from arguments.
 */
#include "stores/companion_pages.h"

#include <gtest/gtest.h>

#include "stores/caught_moments.h"
#include "support/stores.h"

using namespace kelm;
using namespace kelm::testing;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {


// Spells out the expected folders by hand instead of asking the resolvers, so a wrong resolver
// cannot agree with itself. Trails sit beside the person's folder and not inside it, which is why
// forgetting everything can leave them.
class Qovi : public StoreTest {
 protected:
  fs::path person(std::string_view user = "ana") { return data / "qovi" / "production" / user; }
  fs::path trails(std::string_view user = "ana") { return data / "trails" / "production" / user; }
};

// The extra text is spliced in before the closing brace, so it must bring its own leading comma;
// nothing is escaped. The spaces inside the braces make the text differ from what dumping the
// parsed JSON would give.
std::string week_page(std::string_view week, std::string_view extra = "") {
  return "{ \"week\": \"" + std::string(week) + "\"" + std::string(extra) + " }";
}
// Follows the same splicing rule: an extra of , "a": 1 for key b gives {"v": 1, "key": "b", "a":
// 1}.
std::string keyed_page(std::string_view key, std::string_view extra = "") {
  return "{\"v\": 1, \"key\": \"" + std::string(key) + "\"" + std::string(extra) + "}";
}

// ---- Folders ------------------------------------------------------------------------------------------------

TEST_F(Qovi, ResolversAndTheirOrder) {
  // A scope without a data folder is paired with other bad arguments below, so the error that
  // comes back tells which check runs first.
  StoreScope none{std::nullopt, "production"};
  EXPECT_EQ(qovi_user_dir(scope, "ana").value(), person());
  EXPECT_EQ(qovi_user_dir(scope, "a/b").error(), "not a person here");
  // An environment name is checked too, and its refusal uses the same words as a bad user.
  EXPECT_EQ(qovi_user_dir(StoreScope{data, "dev_1"}, "ana").error(), "not a person here");
  EXPECT_EQ(qovi_user_dir(none, "a/b").error(), "no data folder");
  EXPECT_EQ(qovi_kind_dir(scope, "ana", "crit").value(), person() / "crits");
  // The folder is not simply the kind with an s added: story becomes stories, while teach and
  // growing stay as they are.
  EXPECT_EQ(qovi_kind_dir(scope, "ana", "story").value(), person() / "stories");
  EXPECT_EQ(qovi_kind_dir(scope, "ana", "teach").value(), person() / "teach");
  EXPECT_EQ(qovi_kind_dir(scope, "ana", "growing").value(), person() / "growing");
  EXPECT_EQ(qovi_kind_dir(scope, "ana", "trail").value(), trails());
  // Kind, data folder and user are all wrong here and the kind is reported, so it is checked
  // first. With a good kind, two lines down, the missing data folder is reported ahead of the bad
  // user.
  EXPECT_EQ(qovi_kind_dir(none, "a/b", "Crit").error(), "not a kind of page");
  EXPECT_EQ(qovi_kind_dir(scope, "ana", "crits").error(), "not a kind of page");
  EXPECT_EQ(qovi_kind_dir(none, "a/b", "trail").error(), "no data folder");
  EXPECT_EQ(qovi_kind_dir(scope, ".ana", "trail").error(), "not a person here");
}

// ---- Week pages -------------------------------------------------------------------------------------------

TEST(WeekNames, Rule) {
  // Weeks run from 01 to 53 whatever the year, so 2021-W53 passes without asking whether that year
  // has such a week.
  for (std::string_view ok : {"2025-W07", "0000-W01", "2021-W53", "9999-W10"}) EXPECT_TRUE(is_week_name(ok)) << ok;
  // Each name breaks one part of the form: week 00, week 54, a small w, one week digit, a
  // two-digit year, a third week digit, and an underscore for the hyphen.
  for (std::string_view bad : {"2025-W00", "2025-W54", "2025-w07", "2025-W7", "25-W07", "2025-W070", "2025_W07"})
    EXPECT_FALSE(is_week_name(bad)) << bad;
}

TEST_F(Qovi, WeekPagesAreStoredAsSentAndListedInWeekOrder) {
  // The line break, the members out of order and the final newline would all be lost if the page
  // were parsed and written out again.
  const std::string page = week_page("2025-W07", ",\n  \"b\": 1, \"a\": [1.5, 2]") + "\n";
  ASSERT_TRUE(qovi_save(scope, "ana", "2025-W07", page));
  EXPECT_EQ(slurp(person() / "2025-W07.json"), page);
  // Saved out of order on purpose, so the listing has to sort.
  ASSERT_TRUE(qovi_save(scope, "ana", "2025-W10", week_page("2025-W10")));
  ASSERT_TRUE(qovi_save(scope, "ana", "2024-W52", week_page("2024-W52")));
  // Builds a page of exactly the limit. The opening is 24 characters and the closing quote and
  // brace take 2, so the filler is kPageLimit - 26 and the sum is kPageLimit, which must still be
  // accepted.
  std::string exact = "{\"week\":\"2025-W01\",\"p\":\"";
  exact += std::string(kPageLimit - exact.size() - 2, 'x') + "\"}";
  ASSERT_EQ(exact.size(), kPageLimit);
  ASSERT_TRUE(qovi_save(scope, "ana", "2025-W01", exact));
  // Listed as found: a page naming another week too; arrays, other names and folders are left out.
  put_file(person() / "2025-W20.json", week_page("2024-W01"));
  put_file(person() / "2025-W21.json", "[1]");
  put_file(person() / "notes.json", week_page("2025-W22"));
  fs::create_directories(person() / "2025-W08.json");
  fs::create_directories(person() / "crits");
  // Order follows the file name and not the week inside: 2025-W20.json names 2024-W01, yet it
  // comes last.
  Json pages = qovi_pages(scope, "ana");
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0]["week"], "2024-W52");
  EXPECT_EQ(pages[1]["week"], "2025-W01");
  // The listing hands out parsed pages, whose members print in sorted order; only the file keeps
  // the sender's text.
  EXPECT_EQ(pages[2].dump(), R"({"a":[1.5,2],"b":1,"week":"2025-W07"})");
  EXPECT_EQ(pages[3]["week"], "2025-W10");
  EXPECT_EQ(pages[4]["week"], "2024-W01");
  // A week listing has no way to report an error, so a bad user and a missing data folder both
  // look like a person without pages.
  EXPECT_EQ(qovi_pages(scope, ".ana"), Json::array());
  EXPECT_EQ(qovi_pages(StoreScope{std::nullopt, "production"}, "ana"), Json::array());
}

TEST_F(Qovi, AStalePageNamingAnotherWeekYieldsToThatWeeksOwnFile) {
  // Three files lead to two pages. 2026-W10.json claims W09, which has its own file, so it is
  // dropped; 2026-W11.json claims W12, which has none, so it stays.
  ASSERT_TRUE(qovi_save(scope, "ana", "2026-W09", week_page("2026-W09", ", \"n\": \"new\"")));
  put_file(person() / "2026-W10.json", week_page("2026-W09", ", \"n\": \"old\""));
  put_file(person() / "2026-W11.json", week_page("2026-W12", ", \"n\": \"alone\""));
  Json pages = qovi_pages(scope, "ana");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]["n"], "new");
  EXPECT_EQ(pages[1]["n"], "alone");
}

TEST_F(Qovi, WeekPageRefusalsChangeNothing) {
  // Most rows below aim at this same week, so a refused save that wrote anyway would have an
  // existing page to damage.
  ASSERT_TRUE(qovi_save(scope, "ana", "2025-W07", week_page("2025-W07")));
  StoreScope none{std::nullopt, "production"};
  struct Case {
    const char* what;
    std::function<std::expected<void, std::string>()> run;
    std::string error;
  };
  auto save = [&](std::string user, std::string week, std::string json) {
    // The strings are copied into the inner lambda because the outer call has returned by the time
    // a case runs; references to its parameters would dangle.
    return [=, this] { return qovi_save(scope, user, week, json); };
  };
  // Some rows carry two faults to pin the order of checks. Text that is both too long and not JSON
  // is refused for its size, so the size is looked at before parsing, and a bad week is reported
  // ahead of a missing data folder. Rows with a bad week repeat it inside the page, so a mismatch
  // cannot be the reason.
  const std::vector<Case> cases = {
      {"no data folder", [&] { return qovi_save(none, "ana", "2025-W07", week_page("2025-W07")); }, "no data folder"},
      {"user ..", save("..", "2025-W07", week_page("2025-W07")), "not a person here"},
      {"user with /", save("a/b", "2025-W07", week_page("2025-W07")), "not a person here"},
      {"user of 81", save(std::string(81, 'u'), "2025-W07", week_page("2025-W07")), "not a person here"},
      {"bad week", save("ana", "2025-W54", week_page("2025-W54")), "not a week"},
      {"week with /", save("ana", "../W07", week_page("../W07")), "not a week"},
      {"too large, not JSON", save("ana", "2025-W07", std::string(kPageLimit + 1, 'x')),
       "this page is too large to keep"},
      {"an array", save("ana", "2025-W07", "[\"2025-W07\"]"), "not a page"},
      {"a string", save("ana", "2025-W07", "\"2025-W07\""), "not a page"},
      {"no week", save("ana", "2025-W07", "{}"), "not a page"},
      {"week a number", save("ana", "2025-W07", "{\"week\": 202507}"), "not a page"},
      {"another week", save("ana", "2025-W07", week_page("2025-W08")), "not a page"},
      {"more after the object", save("ana", "2025-W07", week_page("2025-W07") + " {}"), "not a page"},
      {"forget bad week", [&] { return qovi_forget_week(none, "ana", "2025-W99"); }, "not a week"},
      {"forget no data folder", [&] { return qovi_forget_week(none, "ana", "2025-W07"); }, "no data folder"},
      {"forget bad user", [&] { return qovi_forget_week(scope, ".ana", "2025-W07"); }, "not a person here"},
      {"forget all bad user", [&] { return qovi_forget_all(scope, "../ana"); }, "not a person here"},
      {"forget all no data folder", [&] { return qovi_forget_all(none, "ana"); }, "no data folder"},
  };
  for (const auto& c : cases) {
    // Taken afresh for each case, so a change is blamed on the row that made it.
    auto before = tree(tmp.path());
    auto r = c.run();
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(tree(tmp.path()), before) << c.what;
  }
}

TEST_F(Qovi, ForgettingWeeksAndEverythingButTheTrails) {
  // Nothing has been saved yet: forgetting what is not there counts as success, so callers need
  // not look first.
  ASSERT_TRUE(qovi_forget_week(scope, "ana", "2025-W07"));
  ASSERT_TRUE(qovi_forget_all(scope, "ana"));
  ASSERT_TRUE(qovi_save(scope, "ana", "2025-W07", week_page("2025-W07")));
  ASSERT_TRUE(qovi_save(scope, "ana", "2025-W08", week_page("2025-W08")));
  ASSERT_TRUE(qovi_item_save(scope, "ana", "crit", "pd-101--c1", keyed_page("pd-101--c1")));
  ASSERT_TRUE(qovi_item_save(scope, "ana", "trail", "pd-101--3", keyed_page("pd-101--3")));
  ASSERT_TRUE(qovi_save(scope, "bob", "2025-W07", week_page("2025-W07")));
  // Stands outside the data folder, so a removal that followed the link below would delete a file
  // the store does not own.
  fs::create_directories(tmp.path() / "outside");
  put_file(tmp.path() / "outside" / "keep.txt", "keep");
  fs::create_symlink(tmp.path() / "outside", person() / "link");
  ASSERT_TRUE(qovi_forget_week(scope, "ana", "2025-W07"));
  // Only W08 is left; the crit folder and the link in the same place are not counted as pages.
  EXPECT_EQ(qovi_pages(scope, "ana").size(), 1u);
  ASSERT_TRUE(qovi_forget_all(scope, "ana"));
  EXPECT_FALSE(fs::exists(person()));
  // The removal stops at the person's own folder, since other people's folders share the parent.
  EXPECT_TRUE(fs::exists(data / "qovi" / "production"));
  EXPECT_EQ(slurp(tmp.path() / "outside" / "keep.txt"), "keep");  // a link inside is removed, not followed
  EXPECT_EQ(qovi_pages(scope, "ana"), Json::array());
  // A folder that is gone lists as an empty array and not as an error.
  EXPECT_EQ(qovi_items(scope, "ana", "crit").value(), Json::array());
  EXPECT_EQ(qovi_items(scope, "ana", "trail")->size(), 1u);
  EXPECT_EQ(qovi_pages(scope, "bob").size(), 1u);
}

// ---- Keyed pages ----------------------------------------------------------------------------------------------

TEST(PageKeys, Rule) {
  for (std::string_view ok : {"b", "2025-W07", "-lead", "pd-101--term"}) EXPECT_TRUE(is_page_key(ok)) << ok;
  // 62 + 2 + 16 makes 80 characters, the longest key allowed; the 81 at the end of this test are
  // refused.
  EXPECT_TRUE(is_page_key(std::string(62, 'c') + "--" + std::string(16, 'i')));
  // A hyphen may open a key but not close one. The escaped bytes are an accented letter in UTF-8,
  // which the rule refuses along with dots, underscores and slashes.
  for (std::string_view bad : {"", "a-", "a.b", "a_b", "caf\xC3\xA9", "../x", "a/b"})
    EXPECT_FALSE(is_page_key(bad)) << bad;
  EXPECT_FALSE(is_page_key(std::string(81, 'k')));
}

TEST_F(Qovi, KeyedPagesAreStoredAsSentAndListedInKeyOrder) {
  EXPECT_EQ(qovi_items(scope, "ana", "crit").value(), Json::array());
  // The keys b and B need a file each, so this test expects a file system that tells capitals from
  // small letters.
  for (std::string key : {"b", "B", "a-2", "a"})
    ASSERT_TRUE(qovi_item_save(scope, "ana", "story", key, keyed_page(key, ", \"a\": 1")));
  // White space after the object is accepted and kept, unlike a second object, which is refused as
  // not a page.
  const std::string spaced = keyed_page("lines") + "  \n";
  ASSERT_TRUE(qovi_item_save(scope, "ana", "growing", "lines", spaced));
  EXPECT_EQ(slurp(person() / "growing" / "lines.json"), spaced);
  Json stories = qovi_items(scope, "ana", "story").value();
  ASSERT_EQ(stories.size(), 4u);
  // Keys compare byte by byte, so the capital comes first. Sorting whole file names would give
  // another order: a-2.json comes before a.json because the hyphen is a lower byte than the dot,
  // while the key a comes before a-2.
  EXPECT_EQ(stories[0]["key"], "B");
  EXPECT_EQ(stories[1]["key"], "a");
  EXPECT_EQ(stories[2]["key"], "a-2");
  EXPECT_EQ(stories[3]["key"], "b");
  EXPECT_EQ(stories[3].dump(), R"({"a":1,"key":"b","v":1})");
  // Left out, and left on disk: a page naming another key, other names, a folder named like a page.
  put_file(person() / "growing" / "other.json", keyed_page("lines"));
  put_file(person() / "growing" / "notes.txt", keyed_page("notes"));
  put_file(person() / "growing" / ".hidden.json", keyed_page(".hidden"));
  // The page agrees with its file name, so what leaves it out is the key rule against a closing
  // hyphen.
  put_file(person() / "growing" / "end-.json", keyed_page("end-"));
  put_file(person() / "growing" / "arr.json", "[]");
  fs::create_directories(person() / "growing" / "dir.json");
  EXPECT_EQ(qovi_items(scope, "ana", "growing")->size(), 1u);
  EXPECT_TRUE(fs::exists(person() / "growing" / "other.json"));
  // The same sum as for week pages with a shorter opening: 16 characters, then kPageLimit - 18 of
  // filler, then the closing 2.
  std::string exact = "{\"key\":\"t\",\"p\":\"";
  exact += std::string(kPageLimit - exact.size() - 2, 'x') + "\"}";
  ASSERT_TRUE(qovi_item_save(scope, "ana", "teach", "t", exact));
  ASSERT_TRUE(qovi_item_forget(scope, "ana", "teach", "t"));
  // The second call finds nothing and still succeeds, as does the next one for a person who has no
  // trails folder. Only the page goes; the folder of its kind stays.
  ASSERT_TRUE(qovi_item_forget(scope, "ana", "teach", "t"));
  ASSERT_TRUE(qovi_item_forget(scope, "ana", "trail", "none"));
  EXPECT_TRUE(fs::exists(person() / "teach"));
  // The last of several "key" members counts.
  ASSERT_TRUE(qovi_item_save(scope, "ana", "crit", "c1", R"({"key":"c0","key":"c1"})"));
}

TEST_F(Qovi, KeyedPageRefusalsChangeNothing) {
  // Gives the refused saves for s1 a real page they could overwrite.
  ASSERT_TRUE(qovi_item_save(scope, "ana", "story", "s1", keyed_page("s1")));
  StoreScope none{std::nullopt, "production"};
  struct Case {
    const char* what;
    std::function<std::expected<void, std::string>()> run;
    std::string error;
  };
  auto save = [&](std::string user, std::string kind, std::string key, std::string json) {
    return [=, this] { return qovi_item_save(scope, user, kind, key, json); };
  };
  // The row with no data folder and kind x shows that the kind is checked first. Rows with a bad
  // key repeat it inside the page, so only the key rule can refuse them. In the nesting row the
  // page's own object adds a level to the 129 arrays, making 130.
  const std::vector<Case> cases = {
      {"kind with a capital", save("ana", "Story", "s1", keyed_page("s1")), "not a kind of page"},
      {"kind as its folder", save("ana", "stories", "s1", keyed_page("s1")), "not a kind of page"},
      {"kind before the data folder", [&] { return qovi_item_save(none, "ana", "x", "s1", "{}"); },
       "not a kind of page"},
      {"no data folder", [&] { return qovi_item_save(none, "ana", "story", "s1", keyed_page("s1")); },
       "no data folder"},
      {"bad user", save(".ana", "story", "s1", keyed_page("s1")), "not a person here"},
      {"user ..", save("..", "trail", "s1", keyed_page("s1")), "not a person here"},
      {"key ..", save("ana", "story", "..", keyed_page("..")), "not a name"},
      {"key with /", save("ana", "story", "a/b", keyed_page("a/b")), "not a name"},
      {"key ending in -", save("ana", "story", "a-", keyed_page("a-")), "not a name"},
      {"key of 81", save("ana", "story", std::string(81, 'k'), keyed_page(std::string(81, 'k'))), "not a name"},
      {"too large", save("ana", "story", "s1", keyed_page("s1", ", \"p\": \"" + std::string(kPageLimit, 'x') + "\"")),
       "this page is too large to keep"},
      {"another key", save("ana", "story", "s1", keyed_page("s2")), "not a page"},
      {"an array", save("ana", "story", "s1", "[]"), "not a page"},
      {"not JSON", save("ana", "story", "s1", "key=s1"), "not a page"},
      {"key a number", save("ana", "story", "s1", "{\"key\": 1}"), "not a page"},
      {"nested too deep",
       save("ana", "story", "s1", keyed_page("s1", ", \"x\": " + std::string(129, '[') + std::string(129, ']'))),
       "not a page"},
      {"forget bad kind", [&] { return qovi_item_forget(scope, "ana", "page", "s1"); }, "not a kind of page"},
      {"forget bad key", [&] { return qovi_item_forget(scope, "ana", "story", "s.1"); }, "not a name"},
  };
  for (const auto& c : cases) {
    auto before = tree(tmp.path());
    auto r = c.run();
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(tree(tmp.path()), before) << c.what;
  }
  // Unlike the week listing, this one reports its refusals, in the same words as saving.
  EXPECT_EQ(qovi_items(scope, "ana", "Crit").error(), "not a kind of page");
  EXPECT_EQ(qovi_items(scope, ".ana", "crit").error(), "not a person here");
  EXPECT_EQ(qovi_items(none, "ana", "crit").error(), "no data folder");
  // Nesting up to 128 levels is kept.
  ASSERT_TRUE(qovi_item_save(scope, "ana", "story", "s2",
                             keyed_page("s2", ", \"x\": " + std::string(127, '[') + std::string(127, ']'))));
  // Counts s1 and s2. The deep page was kept because 127 arrays inside one object make exactly 128
  // levels.
  EXPECT_EQ(qovi_items(scope, "ana", "story")->size(), 2u);
}

// ---- Moments view -----------------------------------------------------------------------------------------

TEST_F(Qovi, MomentsOfEveryRoomWithTheirRoom) {
  // With nothing caught the answer still has its full shape, naming the environment and the person
  // around an empty list.
  Json empty = qovi_moments(scope, "ana");
  EXPECT_EQ(empty.dump(), R"({"env":"production","moments":[],"user":"ana"})");
  ASSERT_TRUE(caught_save(scope, "ana", "_notes", "m1", R"({"id":"m1","at":1})", std::nullopt));
  // This moment carries a room of its own, which the view must replace with the room it was saved
  // under.
  ASSERT_TRUE(caught_save(scope, "ana", "pd-101", "m2", R"({"id":"m2","at":2,"room":"elsewhere"})", std::nullopt));
  ASSERT_TRUE(caught_save(scope, "ana", "pd-101", "m3", R"({"id":"m3","at":3})", std::nullopt));
  ASSERT_TRUE(caught_save(scope, "ana", "pd-101", "m4", R"({"id":"m4","at":4})", std::nullopt));
  // Puts one moment in the trash; it has to be missing from the view until it is restored further
  // down.
  ASSERT_TRUE(caught_trash(scope, "ana", "pd-101", "m4"));
  ASSERT_TRUE(caught_sets_save(scope, "ana", "{}"));
  // A plain file where rooms are expected, and below it a room without moments; neither may add an
  // entry or break the view.
  put_file(data / "caught" / "production" / "ana" / "looks-like-a-room", "{}");
  fs::create_directories(data / "caught" / "production" / "ana" / "empty-room");
  Json view = qovi_moments(scope, "ana");
  std::map<std::string, std::string> rooms;
  // Keyed by id, so the check does not depend on the order in which rooms are read.
  for (const auto& m : view["moments"]) rooms[m["id"].get<std::string>()] = m["room"].get<std::string>();
  EXPECT_EQ(rooms, (std::map<std::string, std::string>{{"m1", "_notes"}, {"m2", "pd-101"}, {"m3", "pd-101"}}));
  ASSERT_TRUE(caught_restore(scope, "ana", "pd-101", "m4"));
  EXPECT_EQ(qovi_moments(scope, "ana")["moments"].size(), 4u);
  // The refused user is echoed back with no moments, so a page gets the same shape here as well.
  EXPECT_EQ(qovi_moments(scope, ".ana").dump(), R"({"env":"production","moments":[],"user":".ana"})");
  EXPECT_EQ(qovi_moments(StoreScope{std::nullopt, "dev"}, "ana").dump(), R"({"env":"dev","moments":[],"user":"ana"})");
}

// ---- Commands -----------------------------------------------------------------------------------------------

class QoviCommands : public Qovi {
 protected:
  // The commands are registered once, but tests change signed_in and env afterwards, so the
  // sources must be read when a command runs and not when it is registered.
  void SetUp() override {
    Qovi::SetUp();
    register_qovi_commands(table, sources());
  }
  Commands table;
};

TEST_F(QoviCommands, NobodySignedInTouchesNothing) {
  auto before = tree(tmp.path());
  // The arguments are all well formed, which leaves the missing sign-in as the only reason to
  // refuse.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"qovi_pages", Json::object()},
      {"qovi_save", {{"week", "2025-W07"}, {"json", week_page("2025-W07")}}},
      {"qovi_forget_week", {{"week", "2025-W07"}}},
      {"qovi_forget_all", Json::object()},
      {"qovi_items", {{"kind", "crit"}}},
      {"qovi_item_save", {{"kind", "crit"}, {"key", "c1"}, {"json", keyed_page("c1")}}},
      {"qovi_item_forget", {{"kind", "crit"}, {"key", "c1"}}},
      {"qovi_moments", Json::object()},
  };
  for (const auto& [cmd, payload] : calls) EXPECT_EQ(run_command(table, cmd, payload).error(), "signed-out") << cmd;
  // A sign-in that failed for a reason of its own passes that reason on instead of answering
  // signed-out.
  signed_in = fail("no username in the sign-in");
  for (const auto& [cmd, payload] : calls)
    EXPECT_EQ(run_command(table, cmd, payload).error(), "no username in the sign-in") << cmd;
  EXPECT_EQ(tree(tmp.path()), before);
}

TEST_F(QoviCommands, ActForTheSignedInPersonInTheCurrentEnvironment) {
  signed_in = "ana";
  EXPECT_EQ(run_command(table, "qovi_save", {{"week", "2025-W07"}}).error(),
            "invalid args `json` for command `qovi_save`: command qovi_save missing required key json");
  // An operation that has nothing to return answers JSON null, so success can be told from an
  // error.
  EXPECT_EQ(*run_command(table, "qovi_save", {{"week", "2025-W07"}, {"json", week_page("2025-W07")}}), Json(nullptr));
  EXPECT_EQ(run_command(table, "qovi_pages", Json::object())->size(), 1u);
  EXPECT_EQ(run_command(table, "qovi_items", {{"kind", "nope"}}).error(), "not a kind of page");
  EXPECT_EQ(*run_command(table, "qovi_item_save", {{"kind", "trail"}, {"key", "c--1"}, {"json", keyed_page("c--1")}}),
            Json(nullptr));
  EXPECT_TRUE(fs::exists(trails() / "c--1.json"));
  EXPECT_EQ((*run_command(table, "qovi_moments", Json::object()))["user"], "ana");
  // From here the same table acts on another environment, where ana has no pages. Forgetting
  // everything there succeeds and must leave the production page in place, as the last line
  // checks.
  env = "dev";
  EXPECT_EQ(*run_command(table, "qovi_pages", Json::object()), Json::array());
  EXPECT_EQ((*run_command(table, "qovi_moments", Json::object()))["env"], "dev");
  EXPECT_EQ(*run_command(table, "qovi_forget_all", Json::object()), Json(nullptr));
  EXPECT_TRUE(fs::exists(person() / "2025-W07.json"));
}

}  // namespace
