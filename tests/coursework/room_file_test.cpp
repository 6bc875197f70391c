#include "coursework/room_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/studio.h"
#include "support/data_home.h"
#include "support/stores.h"
#include "support/tempdir.h"

using namespace kelm;
using kelm::testing::clock_at;
namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class RoomFile : public ::testing::Test {
 protected:
  StoreScope in() { return live_store_scope("production", clock_at(clock)); }
  RoomFilePlaces places() { return {cache.path(), docs.path() / "Kelm Studio"}; }
  fs::path easels() const { return home.app() / "easels"; }
  std::expected<fs::path, std::string> write(const std::string& user = "ana", const std::string& room = "abc") {
    return write_room_file(in(), places(), user, room, "Studio 1", std::nullopt);
  }

  DataHome home;
  TempDir cache, docs;
  std::int64_t clock = 1738314307;  // 2025-01-31 09:05:07 UTC
};

TEST_F(RoomFile, TakesTheRoomsSheetsIdeasShelfAndPictures) {
  put(easels() / "production--ana--abc.excalidraw", R"({"type":"excalidraw","elements":[{"b":1,"a":2.50}]})");
  put(easels() / "production--ana--abc--mark-design.excalidraw", "{}");
  put(easels() / "production--ana--abc--idea-b-20250131-0930.excalidraw", "[1]");
  put(easels() / "production--ana--abc-old.excalidraw", "{}");
  put(easels() / "production--ana--abcd.excalidraw", "{}");
  put(easels() / "production--ana--abc--idea-b-20250131-0930.ideas.json", "{}");
  put(easels() / "production--ana--abc.ideas.json", R"({"ideas":[]})");
  put(home.app() / "shelves" / "production--ana--abc.json", R"({"items":[]})");
  put(cache.path() / "snapshots/ana/pane-production-abc-lessons.jpg", "JPEG");
  put(cache.path() / "snapshots/ana/pane-production-abcd-x.jpg", "JPEG");
  put(cache.path() / "snapshots/ana/pane-production-abc-lessons.png", "PNG");
  put(cache.path() / "snapshots/bo/pane-production-abc-notes.jpg", "JPEG");

  auto path = write();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, docs.path() / "Kelm Studio" / "abc-20250131-0905.kelmroom");
  auto text = slurp(*path);
  EXPECT_TRUE(text.starts_with("{\n  \"about\"")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with("\"version\": 1\n}"));
  Json file = Json::parse(text);
  EXPECT_EQ(file["format"], "kelm-room");
  EXPECT_EQ(file["app"], "Kelm Studio 0.5.10");
  EXPECT_EQ(file["exported"], "2025-01-31T09:05:07Z");
  EXPECT_EQ(file["course"], (Json{{"slug", "abc"}, {"title", "Studio 1"}}));
  EXPECT_EQ(file["environment"], "production");
  EXPECT_EQ(file["owner"], "ana");
  EXPECT_EQ(file["project"], nullptr);
  std::vector<std::string> names;
  for (auto& [k, v] : file["sheets"].items()) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"easel", "idea-b-20250131-0930", "mark-design"}));
  EXPECT_EQ(file["sheets"]["easel"]["elements"][0], (Json{{"a", 2.5}, {"b", 1}}));
  EXPECT_EQ(file["ideas"], (Json{{"ideas", Json::array()}}));
  EXPECT_EQ(file["shelf"], Json::array());
  EXPECT_EQ(file["pictures"], (Json{{"lessons", "data:image/jpeg;base64,SlBFRw=="}}));
}

TEST_F(RoomFile, RefusesBadNamesAndEmptyRooms) {
  struct Case {
    std::string name, user, room, error;
    std::function<void()> setup;
  };
  const std::vector<Case> cases = {
      {"a user with a slash", "a/b", "abc", "bad room name", [] {}},
      {"a room with an underscore", "ana", "Abc_1", "bad room name", [] {}},
      {"only an ideas file", "ana", "abc", "there is nothing of this room on this computer yet",
       [&] { put(easels() / "production--ana--abc.ideas.json", "{}"); }},
      {"an Easel that is not JSON", "ana", "abc", "there is nothing of this room on this computer yet",
       [&] { put(easels() / "production--ana--abc.excalidraw", "{nope"); }},
      {"a shelf without items", "ana", "abc", "there is nothing of this room on this computer yet",
       [&] { put(home.app() / "shelves" / "production--ana--abc.json", R"({"items":null})"); }},
  };
  for (const auto& c : cases) {
    c.setup();
    auto r = write(c.user, c.room);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  EXPECT_FALSE(fs::exists(docs.path() / "Kelm Studio"));  // nothing is written for a refusal
}

TEST_F(RoomFile, TheSameMinuteReplacesTheFile) {
  put(easels() / "production--ana--Design-101.excalidraw", "{}");
  auto first = write_room_file(in(), places(), "ana.k_1", "Design-101", "", std::nullopt);
  EXPECT_FALSE(first);  // another user's sheet is not this user's room
  put(easels() / "production--ana.k_1--Design-101.excalidraw", R"({"v":1})");
  first = write_room_file(in(), places(), "ana.k_1", "Design-101", "", std::string("https://code.kelmtest.ac.in/p"));
  ASSERT_TRUE(first) << first.error();
  clock += 52;  // 09:05:59
  put(easels() / "production--ana.k_1--Design-101.excalidraw", R"({"v":2})");
  auto second = write_room_file(in(), places(), "ana.k_1", "Design-101", "", std::nullopt);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(Json::parse(slurp(*second))["sheets"]["easel"]["v"], 2);
}

}  // namespace
