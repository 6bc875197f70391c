// Two studio windows of one person against the HTTPS double: both senders drain one outbox at once, and no item is
// delivered twice (only one claim of an item succeeds).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/outbox_page.gtk.h"
#include "support/outbox_routes.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

extern char** environ;

namespace KELM_FILE_LOCAL {

Json call(StudioRun& run, const std::string& cmd, const Json& args) {
  return kelm::testing::page_call(run, cmd, args);
}

// A second studio window: the studio program started again for the same person, on the same folders and keyring.
class SecondStudio {
 public:
  SecondStudio() {
    char* argv[] = {const_cast<char*>(KELM_STUDIO_BINARY), nullptr};
    started_ = posix_spawn(&pid_, KELM_STUDIO_BINARY, nullptr, nullptr, argv, environ) == 0;
  }
  ~SecondStudio() {
    if (!started_) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool started() const { return started_; }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
};

TEST(GuiOutboxWindows, TwoStudioWindowsNeverSendOneItemTwice) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  auto studio = std::make_unique<kelm::testing::OutboxStudio>("sam");
  ASSERT_TRUE(studio->ready);
  StudioRun& run = studio->run;
  OutboxRoutes& routes = studio->routes;
  ASSERT_EQ(call(run, "outbox_user", Json::object()), "sam");

  // An item due in ten minutes keeps both windows' senders looking at the outbox every second.
  const std::string keeper = "1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b";
  Json later = kelm::testing::class_wall_item(keeper, "Due later");
  later["due"] = later["at"].get<double>() + 600000;
  kelm::testing::put_in_outbox(run, "sam", later);
  ASSERT_TRUE(kelm::testing::blip_online(run));

  // The second window starts and signs in from the keyring; each item it delivers carries its own access token.
  int grants = studio->service.refresh_grants();
  SecondStudio second;
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(run.pump_until([&] { return studio->service.refresh_grants() > grants; }, 60s));
  run.pump_for(5s);

  // A server slow to answer keeps both senders busy at once.
  routes.set_delay(300ms);
  constexpr int kItems = 24;
  std::vector<std::string> ids;
  for (int i = 0; i < kItems; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "7d3c9e10-2b4a-4c6d-8e1f-%012d", i);
    ids.emplace_back(id);
    kelm::testing::put_in_outbox(
        run, "sam", kelm::testing::class_wall_item(id, "Both windows see this, note " + std::to_string(i)));
  }
  ASSERT_TRUE(run.pump_until([&] { return static_cast<int>(routes.delivered().size()) >= kItems; }, 120s));
  // Time for a late second delivery to show itself.
  run.pump_for(4s);

  auto all = routes.delivered();
  EXPECT_EQ(static_cast<int>(all.size()), kItems);
  std::set<std::string> bearers;
  for (const auto& d : all) bearers.insert(d.bearer);
  EXPECT_EQ(bearers.size(), 2u) << "both windows should have sent some";
  for (const auto& id : ids) {
    EXPECT_EQ(routes.delivered_with(id), 1) << id;
    EXPECT_EQ(routes.attempts_with(id), 1) << id;
    EXPECT_EQ(kelm::testing::outbox_listed(run, "sam", id), nullptr) << id;
  }
  EXPECT_EQ(routes.refused_repeats(), 0);
  EXPECT_EQ(routes.attempts_with(keeper), 0);
  EXPECT_EQ(call(run, "outbox_take", {{"user", "sam"}, {"id", keeper}}), true);
}

}  // namespace
