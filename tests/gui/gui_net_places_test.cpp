// The sidebar's places in the real studio against the HTTPS double: Learn, Live and Make open from the sidebar and
// show what the double serves (pins, looks and dated items).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "support/outbox_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRoom = "design-101";

Json js(StudioRun& run, const std::string& body) {
  return kelm::testing::shell_js(run, body);
}
bool wait_js(StudioRun& run, const std::string& body) {
  return kelm::testing::wait_shell_js(run, body);
}

std::string day_text(std::tm t) {
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

TEST(GuiPlaces, LearnLiveAndMake) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  kelm::testing::OutboxStudio studio("sam");
  ASSERT_TRUE(studio.ready);
  StudioRun& run = studio.run;
  auto answer = [](Json body) {
    CourseServer::Answer a;
    a.body = body.dump();
    return std::optional<CourseServer::Answer>(a);
  };
  // A crit later today (so never "now" while the test runs), a pinned take with a teacher's markup and a look.
  std::time_t now = std::time(nullptr);
  std::tm in_two_days = *std::localtime(&now);
  in_two_days.tm_mday += 2;
  in_two_days.tm_hour = 12;
  std::mktime(&in_two_days);
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/home", [&](const CourseServer::Seen&) {
    return answer({{"today", ""},
                   {"coming", Json::array({{{"id", "jury-2"},
                                            {"date", day_text(in_two_days)},
                                            {"time", "14:30"},
                                            {"kind", "jury"},
                                            {"course", kRoom},
                                            {"courseTitle", "Design 101"},
                                            {"title", "Stool jury"}}})}});
  });
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/pins", [&](const CourseServer::Seen&) {
    return answer({{"mine", Json::array({{{"owner", "sam"},
                                          {"course", kRoom},
                                          {"id", 4},
                                          {"title", "Three chairs"},
                                          {"at", "2026-12-01"},
                                          {"brief", {{"id", "b1"}, {"title", "Chair"}}},
                                          {"marks", 2}}})},
                   {"walks", Json::array()},
                   {"walls", Json::array()}});
  });
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/looks", [&](const CourseServer::Seen&) {
    return answer({{"forMe", Json::array({{{"owner", "asha"},
                                           {"id", "l1"},
                                           {"question", "Does the joint hold?\nMore below"},
                                           {"byName", "Asha"},
                                           {"at", 1765870000000.0},
                                           {"replies", 1}}})},
                   {"mine", Json::array()}});
  });
  std::string shots = (fs::path(KELM_BINARY_DIR) / "screens").string();
  fs::create_directories(shots);
  auto open_place = [&](const std::string& place) {
    return wait_js(run, "const b = document.querySelector('[data-place=" + place +
                            "]'); if (!b) return false; b.click(); return true;");
  };

  // Learn: the page with its heading, whatever courses the shell holds.
  ASSERT_TRUE(open_place("learn"));
  ASSERT_TRUE(wait_js(run, "return [...document.querySelectorAll('h2')].some((h) => h.innerText === 'Your courses');"));
  EXPECT_TRUE(run.save_png("shell", fs::path(shots) / "places-learn.png"));

  // Live: the double's pin with its markup count, this week's jury with Add to plan, and the look asked of sam.
  ASSERT_TRUE(open_place("live"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-pin=\"4\"]');"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.pl-week-row[data-item=\"jury-2\"]');"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.pl-look');"));
  Json live = js(run, "return document.querySelector('.v3-page').innerText;");
  std::string text = live.is_string() ? live.get<std::string>() : live.dump();
  EXPECT_NE(text.find("Chair pin-up"), std::string::npos) << text;
  EXPECT_NE(text.find("2 markup sheets from teachers"), std::string::npos) << text;
  EXPECT_NE(text.find("Stool jury"), std::string::npos) << text;
  EXPECT_NE(text.find("Add to plan"), std::string::npos) << text;
  EXPECT_NE(text.find("Does the joint hold?"), std::string::npos) << text;
  EXPECT_EQ(text.find("More below"), std::string::npos) << text;
  EXPECT_TRUE(run.save_png("shell", fs::path(shots) / "places-live.png"));

  // Make: the page with its sections.
  ASSERT_TRUE(open_place("make"));
  ASSERT_TRUE(
      wait_js(run, "return [...document.querySelectorAll('h2')].some((h) => h.innerText === 'Your latest takes');"));
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.v3-page').innerText.includes('Three chairs · Chair');"));
  EXPECT_TRUE(run.save_png("shell", fs::path(shots) / "places-make.png"));
}

}  // namespace
