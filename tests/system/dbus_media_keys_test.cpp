// The desktop's media controls against a real session bus: the player a media panel sees, and its buttons.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gobject.h"
#include "support/call_command.h"
#include "system/media_state.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// What the pages were sent.
struct Keys {
  // Guards got, which add fills while the test may be waiting in wait_for.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> got;

  // The payload must be a JSON string, since get<std::string> throws on another type. A "pause"
  // sent as media-key is kept as "media-key:pause".
  void add(const std::string& event, const Json& payload) {
    std::lock_guard l(m);
    got.push_back(event + ":" + payload.get<std::string>());
    cv.notify_all();
  }
  // Gives up after 5 seconds and returns what has come by then, so a shortfall shows in the
  // caller's comparison instead of as a hang. The list is a copy made under the lock and can hold
  // more than n entries.
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock l(m);
    cv.wait_for(l, std::chrono::seconds(5), [&] { return got.size() >= n; });
    return got;
  }
};

// A media panel's side of the bus.
class Panel {
 public:
  // The error is dropped, so bus_ is null when no session bus can be reached. GLib shares this
  // connection within the process, and the destructor gives back only this object's reference.
  Panel() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
  ~Panel() {
    if (bus_) g_object_unref(bus_);
  }

  // Asks the bus itself who owns the name, so the answer doesn't depend on the player replying. A
  // failed call counts as no player.
  bool player_there() {
    GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner",
                                              g_variant_new("(s)", media_keys::kBusName), G_VARIANT_TYPE("(b)"),
                                              G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!r) return false;
    gboolean there = FALSE;
    g_variant_get(r, "(b)", &there);
    g_variant_unref(r);
    return there;
  }
  // Polls up to 250 times with 20 ms between, about 5 seconds in all besides the calls, for the
  // name to appear (true) or to go (false).
  bool wait_player(bool there) {
    for (int i = 0; i < 250; ++i) {
      if (player_there() == there) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // A property as text: strings as they are, flags as "true"/"false", the metadata as "title|album".
  std::string get(const char* name) {
    GVariant* r = g_dbus_connection_call_sync(bus_, media_keys::kBusName, kPath, "org.freedesktop.DBus.Properties",
                                              "Get", g_variant_new("(ss)", kPlayer, name), G_VARIANT_TYPE("(v)"),
                                              G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!r) return "(no answer)";
    GVariant* v = nullptr;
    // Unpacking "(v)" hands over a new reference to the inner value, so both v and r have to be
    // released below. A value of a type not handled here comes back as an empty string.
    g_variant_get(r, "(v)", &v);
    std::string out;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) out = g_variant_get_string(v, nullptr);
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) out = g_variant_get_boolean(v) ? "true" : "false";
    if (g_variant_is_of_type(v, G_VARIANT_TYPE("a{sv}"))) {
      const gchar *title = "", *album = "";
      // "&s" lends a pointer into v instead of copying, so out has to be built before v is
      // released. A missing key leaves the empty default in place.
      g_variant_lookup(v, "xesam:title", "&s", &title);
      g_variant_lookup(v, "xesam:album", "&s", &album);
      out = std::string(title) + "|" + album;
    }
    g_variant_unref(v);
    g_variant_unref(r);
    return out;
  }
  // True means the player answered the call, not that the button did anything: Previous is
  // answered even when it isn't offered.
  bool press(const char* method) {
    GVariant* r = g_dbus_connection_call_sync(bus_, media_keys::kBusName, kPath, kPlayer, method, nullptr, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!r) return false;
    g_variant_unref(r);
    return true;
  }

 private:
  GDBusConnection* bus_;
};

class DbusMediaKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    states().clear();
    states().manage(make_media_controls([this](const std::string& e, const Json& p) { keys.add(e, p); }));
    register_media_commands(table);
  }
  // Clears the states while keys still exists, because the media controls hold a callback that
  // writes to it.
  void TearDown() override { states().clear(); }
  // A failed ASSERT leaves only this helper; the test that called it runs on.
  void report(const Json& now) { ASSERT_TRUE(call_command(table, "media_state", {{"now", now}})); }

  Keys keys;
  Commands table;
  Panel panel;
};

TEST_F(DbusMediaKeys, ThePlayerShowsTheLessonWhileOneIsReported) {
  report(nullptr);
  EXPECT_FALSE(panel.player_there()) << "nothing playing, no player on the bus";
  report({{"title", "Section drawing"}, {"course", "Studio 2"}, {"playing", true}, {"next", true}, {"previous", false}});
  ASSERT_TRUE(panel.wait_player(true));
  EXPECT_EQ(panel.get("Metadata"), "Section drawing|Studio 2");
  EXPECT_EQ(panel.get("PlaybackStatus"), "Playing");
  EXPECT_EQ(panel.get("CanGoNext"), "true");
  EXPECT_EQ(panel.get("CanGoPrevious"), "false");
  // The same report as a list, in the order title, course, playing, next, previous: here paused,
  // with no next lesson but a previous one.
  report({"Elevations", "Studio 2", false, false, true});
  // The player is already on the bus, so wait_player can't tell when the new report has arrived.
  // The status is polled instead, up to 100 times 20 ms apart, and the other properties are read
  // after it.
  for (int i = 0; i < 100 && panel.get("PlaybackStatus") != "Paused"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(panel.get("Metadata"), "Elevations|Studio 2");
  EXPECT_EQ(panel.get("CanGoPrevious"), "true");
  report(nullptr);
  EXPECT_TRUE(panel.wait_player(false));
}

TEST_F(DbusMediaKeys, ButtonsReachThePagesAsMediaKeys) {
  report({{"title", "Section drawing"}, {"course", "Studio 2"}, {"playing", true}, {"next", true}, {"previous", false}});
  ASSERT_TRUE(panel.wait_player(true));
  for (const char* method : {"Pause", "PlayPause", "Previous", "Next", "Play", "Stop"})
    EXPECT_TRUE(panel.press(method)) << method;
  // Previous is not offered while the lesson is the first, so it sends nothing.
  EXPECT_EQ(keys.wait_for(5), (std::vector<std::string>{"media-key:pause", "media-key:pause", "media-key:next",
                                                         "media-key:play", "media-key:pause"}));
}

}  // namespace
