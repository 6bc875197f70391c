// The notifications against a real notification server on the test's private session bus.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/call_command.h"
#include "support/fake_notification_server.h"
#include "system/notifications.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// What the pages and the window saw of clicks.
struct Seen {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> steps;
  std::vector<Json> payloads;
  std::vector<std::string> texts;  // as the pages receive them

  // Both callbacks write to this object, so it has to outlive the notices made with them. A raise
  // is recorded with a null payload and so counts as a step only.
  NoticeHost host() {
    return {[this] { add("raise", nullptr); }, [this](const std::string& e, const OrderedJson& p) { add(e, p); }};
  }
  // Each call adds a step, but only one with a payload adds to payloads and texts, which therefore
  // share their indexes. The text is dumped from the ordered payload so that a test can check the
  // field order as well.
  void add(const std::string& step, const OrderedJson& payload) {
    std::lock_guard l(m);
    steps.push_back(step);
    if (!payload.is_null()) {
      payloads.push_back(Json(payload));
      texts.push_back(payload.dump());
    }
    cv.notify_all();
  }
  // Returns false if fewer than n payloads have come after 5 seconds. Waiting on payloads instead
  // of steps skips the raise, which carries none.
  bool wait_for_payloads(std::size_t n) {
    std::unique_lock l(m);
    return cv.wait_for(l, std::chrono::seconds(5), [&] { return payloads.size() >= n; });
  }
};

class DbusNotify : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server is started before the notices are made, so they find it on the bus from the
    // start.
    server = std::make_unique<FakeNotificationServer>();
    notices = make_notices(seen.host());
    states().clear();
    states().manage(notices);
    register_notify_commands(table);
  }
  Answer show(const std::string& id, Json buttons, const std::string& title = "Crit at four",
              const std::string& body = "Room 2") {
    return call_command(table, "notify_show", {{"id", id}, {"title", title}, {"body", body}, {"buttons", buttons}});
  }

  // Declared first and so destroyed last of these members, as the notices call back into it.
  Seen seen;
  std::unique_ptr<FakeNotificationServer> server;
  std::shared_ptr<Notices> notices;
  Commands table;
};

TEST_F(DbusNotify, ANoticeReachesTheServerClippedWithItsButtons) {
  // Buttons may be given as a pair or as a record; this notice mixes both forms.
  ASSERT_TRUE(show("crit-1", Json::parse(R"([["join","Join"],{"action":"brief","label":"  The   brief "}])"),
                   std::string(81, 't'), "line one\nline two"));
  ASSERT_TRUE(server->wait_for(1));
  auto p = server->posted().at(0);
  EXPECT_EQ(p.app_name, "Kelm Studio");
  // 81 letters are clipped to 79 and an ellipsis, 80 characters in all.
  EXPECT_EQ(p.summary, std::string(79, 't') + "\u2026");
  EXPECT_EQ(p.body, "line one line two");
  // The list runs in pairs of key and label. The click on the notice itself comes first, as
  // "default" with an empty label; button keys get the prefix "b:", and runs of spaces in a label
  // shrink to one.
  EXPECT_EQ(p.actions, (std::vector<std::string>{"default", "", "b:join", "Join", "b:brief", "The brief"}));
  EXPECT_EQ(p.text_hints["desktop-entry"], "org.kelmhub.studio");
  EXPECT_EQ(p.replaces_id, 0u);
}

TEST_F(DbusNotify, TheSameIdReplacesTheShownNoticeAndTheLatestLabelsWin) {
  ASSERT_TRUE(show("crit-2", Json::parse(R"([["join","Join"]])")));
  ASSERT_TRUE(server->wait_for(1));
  ASSERT_TRUE(show("crit-2", Json::parse(R"([["join","Join the crit now"]])")));
  ASSERT_TRUE(server->wait_for(2));
  ASSERT_TRUE(show("brief-3", Json::array()));
  ASSERT_TRUE(server->wait_for(3));
  auto p = server->posted();
  // The second post names the server's id for the first, which replaces it on screen. The notice
  // with another id is sent with 0 and so stands as a new one.
  EXPECT_EQ(p[1].replaces_id, p[0].server_id);
  EXPECT_EQ(p[1].actions.at(3), "Join the crit now");
  EXPECT_EQ(p[2].replaces_id, 0u);
  EXPECT_EQ(p[2].actions, (std::vector<std::string>{"default", ""}));
  auto categories = notice_categories().list();
  ASSERT_GE(categories.size(), 2u);
  // The notice without buttons gives the plain category at the end of the list. The one before it
  // belongs to the join button and holds the label sent last, not the earlier "Join".
  EXPECT_EQ(categories[categories.size() - 2].id, "kelm11.join");
  EXPECT_EQ(categories[categories.size() - 2].buttons.at(0).label, "Join the crit now");
  EXPECT_EQ(categories.back().id, "kelm11");
}

TEST_F(DbusNotify, ClicksRaiseTheStudioAndReachThePages) {
  ASSERT_TRUE(show("crit-4", Json::parse(R"([["join","Join"]])")));
  ASSERT_TRUE(server->wait_for(1));
  auto id = server->posted().at(0).server_id;
  server->click(id, "default");
  ASSERT_TRUE(seen.wait_for_payloads(1));
  ASSERT_TRUE(show("crit-5", Json::parse(R"([["join","Join"]])")));
  ASSERT_TRUE(server->wait_for(2));
  server->click(server->posted().at(1).server_id, "b:join");
  ASSERT_TRUE(seen.wait_for_payloads(2));
  // Keys we never sent, and notices that are not ours, do nothing.
  server->click(server->posted().at(1).server_id, "join");
  server->click(9999, "default");
  // Ignored clicks leave nothing to wait for, so one more real click follows them. Had either of
  // them been passed on, it would take the third place, where crit-6 is expected.
  ASSERT_TRUE(show("crit-6", Json::array()));
  ASSERT_TRUE(server->wait_for(3));
  server->click(server->posted().at(2).server_id, "default");
  ASSERT_TRUE(seen.wait_for_payloads(3));
  std::lock_guard l(seen.m);
  // A click on the notice itself reaches the pages as "open", while "b:join" arrives as "join"
  // with its prefix taken off.
  EXPECT_EQ(seen.payloads[0], (Json{{"id", "crit-4"}, {"action", "open"}}));
  EXPECT_EQ(seen.payloads[1], (Json{{"id", "crit-5"}, {"action", "join"}}));
  EXPECT_EQ(seen.payloads[2], (Json{{"id", "crit-6"}, {"action", "open"}}));
  EXPECT_EQ(seen.texts[1], R"({"id":"crit-5","action":"join"})") << "the record keeps its field order";
  EXPECT_EQ(seen.steps,
            (std::vector<std::string>{"raise", "notice-action", "raise", "notice-action", "raise", "notice-action"}));
}

TEST_F(DbusNotify, CheckAnswersOnWhileAServerAnswersAndUnavailableWithout) {
  EXPECT_EQ(call_command(table, "notify_check", Json::object()), OrderedJson("on"));
  // Taking the server off the bus turns the answer around; the notices and the command table stay
  // as they were.
  server.reset();
  EXPECT_EQ(call_command(table, "notify_check", Json::object()), OrderedJson("unavailable"));
}

}  // namespace
