// The class wall in the real studio window, signed in through the course-server double: a comment typed in the studio
// bar on an open pin-up goes through the outbox to the double and shows in the pin-up's thread, and the wall moves
// into a panel window of its own and comes back to the studio window when that window closes.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <iostream>
#include <string>

#include "support/crit_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

Json js(StudioRun& run, const std::string& body) {
  return kelm::testing::shell_js(run, body);
}
bool wait_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit = 20s) {
  return kelm::testing::wait_shell_js(run, body, limit);
}
std::string wall_text(StudioRun& run) {
  Json t = js(run, "return document.querySelector('.wall')?.innerText ?? document.body.innerText;");
  return t.is_string() ? t.get<std::string>() : t.dump();
}
std::string own_wall_window(StudioRun& run) {
  for (const auto& label : run.shell().window_labels())
    if (label.starts_with("own-app-wall")) return label;
  return {};
}
bool own_js_true(StudioRun& run, const std::string& label, const std::string& body) {
  auto r = run.run_js(label, body);
  return r && *r == true;
}

TEST(GuiWall, ACommentReachesTheServerAndTheThreadAndTheWallGoesIntoAWindowAndBack) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  kelm::testing::OutboxStudio studio("meena");
  ASSERT_TRUE(studio.ready);
  StudioRun& run = studio.run;
  // The person and their course, then three pieces on the wall with their pictures and comment threads.
  CritRoutes::person_routes(studio.server, "meena", "Meena Shah");
  CritRoutes wall(studio.server, "meena", {}, 3);
  StopServerFirst stop_first(studio.server);
  // WebKitGTK's own stand-in microphone, so the page's capture path can be looked at without a device.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(run.shell().view("shell")), TRUE);
  ASSERT_TRUE(run.restart_shell_page());
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.side-item');"));
  gtk_window_resize(run.shell().window("studio"), 1360, 860);
  run.pump_for(300ms);

  // The wall, opened from Live.
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-place=live]"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-wall=\"design-101\"]');", 30s));
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-wall=\"design-101\"]"));
  ASSERT_TRUE(wait_js(run, "return document.querySelectorAll('.wall-grid [data-wall-item]').length === 3;")) << wall_text(run);

  // A pin-up opened large shows its thread, empty so far.
  ASSERT_TRUE(kelm::testing::click_element(run, ".wall-grid [data-wall-item] button"));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.wall-thread') && "
                           "document.querySelector('.wall-thread').innerText.includes('No comments yet');"))
      << wall_text(run);
  // The studio bar offers a comment on the pin-up for everyone at the wall; typed with the real keyboard.
  ASSERT_TRUE(js(run, "document.querySelector('.sbar-field').focus(); return true;") == true);
  kelm::testing::type_text(run, "Strong legs and a light seat");
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.sbar-field').value === 'Strong legs and a light seat';"));
  kelm::testing::press_key(run, XK_Return);
  // The outbox sends it after its undo window: the double gets it for this pin, with its key.
  ASSERT_TRUE(run.pump_until([&] { return !wall.comments_posted().empty(); }, 40s)) << wall_text(run);
  auto posted = wall.comments_posted().front();
  EXPECT_EQ(posted.pin, "s001/design-101/20261201-120001-0001");
  EXPECT_EQ(posted.body.value("text", ""), "Strong legs and a light seat");
  EXPECT_EQ(posted.body.value("to", ""), "wall");
  EXPECT_FALSE(posted.key.empty()) << "a comment carries its outbox item's id as the key";
  // The send names this pin, so the thread reads itself again and shows the comment.
  ASSERT_TRUE(wait_js(run, "return document.querySelector('.wall-thread')?.innerText.includes('Strong legs and a light seat');"))
      << wall_text(run);
  run.pump_for(600ms);
  EXPECT_TRUE(run.save_screen("wall-thread"));

  // Back to the wall, then into a panel window of its own.
  ASSERT_TRUE(kelm::testing::click_button(run, "‹ Back to the wall", ".wall-open"));
  ASSERT_TRUE(wait_js(run, "return !document.querySelector('.wall-open');"));
  ASSERT_TRUE(kelm::testing::click_element(run, "[data-wall-window]"));
  ASSERT_TRUE(run.pump_until([&] { return !own_wall_window(run).empty(); }, 15s)) << "no window of its own";
  const std::string label = own_wall_window(run);
  ASSERT_TRUE(run.wait_loaded(label));
  ASSERT_TRUE(run.pump_until(
      [&] {
        return own_js_true(run, label,
                           "return document.querySelectorAll('.wall-grid [data-wall-item]').length === 3 && "
                           "document.querySelector('.wall h1')?.textContent === 'Class wall: Design 101';");
      },
      30s))
      << "the window shows the wall";
  // The studio window says where the wall went.
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('[data-wall-away]') && !document.querySelector('.wall-grid');"))
      << wall_text(run);
  run.pump_for(800ms);
  EXPECT_TRUE(run.save_screen("wall-window", label));
  EXPECT_TRUE(run.save_screen("wall-away"));

  // Closing that window brings the wall back to the studio window.
  gtk_window_close(run.shell().window(label));
  ASSERT_TRUE(run.pump_until([&] { return own_wall_window(run).empty(); }, 10s));
  ASSERT_TRUE(wait_js(run, "return !document.querySelector('[data-wall-away]') && "
                           "document.querySelectorAll('.wall-grid [data-wall-item]').length === 3;"))
      << wall_text(run);
  run.pump_for(500ms);
  EXPECT_TRUE(run.save_screen("wall-back"));

  // What captions of one's voice rest on here: the microphone read through an audio context, with no call.
  Json voice = js(run, R"JS(
    try {
      const s = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1 } });
      const ctx = new AudioContext();
      await ctx.resume();
      const src = ctx.createMediaStreamSource(s);
      const p = ctx.createScriptProcessor(4096, 1, 1);
      let samples = 0, peak = 0;
      p.onaudioprocess = (e) => { const d = e.inputBuffer.getChannelData(0); samples += d.length;
        for (let i = 0; i < d.length; i++) peak = Math.max(peak, Math.abs(d[i])); };
      src.connect(p); p.connect(ctx.destination);
      await new Promise((r) => setTimeout(r, 1500));
      s.getTracks().forEach((t) => t.stop());
      const rate = ctx.sampleRate; await ctx.close();
      return { ok: true, rate, samples, peak, peer: typeof RTCPeerConnection };
    } catch (e) { return { ok: false, error: String(e), peer: typeof RTCPeerConnection }; })JS");
  std::cout << "[ media ] microphone without a call: " << voice.dump() << "\n";
  RecordProperty("voice_capture", voice.dump());
  EXPECT_EQ(voice.value("ok", false), true) << voice.dump();
  EXPECT_GT(voice.value("samples", 0), 0) << voice.dump();
}

}  // namespace
