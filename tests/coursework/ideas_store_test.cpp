/*
 * Saves and loads the list of ideas that sits beside an easel sheet, and removes the sheets of
 * single ideas. The list is one JSON text per user and room, checked for size and form on saving
 * but handed back as plain text on loading. Removing an idea works on its easel sheet, which
 * leaves a copy in the history folder, and does not touch the list. The fixture shares its data
 * folder and clock with the easel store, because the removal test saves its sheet there.
 */
#include "coursework/ideas_store.h"

#include <gtest/gtest.h>

#include "core/studio.h"
#include "coursework/easel_store.h"
#include "support/call_command.h"
#include "support/data_home.h"
#include "support/stores.h"

using namespace kelm;
using kelm::testing::clock_at;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Works on a temporary data home with a fixed clock, so the name of a history copy can be worked
// out in advance.
class IdeasStore : public ::testing::Test {
 protected:
  void SetUp() override { states().manage(std::make_shared<Studio>()); }
  StoreScope in() { return live_store_scope("production", clock_at(clock)); }
  StoreSources sources() {
    return StoreSources{.environment = [](Studio&) { return std::string("production"); },
                        .signed_in_user = {},
                        .now = clock_at(clock)};
  }
  fs::path easels() const { return home.app() / "easels"; }
  fs::path ideas_file(const std::string& room = "abc") const {
    return easels() / ("production--ana--" + room + ".ideas.json");
  }

  DataHome home;
  std::int64_t clock = 1767225600;
};

TEST_F(IdeasStore, SaveChecksSizeAndFormBeforeAnythingElse) {
  struct Case {
    std::string name, user, json, error;
  };
  // Two bytes less than the limit, because the rows put "{}" in front: the first row is exactly at
  // the limit, the second one byte over.
  std::string big(kIdeasMaxBytes - 2, ' ');
  // The form test asks for one JSON value with nothing but white space after it; null and a bare
  // number pass, so a stored text need not be a list. Size comes before the name, as the second
  // row shows with a bad user and the size error.
  const std::vector<Case> cases = {
      {"64 KiB of JSON", "ana", "{}" + big, ""},
      {"one byte more, even under a bad name", "a b", "{}" + big + " ", "not a list of ideas"},
      {"a blank and a line feed after the value", "ana", "{} \n", ""},
      {"a letter after the value", "ana", "{} x", "not a list of ideas"},
      {"the value null", "ana", "null", ""},
      {"a bare number", "ana", "42", ""},
      {"not JSON", "ana", "{ideas:", "not a list of ideas"},
      {"a bad user", "a b", "{}", "bad easel name"},
  };
  for (const auto& c : cases) {
    auto saved = ideas_save(in(), c.user, "abc", c.json);
    if (c.error.empty()) {
      ASSERT_TRUE(saved) << c.name << ": " << saved.error();
      EXPECT_EQ(slurp(ideas_file()), c.json) << c.name;  // byte for byte
    } else {
      ASSERT_FALSE(saved) << c.name;
      EXPECT_EQ(saved.error(), c.error) << c.name;
    }
  }
}

TEST_F(IdeasStore, LoadAnswersTheTextOrNull) {
  // Null means that nothing was saved, which differs from a saved text "null", answered as a
  // string.
  EXPECT_EQ(ideas_load(in(), "ana", "abc").value(), Json(nullptr));
  ASSERT_TRUE(ideas_save(in(), "ana", "abc", "null"));
  EXPECT_EQ(ideas_load(in(), "ana", "abc").value(), Json("null"));  // a string holding four letters
  {
    // The inner block closes the stream, so the text is on disk before the load. Loading does not
    // repeat the form test, and broken JSON comes back as it is.
    std::ofstream(ideas_file()) << "{broken";
  }
  EXPECT_EQ(ideas_load(in(), "ana", "abc").value(), Json("{broken"));
  {
    // Neither of these bytes can occur in UTF-8, so the load fails instead of answering a damaged
    // string.
    std::ofstream(ideas_file(), std::ios::binary) << "\xff\xfe";
  }
  EXPECT_EQ(ideas_load(in(), "ana", "abc").error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(ideas_load(in(), "ana", "a/b").error(), "bad easel name");
  EXPECT_FALSE(fs::exists(easels() / "history"));  // the ideas file is never copied into the history
}

TEST_F(IdeasStore, RemovingAnIdeaKeepsAHistoryCopyAndLeavesTheListAlone) {
  // An idea's room is a room name, "--idea-", a small letter, eight digits and four digits.
  const std::string room = "abc--idea-b-20250131-0930";
  ASSERT_TRUE(ideas_save(in(), "ana", "abc", R"({"ideas":[]})"));
  ASSERT_TRUE(easel_save(in(), "ana", room, "idea sheet"));
  fs::path sheet = easels() / ("production--ana--" + room + ".excalidraw");
  ASSERT_TRUE(idea_remove(in(), "ana", room));
  EXPECT_FALSE(fs::exists(sheet));
  // The sheet is moved out of use, not lost: its content stays in the history under the second of
  // the removal.
  EXPECT_EQ(slurp(easels() / "history" / (sheet.filename().string() + "." + std::to_string(clock))), "idea sheet");
  EXPECT_EQ(slurp(ideas_file()), R"({"ideas":[]})");
  EXPECT_TRUE(idea_remove(in(), "ana", room));  // a sheet never saved, or gone already: no error

  struct Case {
    std::string room, error;
  };
  // The rows vary that form: no idea part, an empty room before it, seven digits instead of eight,
  // and a capital letter. The empty room is accepted and, with no such sheet, ends without an
  // error. The last row has the right ending but a blank in front, so it fails on the name rule
  // with the other text.
  for (const auto& c : std::vector<Case>{{"abc", "only an idea can be removed"},
                                         {"--idea-a-20250131-0930", ""},
                                         {"abc--idea-b-2025013-0930", "only an idea can be removed"},
                                         {"abc--idea-B-20250131-0930", "only an idea can be removed"},
                                         {"ab c--idea-b-20250131-0930", "bad easel name"}}) {
    auto removed = idea_remove(in(), "ana", c.room);
    EXPECT_EQ(removed ? std::string() : removed.error(), c.error) << c.room;
  }
}

TEST_F(IdeasStore, Commands) {
  Commands table;
  register_ideas_commands(table, sources());
  EXPECT_EQ(call_command(table, "ideas_save", {{"user", "ana"}, {"room", "abc"}, {"json", "{\"ideas\":[]}"}}).value(),
            Json(nullptr));
  EXPECT_EQ(call_command(table, "ideas_load", {{"user", "ana"}, {"room", "abc"}}).value(), Json("{\"ideas\":[]}"));
  // The room of the list itself is no idea, so the command refuses to remove it.
  EXPECT_EQ(call_command(table, "idea_remove", {{"user", "ana"}, {"room", "abc"}}).error(), "only an idea can be removed");
}

}  // namespace
