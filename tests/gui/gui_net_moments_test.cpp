// My studio's moments in the real studio against the HTTPS double: a caught moment shows on the Moments page, goes to
// the Trash, comes back and is let go, and the caught store on disk follows each step; the Home desk's calendar shows
// the double's dated items in their weeks across the turn of a month.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/outbox_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kId = "m1765870000000-ab12";
constexpr const char* kRoom = "design-101";

Json js(StudioRun& run, const std::string& body) {
  return kelm::testing::shell_js(run, body);
}
bool wait_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit = 20s) {
  return kelm::testing::wait_shell_js(run, body, limit);
}

std::vector<std::string> files_of(const fs::path& caught, const std::string& id) {
  return kelm::testing::moment_files(caught, id);
}

bool in_trash(const std::vector<std::string>& files) {
  return files.size() == 1 && files[0].find("/.trash/") != std::string::npos;
}
bool in_room(const std::vector<std::string>& files) {
  return files.size() == 1 && files[0].find("/.trash/") == std::string::npos &&
         files[0].find(std::string("/") + kRoom + "/") != std::string::npos;
}

// Opens the row menu of the moment and chooses the entry with this text.
std::string choose(const std::string& label) {
  return "const row = document.querySelector('[data-moment=\"" + std::string(kId) +
         "\"]'); if (!row) return false; row.querySelector('[aria-haspopup=menu]').click();"
         "for (let i = 0; i < 30; i++) { const item = [...document.querySelectorAll('[role=menuitem]')].find((b) => "
         "b.innerText.trim() === " +
         Json(label).dump() +
         "); if (item) { item.click(); return true; } await new Promise((r) => setTimeout(r, 50)); } return false;";
}

std::string click_text(const std::string& selector, const std::string& text) {
  return "const b = [...document.querySelectorAll(" + Json(selector).dump() +
         ")].find((e) => e.innerText.trim() === " + Json(text).dump() +
         "); if (!b) return false; b.click(); return true;";
}

std::string day_text(std::tm t) {
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

// The last day of this month and the second day of the next, local time.
std::pair<std::string, std::string> across_month() {
  std::time_t now = std::time(nullptr);
  std::tm t = *std::localtime(&now);
  std::tm last = t;
  last.tm_mon += 1;
  last.tm_mday = 0;
  last.tm_hour = 12;
  std::mktime(&last);
  std::tm second = t;
  second.tm_mon += 1;
  second.tm_mday = 2;
  second.tm_hour = 12;
  std::mktime(&second);
  return {day_text(last), day_text(second)};
}

TEST(GuiMoments, CaughtTrashedPutBackLetGoAndTheCalendar) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  auto [last_day, next_second] = across_month();
  std::mutex m;
  std::vector<std::pair<std::string, std::string>> home_asks;  // from, days
  kelm::testing::OutboxStudio studio("sam");
  ASSERT_TRUE(studio.ready);
  StudioRun& run = studio.run;
  // The home feed: a crit at the month's end and a jury two days into the next, the same in every chunk.
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/home", [&](const CourseServer::Seen& s) {
    std::lock_guard l(m);
    auto from = s.query.find("from");
    auto days = s.query.find("days");
    home_asks.emplace_back(from == s.query.end() ? "" : from->second, days == s.query.end() ? "" : days->second);
    Json coming = Json::array({{{"id", "crit-1"},
                                {"date", last_day},
                                {"time", "10:00"},
                                {"kind", "crit"},
                                {"course", kRoom},
                                {"courseTitle", "Design 101"},
                                {"title", "Chair crit"}},
                               {{"id", "jury-1"},
                                {"date", next_second},
                                {"time", ""},
                                {"kind", "jury"},
                                {"course", kRoom},
                                {"courseTitle", "Design 101"},
                                {"title", "Stool jury"}}});
    CourseServer::Answer a;
    a.body = Json{{"today", ""}, {"coming", coming}}.dump();
    return std::optional<CourseServer::Answer>(a);
  });
  fs::path caught = run.home() / ".local/share" / "org.kelmhub.studio" / "caught";
  fs::create_directories(fs::path(KELM_BINARY_DIR) / "screens");

  // A moment caught in the course room, as the room's dock keeps it.
  Json moment = kelm::testing::easel_moment(kId, kRoom, "Lecture 4: Joints", "Why does the joint slip?");
  kelm::testing::page_call(
      run, "caught_save",
      {{"user", "sam"}, {"room", kRoom}, {"id", kId}, {"json", moment.dump()}, {"picture", nullptr}});
  ASSERT_TRUE(in_room(files_of(caught, kId)));

  // My studio, then its Moments page: the moment is listed under Today.
  ASSERT_TRUE(wait_js(
      run, "const b = document.querySelector('[data-place=studio]'); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(wait_js(
      run, "const b = document.querySelector('[data-go=moments]'); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-moment=\"" + std::string(kId) + "\"]');"));
  Json text = js(run, "return document.querySelector('.mt-page').innerText;");
  std::string page = text.is_string() ? text.get<std::string>() : text.dump();
  EXPECT_NE(page.find("Today"), std::string::npos) << page;
  EXPECT_NE(page.find("Lecture 4 · Joints"), std::string::npos) << page;
  EXPECT_NE(page.find("“Why does the joint slip?”"), std::string::npos) << page;
  EXPECT_TRUE(run.save_png("shell", fs::path(KELM_BINARY_DIR) / "screens" / "moments.png"));

  // Moved to the Trash: off the page, and into the Trash folder on disk.
  ASSERT_EQ(js(run, choose("Move to the Trash")), true);
  ASSERT_TRUE(run.pump_until([&] { return in_trash(files_of(caught, kId)); }));
  ASSERT_TRUE(wait_js(run,
                      "return !document.querySelector('[data-moment]') && "
                      "document.querySelector('.mt-status').innerText.startsWith('Moved to the Trash');"));

  // The Trash page puts it back when its row is pressed.
  ASSERT_EQ(js(run, click_text(".mt-page button", "Trash")), true);
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-page=trash] [data-moment] .mt-press');"));
  ASSERT_EQ(js(run, "document.querySelector('[data-moment] .mt-press').click(); return true;"), true);
  ASSERT_TRUE(run.pump_until([&] { return in_room(files_of(caught, kId)); }));
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.mt-status').innerText === 'Put back where it was.';"));

  // Trashed again from the Moments page, then let go for good: gone from the disk.
  ASSERT_TRUE(wait_js(
      run, "const b = document.querySelector('[data-place=studio]'); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(wait_js(
      run, "const b = document.querySelector('[data-go=moments]'); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-moment=\"" + std::string(kId) + "\"]');"));
  ASSERT_EQ(js(run, choose("Move to the Trash")), true);
  ASSERT_TRUE(run.pump_until([&] { return in_trash(files_of(caught, kId)); }));
  ASSERT_EQ(js(run, click_text(".mt-page button", "Trash")), true);
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-page=trash] [data-moment]');"));
  ASSERT_EQ(js(run, choose("Let go for good")), true);
  ASSERT_TRUE(wait_js(
      run,
      "const b = document.querySelector('.confirm-card .primary'); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(run.pump_until([&] { return files_of(caught, kId).empty(); }));
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.mt-status').innerText === 'Deleted from this computer.';"));

  // The calendar from Home: the month's grid is read in two chunks, and both items stand in their days, in one week.
  {
    std::lock_guard l(m);
    home_asks.clear();
  }
  ASSERT_TRUE(wait_js(run, click_text(".side-item", "Home")));
  ASSERT_TRUE(wait_js(run, click_text("[data-card=coming] button", "My plan and calendar ›")));
  std::string cell_last = "[data-day=\"" + last_day + "\"] [data-item=\"crit-1\"]";
  std::string cell_next = "[data-day=\"" + next_second + "\"] [data-item=\"jury-1\"]";
  // The month ends on a Sunday in some months; then the next month's second day is in the following grid only.
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.hd-month " + cell_last + "');"));
  Json grid_has_next = js(run, "return !!document.querySelector('.hd-month " + cell_next + "');");
  Json same_row = js(run,
                     "const cells = [...document.querySelectorAll('.hd-month [data-day]')].map((c) => c.dataset.day);"
                     "const a = cells.indexOf(" +
                         Json(last_day).dump() + "), b = cells.indexOf(" + Json(next_second).dump() +
                         "); return b >= 0 && Math.floor(a / 7) === Math.floor(b / 7);");
  Json sunday_end = js(run, "const d = new Date(" + Json(last_day).dump() +
                                " + 'T12:00'); return d.getDay() === 0 || d.getDay() === 6;");
  if (sunday_end == false) {
    EXPECT_EQ(grid_has_next, true);
    EXPECT_EQ(same_row, true);
  }
  {
    std::lock_guard l(m);
    // The Home page's own desk read (seven days, no start) may come in between; the grid's reads name their start.
    std::vector<std::pair<std::string, std::string>> grid;
    for (const auto& a : home_asks)
      if (!a.first.empty()) grid.push_back(a);
    // A month grid of 35 or 42 days is read in two chunks, at once, so they may arrive in either order.
    ASSERT_GE(grid.size(), 2u);
    std::vector<std::string> sizes{grid[0].second, grid[1].second};
    std::sort(sizes.begin(), sizes.end());
    EXPECT_TRUE(sizes == (std::vector<std::string>{"14", "21"}) || sizes == (std::vector<std::string>{"21", "21"}))
        << sizes[0] << " " << sizes[1];
  }
  EXPECT_TRUE(run.save_png("shell", fs::path(KELM_BINARY_DIR) / "screens" / "home-desk.png"));

  // The next month: the jury is in its week there too, and the crit sits in the grid's first row.
  ASSERT_EQ(js(run, "document.querySelector('[aria-label=Later]').click(); return true;"), true);
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.hd-month " + cell_next + "');"));
  Json first_row = js(run,
                      "const cells = [...document.querySelectorAll('.hd-month [data-day]')].map((c) => c.dataset.day);"
                      "return cells.indexOf(" +
                          Json(next_second).dump() + ") < 7;");
  EXPECT_EQ(first_row, true);
}

}  // namespace
