// The sidebar's places in the real studio against the HTTPS double: Learn, Live and Make open from the sidebar and
// show what the double serves (pins, looks and dated items); Learn's join form reaches the double, Make lists the
// Easel save the double's project versions name, and the dock's lecture plays in its room from the second asked.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "support/lesson_page.h"
#include "support/outbox_page.gtk.h"
#include "support/tempdir.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kRoom = "design-101";

Json js(StudioRun& run, const std::string& body) {
  return kelm::testing::shell_js(run, body);
}
bool wait_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return kelm::testing::wait_shell_js(run, body, limit);
}

std::string day_text(std::tm t) {
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

TEST(GuiPlaces, LearnLiveMakeAndTheDock) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  TempDir files;
  auto clip = files.path() / "clip.webm";
  ASSERT_EQ(kelm::testing::make_webm_clip(clip, 40), "");
  std::string clip_bytes;
  {
    std::ifstream in(clip, std::ios::binary);
    clip_bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  kelm::testing::OutboxStudio studio("sam");
  ASSERT_TRUE(studio.ready);
  StudioRun& run = studio.run;
  auto answer = [](Json body) {
    CourseServer::Answer a;
    a.body = body.dump();
    return std::optional<CourseServer::Answer>(a);
  };
  std::string joined_body;
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/join", [&](const CourseServer::Seen& s) {
    if (s.method == "POST") joined_body = s.body;
    return answer({{"title", "Form 2"}, {"slug", "form-2"}, {"already", false}});
  });
  // The person's courses (read into the shell at sign-in) and the newest Easel picture of design-101's project.
  int versions_asked = 0;
  std::string versions_path;
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/courses", [&](const CourseServer::Seen& s) {
    if (s.path == "/kelm-api/v1/courses")
      return answer({{"courses", Json::array({{{"slug", kRoom}, {"title", "Design 101"}}})}});
    if (s.path == std::string("/kelm-api/v1/courses/") + kRoom + "/versions") {
      ++versions_asked;
      auto it = s.query.find("path");
      versions_path = it == s.query.end() ? "" : it->second;
      return answer({{"versions", Json::array({{{"sha", "abc123"}, {"at", 1765870000000.0}}})}});
    }
    return std::optional<CourseServer::Answer>();
  });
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

  // Learn's join form: a code typed as a person would write it reaches the double, read as a class code.
  ASSERT_TRUE(wait_js(run,
                      "const b = [...document.querySelectorAll('button')].find((x) => x.innerText.includes('Join a "
                      "class')); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('form.pl-join input[name=code]');"));
  EXPECT_TRUE(run.save_png("shell", fs::path(shots) / "places-learn-join.png"));
  ASSERT_EQ(js(run,
               "const f = document.querySelector('form.pl-join input[name=code]');"
               "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
               "set.call(f, 'ibd7k3q'); f.dispatchEvent(new Event('input', {bubbles: true}));"
               "await new Promise((r) => setTimeout(r, 100));"
               "document.querySelector('form.pl-join button[type=submit]').click(); return true;"),
            true);
  ASSERT_TRUE(run.pump_until([&] { return !joined_body.empty(); }, 20s));
  EXPECT_EQ(Json::parse(joined_body), Json({{"code", "IBD-7K3Q"}}));
  EXPECT_TRUE(wait_js(run, "return !document.querySelector('form.pl-join');"));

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
  // Make: the Easel save of the learning course, from the project's versions of its Easel picture.
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-take=\"easel-abc123\"]');", 30s))
      << js(run, "return document.querySelector('.v3-page')?.innerText ?? '';").dump();
  Json row = js(run, "return document.querySelector('[data-take=\"easel-abc123\"]').innerText;");
  std::string take = row.is_string() ? row.get<std::string>() : row.dump();
  EXPECT_NE(take.find("Easel save"), std::string::npos) << take;
  EXPECT_NE(take.find("Design 101"), std::string::npos) << take;
  EXPECT_GE(versions_asked, 1);
  EXPECT_EQ(versions_path, "sketchbook/easel.jpg");
  EXPECT_TRUE(run.save_png("shell", fs::path(shots) / "places-make.png"));

  // The dock: a lecture left in a room plays in its room from the second asked.
  kelm::testing::serve_lesson(studio.server, SignInService::kApiHost, "/c1/lesson/1", "/media/clip.webm", clip_bytes,
                              kelm::testing::lesson_page_html("/media/clip.webm", "en", {{"1", "a line"}}));
  // The lecture as a room reports it on leaving: the dock's watch chip offers to play it in the class from 0:25.
  ASSERT_EQ(js(run,
               "window.dispatchEvent(new CustomEvent('kelm-room-left', {detail: {slug: 'c1', title: 'Lecture 1', "
               "url: 'https://lessons.kelmtest.ac.in/c1/lesson/1', t: 25, d: 40}})); return true;"),
            true);
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.sbar-play');"));
  Json label = js(run, "return document.querySelector('.sbar-play').innerText;");
  EXPECT_EQ(label, Json("Play in the class from 0:25"));
  EXPECT_TRUE(run.save_screen("dock-watch-chip"));
  ASSERT_EQ(js(run, "document.querySelector('.sbar-play').click(); return true;"), true);
  // The room opens on the lecture, which goes to 0:25 and plays from there.
  auto moment = [&]() -> Json {
    auto r = run.run_js("shell", kelm::testing::invoke_script("lesson_moment", "{key: 'c1-lessons'}"));
    return r && (*r)["ok"] == true ? (*r)["value"] : Json();
  };
  ASSERT_TRUE(run.pump_until(
      [&] {
        Json m = moment();
        return m.is_object() && m.value("t", Json()).is_number() && m["t"].get<double>() >= 25.0;
      },
      90s))
      << run.run_js("shell", kelm::testing::invoke_script("lesson_moment", "{key: 'c1-lessons'}")).value_or(Json()).dump()
      << " " << run.run_js("shell", kelm::testing::invoke_script("pane_info", "{key: 'c1-lessons'}")).value_or(Json()).dump()
      << " " << js(run, "return document.querySelector('.lesson-room')?.innerText ?? document.body.innerText;").dump()
      << " views: " << [&] {
           std::string out;
           for (const std::string& l : run.shell().view_labels()) {
             WebKitWebView* v = run.shell().view(l);
             const char* uri = v ? webkit_web_view_get_uri(v) : nullptr;
             out += l + "=" + (uri ? uri : "(none)") + (v && gtk_widget_get_visible(GTK_WIDGET(v)) ? " shown; " : " hidden; ");
           }
           return out;
         }()
      << (run.save_screen("dock-play-from-here-room") ? "" : " (no picture)");
  Json m = moment();
  EXPECT_LT(m["t"].get<double>(), 40.0) << m.dump();
  EXPECT_TRUE(run.save_screen("dock-play-from-here-room"));
}

}  // namespace
