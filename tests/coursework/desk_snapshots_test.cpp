// The Desk tiles' kept pane pictures read back as data URLs.
#include "coursework/desk_snapshots.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/studio.h"
#include "support/call_command.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The first two pictures cover both base64 endings: the three bytes "abc" give "YWJj" with no
// padding, the single byte "a" gives "YQ==". A key without a picture is left out rather than
// answered with null, and a key given twice yields one member.
TEST(DeskSnapshots, KeysWithAReadablePictureHaveAMember) {
  TempDir cache;
  fs::path dir = cache.path() / "snapshots/u42";
  fs::create_directories(dir);
  std::ofstream(dir / "pane-production-abc-lessons.jpg", std::ios::binary) << "abc";
  std::ofstream(dir / "pane-production-one.jpg", std::ios::binary) << "a";
  // This picture exists, so the empty answer for the key "Abc-lessons" comes from the key being
  // refused and not from a file that is absent.
  std::ofstream(dir / "pane-production-Abc-lessons.jpg", std::ios::binary) << "abc";
  struct Case {
    std::vector<std::string> keys;
    Json want;
  } cases[] = {
      {{}, Json::object()},
      {{"abc-lessons", "abc-design"}, {{"abc-lessons", "data:image/jpeg;base64,YWJj"}}},
      {{"abc-lessons", "abc-lessons"}, {{"abc-lessons", "data:image/jpeg;base64,YWJj"}}},
      {{"one"}, {{"one", "data:image/jpeg;base64,YQ=="}}},
      {{"Abc-lessons", "abc lessons", std::string(81, 'a')}, Json::object()},
  };
  // Dumping and parsing again turns the answer into the plain Json of the table, so the order of
  // members plays no part in the comparison.
  for (const auto& c : cases)
    EXPECT_EQ(Json::parse(load_snapshots(cache.path(), "production", "u42", c.keys).dump()), c.want);
  // A user name the store cannot hold, or no cache folder: nothing.
  EXPECT_EQ(load_snapshots(cache.path(), "production", ".u42", {"abc-lessons"}), OrderedJson::object());
  EXPECT_EQ(load_snapshots(std::nullopt, "production", "u42", {"abc-lessons"}), OrderedJson::object());
}

TEST(DeskSnapshots, SignedOutAnswersAnEmptyObject) {
  // The state registry outlives a single test, so it is emptied before the Studio is put in and
  // again at the end.
  states().clear();
  states().manage(std::make_shared<Studio>());
  StoreSources sources;
  sources.environment = [](Studio&) { return std::string("production"); };
  // The user lookup is a coroutine that fails here; the command must turn that failure into an
  // empty object, not pass the error on.
  sources.signed_in_user = [](const Call&, std::string) -> rt::Awaitable<Result<std::string>> {
    co_return fail("signed-out");
  };
  Commands table;
  register_desk_snapshot_commands(table, sources);
  auto a = call_command(table, "load_snapshots", {{"keys", {"abc-lessons"}}});
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, OrderedJson::object());
  // A string where a list belongs is still an error, even while signed out: argument faults are
  // not hidden behind the empty answer.
  auto bad = call_command(table, "load_snapshots", {{"keys", "abc-lessons"}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("invalid args `keys`")) << bad.error();
  states().clear();
}

}  // namespace
