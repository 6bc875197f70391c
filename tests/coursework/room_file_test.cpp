/*
 * Exercises the export of one room into a single .kelmroom JSON file. Each test plants sheets,
 * ideas, shelves and pictures under the test home, then calls room_file for the JSON alone or
 * write_room_file to put it on disk and reveal it. Environment, user and room together pick the
 * files that belong to the room, and the fixed time kAt makes file names and the exported stamp
 * predictable. The last test takes the same path through the command table.
 */
#include "coursework/room_file.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "support/app_home.h"
#include "support/recording_opener.h"
#include "support/stores.h"

using namespace kelm;
using kelm::testing::put_file;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// 2025-01-31 09:05:07 UTC.
const auto kAt = std::chrono::system_clock::time_point(std::chrono::seconds(1738314307));

// Sheets and shelves live under data() and pictures under cache(); the finished export lands in
// studio().
class RoomFile : public ::testing::Test {
 protected:
  // studio() expects Documents under the test home, so a value inherited from the shell must not
  // send the export elsewhere.
  void SetUp() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }
  fs::path data() const { return home.root() / "data" / "org.kelmhub.studio"; }
  fs::path cache() const { return home.root() / "cache" / "org.kelmhub.studio"; }
  RoomFilePlaces places() const { return {data(), cache()}; }
  fs::path easels() const { return data() / "easels"; }
  fs::path pictures(const std::string& user = "ana") const { return cache() / "snapshots" / user; }
  fs::path studio() const { return home.root() / "Documents" / "Kelm Studio"; }
  // The trailing nullopt is the project, which the export writes as null.
  RoomFileRequest req(std::string user = "ana", std::string room = "abc") const {
    return {"production", std::move(user), std::move(room), "Form & Space", std::nullopt};
  }
  AppHome home;
  RecordingOpener opener;
};

TEST_F(RoomFile, GoldenFile) {
  // Keys out of order and odd number forms show that sheets are parsed and written anew: 2.50
  // comes out as 2.5, 1e0 as 1.0, and x before y.
  put_file(easels() / "production--ana--abc.excalidraw",
           "{\"type\":\"excalidraw\",\"elements\":[{\"y\":2.50,\"x\":1e0}]}");
  put_file(easels() / "production--ana--abc.ideas.json", "[{\"id\":\"b-20250131-0930\"}]");
  // The export takes just the items array; pushed must not appear in it.
  put_file(data() / "shelves" / "production--ana--abc.json", "{\"pushed\":true,\"items\":[{\"url\":\"u\"}]}");
  // These three bytes encode to "/9j/" in base64, and the last part of the file name becomes the
  // key "lessons".
  put_file(pictures() / "pane-production-abc-lessons.jpg", "\xff\xd8\xff");
  auto path = write_room_file(places(), req(), kAt);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (studio() / "abc-20250131-0905.kelmroom").string());
  // The whole text is pinned, app version included, so a new version number or a changed "about"
  // sentence has to be entered here too.
  const std::string expected = std::string(
      "{\n"
      "  \"about\": \"A Kelm Studio room: its Easel, ideas, marked sheets, precedent shelf and Desk pictures. Open it "
      "in Kelm Studio, or read it: it is plain JSON (docs/ROOM-FILE.md).\",\n"
      "  \"app\": \"Kelm Studio 0.5.10\",\n"
      "  \"course\": {\n"
      "    \"slug\": \"abc\",\n"
      "    \"title\": \"Form & Space\"\n"
      "  },\n"
      "  \"environment\": \"production\",\n"
      "  \"exported\": \"2025-01-31T09:05:07Z\",\n"
      "  \"format\": \"kelm-room\",\n"
      "  \"ideas\": [\n"
      "    {\n"
      "      \"id\": \"b-20250131-0930\"\n"
      "    }\n"
      "  ],\n"
      "  \"owner\": \"ana\",\n"
      "  \"pictures\": {\n"
      "    \"lessons\": \"data:image/jpeg;base64,/9j/\"\n"
      "  },\n"
      "  \"project\": null,\n"
      "  \"sheets\": {\n"
      "    \"easel\": {\n"
      "      \"elements\": [\n"
      "        {\n"
      "          \"x\": 1.0,\n"
      "          \"y\": 2.5\n"
      "        }\n"
      "      ],\n"
      "      \"type\": \"excalidraw\"\n"
      "    }\n"
      "  },\n"
      "  \"shelf\": [\n"
      "    {\n"
      "      \"url\": \"u\"\n"
      "    }\n"
      "  ],\n"
      "  \"version\": 1\n"
      "}");
  EXPECT_EQ(slurp(*path), expected);
  EXPECT_EQ(opener.revealed(), std::vector<std::string>{*path});
}

TEST_F(RoomFile, TakesOnlyTheRoomsSheets) {
  // The room name must be followed by "--" or the extension, which keeps out abc-old and abcd
  // although both begin with abc. The staging sheet and the .ideas.json file are left out as well.
  for (const char* name : {"production--ana--abc.excalidraw", "production--ana--abc--mark-design.excalidraw",
                           "production--ana--abc--idea-b-20250131-0930.excalidraw",
                           "production--ana--abc-old.excalidraw", "production--ana--abcd.excalidraw",
                           "production--ana--abc--idea-x.ideas.json", "staging--ana--abc--mark-x.excalidraw"})
    put_file(easels() / name, "{}");
  // A sheet that does not parse is skipped without failing the export.
  put_file(easels() / "production--ana--abc--mark-broken.excalidraw", "{not json");
  auto file = room_file(places(), req(), kAt);
  ASSERT_TRUE(file);
  std::vector<std::string> names;
  for (auto& [k, v] : (*file)["sheets"].items()) names.push_back(k);
  // The bare room file is keyed "easel" and the others by what follows "abc--". The names come out
  // sorted because Json orders its object keys.
  EXPECT_EQ(names, (std::vector<std::string>{"easel", "idea-b-20250131-0930", "mark-design"}));
  EXPECT_TRUE((*file)["ideas"].is_null());
  EXPECT_TRUE((*file)["shelf"].is_null());
}

TEST_F(RoomFile, NothingOfTheRoom) {
  // All three files exist, yet an empty idea list, an unreadable sheet and null items add up to
  // nothing to export.
  put_file(easels() / "production--ana--abc.ideas.json", "[]");
  put_file(easels() / "production--ana--abc--mark-x.excalidraw", "not json");
  put_file(data() / "shelves" / "production--ana--abc.json", "{\"items\":null}");
  auto got = write_room_file(places(), req(), kAt);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kNothingOfRoom);
  // The refusal comes before the export folder is created.
  EXPECT_FALSE(fs::exists(studio()));
  // An empty items array, unlike null, counts as a shelf and is enough for an export.
  put_file(data() / "shelves" / "production--ana--abc.json", "{\"items\":[]}");
  auto file = room_file(places(), req(), kAt);
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["shelf"], Json::array());
}

TEST_F(RoomFile, NameRules) {
  put_file(easels() / "production--ana.k_1--Design-101.excalidraw", "{}");
  EXPECT_TRUE(room_file(places(), req("ana.k_1", "Design-101"), kAt));
  // Dots and underscores are allowed inside a user name, but not a leading dot, and a room takes
  // no underscore. The first pair is spelled out to fix the element type for the braces after it.
  for (auto [user, room] : {std::pair{"a/b", "abc"}, {"ana", "Abc_1"}, {"..", "abc"}, {".ana", "abc"}, {"", "abc"}}) {
    auto got = write_room_file(places(), req(user, room), kAt);
    ASSERT_FALSE(got) << user << " " << room;
    EXPECT_EQ(got.error(), kBadRoomName);
  }
}

// A user of ".." would make the pictures folder snapshots/.. (the cache folder itself), so it is refused above;
// and the pictures of room design-101 stay out of the room design.
TEST_F(RoomFile, PicturesAreTheRoomsPanesOnly) {
  // After "pane-production-design-" the rest must be a plain lowercase name. "101-lessons", "Code"
  // and the empty rest fail, so one picture remains.
  for (const char* name :
       {"pane-production-design-lessons.jpg", "pane-production-design-101-lessons.jpg",
        "pane-production-design-lessons.png", "pane-production-designs-x.jpg", "pane-production-design-.jpg",
        "pane-production-design-Code.jpg", "pane-staging-design-wall.jpg"})
    put_file(pictures() / name, "j");
  // Another person's folder and the cache root hold well-formed names that must still stay out.
  put_file(pictures("bo") / "pane-production-design-board.jpg", "j");
  put_file(cache() / "pane-production-design-cache.jpg", "j");
  auto file = room_file(places(), req("ana", "design"), kAt);
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["pictures"], (Json{{"lessons", "data:image/jpeg;base64,ag=="}}));
  fs::create_directories(data() / "easels");
  // Bo's folder holds a valid picture of this room and eve has nothing else, so the export could
  // succeed only by following the link.
  fs::create_symlink(pictures("bo"), pictures("eve"));
  auto linked = room_file(places(), req("eve", "design"), kAt);
  EXPECT_FALSE(linked);  // a link in place of the person's folder is not followed
}

TEST_F(RoomFile, SameMinuteReplacesLaterMinuteAddsAndProjectIsWritten) {
  put_file(easels() / "production--ana--abc.excalidraw", "{}");
  auto first = write_room_file(places(), req(), kAt);
  put_file(easels() / "production--ana--abc.excalidraw", "{\"v\":2}");
  // kAt is 09:05:07, so 52 seconds later is 09:05:59 and gives the same file name, while 60
  // seconds later gives 0906 and a second file.
  auto again = write_room_file(places(), req(), kAt + std::chrono::seconds(52));
  ASSERT_TRUE(first && again);
  EXPECT_EQ(*first, *again);
  EXPECT_NE(slurp(*again).find("\"v\": 2"), std::string::npos);
  auto r = req();
  r.project = "https://code.kelmhub.in/ana/abc";
  auto later = write_room_file(places(), r, kAt + std::chrono::seconds(60));
  ASSERT_TRUE(later);
  EXPECT_EQ(fs::path(*later).filename(), "abc-20250131-0906.kelmroom");
  EXPECT_NE(slurp(*later).find("\"project\": \"https://code.kelmhub.in/ana/abc\""), std::string::npos);
}

TEST_F(RoomFile, CommandExportsTheCurrentEnvironmentsRoom) {
  put_file(data() / "shelves" / "staging--ana--abc.json", "{\"items\":[1]}");
  StoreSources sources;
  std::string env = "staging";
  // Captured by reference, so assigning env further down changes what the registered command sees.
  sources.environment = [&env](Studio&) { return env; };
  sources.now = [] { return kAt; };
  Commands table;
  register_room_file_commands(table, sources);
  auto got = kelm::testing::run_command(table, "room_export",
                                        Json{{"user", "ana"}, {"room", "abc"}, {"title", ""}, {"project", nullptr}});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->get<std::string>(), (studio() / "abc-20250131-0905.kelmroom").string());
  Json file = Json::parse(slurp(got->get<std::string>()));
  EXPECT_EQ(file["environment"], "staging");
  EXPECT_EQ(file["course"]["title"], "");
  EXPECT_TRUE(file["project"].is_null());
  // The shelf was planted for staging, so the same room has nothing in production. This call also
  // shows that project may be omitted, while the next one shows that title may not.
  env = "production";
  EXPECT_EQ(
      kelm::testing::run_command(table, "room_export", Json{{"user", "ana"}, {"room", "abc"}, {"title", ""}}).error(),
      kNothingOfRoom);
  EXPECT_FALSE(kelm::testing::run_command(table, "room_export", Json{{"user", "ana"}, {"room", "abc"}}));
}

}  // namespace
