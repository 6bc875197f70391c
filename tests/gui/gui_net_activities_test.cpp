// Class activities and phone capture in the real studio window against the HTTPS double. A teacher starts a sketch
// round from Live's "Start something"; a student joins it from Live, draws in the open round with the real pointer
// and, when the round closes, the drawing reaches the double on its own and shows on the shared sheet. A student
// opens the field kit from Make: its QR code shows, and the photo the double reports lands on the course's Easel
// sheet on disk. In the course room, the charrette that runs shows as the room's chip, and "Scan a sketch" chosen from
// the open Easel's menu places the photo the double reports on that Easel's canvas, which keeps it on disk. A student
// pins the room's Easel to the running charrette from the Easel's bar: first with nothing drawn, then with a stroke
// drawn with the real pointer, and the double receives the sheet with its picture. Each person's studio runs in a
// process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/activity_routes.h"
#include "support/box_studio.gtk.h"
#include "support/companion_page.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"

// X11 last: its macros (None, Bool) would break the test framework's headers.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

using namespace kelm;
using kelm::testing::click_element;
using kelm::testing::shell_js;
using kelm::testing::StudioRun;
using kelm::testing::wait_shell_js;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kHomeVar = "KELM_ACTIVITY_HOME";
constexpr const char* kRefreshVar = "KELM_ACTIVITY_REFRESH";
constexpr const char* kCourse = "form-101";
// A 48 × 36 PNG of one colour, as a phone's photo would arrive in base64.
constexpr const char* kPhoto =
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAkCAIAAABAJy5dAAAAM0lEQVR42u3OAQkAAAgDsAczmAENZg2FwQIs03VKhISEhISEhISEhISEhISEhISEhD"
    "6FFksX6ohOydnDAAAAAElFTkSuQmCC";

const char* phase_home() {
  return std::getenv(kHomeVar);
}

std::string text_of(StudioRun& run, const std::string& selector) {
  Json t = shell_js(run, "return document.querySelector(" + Json(selector).dump() + ")?.innerText ?? '';");
  return t.is_string() ? t.get<std::string>() : t.dump();
}

// The studio on the phase's own home, switched to the double's server and signed in with the phase's refresh token.
void open_signed_in(StudioRun& run) {
  kelm::testing::open_companion_studio(run, std::getenv(kRefreshVar), "void 0;");
}

// Presses with the real pointer the first element matching `selector` whose text begins with `text`.
bool press_text(StudioRun& run, const std::string& selector, const std::string& text) {
  Json found = shell_js(run, "const e = [...document.querySelectorAll(" + Json(selector).dump() +
                                 ")].find((e) => e.innerText.trim().startsWith(" + Json(text).dump() +
                                 ")); if (!e) return false; e.setAttribute('data-pressme', '1'); return true;");
  if (found != true) return false;
  bool ok = click_element(run, "[data-pressme]");
  shell_js(run, "document.querySelector('[data-pressme]')?.removeAttribute('data-pressme'); return 1;");
  return ok;
}

// The course's room, on its next lesson, opened from the palette.
void open_course_room(StudioRun& run) {
  ASSERT_TRUE(kelm::testing::open_course_room(run, "Form and Space")) << text_of(run, "body");
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.lesson-room .room-head');", 60s))
      << text_of(run, "body");
}

// The drawing canvas of the room's Easel.
const std::string kRoomCanvas = ".room-easel .excalidraw canvas.interactive";

// The room's Easel beside the lesson, once its canvas is up.
void open_room_easel(StudioRun& run) {
  ASSERT_TRUE(press_text(run, ".room-views button", "Easel beside")) << text_of(run, ".room-head");
  ASSERT_TRUE(wait_shell_js(run,
                            "const c = document.querySelector(" + Json(kRoomCanvas).dump() +
                                "); return !!c && c.getBoundingClientRect().width > 150;",
                            60s))
      << "view pressed: " << text_of(run, ".room-views [aria-pressed=true]") << "\n"
      << text_of(run, "body");
  run.pump_for(800ms);
}

bool open_place(StudioRun& run, const std::string& place) {
  const std::string sel = "[data-place=" + place + "]";
  return wait_shell_js(run, "return !!document.querySelector('" + sel + "');", 20s) && click_element(run, sel);
}

// A drag with the real pointer across the middle of the element, pressed at the start and let go at the end.
void drag_across(StudioRun& run, const std::string& selector) {
  ASSERT_EQ(shell_js(run, "document.querySelector(" + Json(selector).dump() +
                              ").scrollIntoView({block: 'center'}); return true;"),
            true);
  run.pump_for(300ms);
  auto [x, y] = kelm::testing::page_point(run, selector);
  ASSERT_GE(x, 0);
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  auto move = [&](int px, int py) {
    XTestFakeMotionEvent(d, -1, px, py, CurrentTime);
    XFlush(d);
    run.pump_for(16ms);
  };
  move(x - 120, y - 40);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  for (int i = 0; i <= 24; ++i) move(x - 120 + i * 10, y - 40 + (i % 2 ? 30 : 0) + i * 2);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  run.pump_for(100ms);
}

TEST(ActivityPhase, TeacherStartsASketchRound) {
  if (!phase_home()) GTEST_SKIP() << "a phase of ActivitySketch";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run));
  // Live first, then teaching mode chosen on the You page as the teacher would, and back to Live, now for teaching
  // (the teaching sidebar lists no places of its own).
  ASSERT_TRUE(open_place(run, "live"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.pl-pins');", 20s)) << text_of(run, "body");
  ASSERT_TRUE(press_text(run, "button.side-item", "You"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.v3-rcard');", 20s)) << text_of(run, "body");
  ASSERT_TRUE(press_text(run, ".v3-rcard", "Teaching"));
  ASSERT_TRUE(wait_shell_js(run, "return !document.querySelector('[data-place=learn]');", 20s));
  ASSERT_TRUE(press_text(run, "button", "←"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-act=start-form]');", 30s))
      << text_of(run, "body");
  ASSERT_TRUE(click_element(run, "[data-act=object]"));
  kelm::testing::type_text(run, "A chair");
  ASSERT_TRUE(wait_shell_js(run, "return document.querySelector('[data-act=object]').value === 'A chair';"));
  EXPECT_TRUE(run.save_screen("activities-start"));
  ASSERT_TRUE(click_element(run, "[data-act=start]"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-act=running]');", 20s))
      << text_of(run, ".pl-start");
  std::string running = text_of(run, "[data-act=running]");
  EXPECT_NE(running.find("Quick sketch rounds · A chair"), std::string::npos) << running;
  EXPECT_NE(running.find("left"), std::string::npos) << running;
  EXPECT_TRUE(run.save_screen("activities-running"));
}

TEST(ActivityPhase, StudentJoinsAndARoundCloses) {
  if (!phase_home()) GTEST_SKIP() << "a phase of ActivitySketch";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run));
  ASSERT_TRUE(open_place(run, "live"));
  const std::string band = std::string("[data-activity=") + kCourse + "] button";
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('" + band + "');", 30s)) << text_of(run, "body");
  ASSERT_TRUE(click_element(run, band));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-act=join]');", 20s))
      << text_of(run, "[data-act=view]");
  EXPECT_NE(text_of(run, "[data-act=view]").find("Joining sends nothing."), std::string::npos);
  EXPECT_TRUE(run.save_screen("activities-join"));
  ASSERT_TRUE(click_element(run, "[data-act=join]"));
  // Wait for a round that has at least 8 seconds to go, then draw in it.
  ASSERT_TRUE(wait_shell_js(run,
                            "const s = document.querySelector('[data-act=sketch]');"
                            "if (!s || !s.dataset.round) return false;"
                            "const m = s.querySelector('h3')?.innerText.match(/(\\d\\d):(\\d\\d)$/);"
                            "return !!m && Number(m[1]) * 60 + Number(m[2]) >= 8;",
                            60s))
      << text_of(run, "[data-act=view]");
  Json round = shell_js(run, "return Number(document.querySelector('[data-act=sketch]').dataset.round);");
  ASSERT_NO_FATAL_FAILURE(drag_across(run, "[data-act=pad]"));
  EXPECT_TRUE(run.save_screen("activities-drawing"));
  // No button: the round closes and the drawing goes on the sheet with the student's name.
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-act=sheet] [data-item]');", 45s))
      << text_of(run, "[data-act=view]");
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-act=sheet] [data-item] img');", 20s));
  EXPECT_NE(text_of(run, "[data-act=sheet]").find("sam"), std::string::npos);
  EXPECT_NE(text_of(run, "[data-act=sheet]").find("A chair, as it is"), std::string::npos);
  EXPECT_TRUE(run.save_screen("activities-round-closed"));
  std::printf("round drawn: %s\n", round.dump().c_str());
}

TEST(ActivityPhase, FieldKitPlacesThePhotosPicture) {
  if (!phase_home()) GTEST_SKIP() << "a phase of PhoneCapture";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run));
  ASSERT_TRUE(open_place(run, "make"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('[data-tool=fieldkit]');", 30s))
      << text_of(run, "body");
  ASSERT_TRUE(click_element(run, "[data-tool=fieldkit]"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.phc svg.v3-qr');", 20s)) << text_of(run, ".phc");
  EXPECT_NE(text_of(run, ".phc").find("Waiting for the phone"), std::string::npos) << text_of(run, ".phc");
  EXPECT_TRUE(run.save_screen("phone-code"));
  ASSERT_TRUE(wait_shell_js(
      run, "return document.querySelector('[data-phc=status]')?.innerText === '1 arrived on the Easel.';", 30s))
      << text_of(run, ".phc");
  EXPECT_TRUE(run.save_screen("phone-placed"));
  Json sheet = kelm::testing::page_call(run, "easel_load", {{"user", "sam"}, {"room", kCourse}});
  ASSERT_TRUE(sheet.is_string()) << sheet.dump();
  std::string text = sheet.get<std::string>();
  EXPECT_NE(text.find("Observe · "), std::string::npos);
  EXPECT_NE(text.find("Photo · "), std::string::npos);
  EXPECT_NE(text.find("Bench by the gate"), std::string::npos);
  EXPECT_NE(text.find(kPhoto), std::string::npos) << "the photo's picture is on the sheet";
  ASSERT_TRUE(click_element(run, ".phc [data-dismiss]"));
  run.pump_for(1500ms);
}

TEST(ActivityPhase, ScanFromTheEaselsMenu) {
  if (!phase_home()) GTEST_SKIP() << "a phase of PhoneCapture";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run));
  ASSERT_NO_FATAL_FAILURE(open_course_room(run));
  // The charrette the teacher runs, in the room's head.
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.room-head [data-act=charrette-chip]');", 30s))
      << text_of(run, ".room-head");
  std::string chip = text_of(run, "[data-act=charrette-chip]");
  EXPECT_EQ(chip.rfind("⏱ Charrette: A bus stop for the monsoon · ", 0), 0u) << chip;
  EXPECT_NE(chip.find(" left"), std::string::npos) << chip;
  EXPECT_TRUE(run.save_screen("charrette-chip-room"));

  ASSERT_NO_FATAL_FAILURE(open_room_easel(run));
  ASSERT_TRUE(click_element(run, ".room-easel .easel-menu > button"));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.room-easel .easel-menu-list');"));
  ASSERT_TRUE(press_text(run, ".room-easel .easel-menu-list button", "Scan a sketch"))
      << text_of(run, ".room-easel .easel-menu-list");
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.phc svg.v3-qr');", 30s)) << text_of(run, ".phc");
  EXPECT_NE(text_of(run, ".phc").find("Waiting for the photo (the link works for 10 more min)"), std::string::npos)
      << text_of(run, ".phc");
  EXPECT_TRUE(run.save_screen("easel-scan-code"));
  // The double reports the photo on its second poll: it lands on the open canvas and the dialog closes.
  ASSERT_TRUE(wait_shell_js(run, "return !document.querySelector('.phc');", 30s)) << text_of(run, ".phc");
  // The side panel lists it as a picture that came with its caption.
  ASSERT_TRUE(wait_shell_js(run,
                            "return (document.querySelector('.room-easel .easel-side')?.innerText ?? '')"
                            ".includes('Scanned sketch · ');",
                            10s))
      << text_of(run, ".room-easel");
  run.pump_for(300ms);
  EXPECT_TRUE(run.save_screen("easel-scan-placed"));
  // The canvas keeps what it was given: the photo and its caption reach the sheet on disk.
  std::string text;
  ASSERT_TRUE(run.pump_until(
      [&] {
        Json sheet = kelm::testing::page_call(run, "easel_load", {{"user", "sam"}, {"room", kCourse}});
        text = sheet.is_string() ? sheet.get<std::string>() : "";
        return text.find(kPhoto) != std::string::npos;
      },
      20s))
      << "the scanned photo never reached the sheet on disk";
  EXPECT_NE(text.find("Scanned sketch · "), std::string::npos);
  EXPECT_NE(text.find("\"image\""), std::string::npos) << "the photo is an image element of the sheet";
  EXPECT_EQ(text_of(run, ".room-easel").find("could not"), std::string::npos) << text_of(run, ".room-easel");
}

TEST(ActivityPhase, PinTheRoomsEaselToTheCharrette) {
  if (!phase_home()) GTEST_SKIP() << "a phase of Charrette";
  StudioRun run{fs::path(phase_home())};
  ASSERT_NO_FATAL_FAILURE(open_signed_in(run));
  ASSERT_NO_FATAL_FAILURE(open_course_room(run));
  // The room's head is whole once the running charrette's chip stands in it (it moves the buttons after it).
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.room-head [data-act=charrette-chip]');", 30s))
      << text_of(run, ".room-head");
  ASSERT_NO_FATAL_FAILURE(open_room_easel(run));
  // The student's pin stands in the Easel's bar with the charrette's time left.
  const std::string pin = ".room-easel .easel-bar [data-act=charrette-pin]";
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector(" + Json(pin).dump() + ");", 30s))
      << text_of(run, ".room-easel .easel-bar");
  std::string label = text_of(run, pin);
  EXPECT_EQ(label.rfind("Pin your sheet · ", 0), 0u) << label;
  EXPECT_NE(label.find(" left"), std::string::npos) << label;

  // Nothing is drawn yet: the Easel says so, and OK closes the message.
  ASSERT_TRUE(click_element(run, pin));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.easel-nothing');", 10s)) << text_of(run, "body");
  EXPECT_NE(text_of(run, ".easel-nothing").find("Nothing is drawn on this page yet. Draw your sheet, then pin it."),
            std::string::npos)
      << text_of(run, ".easel-nothing");
  EXPECT_TRUE(run.save_screen("easel-charrette-nothing"));
  ASSERT_TRUE(kelm::testing::click_button(run, "OK", ".easel-nothing"));
  ASSERT_TRUE(wait_shell_js(run, "return !document.querySelector('.easel-nothing');", 10s));

  // A stroke with the real pointer: a click gives the whiteboard the keys, the pencil comes from its own toolbar, and
  // the stroke is drawn in the right part of the sheet, clear of the lesson's native pane beside it.
  gtk_window_present(run.shell().window("studio"));
  run.pump_for(300ms);
  Json box = shell_js(run, "const r = document.querySelector(" + Json(kRoomCanvas).dump() +
                               ").getBoundingClientRect(); return [r.left, r.top, r.width, r.height];");
  auto middle = kelm::testing::page_point(run, kRoomCanvas);
  ASSERT_GE(middle.first, 0);
  const int half_w = static_cast<int>(box[2].get<double>() / 2);
  std::pair<int, int> at{middle.first + half_w / 3, middle.second};
  kelm::testing::drag_between(run, at, {at.first + 1, at.second + 1}, 1);
  ASSERT_TRUE(click_element(run, ".room-easel [data-testid='toolbar-freedraw']")) << text_of(run, ".room-easel");
  run.pump_for(200ms);
  kelm::testing::drag_between(run, at, {at.first + 120, at.second + 90}, 24);
  ASSERT_TRUE(wait_shell_js(run,
                            "return (document.querySelector('.room-easel .easel-side')?.innerText ?? '')"
                            ".includes('Your markup drawing');",
                            10s))
      << text_of(run, ".room-easel .easel-side");

  // The pin dialog for the charrette, its title the brief; pinned as it stands.
  ASSERT_TRUE(click_element(run, pin));
  ASSERT_TRUE(wait_shell_js(run, "return !!document.querySelector('.lk-pin [data-look=title]');", 20s))
      << text_of(run, "body");
  EXPECT_EQ(shell_js(run, "return document.querySelector('.lk-pin [data-look=title]').value;"),
            "A bus stop for the monsoon");
  EXPECT_NE(text_of(run, ".lk-pin").find("Pin to the charrette"), std::string::npos) << text_of(run, ".lk-pin");
  EXPECT_TRUE(run.save_screen("easel-charrette-pin"));
  ASSERT_TRUE(click_element(run, ".lk-pin [data-look=pin]"));
  ASSERT_TRUE(wait_shell_js(
      run, "return document.querySelector('.lk-pin [data-look=said]')?.innerText === 'Pinned to the charrette wall.';",
      30s))
      << text_of(run, ".lk-pin");
  EXPECT_TRUE(run.save_screen("easel-charrette-pinned"));
  ASSERT_TRUE(kelm::testing::click_button(run, "Close", ".lk-pin"));
  ASSERT_TRUE(wait_shell_js(run, "return !document.querySelector('.lk-pin');", 10s));
}

struct Double {
  CourseServer server;
  SignInService service{server};
  ActivityRoutes routes{server, kCourse, "Form and Space", "tara"};
  Double() {
    kelm::testing::serve_box_descriptor(server);
    server.answer(SignInService::kApiHost, "/lesson/l1/",
                  CourseServer::html("<!doctype html><title>Chairs</title><h1>Sitting and standing</h1>"));
  }
};

// Runs one phase as `user` on a home of its own.
int phase(Double& d, const std::string& name, const std::string& user) {
  TempDir home;
  return kelm::testing::run_tests_in_new_process(
      name, {{kHomeVar, home.path().string()}, {kRefreshVar, d.service.issue_refresh(user)}});
}

TEST(ActivitySketch, StartedByATeacherJoinedByAStudentAndTheRoundCloses) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  Double d;
  d.routes.set_rounds(20, 5);
  ASSERT_EQ(phase(d, "ActivityPhase.TeacherStartsASketchRound", "tara"), 0);
  Json a = d.routes.activity();
  ASSERT_TRUE(a.is_object()) << "the double received no start";
  EXPECT_EQ(a["kind"], "sketch");
  EXPECT_EQ(a["mode"], "live");
  EXPECT_EQ(a["object"], "A chair");
  ASSERT_EQ(phase(d, "ActivityPhase.StudentJoinsAndARoundCloses", "sam"), 0);
  Json added;
  for (const auto& p : d.routes.posts())
    if (p.body.is_object() && p.body.value("action", "") == "add") added = p.body;
  ASSERT_TRUE(added.is_object()) << "the round's drawing never reached the double";
  EXPECT_EQ(added["type"], "sketch");
  EXPECT_TRUE(added["round"].is_number());
  EXPECT_GT(added.value("img", "").size(), 100u);
  int adds = 0;
  for (const auto& p : d.routes.posts()) adds += p.body.is_object() && p.body.value("action", "") == "add";
  EXPECT_EQ(adds, 1) << "one round is sent once";
}

TEST(PhoneCapture, AFieldKitPhotoLandsOnTheEasel) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  Double d;
  d.routes.report_field_item({{"type", "photo"},
                              {"mime", "image/png"},
                              {"data", kPhoto},
                              {"at", "2027-02-14T10:30:00Z"},
                              {"note", "Bench by the gate"}});
  ASSERT_EQ(phase(d, "ActivityPhase.FieldKitPlacesThePhotosPicture", "sam"), 0);
  EXPECT_EQ(d.routes.ended("field"), 1) << "closing the kit ends the capture";
}

TEST(PhoneCapture, AScanChosenFromTheEaselsMenuLandsOnItsCanvas) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  Double d;
  d.routes.set_charrette("A bus stop for the monsoon", 45 * 60);
  d.routes.report_scan_picture(kPhoto, "image/png");
  ASSERT_EQ(phase(d, "ActivityPhase.ScanFromTheEaselsMenu", "sam"), 0);
  EXPECT_EQ(d.routes.ended("scan"), 0) << "a scan whose photo came is not ended";
}

TEST(Charrette, AStudentPinsTheRoomsEaselSheetFromItsBar) {
  if (phase_home()) GTEST_SKIP() << "runs the phases, not inside one";
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  Double d;
  d.routes.set_charrette("A bus stop for the monsoon", 45 * 60);
  ASSERT_EQ(phase(d, "ActivityPhase.PinTheRoomsEaselToTheCharrette", "sam"), 0);
  std::vector<Json> pins;
  for (const auto& p : d.routes.posts())
    if (p.path == std::string("/v1/courses/") + kCourse + "/pins") pins.push_back(p.body);
  ASSERT_EQ(pins.size(), 1u) << "one pin, and none while nothing was drawn";
  const Json& pin = pins[0];
  EXPECT_EQ(pin.value("charrette", ""), std::to_string(d.routes.charrette()["end"].get<long long>()));
  EXPECT_EQ(pin.value("title", ""), "A bus stop for the monsoon");
  EXPECT_EQ(pin.value("tool", ""), "easel");
  EXPECT_EQ(pin.value("wall", false), true);
  EXPECT_FALSE(pin.contains("brief"));
  // The picture is the sheet's JPEG, as bare base64.
  const std::string picture = pin.value("picture", "");
  EXPECT_EQ(picture.rfind("/9j/", 0), 0u) << picture.substr(0, 40);
  EXPECT_GT(picture.size(), 1000u);
  // The sheet is the Easel's scene with the stroke, stamped with the student's name.
  Json sheet = Json::parse(pin.value("sheet", ""), nullptr, false);
  ASSERT_TRUE(sheet.is_object()) << pin.value("sheet", "").substr(0, 200);
  int strokes = 0;
  for (const auto& e : sheet["elements"])
    if (e.value("type", "") == "freedraw" && !e.value("isDeleted", false)) {
      ++strokes;
      EXPECT_EQ(e["customData"].value("by", ""), "sam") << e.dump().substr(0, 300);
    }
  EXPECT_EQ(strokes, 1);
}

}  // namespace
