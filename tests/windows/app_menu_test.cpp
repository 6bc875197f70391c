/*
 * Follows the application menu from the JSON model a page sends to the installed menu, and from a
 * chosen item back to the page. The model is read into submenus and items, handed whole to the
 * shell, and its items are later switched on or off by id. The Menu fixture runs the commands
 * through the command table against a shell that records what it is told. Shell and state registry
 * are process-wide, so they are set up before each fixture test and released after it.
 */
#include "windows/app_menu.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/setup.h"
#include "support/app_home.h"
#include "support/call_command.h"
#include "support/fake_shell.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Modifier and key names ignore case, and a character and its name give the same key: "," and
// "Comma" both end as comma. Cmd becomes Primary while Ctrl stays Control. An unknown modifier, an
// unknown key or a missing key gives no accelerator at all.
TEST(Accelerators, ParsedForThisDesktop) {
  struct Case {
    const char* text;
    std::optional<std::string> accel;
  } cases[] = {
      {"Cmd+Comma", "<Primary>comma"},
      {"cmd+comma", "<Primary>comma"},
      {"CMD+K", "<Primary>k"},
      {"Cmd+BracketLeft", "<Primary>bracketleft"},
      {"Cmd+0", "<Primary>0"},
      {"Cmd+Equal", "<Primary>equal"},
      {"Cmd+Minus", "<Primary>minus"},
      {"F11", "F11"},
      {"Cmd+Slash", "<Primary>slash"},
      {"CommandOrControl+Shift+KeyK", "<Primary><Shift>k"},
      {"Ctrl+Alt+Digit5", "<Control><Alt>5"},
      {"Option+[", "<Alt>bracketleft"},
      {"Cmd+,", "<Primary>comma"},
      {"Cmd+Nope", std::nullopt},
      {"Hyper+K", std::nullopt},
      {"Cmd+", std::nullopt},
      {"", std::nullopt},
      {"F25", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(parse_accelerator(c.text), c.accel) << c.text;
}

// Nine items go in and four come out. The presence of "sep" makes a separator, even with the value
// false; an unsupported native name or an id of the wrong shape drops that item without failing
// the model.
TEST(Model, ItemsByShape) {
  Json model = Json::parse(R"([{"label": "Kelm", "items": [
      {"sep": false, "id": "about", "label": "About"},
      {"native": "cut", "label": "Cut", "id": "cut"},
      {"native": "delete", "label": "Delete"},
      {"id": "Settings", "label": "S", "enabled": true},
      {"id": "über", "label": "U", "enabled": true},
      {"id": "", "label": "E", "enabled": true},
      {"id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "label": "L", "enabled": true},
      {"id": "text-bigger", "label": "Bigger", "accel": "Cmd+Equal", "enabled": false},
      {"id": "find", "label": "Find", "accel": "Cmd+Nope", "enabled": true}]}])");
  auto m = read_menu_model(model);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), 1u);
  const auto& items = (*m)[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].kind, MenuItemSpec::Kind::separator);
  EXPECT_EQ(items[1].kind, MenuItemSpec::Kind::native);
  EXPECT_EQ(items[1].name, "cut");
  EXPECT_EQ(items[2].id, "text-bigger");
  EXPECT_EQ(items[2].accel, "<Primary>equal");
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(items[3].id, "find");
  // An accelerator that cannot be read costs the item its shortcut, not its place.
  EXPECT_EQ(items[3].accel, "");
  // Structural faults refuse the whole model: no items list, a command without "enabled", an
  // object where the list belongs, or an item of no known kind.
  for (const char* bad : {R"([{"label": "A"}])", R"([{"label": "A", "items": [{"id": "x", "label": "X"}]}])",
                          R"({"label": "A"})", R"([{"label": "A", "items": [{"label": "X"}]}])"})
    EXPECT_FALSE(read_menu_model(Json::parse(bad))) << bad;
}

// A shell that keeps the installed menu and the enabled states it is told.
struct MenuShell : FakeShell {
  std::vector<SubmenuSpec> installed;
  std::vector<std::pair<std::size_t, bool>> states;
  // Raised by each install, so it also counts them; 0 means no menu has been installed.
  std::uint64_t handle = 0;
  std::expected<std::uint64_t, std::string> install_app_menu(const std::vector<SubmenuSpec>& m) override {
    installed = m;
    return ++handle;
  }
  // The index counts command items through all submenus in order, starting at 0.
  void set_menu_item_enabled(std::uint64_t, std::size_t i, bool on) override { states.emplace_back(i, on); }
};

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test may have left before the core state is registered anew.
    states().clear();
    setup_core_state();
    set_shell(&fake);
    fake.set_windows({"studio"});
    fake.set_views({"shell"});
  }
  void TearDown() override {
    // The global shell pointer is dropped while the fake still exists, since members are destroyed
    // only after TearDown.
    set_shell(nullptr);
    states().clear();
  }
  Answer call(const char* cmd, Json args) { return call_command(command_table(), cmd, std::move(args)); }
  AppHome home;
  MenuShell fake;
};

Json submenu(const char* label, Json items) {
  return Json{{"label", label}, {"items", std::move(items)}};
}
Json item(const char* id) {
  return Json{{"id", id}, {"label", id}, {"enabled", true}};
}

TEST_F(Menu, InstalledWholeAndStatesByLaterId) {
  EXPECT_EQ(call("app_menu_popup", {{"x", 1}, {"y", 2}}).error(), "no menu yet");
  EXPECT_EQ(call("set_app_menu", {{"model", Json::array()}}).error(), "not a menu");
  Json nine = Json::array();
  for (int i = 0; i < 9; ++i) nine.push_back(submenu("M", Json::array()));
  EXPECT_EQ(call("set_app_menu", {{"model", nine}}).error(), "not a menu");
  EXPECT_TRUE(fake.installed.empty());
  // "find" appears twice on purpose: the command items are find 0, about 1 and find 2, and the
  // last one owns the id.
  Json model = Json::array(
      {submenu("Kelm", Json::array({item("find"), item("about")})), submenu("Help", Json::array({item("find")}))});
  ASSERT_EQ(call("set_app_menu", {{"model", model}}), Answer(OrderedJson(nullptr)));
  ASSERT_EQ(fake.installed.size(), 2u);
  // An id the menu does not have is passed over, and the call still succeeds.
  EXPECT_EQ(call("app_menu_state", {{"enabled", {{"find", false}, {"unknown", false}}}}), Answer(OrderedJson(nullptr)));
  // Posted to the main loop, which the fake runs at once: only the later "find" (the third command item).
  EXPECT_EQ(fake.states, (std::vector<std::pair<std::size_t, bool>>{{2, false}}));
  // A value that is not a boolean fails the call before any state is posted.
  EXPECT_FALSE(call("app_menu_state", {{"enabled", {{"find", "no"}}}}));
  EXPECT_EQ(fake.states.size(), 1u);
  EXPECT_FALSE(call("set_app_menu", {{"model", Json::array({Json{{"label", "x"}}})}}));
  EXPECT_EQ(fake.handle, 1u) << "a malformed model leaves the menu as it was";
}

// Ids are checked again on the way back, so those a model could not have held are dropped without
// an event.
TEST_F(Menu, ChosenItemsReachTheShellPageOnly) {
  menu_cmd_forwarder("text-bigger");
  menu_cmd_forwarder("Settings");
  menu_cmd_forwarder("");
  auto emits = fake.emits();
  ASSERT_EQ(emits.size(), 1u);
  EXPECT_EQ(emits[0].target, "shell");
  EXPECT_EQ(emits[0].event, "menu-cmd");
  EXPECT_EQ(emits[0].payload, Json("text-bigger"));
}

}  // namespace
