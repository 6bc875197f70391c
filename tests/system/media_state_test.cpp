/*
 * Checks which reports the media_state command accepts, as a table of arguments run against a
 * plain MediaControls in the shared states. An accepted report answers null, and a refused one
 * gives an error that names the argument and the command.
 */
#include "system/media_state.h"

#include <gtest/gtest.h>

#include "support/call_command.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

TEST(MediaState, ChecksTheReportAndAnswersNull) {
  Commands c;
  register_media_commands(c);
  states().clear();
  states().manage(std::make_shared<MediaControls>());
  // The five expected fields and one more: an unknown key is no ground for refusal, whereas a
  // missing one is.
  const Json full = {{"title", "Section drawing"},
                     {"course", "Studio 2"},
                     {"playing", true},
                     {"next", false},
                     {"previous", true},
                     {"extra", 1}};
  // An absent now counts as null. A record and a list of five, in the order title, course,
  // playing, next, previous, are both accepted.
  struct Case {
    const char* name;
    Json args;
    bool ok;
  } cases[] = {
      {"null", {{"now", nullptr}}, true},
      {"absent", Json::object(), true},
      {"record", {{"now", full}}, true},
      {"list of five", {{"now", {"Section drawing", "Studio 2", false, true, false}}}, true},
      {"without previous", {{"now", {{"title", "a"}, {"course", "b"}, {"playing", true}, {"next", true}}}}, false},
      {"text for a flag",
       {{"now", {{"title", "a"}, {"course", "b"}, {"playing", "yes"}, {"next", true}, {"previous", true}}}},
       false},
      {"list of four", {{"now", {"a", "b", true, true}}}, false},
      {"a number", {{"now", 3}}, false},
  };
  for (const auto& k : cases) {
    auto a = call_command(c, "media_state", k.args);
    EXPECT_EQ(a.has_value(), k.ok) << k.name;
    if (a)
      EXPECT_TRUE(a->is_null()) << k.name;
    else
      EXPECT_TRUE(a.error().starts_with("invalid args `now` for command `media_state`")) << a.error();
  }
}

}  // namespace
