#include "stores/ai_help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/studio.h"
#include "support/call_command.h"
#include "support/data_home.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr double kNow = 1767225600000.0;
constexpr double kDay = 86400000.0;


void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The file's identity: the atomic writer replaces the inode, so a changed identity means a write happened.
ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class HelpStore : public ::testing::Test {
 protected:
  // The store's folder at the fixture's time.
  HelpFolder at() const { return HelpFolder{dir.path(), now, {}}; }

  fs::path file() const { return dir.path() / "store.json"; }
  Json stored() const { return Json::parse(slurp(file())); }
  Json fact(std::string stage, std::string kind, std::string course) const {
    return Json{{"stage", stage}, {"kind", kind}, {"course", course}};
  }
  void keep_draft(const std::string& id, std::vector<std::uint32_t> sketch = {1, 2, 3}, std::uint32_t words = 10) {
    ASSERT_TRUE(aihelp_draft_keep(at(), id, "U", "design-101", std::move(sketch), words)) << id;
  }

  TempDir dir;
  double now = kNow;
};

TEST_F(HelpStore, NoFileReadsAsTheDefaultAndCreatesNothing) {
  auto r = aihelp_read(at());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), R"({"drafts":{},"events":[],"maps":{},"termEnd":null,"v":1})");
  EXPECT_EQ(default_help_store().dump().size(), 56u);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(HelpStore, UnusableFilesReadAsTheDefaultAndAreLeftUntilTheNextWrite) {
  for (std::string bad : {"[]", "null", "{\"events\":[", R"({"events":{},"drafts":{},"maps":{}})",
                          R"({"events":[],"drafts":[],"maps":{}})", R"({"events":[],"drafts":{}})", ""}) {
    put(file(), bad);
    EXPECT_EQ(*aihelp_read(at()), default_help_store()) << bad;
    EXPECT_EQ(slurp(file()), bad);
    ASSERT_TRUE(aihelp_record(at(), fact("U", "ask", "design-101").dump()));
    Json s = stored();
    EXPECT_EQ(s["events"].size(), 1u) << bad;
    EXPECT_EQ(s["v"], 1);
  }
}

TEST_F(HelpStore, UnknownMembersAndVersionSurviveAWrite) {
  put(file(), R"( {"drafts":{},"events":[],"extra":{"b":1,"a":[2.5,3]},"maps":{},"termEnd":null,"v":7} )");
  ASSERT_TRUE(aihelp_record(at(), fact("U", "ask", "design-101").dump()));
  std::string text = slurp(file());
  EXPECT_NE(text.find(R"("extra":{"a":[2.5,3],"b":1})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("v":7)"), std::string::npos);
}

TEST_F(HelpStore, TermEndEmptiesFactsAndDraftsButKeepsMaps) {
  ASSERT_TRUE(aihelp_record(at(), fact("U", "ask", "design-101").dump()));
  keep_draft("d1");
  ASSERT_TRUE(aihelp_map_save(at(), "design-101--3", R"({"stages":{"U":{"s":2}}})"));
  ASSERT_TRUE(aihelp_term(at(), kNow + 10));

  now = kNow + 10;  // equal to the term end: not ended
  EXPECT_EQ((*aihelp_read(at()))["events"].size(), 1u);
  now = kNow + 11;
  Json after = *aihelp_read(at());
  EXPECT_TRUE(after["events"].empty());
  EXPECT_TRUE(after["drafts"].empty());
  EXPECT_TRUE(after["termEnd"].is_null());
  EXPECT_EQ(after["maps"].size(), 1u);
  EXPECT_EQ(stored(), after);  // the read wrote the pruning back
}

TEST_F(HelpStore, EndedTermRewritesEvenAnEmptyStore) {
  put(file(), R"({"drafts":{},"events":[],"maps":{},"termEnd":5,"v":1})");
  ino_t before = inode_of(file());
  ASSERT_TRUE(aihelp_read(at()));
  EXPECT_NE(inode_of(file()), before);
  EXPECT_EQ(slurp(file()), R"({"drafts":{},"events":[],"maps":{},"termEnd":null,"v":1})");
}

TEST_F(HelpStore, ExpiryIsTwoHundredDaysToTheMillisecond) {
  const double limit = 17280000000.0;
  Json store = default_help_store();
  store["events"] = Json::array({
      Json{{"at", kNow - limit}, {"n", "edge"}},
      Json{{"at", kNow - limit - 1}, {"n", "old"}},
      Json{{"n", "no at"}},
      Json{{"at", "yesterday"}, {"n", "text at"}},
      Json{{"at", kNow + kDay}, {"n", "future"}},
      Json("not an object"),
      Json{{"at", static_cast<std::int64_t>(kNow)}, {"n", "integer at"}},
  });
  store["drafts"] = Json{{"keep", {{"at", kNow}}}, {"old", {{"at", kNow - limit - 1}}}, {"odd", 3}};
  EXPECT_TRUE(prune_help_store(store, kNow));
  std::vector<std::string> kept;
  for (const auto& f : store["events"]) kept.push_back(f["n"]);
  EXPECT_EQ(kept, (std::vector<std::string>{"edge", "future", "integer at"}));
  EXPECT_EQ(store["drafts"], (Json{{"keep", {{"at", kNow}}}}));
  EXPECT_FALSE(prune_help_store(store, kNow));  // nothing more to drop
}

TEST_F(HelpStore, TermCommand) {
  EXPECT_EQ(*aihelp_term(at(), std::nullopt), Json(nullptr));
  EXPECT_FALSE(fs::exists(file()));  // null on a null term end with nothing to prune writes nothing

  ASSERT_TRUE(aihelp_term(at(), kNow + kDay));
  EXPECT_NE(slurp(file()).find(R"("termEnd":1767312000000.0)"), std::string::npos) << slurp(file());
  ino_t first = inode_of(file());
  ASSERT_TRUE(aihelp_term(at(), kNow + kDay));  // identical: no write
  EXPECT_EQ(inode_of(file()), first);

  ASSERT_TRUE(aihelp_term(at(), kNow));  // not later than now: cleared
  EXPECT_TRUE(stored()["termEnd"].is_null());

  // An integer term end differs from the same value in floating-point form, so it is rewritten as a float.
  put(file(), R"({"drafts":{},"events":[],"maps":{},"termEnd":1767312000000,"v":1})");
  ino_t integer = inode_of(file());
  ASSERT_TRUE(aihelp_term(at(), kNow + kDay));
  EXPECT_NE(inode_of(file()), integer);
  EXPECT_NE(slurp(file()).find(R"("termEnd":1767312000000.0)"), std::string::npos);
}

TEST_F(HelpStore, ForgetSeenAlwaysWritesAndKeepsMapsAndTerm) {
  ASSERT_TRUE(aihelp_forget_seen(at()));
  EXPECT_EQ(slurp(file()), default_help_store().dump());
  ASSERT_TRUE(aihelp_record(at(), fact("U", "ask", "design-101").dump()));
  keep_draft("d1");
  ASSERT_TRUE(aihelp_map_save(at(), "design-101--course", R"({"stages":{}})"));
  ASSERT_TRUE(aihelp_term(at(), kNow + kDay));
  ASSERT_TRUE(aihelp_forget_seen(at()));
  Json s = stored();
  EXPECT_TRUE(s["events"].empty());
  EXPECT_TRUE(s["drafts"].empty());
  EXPECT_EQ(s["maps"].size(), 1u);
  EXPECT_EQ(s["termEnd"], kNow + kDay);
}

// A store of exactly the cap is written; one byte more, with nothing that may go, is refused and the file stays.
TEST_F(HelpStore, SizeCapIsExactWhenNothingCanGo) {
  Json store = default_help_store();
  const std::size_t base = store.dump().size() + std::string(R"(,"pad":"")").size();
  store["pad"] = std::string(kHelpStoreMaxBytes - base, 'p');
  ASSERT_EQ(store.dump().size(), kHelpStoreMaxBytes);
  ASSERT_TRUE(write_help_store(dir.path(), store));
  const std::string written = slurp(file());
  store["pad"] = std::string(kHelpStoreMaxBytes - base + 1, 'p');
  EXPECT_EQ(write_help_store(dir.path(), store).error(), kHelpTooLarge);
  EXPECT_EQ(slurp(file()), written);
}

// The store can no longer shut itself: over the cap, the oldest facts go first, then the oldest drafts, and the
// record being added stays.
TEST_F(HelpStore, OverTheCapTheOldestExpiringRecordsGo) {
  Json store = default_help_store();
  for (int i = 0; i < 3000; ++i)
    store["events"].push_back(
        Json{{"at", kNow + i}, {"course", std::string(80, 'c')}, {"kind", "suggest"}, {"stage", "U"}, {"i", i}});
  for (int i = 0; i < 300; ++i)
    store["drafts"]["d" + std::to_string(i)] = Json{{"at", kNow + i}, {"sketch", std::vector<int>(128, 4000000000)}};
  ASSERT_GT(store.dump().size(), kHelpStoreMaxBytes);
  Json copy = store;
  ASSERT_TRUE(write_help_store(dir.path(), copy, HelpKeep{.last_fact = true, .draft = std::nullopt}));
  Json s = stored();
  EXPECT_EQ(copy, s);  // the caller's store is what was written
  EXPECT_LE(slurp(file()).size(), kHelpStoreMaxBytes);
  EXPECT_TRUE(s["events"].size() == 1 || s["drafts"].size() == 300) << "drafts go only after the facts";
  EXPECT_EQ(s["events"].back()["i"], 2999);
  // Keep going until drafts must go too: the oldest drafts leave first and the protected one stays.
  for (int i = 0; i < 200; ++i)
    store["maps"]["m--" + std::to_string(i)] =
        Json{{"at", kNow}, {"stages", {{"U", {{"line", std::string(1200, 'l')}}}}}};
  copy = store;
  ASSERT_TRUE(write_help_store(dir.path(), copy, HelpKeep{.last_fact = false, .draft = "d0"}));
  s = stored();
  EXPECT_TRUE(s["events"].empty());
  EXPECT_TRUE(s["drafts"].contains("d0"));
  EXPECT_TRUE(s["drafts"].contains("d299"));
  EXPECT_FALSE(s["drafts"].contains("d1"));
  EXPECT_EQ(s["maps"].size(), 200u);
}

TEST_F(HelpStore, FactsAreCheckedAndReducedToTheirSmallFields) {
  struct Case {
    Json given;
    std::string stored;  // empty: refused with "not a fact"
  } cases[] = {
      {fact("U", "ask", "design-101"), R"({"at":1767225600000.0,"course":"design-101","kind":"ask","stage":"U"})"},
      {Json{{"stage", "U"}, {"kind", "ask"}, {"course", "a"}, {"rung", "hint"}, {"tried", true}, {"n", 2}},
       R"({"at":1767225600000.0,"course":"a","kind":"ask","n":2,"rung":"hint","stage":"U","tried":true})"},
      {Json{{"stage", "Q"}, {"kind", "ask"}, {"course", "a"}, {"rung", "Hint"}, {"tried", "yes"}, {"n", 500}},
       R"({"at":1767225600000.0,"course":"a","kind":"ask","n":500,"stage":"Q"})"},
      {Json{{"stage", "U"}, {"kind", "suggest"}, {"course", "a"}, {"rung", "try"}, {"tried", true}, {"draft", "d1"}},
       R"({"at":1767225600000.0,"course":"a","kind":"suggest","stage":"U"})"},
      {Json{{"stage", "W"}, {"kind", "draft"}, {"course", "a"}, {"draft", "d1-x"}},
       R"({"at":1767225600000.0,"course":"a","draft":"d1-x","kind":"draft","stage":"W"})"},
      {Json{{"stage", "W"}, {"kind", "draft"}, {"course", "a"}, {"draft", std::string(61, 'd')}},
       R"({"at":1767225600000.0,"course":"a","kind":"draft","stage":"W"})"},
      {Json{{"stage", "W"}, {"kind", "draft"}, {"course", "a"}, {"draft", "D1"}},
       R"({"at":1767225600000.0,"course":"a","kind":"draft","stage":"W"})"},
      {Json{{"stage", "B"}, {"kind", "image"}, {"course", "a"}, {"at", 5}, {"question", "my words"}},
       R"({"at":1767225600000.0,"course":"a","kind":"image","stage":"B"})"},
      {fact("u", "ask", "a"), ""},
      {fact("A", "ask", "a"), ""},
      {fact("UI", "ask", "a"), ""},
      {Json{{"stage", 1}, {"kind", "ask"}, {"course", "a"}}, ""},
      {fact("U", "Ask", "a"), ""},
      {fact("U", "ask", ""), ""},
      {fact("U", "ask", std::string(81, 'c')), ""},
      {fact("U", "ask", std::string(80, 'c')),
       R"({"at":1767225600000.0,"course":")" + std::string(80, 'c') + R"(","kind":"ask","stage":"U"})"},
      {fact("U", "ask", "design_101"), ""},
      {fact("U", "ask", "Design-101"), ""},
      {Json::array({1}), ""},
      {Json(3), ""},
  };
  for (const auto& c : cases) {
    fs::remove(file());
    auto r = aihelp_record(at(), c.given.dump());
    if (c.stored.empty()) {
      EXPECT_EQ(r.error(), "not a fact") << c.given.dump();
      EXPECT_FALSE(fs::exists(file()));
    } else {
      ASSERT_TRUE(r) << c.given.dump();
      EXPECT_EQ(stored()["events"][0].dump(), c.stored);
    }
  }
  EXPECT_EQ(aihelp_record(at(), "not json").error(), "not a fact");
  for (std::string n : {"1", "501", "3.0", "-4", "2e1"}) {
    fs::remove(file());
    ASSERT_TRUE(aihelp_record(at(), R"({"stage":"U","kind":"ask","course":"a","n":)" + n + "}"));
    EXPECT_FALSE(stored()["events"][0].contains("n")) << n;
  }
}

TEST_F(HelpStore, FourThousandNewestFactsStay) {
  Json store = default_help_store();
  for (int i = 0; i < 4000; ++i) store["events"].push_back(Json{{"at", kNow - 4000 + i}, {"i", i}});
  ASSERT_TRUE(write_help_store(dir.path(), store));
  ASSERT_TRUE(aihelp_record(at(), fact("U", "ask", "a").dump()));
  Json s = stored();
  ASSERT_EQ(s["events"].size(), 4000u);
  EXPECT_EQ(s["events"][0]["i"], 1);
  EXPECT_EQ(s["events"][3999]["kind"], "ask");
}

TEST_F(HelpStore, RecordingAtTheCapMakesRoomUnlessMapsFillIt) {
  Json store = default_help_store();
  for (int i = 0; i < 4000; ++i)
    store["events"].push_back(Json{{"at", kNow - 4000 + i},
                                   {"course", std::string(80, 'c')},
                                   {"draft", std::string(60, 'd')},
                                   {"kind", "draft"},
                                   {"n", 500},
                                   {"stage", "U"}});
  ASSERT_GT(store.dump().size(), kHelpStoreMaxBytes);  // the counts alone allow more than the cap
  put(file(), store.dump());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(aihelp_record(at(), fact("U", "ask", "a").dump()));
  EXPECT_LE(slurp(file()).size(), kHelpStoreMaxBytes);
  EXPECT_EQ(stored()["events"].back()["kind"], "ask");

  // Maps alone at the cap: a fact cannot fit, and the file is left as it was.
  Json maps_only = default_help_store();
  std::size_t pad =
      kHelpStoreMaxBytes - maps_only.dump().size() -
      std::string(R"({"x--1":{"at":0.0,"stages":{"U":{"at":0.0,"line":"","out":false,"s":null}}}})").size() + 2;
  maps_only["maps"]["x--1"] = Json{
      {"at", 0.0}, {"stages", {{"U", {{"at", 0.0}, {"line", std::string(pad, 'l')}, {"out", false}, {"s", nullptr}}}}}};
  ASSERT_EQ(maps_only.dump().size(), kHelpStoreMaxBytes);
  put(file(), maps_only.dump());
  EXPECT_EQ(aihelp_record(at(), fact("U", "ask", "a").dump()).error(), kHelpTooLarge);
  EXPECT_EQ(slurp(file()), maps_only.dump());
}

TEST_F(HelpStore, DraftKeepChecksAndNormalises) {
  struct Case {
    std::string id, stage, course;
    bool ok;
  } cases[] = {
      {std::string(60, 'd'), "Q", "a", true},
      {"d", "W", std::string(80, 'c'), true},
      {std::string(61, 'd'), "U", "a", false},
      {"D1", "U", "a", false},
      {"d_1", "U", "a", false},
      {"", "U", "a", false},
      {"d", "A", "a", false},
      {"d", "q", "a", false},
      {"d", "UI", "a", false},
      {"d", "", "a", false},
      {"d", "U", std::string(81, 'c'), false},
      {"d", "U", "", false},
  };
  for (const auto& c : cases) {
    fs::remove(file());
    auto r = aihelp_draft_keep(at(), c.id, c.stage, c.course, {}, 0);
    if (c.ok) {
      EXPECT_TRUE(r) << c.id << " " << c.stage;
    } else {
      EXPECT_EQ(r.error(), "not a draft") << c.id << " " << c.stage << " " << c.course.size();
      EXPECT_FALSE(fs::exists(file()));
    }
  }
  fs::remove(file());
  keep_draft("a", {5, 3, 5, 1}, 5000000);
  std::vector<std::uint32_t> many;
  for (std::uint32_t i = 200; i > 0; --i) many.push_back(i * 10);
  keep_draft("b", many, 0);
  keep_draft("c", {}, 7);
  Json d = stored()["drafts"];
  EXPECT_EQ(d["a"].dump(),
            R"({"at":1767225600000.0,"course":"design-101","sketch":[1,3,5],"stage":"U","words":1000000})");
  EXPECT_EQ(d["b"]["sketch"].size(), 128u);
  EXPECT_EQ(d["b"]["sketch"][0], 10);
  EXPECT_EQ(d["b"]["sketch"][127], 1280);
  EXPECT_EQ(d["b"]["words"], 0);
  EXPECT_EQ(d["c"]["sketch"], Json::array());
}

TEST_F(HelpStore, DraftsLifecycle) {
  keep_draft("d1");
  EXPECT_EQ(aihelp_draft_saved(at(), "d1", "Most").error(), "not a change");
  EXPECT_EQ(aihelp_draft_saved(at(), "d1", "most ").error(), "not a change");
  now += 5;
  ASSERT_TRUE(aihelp_draft_saved(at(), "d1", "some"));
  now += 5;
  ASSERT_TRUE(aihelp_draft_saved(at(), "d1", "few"));
  Json d = stored()["drafts"]["d1"];
  EXPECT_EQ(d["changed"], "few");
  EXPECT_EQ(d["savedAt"], kNow + 10);
  EXPECT_EQ(*aihelp_draft_sketch(at(), "d1"), (Json{{"sketch", {1, 2, 3}}, {"words", 10}}));

  ino_t before = inode_of(file());
  EXPECT_EQ(*aihelp_draft_saved(at(), "nope", "none"), Json(nullptr));
  EXPECT_EQ(inode_of(file()), before);  // untouched
  EXPECT_EQ(*aihelp_draft_sketch(at(), "nope"), Json(nullptr));

  now += 1;
  keep_draft("d1");  // kept again: starts afresh
  d = stored()["drafts"]["d1"];
  EXPECT_FALSE(d.contains("changed"));
  EXPECT_FALSE(d.contains("savedAt"));
  EXPECT_EQ(d["at"], kNow + 11);

  now += 201 * kDay;
  EXPECT_EQ(*aihelp_draft_sketch(at(), "d1"), Json(nullptr));
  EXPECT_TRUE(stored()["drafts"].empty());  // the pruning was written
}

TEST_F(HelpStore, FourHundredDraftsOldestGoFirstTiesByIdOrder) {
  Json store = default_help_store();
  for (int i = 0; i < 400; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "d%03d", i);
    store["drafts"][id] = Json{{"at", kNow - (i < 2 ? 1000 : 10) + 0.0}};
  }
  ASSERT_TRUE(write_help_store(dir.path(), store));
  keep_draft("d100");  // an id already stored: nothing goes
  EXPECT_EQ(stored()["drafts"].size(), 400u);
  keep_draft("new");
  Json d = stored()["drafts"];
  EXPECT_EQ(d.size(), 400u);
  EXPECT_FALSE(d.contains("d000"));  // smallest `at`, and first in id order
  EXPECT_TRUE(d.contains("d001"));
  EXPECT_TRUE(d.contains("new"));
}

TEST_F(HelpStore, MapKeysAndEntries) {
  struct KeyCase {
    std::string key;
    bool ok;
  } keys[] = {
      {"design-101--3", true},
      {"design-101--course", true},
      {"abc---1", true},
      {"Design-101--3", false},
      {"design-101", false},
      {"design-101--", false},
      {"--3", false},
      {std::string(81, 'c') + "--1", false},
      {"c--" + std::string(61, 'b'), false},
      {std::string(80, 'c') + "--" + std::string(60, 'B'), true},
      {"c--a_b", false},
  };
  for (const auto& k : keys) {
    auto r = aihelp_map_save(at(), k.key, R"({"stages":{}})");
    EXPECT_EQ(r.has_value(), k.ok) << k.key;
    if (!k.ok) {
      EXPECT_EQ(r.error(), "not a map");
    }
  }
  EXPECT_TRUE(stored()["maps"].contains("abc---1"));

  fs::remove(file());
  for (std::string bad :
       {"[]", "{}", R"({"stages":[]})", "nope", R"({"stages":{"u":{}}})", R"({"stages":{"UI":{}}})",
        R"({"stages":{"X":{}}})", R"({"stages":{"U":5}})", R"({"stages":{"U":{"s":5}}})",
        R"({"stages":{"U":{"s":-1}}})", R"({"stages":{"U":{"s":2.5}}})", R"({"stages":{"U":{"s":"2"}}})",
        R"({"stages":{"U":{"s":2.0}}})", R"({"stages":{"Q":{}, "x":{}}})"}) {
    EXPECT_EQ(aihelp_map_save(at(), "c--1", bad).error(), "not a map") << bad;
    EXPECT_FALSE(fs::exists(file()));
  }

  std::string line(450, 'a');
  line += std::string(100, '\xC3');  // not UTF-8 on its own: build it from whole characters instead
  line = std::string(398, 'a') + "\xC3\xA9\xE2\x80\xBA" + std::string(100, 'z');  // 500 characters
  Json given = {{"note", "dropped"},
                {"stages",
                 {{"Q", {{"s", 0}, {"line", line}, {"out", true}, {"at", 5}, {"why", "dropped"}}},
                  {"U", {{"s", nullptr}, {"line", 7}, {"out", "yes"}}},
                  {"M", Json::object()}}}};
  ASSERT_TRUE(aihelp_map_save(at(), "c--1", given.dump()));
  std::string text = slurp(file());
  EXPECT_NE(text.find(R"("c--1":{"at":1767225600000.0,"stages":{"M":{"at":0.0,"line":"","out":false,"s":null},)"
                      R"("Q":{"at":5.0,"line":")" +
                      std::string(398, 'a') + "\xC3\xA9\xE2\x80\xBA" +
                      R"(","out":true,"s":0},"U":{"at":0.0,"line":"","out":false,"s":null}}})"),
            std::string::npos)
      << text;
  // A save replaces the map whole.
  ASSERT_TRUE(aihelp_map_save(at(), "c--1", R"({"stages":{"B":{"s":4}}})"));
  EXPECT_EQ(stored()["maps"]["c--1"]["stages"].size(), 1u);
}

TEST_F(HelpStore, TwoHundredMaps) {
  Json store = default_help_store();
  for (int i = 0; i < 200; ++i)
    store["maps"]["c--" + std::to_string(i)] = Json{{"at", kNow}, {"stages", Json::object()}};
  ASSERT_TRUE(write_help_store(dir.path(), store));
  const std::string before = slurp(file());
  EXPECT_EQ(aihelp_map_save(at(), "c--new", R"({"stages":{}})").error(), "too many maps on this computer");
  EXPECT_EQ(slurp(file()), before);
  EXPECT_TRUE(aihelp_map_save(at(), "c--7", R"({"stages":{"U":{"s":1}}})"));
}

TEST_F(HelpStore, AMapThatCannotFitIsRefusedAndTheFileStays) {
  std::string huge_line(400, '\xE2');
  huge_line.clear();
  for (int i = 0; i < 400; ++i) huge_line += "\xF0\x9F\x8E\xA8";  // 400 four-byte characters
  Json stages = Json::object();
  for (char s : std::string("BCIKLMOQRTUW")) stages[std::string(1, s)] = {{"line", huge_line}};
  Json given = {{"stages", stages}};
  int saved = 0;
  std::string last_ok;
  for (int i = 0; i < 200; ++i) {
    auto r = aihelp_map_save(at(), "c--" + std::to_string(i), given.dump());
    if (!r) {
      EXPECT_EQ(r.error(), kHelpTooLarge);
      EXPECT_EQ(slurp(file()), last_ok);
      break;
    }
    ++saved;
    last_ok = slurp(file());
  }
  EXPECT_GT(saved, 0);
  EXPECT_LT(saved, 200);
  EXPECT_LE(last_ok.size(), kHelpStoreMaxBytes);
}

// ---- The commands, with an injected sign-in ---------------------------------------------------------------

std::string signed_in = "ana.k";

rt::Awaitable<std::expected<std::string, std::string>> fake_current_user(const Call&, std::string) {
  if (signed_in.empty()) co_return std::unexpected(std::string("signed-out"));
  co_return signed_in;
}

class HelpCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    states().manage(std::make_shared<Studio>());
    register_aihelp_commands(table, StoreSources{.environment = [this](Studio&) { return env; },
                                                 .signed_in_user = fake_current_user,
                                                 .now = [] {
                                                   return std::chrono::system_clock::time_point(
                                                       std::chrono::milliseconds(static_cast<std::int64_t>(kNow)));
                                                 }});
    signed_in = "ana.k";
  }
  fs::path store_file(const std::string& user = "ana.k") const {
    return home.app() / "aihelp" / "production" / user / "store.json";
  }

  DataHome home;
  Commands table;
  std::string env = "production";
};

TEST_F(HelpCommands, AllEightAreRegistered) {
  for (auto name : {"aihelp_read", "aihelp_term", "aihelp_forget_seen", "aihelp_record", "aihelp_draft_keep",
                    "aihelp_draft_sketch", "aihelp_draft_saved", "aihelp_map_save"})
    EXPECT_EQ(table.kind(name), CommandKind::task) << name;
}

TEST_F(HelpCommands, RoundTripInTheSignedInUsersFolder) {
  EXPECT_EQ(call_command(table, "aihelp_record", {{"json", R"({"stage":"U","kind":"ask","course":"a"})"}}).value(),
            Json(nullptr));
  EXPECT_EQ(call_command(table, "aihelp_draft_keep",
                         {{"id", "d1"}, {"stage", "M"}, {"course", "a"}, {"sketch", {9, 4294967295u, 9}}, {"words", 3}})
                .value(),
            Json(nullptr));
  EXPECT_EQ(call_command(table, "aihelp_draft_sketch", {{"id", "d1"}}).value(),
            (Json{{"sketch", {9, 4294967295u}}, {"words", 3}}));
  EXPECT_EQ(call_command(table, "aihelp_draft_saved", {{"id", "d1"}, {"changed", "most"}}).value(), Json(nullptr));
  EXPECT_EQ(call_command(table, "aihelp_map_save", {{"key", "a--1"}, {"json", R"({"stages":{}})"}}).value(),
            Json(nullptr));
  EXPECT_EQ(call_command(table, "aihelp_term", {{"end", kNow + 1}}).value(), Json(nullptr));
  EXPECT_EQ(call_command(table, "aihelp_term", {{"end", nullptr}}).value(), Json(nullptr));
  Json read = call_command(table, "aihelp_read", Json::object()).value();
  EXPECT_EQ(read["events"].size(), 1u);
  EXPECT_EQ(read["drafts"]["d1"]["changed"], "most");
  EXPECT_EQ(Json::parse(slurp(store_file())), read);
  EXPECT_EQ(call_command(table, "aihelp_forget_seen", Json::object()).value(), Json(nullptr));
  EXPECT_TRUE(Json::parse(slurp(store_file()))["events"].empty());
}

TEST_F(HelpCommands, ArgumentErrorsComeFromTheFrameAndTouchNothing) {
  struct Case {
    std::string cmd;
    Json args;
    std::string error;
  } cases[] = {
      {"aihelp_term",
       {{"end", "soon"}},
       "invalid args `end` for command `aihelp_term`: invalid type: string \"soon\", expected f64"},
      {"aihelp_record", Json::object(),
       "invalid args `json` for command `aihelp_record`: command aihelp_record missing required key json"},
      {"aihelp_draft_keep",
       {{"id", "d"}, {"stage", "U"}, {"course", "a"}, {"sketch", {1, -2}}, {"words", 1}},
       "invalid args `sketch` for command `aihelp_draft_keep`: invalid value: integer `-2`, expected u32"},
      {"aihelp_draft_keep",
       {{"id", "d"}, {"stage", "U"}, {"course", "a"}, {"sketch", {2.5}}, {"words", 1}},
       "invalid args `sketch` for command `aihelp_draft_keep`: invalid type: floating point `2.5`, expected u32"},
      {"aihelp_draft_keep",
       {{"id", "d"}, {"stage", "U"}, {"course", "a"}, {"sketch", {4294967296u}}, {"words", 1}},
       "invalid args `sketch` for command `aihelp_draft_keep`: invalid value: integer `4294967296`, expected u32"},
      {"aihelp_draft_keep",
       {{"id", "d"}, {"stage", "U"}, {"course", "a"}, {"sketch", "1,2"}, {"words", 1}},
       "invalid args `sketch` for command `aihelp_draft_keep`: invalid type: string \"1,2\", expected a sequence"},
      {"aihelp_draft_keep",
       {{"id", "d"}, {"stage", "U"}, {"course", "a"}, {"sketch", Json::array()}},
       "invalid args `words` for command `aihelp_draft_keep`: command aihelp_draft_keep missing required key words"},
      {"aihelp_map_save",
       {{"key", "a--1"}, {"json", Json::object()}},
       "invalid args `json` for command `aihelp_map_save`: invalid type: map, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(call_command(table, c.cmd, c.args).error(), c.error) << c.cmd;
  EXPECT_FALSE(fs::exists(home.app() / "aihelp"));
}

TEST_F(HelpCommands, FolderRuleAndSignIn) {
  struct Case {
    std::string user, error;
  } cases[] = {
      {"", "signed-out"},
      {"..", "not a person here"},
      {".hidden", "not a person here"},
      {"a/b", "not a person here"},
      {"ana@school", "not a person here"},
      {std::string(81, 'u'), "not a person here"},
      {"an\xC3\xA1", "not a person here"},
  };
  for (const auto& c : cases) {
    signed_in = c.user;
    EXPECT_EQ(call_command(table, "aihelp_read", Json::object()).error(), c.error) << c.user;
    EXPECT_EQ(call_command(table, "aihelp_record", {{"json", "{}"}}).error(), c.error) << c.user;
  }
  EXPECT_FALSE(fs::exists(home.app() / "aihelp"));
  signed_in = std::string(80, 'u');
  EXPECT_TRUE(call_command(table, "aihelp_forget_seen", Json::object()));
  EXPECT_TRUE(fs::exists(store_file(std::string(80, 'u'))));

  env = "stag.ing";
  EXPECT_EQ(call_command(table, "aihelp_read", Json::object()).error(), "not a person here");
}

}  // namespace
