// The live crit room in the real studio window, signed in through the course-server double: the room follows the
// crit's state as the double moves it (waiting, running, ended), a jury note written in the room reaches the double,
// the jury notes are sent through the outbox after the end, and a class wall of 200 pieces draws and scrolls.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "support/crit_routes.h"
#include "support/signin_service.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

constexpr int kWallPins = 200;

Json js(StudioRun& run, const std::string& body) {
  return kelm::testing::shell_js(run, body);
}
bool wait_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit = 20s) {
  return kelm::testing::wait_shell_js(run, body, limit);
}
std::string text_of(const Json& j) {
  return j.is_string() ? j.get<std::string>() : j.dump();
}
std::string room_text(StudioRun& run) {
  return text_of(js(run, "return document.querySelector('.crm')?.innerText ?? document.body.innerText;"));
}

std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm t = *std::localtime(&now);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

// A few minutes ago today (never before midnight), as HH:MM: a crit of that time is on now.
std::string minutes_ago() {
  std::time_t now = std::time(nullptr);
  std::tm t = *std::localtime(&now);
  int m = std::max(0, t.tm_hour * 60 + t.tm_min - 5);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", m / 60, m % 60);
  return buf;
}


TEST(GuiCritRoom, FollowsTheCritSendsJuryNotesAndDrawsTheWall) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  kelm::testing::OutboxStudio studio("meena");
  ASSERT_TRUE(studio.ready);
  StudioRun& run = studio.run;
  // The person and their course first: the crit's routes below answer the paths under them (the last route wins).
  CritRoutes::person_routes(studio.server, "meena", "Meena Shah");
  // A teacher on the crit's jury: she writes notes in the room and sends them once it has ended.
  CritRoutes crit(studio.server, "meena", {"teach", "jury", "staff"}, kWallPins);
  // The desk lists the crit as on now, so Live offers it.
  const Json crit_item = {{"id", CritRoutes::kCrit}, {"kind", "crit"}, {"course", CritRoutes::kCourse},
                          {"courseTitle", "Design 101"}, {"title", "Chair crit"}, {"date", today()},
                          {"time", minutes_ago()}};
  studio.server.route(SignInService::kApiHost, "/kelm-api/v1/home", [crit_item](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.body = Json{{"today", today()}, {"coming", Json::array({crit_item})}}.dump();
    return std::optional<CourseServer::Answer>(a);
  });
  StopServerFirst stop_first(studio.server);
  // The shell page starts again so it reads who is signed in and their courses from these routes.
  ASSERT_TRUE(run.restart_shell_page());
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.side-item');"));
  gtk_window_resize(run.shell().window("studio"), 1360, 860);
  run.pump_for(300ms);

  // What this web view offers for a live call.
  Json media = js(run,
                  "return {peer: typeof RTCPeerConnection, devices: typeof navigator.mediaDevices, getUserMedia: "
                  "typeof navigator.mediaDevices?.getUserMedia};");
  std::cout << "[ media ] WebKitGTK " << media.dump() << "\n";
  RecordProperty("webrtc", media.dump());
  const bool carries = media.value("peer", "") == "function" && media.value("getUserMedia", "") == "function";

  // The room opens on a crit whose room is open and not started: it waits for a teacher.
  // Live in the sidebar lists the crit on now; its button opens the room.
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-place=live]');"));
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-place=live]"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-item=crit2026a] button');")) << room_text(run);
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-item=crit2026a] button"));
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.crm-status')?.dataset.state === 'ready';")) << room_text(run);
  // The room sits in its panel frame, wide over the view, with the frame's controls; the room fills the frame.
  Json frame = js(run,
                  "const f = document.querySelector('.pframe[data-kind=crit]'); const r = f?.getBoundingClientRect();"
                  "const m = document.getElementById('kelm-main');"
                  "const c = f?.querySelector('.crm')?.getBoundingClientRect();"
                  "return f ? {shown: f.dataset.shown, controls: [...f.querySelectorAll('.pframe-controls button')].length,"
                  "fills: Math.abs(r.width - m.clientWidth) < 2 && c.height > r.height - 120} : null;");
  ASSERT_TRUE(frame.is_object()) << frame.dump();
  EXPECT_EQ(frame.value("shown", ""), "wide") << frame.dump();
  EXPECT_GE(frame.value("controls", 0), 3) << frame.dump();
  EXPECT_TRUE(frame.value("fills", false)) << frame.dump();
  // Into a window of its own: the core opens the crit page there, the frame says where the room went; closing that
  // window brings the room back into the frame.
  auto crit_window = [&] {
    for (const auto& label : run.shell().window_labels())
      if (label.starts_with("own-app-crit")) return label;
    return std::string();
  };
  ASSERT_TRUE(kelm::testing::click_element(run, ".pframe[data-kind=crit] .pframe-controls button:nth-last-child(2)"));
  ASSERT_TRUE(run.pump_until([&] { return !crit_window().empty(); })) << "no window of its own";
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.pframe[data-kind=crit] [data-panel-away]') && "
                           "!document.querySelector('.crm');"));
  EXPECT_TRUE(run.save_screen("crit-room-away"));
  gtk_window_close(run.shell().window(crit_window()));
  ASSERT_TRUE(run.pump_until([&] { return crit_window().empty(); }, 8s));
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.pframe[data-kind=crit]')?.dataset.state === 'wide' && "
                           "document.querySelector('.crm-status')?.dataset.state === 'ready';"))
      << room_text(run);
  EXPECT_NE(room_text(run).find("Waiting for a teacher to start."), std::string::npos) << room_text(run);
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-act=start]');")) << room_text(run);
  // The call's ticket names the loopback media service; whether it can be joined is this web view's to say.
  ASSERT_TRUE(wait_js(run, "const c = document.querySelector('[data-call]')?.dataset.call; return c === "
                           "'unavailable' || c === 'off';"));
  std::string call = text_of(js(run, "return document.querySelector('[data-call]').dataset.call;"));
  EXPECT_EQ(call, carries ? "off" : "unavailable");
  if (!carries) {
    EXPECT_NE(room_text(run).find("Calls cannot be carried in this window."), std::string::npos);
  }
  EXPECT_TRUE(run.save_screen("crit-room-waiting"));

  // The double starts the crit: the room shows the first presenter.
  int polls = crit.polls();
  crit.set_phase("running");
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.crm-status')?.dataset.state === 'running';")) << room_text(run);
  EXPECT_NE(room_text(run).find("Live · Student A Rao is presenting"), std::string::npos) << room_text(run);
  EXPECT_GT(crit.polls(), polls);
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.crm-piece img');")) << room_text(run);
  EXPECT_TRUE(run.save_screen("crit-room-running"));

  // A jury note on the first presenter, chosen from the order and typed with the real keyboard.
  ASSERT_TRUE(wait_js(run, "const b = [...document.querySelectorAll('.crm-order li[data-who=\"1\"] button')].find((x) => "
                           "x.textContent === 'Note on Student'); if (!b) return false; b.setAttribute('data-t', '1'); "
                           "return true;"))
      << room_text(run);
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-t]"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.crm-note-field');"));
  ASSERT_TRUE(kelm::testing::click_element(run, ".crm-note-field"));
  kelm::testing::type_text(run, "Strong joinery sketches");
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.crm-note-field').value === 'Strong joinery sketches';"));
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-act=note]"));
  ASSERT_TRUE(run.pump_until([&] {
    for (const auto& a : crit.actions())
      if (a.action == "note") return true;
    return false;
  }));
  for (const auto& a : crit.actions())
    if (a.action == "note") {
      EXPECT_EQ(a.body.value("who", Json()), Json(1));
      EXPECT_EQ(a.body.value("text", ""), "Strong joinery sketches");
      EXPECT_FALSE(a.key.empty()) << "an action carries an idempotency key";
    }
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.crm-notes')?.innerText.includes('Strong joinery sketches');"))
      << room_text(run);
  EXPECT_TRUE(run.save_screen("crit-room-note"));

  // The crit ends: the call closes, the panel turns to the notes, and Send jury notes goes through the outbox.
  crit.set_phase("ended");
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.crm-status')?.dataset.state === 'ended';")) << room_text(run);
  EXPECT_NE(room_text(run).find("This crit has ended."), std::string::npos);
  EXPECT_EQ(text_of(js(run, "return document.querySelector('[data-panel]').dataset.panel;")), "notes");
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-act=\"send-notes\"]');")) << room_text(run);
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-act=\"send-notes\"]"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.confirm-card .primary');"));
  ASSERT_TRUE(kelm::testing::click_element(run, ".confirm-card .primary"));
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.crm-said')?.innerText.includes('on their way');"))
      << room_text(run);
  EXPECT_TRUE(run.save_screen("crit-room-ended"));
  ASSERT_TRUE(run.pump_until(
      [&] {
        for (const auto& a : crit.actions())
          if (a.action == "send-notes") return true;
        return false;
      },
      40s))
      << room_text(run);
  std::string sent_key;
  for (const auto& a : crit.actions())
    if (a.action == "send-notes") sent_key = a.key;
  EXPECT_FALSE(sent_key.empty()) << "the outbox sends with its item's id as the key";
  // The outbox's send names the crit, so the room asks at once and shows the note as sent.
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.crm-notes')?.innerText.includes('sent');")) << room_text(run);

  // Escape leaves the room.
  ASSERT_TRUE(kelm::testing::click_element(run, ".pframe-head h1"));
  kelm::testing::press_key(run, XK_Escape);
  ASSERT_TRUE(wait_js(run, "return !document.querySelector('.crm');"));

  // The class wall of 200 pieces, opened from Live: first draw, then scrolled from top to bottom.
  ASSERT_TRUE(wait_js(run, "const b = document.querySelector('[data-place=live]'); if (!b) return false; b.click(); "
                           "return true;"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-wall=\"design-101\"]');", 30s));
  Json first = js(run,
                  "const t0 = performance.now(); document.querySelector('[data-wall=\"design-101\"]').click();"
                  "await new Promise((r) => { const tick = () => document.querySelectorAll('.wall-grid "
                  "[data-wall-item]').length === 200 ? r() : requestAnimationFrame(tick); tick(); });"
                  "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                  "return performance.now() - t0;");
  ASSERT_TRUE(first.is_number()) << first.dump();
  ASSERT_TRUE(wait_js(run, "return document.querySelectorAll('.wall-grid img').length > 0;"));
  EXPECT_TRUE(run.save_screen("wall-200"));
  Json scroll = js(run,
                   "let el = document.querySelector('.wall-grid');"
                   "while (el && !(el.scrollHeight > el.clientHeight + 10 && /(auto|scroll)/.test(getComputedStyle(el).overflowY))) "
                   "el = el.parentElement;"
                   "el = el ?? document.scrollingElement;"
                   "const frames = []; let last = performance.now(); const t0 = last;"
                   "while (el.scrollTop + el.clientHeight < el.scrollHeight - 2) {"
                   "  el.scrollTop += el.clientHeight / 2;"
                   "  await new Promise((r) => requestAnimationFrame(r));"
                   "  const now = performance.now(); frames.push(now - last); last = now; }"
                   "return {total: performance.now() - t0, steps: frames.length, worst: Math.max(...frames), height: "
                   "el.scrollHeight};");
  ASSERT_TRUE(scroll.is_object()) << scroll.dump();
  EXPECT_GT(scroll["steps"].get<int>(), 3) << scroll.dump();
  run.pump_for(1500ms);
  EXPECT_TRUE(run.save_screen("wall-200-scrolled"));
  std::cout << "[ bench ] class wall of 200 pieces: first draw " << first.get<double>() << " ms; scroll "
            << scroll.dump() << "; pictures read " << crit.picture_reads() << "\n";
  RecordProperty("wall_first_draw_ms", std::to_string(first.get<double>()));
  RecordProperty("wall_scroll", scroll.dump());
  // Pictures are read for the tiles near the screen, each once.
  EXPECT_LE(crit.picture_reads(), kWallPins);
  EXPECT_LT(first.get<double>(), 5000.0);
  // Leaving the wall: Escape back to Live.
  ASSERT_TRUE(kelm::testing::click_element(run, ".wall h1"));
  kelm::testing::press_key(run, XK_Escape);
  ASSERT_TRUE(wait_js(run, "return !document.querySelector('.wall-grid');"));
}

}  // namespace
