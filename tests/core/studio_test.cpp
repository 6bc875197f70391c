/*
 * Checks how settings are read from text, written back as text and changed through the command
 * table. Reading is forgiving and falls back to defaults, whereas commands refuse bad arguments
 * with an exact message. The command test sets up the shared state, dispatches calls as a page
 * would, and compares the answers, the file on disk and the value in memory.
 */
#include "core/studio.h"

#include "app/command_table.h"
#include "app/setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "support/app_home.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {


using Home = AppHome;

TEST(Settings, ReadingTable) {
  struct Case {
    const char* text;
    Settings expected;
  };
  // Settings may be an object or a list in field order, where a shorter list leaves the rest
  // unset. Unknown keys are ignored, but a repeated key, a wrong type or trailing text drops the
  // whole input, so a valid "language":"hi" beside a bad field is lost too.
  const Case cases[] = {
      {R"({"environment":"box-1","language":"hi","sketchbook":false,"shared":true})",
       {"box-1", "hi", false, true}},
      {R"({"sketchbook":false})", {std::nullopt, std::nullopt, false, std::nullopt}},
      {R"({"language":null,"extra":5})", {}},
      {R"(["production","ta",true])", {"production", "ta", true, std::nullopt}},
      {R"({"language":"hi","language":"te"})", {}},  // a key twice
      {R"({"shared":"yes","language":"hi"})", {}},   // a wrong type
      {R"(not json)", {}},
      {R"({"language":"hi"} trailing)", {}},
      {R"(42)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_settings(c.text), c.expected) << c.text;
}

TEST(Settings, WrittenFormIsExact) {
  Settings s{std::nullopt, "hi", false, std::nullopt};
  EXPECT_EQ(settings_text(s),
            "{\n  \"environment\": null,\n  \"language\": \"hi\",\n  \"sketchbook\": false,\n  \"shared\": null\n}");
}

TEST(Settings, CommandsWriteTheFileAndRefuseBadInput) {
  Home home;
  // The state registry outlives a single test, so it is emptied before the setup and again at the
  // end.
  states().clear();
  auto studio = setup_core_state();
  ASSERT_TRUE(studio);
  const Commands& table = command_table();
  auto call = [&](const char* cmd, Json payload) {
    // The answer is read as soon as dispatch returns. If a command had not replied by then, this
    // placeholder error would make the comparison fail.
    Answer out = std::unexpected(std::string("no answer"));
    Call c;
    c.cmd = cmd;
    c.payload = std::move(payload);
    c.respond = std::make_shared<Responder>([&](Answer a) { out = std::move(a); });
    EXPECT_TRUE(table.dispatch(c));
    return out;
  };
  EXPECT_EQ(call("set_language", {{"language", "hi"}}), Answer(Json(nullptr)));
  EXPECT_EQ(call("set_sketchbook", {{"on", false}}), Answer(Json(nullptr)));
  // The second command kept the language set by the first, so each command changes one field and
  // writes them all.
  EXPECT_EQ(slurp(home.settings()),
            "{\n  \"environment\": null,\n  \"language\": \"hi\",\n  \"sketchbook\": false,\n  \"shared\": null\n}");
  EXPECT_EQ(call("set_language", {{"language", "HI"}}).error(), "unknown language");
  EXPECT_EQ(call("set_language", {{"language", "en-GB"}}).error(), "unknown language");
  EXPECT_EQ(call("set_shared", {{"on", "true"}}).error(),
            "invalid args `on` for command `set_shared`: invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(slurp(home.settings()),
            "{\n  \"environment\": null,\n  \"language\": \"hi\",\n  \"sketchbook\": false,\n  \"shared\": null\n}");
  EXPECT_EQ(call("asleep_count", Json::object()), Answer(Json(0)));

  // A write that fails is reported, and memory keeps matching the file.
  fs::remove(home.settings());
  fs::create_directories(home.settings());  // a folder where the file should be
  EXPECT_FALSE(call("set_shared", {{"on", true}}));
  {
    // The refused change must not stay in memory, or the program would show a value that is lost
    // at the next start.
    EXPECT_EQ(studio->settings.get().shared, std::nullopt);
  }
  states().clear();
}

}  // namespace


