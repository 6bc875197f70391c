#include "core/studio.h"

#include "app/command_table.h"
#include "app/setup.h"
#include "app/shell_navigation.h"
#include "platform/keychain.h"
#include "servers/studio_state.h"
#include "windows/panel_windows.h"
#include "windows/sealed_views.h"
#include "windows/site_language.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "support/app_home.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace {


using Home = AppHome;

TEST(ShellNavigationFilter, Rules) {
  struct Case {
    const char* url;
    bool allowed;
    bool opened;
  };
  const Case cases[] = {
      {"kelmapp://localhost/index.html", true, false},
      {"kelmapp://localhost/", true, false},
      {"data:text/html,hi", true, false},
      {"blob:kelmapp://localhost/1234", true, false},
      {"about:blank", true, false},
      // The app's host under another scheme is an outside page, never the shell.
      {"http://localhost/index.html", false, true},
      {"kelmapp://localhost:8080/index.html", false, false},
      {"https://www.youtube-nocookie.com/embed/abc", true, false},
      {"https://www.youtube-nocookie.com/watch?v=1", false, true},
      {"https://kelmhub.in/kelm-player/?v=1", true, false},
      {"https://kelmhub.in:443/kelm-player/", true, false},
      {"https://kelmhub.in/kelm-player/#t", false, true},
      {"https://kelmhub.in/kelm-player", false, true},
      {"https://kelmhub.in/kelm-player/x", false, true},
      {"https://kelmhub.in:8443/kelm-player/", false, true},
      {"https://www.kelmhub.in/kelm-player/", false, true},
      {"http://kelmhub.in/kelm-player/", false, true},
      {"https://example.org/", false, true},
      {"mailto:a@b.in", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const auto& c : cases) {
    std::string opened;
    bool allowed = shell_navigation_filter(c.url, [&](const std::string& u) { opened = u; });
    EXPECT_EQ(allowed, c.allowed) << c.url;
    EXPECT_EQ(!opened.empty(), c.opened) << c.url;
  }
}

TEST(KeychainService, NameRule) {
  EXPECT_EQ(keychain_service_for("org.kelmhub.studio"), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("org.kelmhub.studio.beta"), "org.kelmhub.studio.beta");
  EXPECT_EQ(keychain_service_for("org.kelmhub.studio."), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("org.kelmhub.studiox"), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("org.kelmhub"), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("com.other.app"), "org.kelmhub.studio");
}

TEST(Settings, ReadingTable) {
  struct Case {
    const char* text;
    Settings expected;
  };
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

TEST(Settings, SetupWithMissingAndBrokenFiles) {
  {
    Home home;
    EXPECT_EQ(read_settings(), Settings{});
  }
  {
    Home home;
    fs::create_directories(home.settings().parent_path());
    std::ofstream(home.settings()) << "{\"shared\": \"yes\"";
    EXPECT_EQ(read_settings(), Settings{});
    EXPECT_EQ(slurp(home.settings()), "{\"shared\": \"yes\"");  // left as it was
  }
}

TEST(Settings, CommandsWriteTheFileAndRefuseBadInput) {
  Home home;
  states().clear();
  auto studio = setup_core_state();
  ASSERT_TRUE(studio);
  const Commands& table = command_table();
  auto call = [&](const char* cmd, Json payload) {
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
    EXPECT_EQ(studio->settings.get().shared, std::nullopt);
  }
  states().clear();
}

TEST(Setup, SnapshotsKeepFolders) {
  TempDir t;
  fs::create_directories(t.path() / "snapshots" / "keep");
  std::ofstream(t.path() / "snapshots" / "a.jpg") << "x";
  std::ofstream(t.path() / "snapshots" / "keep" / "b.jpg") << "x";
  clear_snapshots(t.path());
  EXPECT_FALSE(fs::exists(t.path() / "snapshots" / "a.jpg"));
  EXPECT_TRUE(fs::exists(t.path() / "snapshots" / "keep" / "b.jpg"));
  clear_snapshots(t.path() / "missing");  // no folder: nothing happens
}

}  // namespace

namespace {

TEST(Names, SealedIdsAndPanelKeys) {
  for (std::string id : {std::string("lab-2"), std::string("a"), std::string("x9"), std::string(40, 'a')})
    EXPECT_TRUE(is_sealed_id(id)) << id;
  for (auto id : {"", "-a", "a-", "a--b", "A", "a_b", "a:b"}) EXPECT_FALSE(is_sealed_id(id)) << id;
  EXPECT_FALSE(is_sealed_id(std::string(41, 'a')));
  for (auto k : {"crit", "wall:w-1", "timetable:t2", "sealed:lab-2"}) EXPECT_TRUE(is_panel_key(k)) << k;
  for (auto k : {"studio", "crit:", "crit:a:b", "wall:-x", "Crit", "tool:A"}) EXPECT_FALSE(is_panel_key(k)) << k;
}

// A fake shell that records window close requests and scripts.
struct RecordingShell : Shell {
  std::vector<std::string> views, windows, closed, scripts;
  std::vector<std::string> view_labels() override { return views; }
  std::vector<std::string> window_labels() override { return windows; }
  std::optional<std::string> view_url(const std::string&) override { return std::nullopt; }
  std::expected<void, std::string> eval(const std::string& l, const std::string& s) override {
    scripts.push_back(l + ":" + s);
    return {};
  }
  std::expected<void, std::string> load(const std::string&, const std::string&) override { return {}; }
  std::expected<void, std::string> close_view(const std::string&) override { return {}; }
  std::expected<void, std::string> request_close_window(const std::string& l) override {
    closed.push_back(l);
    return {};
  }
  std::expected<void, std::string> set_color_scheme(const std::string&, const std::string&) override { return {}; }
  void emit_to(const std::string&, const std::string&, const Json&) override {}
  void emit_matching(const std::string&, const std::string&, const Json&) override {}
  void emit_all(const std::string&, const Json&) override {}
  void send_channel(const std::string&, std::uint64_t, const Json&) override {}
  bool on_main_thread() override { return true; }
  void post(std::function<void()> w) override { w(); }
  bool post_and_wait(std::function<void()> w, std::chrono::milliseconds) override {
    w();
    return true;
  }
  void open_external(const std::string&) override {}
};

Answer run(const char* cmd, Json payload) {
  Answer out = std::unexpected(std::string("no answer"));
  Call c;
  c.cmd = cmd;
  c.payload = std::move(payload);
  c.respond = std::make_shared<Responder>([&](Answer a) { out = std::move(a); });
  EXPECT_TRUE(command_table().dispatch(c));
  return out;
}

TEST(InlineCommands, PanelCloseAndSealedNav) {
  Home home;
  states().clear();
  setup_core_state();
  RecordingShell fake;
  fake.windows = {"studio", "own-page-crit", "own-app-crit", "own-app-wall-w-1", "own-app-wall-w-10"};
  fake.views = {"shell", "sealed-production-lab-2"};
  set_shell(&fake);
  EXPECT_EQ(run("panel_window_close", {{"key", "crit"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.closed, (std::vector<std::string>{"own-page-crit", "own-app-crit"}));
  fake.closed.clear();
  EXPECT_EQ(run("panel_window_close", {{"key", "wall:w-1"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.closed, (std::vector<std::string>{"own-app-wall-w-1"}));
  EXPECT_EQ(run("panel_window_close", {{"key", "studio"}}).error(), "not a panel");

  EXPECT_EQ(run("sealed_nav", {{"id", "-lab"}, {"action", "back"}}).error(), "not a system");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-3"}, {"action", "back"}}).error(), "not open");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-2"}, {"action", "home"}}).error(), "unknown action");
  EXPECT_EQ(run("sealed_nav", {{"id", "lab-2"}, {"action", "back"}}), Answer(Json(nullptr)));
  EXPECT_EQ(fake.scripts, (std::vector<std::string>{"sealed-production-lab-2:if (history.length > 1) history.back()"}));

  fake.views = {};
  EXPECT_EQ(run("set_color_scheme", {{"scheme", "dark"}}).error(), "the studio window is missing");
  set_shell(nullptr);
  states().clear();
}

}  // namespace

namespace {

TEST(StudioState, FirstStartAndKeyOrder) {
  Home home;
  unsetenv("KELM_SERVERS");
  states().clear();
  auto studio = setup_core_state();
  OrderedJson s = studio_state(*studio);
  std::vector<std::string> keys;
  for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"environments", "environment", "active", "version", "language",
                                            "sketchbook", "shared", "servers", "serversOn"}));
  EXPECT_EQ(s["environment"], "production");
  EXPECT_TRUE(s["active"].is_null());
  EXPECT_EQ(s["version"], "0.5.10");
  EXPECT_TRUE(s["language"].is_null());
  EXPECT_EQ(s["sketchbook"], true);
  EXPECT_EQ(s["shared"], false);
  EXPECT_EQ(s["servers"], OrderedJson::array());
  EXPECT_EQ(s["serversOn"], false);
  ASSERT_FALSE(s["environments"].empty());
  const auto& first = s["environments"][0];
  EXPECT_EQ(first["id"], "production");
  EXPECT_FALSE(first.contains("box"));
  std::vector<std::string> env_keys;
  for (auto it = first.begin(); it != first.end(); ++it) env_keys.push_back(it.key());
  EXPECT_EQ(env_keys, (std::vector<std::string>{"id", "name", "auth", "gateway", "tools"}));
  // What is in front follows Studio; a stale environment setting reads as the first one.
  {
    studio->active.set("design");
  }
  {
    studio->settings.with([&](auto& v) { v.environment = "box-000000000000"; });
  }
  s = studio_state(*studio);
  EXPECT_EQ(s["active"], "design");
  EXPECT_EQ(s["environment"], "production");
  states().clear();
}

}  // namespace

#include "platform/buildconfig.h"
#include "platform/crypto.h"
#include "platform/minisign.h"

namespace {

// The update key is a whole Minisign public-key file in base64, one line of 152 characters.
TEST(BuildSettings, UpdateKeyIsAMinisignPublicKeyFile) {
  EXPECT_EQ(build::kUpdatePublicKey.size(), 152u);
  auto bytes = kelm::crypto::base64_decode(build::kUpdatePublicKey);
  ASSERT_TRUE(bytes);
  std::string text(bytes->begin(), bytes->end());
  EXPECT_TRUE(kelm::minisign::parse_public_key_file(text)) << text;
  for (auto e : build::kUpdateEndpoints) EXPECT_TRUE(e.starts_with(std::string(build::kPlatformSite) + "/"));
}

}  // namespace
