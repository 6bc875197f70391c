// The lesson room in the real studio window: the lesson of the HTTPS course-server double opens in its pane over
// the room's stage, the pane gives way to anything the page draws over it, and the studio bar sits inline at the
// room's foot.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ctime>
#include <iostream>
#include <mutex>
#include <vector>

#include "support/assistant_route.h"
#include "support/box_studio.gtk.h"
#include "support/course_server.h"
#include "support/lesson_page.h"
#include "support/page_pointer.gtk.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

std::string kPane;  // the lessons pane's view, named after the double's environment once signed in

class LessonRoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    files = new TempDir();
    auto clip = files->path() / "clip.webm";
    ASSERT_EQ(kelm::testing::make_webm_clip(clip, 60), "");
    server = new CourseServer();
    service = new SignInService(*server);
    // A lesson page with a playing video and the lesson hooks, its transcript ten seconds a line.
    kelm::testing::serve_lesson(
        *server, SignInService::kApiHost, "/lesson/l1/", "/media/clip.webm", slurp(clip),
        kelm::testing::lesson_page_html("/media/clip.webm", "en",
                                        {{"0", "Welcome to the second week."},
                                         {"10", "Lines carry weight. A heavier line comes forward."},
                                         {"20", "Try three weights of one line."}},
                                        "Lines and weight – Intro design"));
    // Who the page's person is: the room's moments and sheets belong to this user name.
    server->route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = R"({"username":"sam","name":"sam"})";
      return std::optional<CourseServer::Answer>(a);
    });
    // The person's course, whose next lesson is that page.
    CourseServer::Answer courses;
    courses.body = Json{{"courses", Json::array({{{"slug", "intro-design"},
                                                  {"title", "Intro design"},
                                                  {"nextLesson",
                                                   {{"title", "Lines and weight"},
                                                    {"url", "https://lessons.kelmtest.ac.in/lesson/l1/"}}}}})}}
                       .dump();
    server->answer(SignInService::kApiHost, "/kelm-api/v1/courses", courses);
    setenv("KELM_SERVERS", "on", 1);  // read when the studio starts
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    box = kelm::testing::signed_in_box(*run, *server, *service, "sam");
    ASSERT_FALSE(box.id.empty());
    kPane = "pane-" + box.id + "-intro-design-lessons";
    // The page learns the sign-in when it starts again.
    ASSERT_TRUE(run->restart_shell_page());
    // The shell page's modules load after the page itself.
    ASSERT_TRUE(run->pump_until([] { return js("return !!document.querySelector('main.content');") == true; }));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, service, server, files); }
  static StudioRun* run;
  static CourseServer* server;
  static SignInService* service;
  static TempDir* files;
  static kelm::testing::SignedInBox box;

  static Json js(const std::string& body) {
    auto r = run->run_js("shell", body);
    return r ? *r : Json{{"error", r.error()}};
  }
  static std::string uri_of(const std::string& label) {
    WebKitWebView* v = run->shell().view(label);
    const char* u = v ? webkit_web_view_get_uri(v) : nullptr;
    return u ? u : "";
  }
  // The lesson-control and moment commands arrive separately; their checks wait for them.
  static Json gateway_probe() {
    return js("const t0 = performance.now(); const r = await (" + std::string("async () => {") +
              kelm::testing::invoke_script("gateway", "{path: '/v1/courses/intro-design/lessons/l1/video'}") +
              "})(); return { ms: performance.now() - t0, r };");
  }
  static bool has_command(const std::string& cmd) {
    Json r = js(kelm::testing::invoke_script(cmd, "{}"));
    // A name the core does not know is refused before anything runs.
    std::string e = r.contains("error") && r["error"].is_string() ? r["error"].get<std::string>() : "";
    return e.find("not found") == std::string::npos && e.find("not allowed") == std::string::npos;
  }
  static void open_room() {
    ASSERT_TRUE(kelm::testing::open_course_room(*run, "Intro design"));
    ASSERT_TRUE(run->pump_until([] { return pane_visible(); }));
    ASSERT_TRUE(run->wait_loaded(kPane));
  }
  static void leave_room() {
    js("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return 1;");
    run->pump_until([] { return js("return !document.querySelector('.lesson-room');") == true; });
  }
  static bool pane_visible() {
    WebKitWebView* v = run->shell().view(kPane);
    return v && gtk_widget_get_visible(GTK_WIDGET(v));
  }
};

StudioRun* LessonRoom::run = nullptr;
CourseServer* LessonRoom::server = nullptr;
SignInService* LessonRoom::service = nullptr;
TempDir* LessonRoom::files = nullptr;
kelm::testing::SignedInBox LessonRoom::box;

// Draws the pane's own picture over the shell page's at the pane's place, so the saved screen shows what the
// person sees: the native pane lies above the page.
bool save_room_png(StudioRun& run, const std::filesystem::path& file) {
  auto shell_png = file.parent_path() / "lesson-room.shell.png";
  auto pane_png = file.parent_path() / "lesson-room.pane.png";
  if (!run.save_png("shell", shell_png) || !run.save_png(kPane, pane_png)) return false;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(run.shell().view(kPane)), GTK_WIDGET(run.shell().view("shell")), 0, 0, &x,
                                   &y);
  cairo_surface_t* base = cairo_image_surface_create_from_png(shell_png.c_str());
  cairo_surface_t* pane = cairo_image_surface_create_from_png(pane_png.c_str());
  cairo_t* cr = cairo_create(base);
  cairo_set_source_surface(cr, pane, x, y);
  cairo_paint(cr);
  bool ok = cairo_surface_write_to_png(base, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(pane);
  cairo_surface_destroy(base);
  std::filesystem::remove(shell_png);
  std::filesystem::remove(pane_png);
  return ok;
}

TEST_F(LessonRoom, OpensTheLessonPaneOverTheStageAndHidesItUnderOverlays) {
  std::cout << "the lecture's details from the double: " << gateway_probe().dump() << "\n";
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(kelm::testing::open_course_room(*run, "Intro design"));
  ASSERT_TRUE(run->pump_until([] { return run->shell().view(kPane) != nullptr; }))
      << js("return document.body.innerText.slice(0, 600);").dump();
  ASSERT_TRUE(run->wait_loaded(kPane));
  // While the room asks whether the lecture can play in the page itself, the pane waits out of sight.
  ASSERT_TRUE(run->pump_until([] { return pane_visible(); }, std::chrono::seconds(40)));
  auto drawn = run->run_js(kPane,
                           "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); "
                           "return document.title;");
  ASSERT_TRUE(drawn) << drawn.error();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::cout << "opening a lesson to its pane drawn: " << ms << " ms\n";

  // The lessons pane carries the studio's query and its stage mode.
  EXPECT_TRUE(uri_of(kPane).starts_with("https://lessons.kelmtest.ac.in/lesson/l1/?studio=1")) << uri_of(kPane);
  EXPECT_NE(uri_of(kPane).find("stage=1"), std::string::npos) << uri_of(kPane);

  // It lies exactly over the room's stage.
  Json stage =
      js("const r = document.querySelector('.room-stage').getBoundingClientRect(); "
         "return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];");
  ASSERT_TRUE(stage.is_array()) << stage.dump();
  int x = -1, y = -1;
  GtkAllocation a;
  EXPECT_TRUE(run->pump_until([&] {
    GtkWidget* pane = GTK_WIDGET(run->shell().view(kPane));
    gtk_widget_get_allocation(pane, &a);
    gtk_widget_translate_coordinates(pane, GTK_WIDGET(run->shell().view("shell")), 0, 0, &x, &y);
    return Json::array({x, y, a.width, a.height}) == stage;
  })) << stage.dump()
      << " vs " << x << "," << y << " " << a.width << "x" << a.height;
  EXPECT_TRUE(pane_visible());

  std::filesystem::create_directories(std::filesystem::path(KELM_BINARY_DIR) / "screens");
  run->pump_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(save_room_png(*run, std::filesystem::path(KELM_BINARY_DIR) / "screens" / "lesson-room.png"));

  // Something drawn over the stage puts the pane away, and closing it brings the pane back.
  js("window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'palette', open: true } })); return 1;");
  EXPECT_TRUE(run->pump_until([] { return !pane_visible(); }));
  // The pane's still picture stands in its place meanwhile.
  EXPECT_TRUE(run->pump_until(
      [] { return js("const i = document.querySelector('.room-still'); return !!i && i.naturalWidth > 0;") == true; }));
  js("window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'palette', open: false } })); return 1;");
  EXPECT_TRUE(run->pump_until([] { return pane_visible(); }));
  EXPECT_TRUE(run->pump_until([] { return js("return !!document.querySelector('.room-still');") == false; }));

  // Leaving the room puts every pane away.
  js("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return 1;");
  EXPECT_TRUE(run->pump_until([] { return !pane_visible(); }));
  EXPECT_EQ(js("return !!document.querySelector('.lesson-room');"), false);
}

TEST_F(LessonRoom, PlayAndLoopGoThroughTheLessonHooks) {
  open_room();
  // The hooks are wrapped so the test sees what reached them.
  ASSERT_TRUE(run->run_js(kPane,
                          "const loop = window.kxLessonLoop; window.kxLoops = []; "
                          "window.kxLessonLoop = (a, b) => { kxLoops.push([a, b]); return loop(a, b); }; return 1;"));
  auto state = [] { return run->run_js(kPane, "return { ...kxLessonMoment(), loops: kxLoops };").value_or(Json()); };
  js("document.querySelector('.room-control button').click(); return 1;");
  EXPECT_TRUE(run->pump_until([&] { return state()["playing"] == true; }, 30s)) << state().dump();
  // The room hears the moment and offers the loop of the current line.
  EXPECT_TRUE(
      run->pump_until([] { return js("return !!document.querySelector('.room-lines li[aria-current]');") == true; }));
  js("[...document.querySelectorAll('.room-control button')].find((b) => b.textContent === 'Loop this line').click(); "
     "return 1;");
  EXPECT_TRUE(run->pump_until([&] { return !state()["loops"].empty(); })) << state().dump();
  Json loop = state()["loops"][0];
  ASSERT_TRUE(loop.is_array()) << state().dump();
  // The current line runs to the next line's time.
  EXPECT_EQ(loop[1].get<int>() - loop[0].get<int>(), 10) << loop.dump();
  EXPECT_TRUE(run->pump_until([&] { return state()["playing"] == true; })) << state().dump();
  leave_room();
}

TEST_F(LessonRoom, TheCatchKeyInAPaneCatchesUnlessThePageIsTyping) {
  open_room();
  auto moments = [] { return js("return document.querySelectorAll('[data-moment]').length;").get<int>(); };
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  auto catch_key = [&] {
    KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), shift = XKeysymToKeycode(d, XK_Shift_L),
            c = XKeysymToKeycode(d, XK_c);
    for (KeyCode k : {ctrl, shift, c}) XTestFakeKeyEvent(d, k, True, CurrentTime);
    for (KeyCode k : {c, shift, ctrl}) XTestFakeKeyEvent(d, k, False, CurrentTime);
    XFlush(d);
  };
  gtk_window_present(run->shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run->shell().view(kPane)));
  ASSERT_TRUE(run->run_js(kPane,
                          "const i = document.createElement('input'); i.id = 'box'; document.body.append(i); "
                          "i.focus(); return 1;"));
  run->pump_for(300ms);
  int before = moments();
  js("window.kxKeys = []; window.addEventListener('keydown', (e) => kxKeys.push(e.key), true); return 1;");
  catch_key();
  run->pump_for(2s);
  EXPECT_EQ(moments(), before)
      << js("return kxKeys;").dump()
      << " pane typing: " << js(kelm::testing::invoke_script("pane_typing", "{key: 'intro-design-lessons'}")).dump();
  // The key reached the page's own field.
  EXPECT_EQ(run->run_js(kPane, "return document.activeElement.id;").value_or(Json()), "box");

  ASSERT_TRUE(run->run_js(kPane, "document.getElementById('box').blur(); return 1;"));
  auto started = std::chrono::steady_clock::now();
  catch_key();
  EXPECT_TRUE(run->pump_until([&] { return moments() == before + 1; }));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::cout << "catch key to the moment in the dock: " << ms << " ms\n";

  // The moment is in the caught store on this computer, with its place and picture.
  Json id = js("return document.querySelector('[data-moment]').getAttribute('data-moment');");
  ASSERT_TRUE(id.is_string()) << id.dump();
  fs::path room = run->home() / ".local/share/org.kelmhub.studio/caught" / box.id / "sam" / "intro-design";
  std::string kept;
  EXPECT_TRUE(run->pump_until([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(room, ec))
      if (e.path().filename().string().starts_with(id.get<std::string>()) && e.path().extension() == ".json")
        kept = slurp(e.path());
    return !kept.empty();
  })) << "nothing under "
      << room;
  Json record = Json::parse(kept, nullptr, false);
  EXPECT_EQ(record.value("course", ""), "intro-design");
  EXPECT_EQ(record["place"].value("tool", ""), "lessons");
  EXPECT_TRUE(record["place"].value("url", "").starts_with("https://lessons.kelmtest.ac.in/lesson/l1/")) << kept;
  EXPECT_TRUE(fs::exists(room / (id.get<std::string>() + ".jpg")));

  fs::create_directories(fs::path(KELM_BINARY_DIR) / "screens");
  EXPECT_TRUE(run->pump_until([] { return js("return !!document.querySelector('[data-moment] img');") == true; }));
  EXPECT_TRUE(run->save_png("shell", fs::path(KELM_BINARY_DIR) / "screens" / "lesson-dock.png"));
  leave_room();
}

// Sets a chosen file on the room's hidden file chooser, as the system's chooser would.
Json choose_room_file(StudioRun& run, const std::string& text) {
  auto r = run.run_js("shell",
                      "const i = document.querySelector('input.room-file-input'); if (!i) return false; "
                      "const t = new DataTransfer(); t.items.add(new File([" +
                          Json(text).dump() +
                          "], 'intro.kelmroom')); i.files = t.files; "
                          "i.dispatchEvent(new Event('change', { bubbles: true })); return true;");
  return r ? *r : Json(r.error());
}

Json click_text(StudioRun& run, const std::string& selector, const std::string& text) {
  auto r = run.run_js("shell", "const b = [...document.querySelectorAll(" + Json(selector).dump() +
                                   ")].find((b) => b.textContent.trim() === " + Json(text).dump() +
                                   "); if (!b) return false; b.click(); return true;");
  return r ? *r : Json(r.error());
}

// The studio bar inline in the room, in one visit: what the person writes to the room of the live crit reaches the
// crit; find lists a line of the lecture and goes there; the lecture as what the words are about can be removed.
TEST_F(LessonRoom, TheStudioBarInTheRoomSendsToTheRoomFindsInTheLectureAndLetsTheAboutGo) {
  // A crit of this course on now, as the desk reads it, and the crit taking what is said to its room.
  static std::mutex m;
  static std::vector<Json> said;
  std::time_t t0 = std::time(nullptr) - 300;
  std::tm local{};
  localtime_r(&t0, &local);
  char date[16], hm[8];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::strftime(hm, sizeof hm, "%H:%M", &local);
  Json home = {{"today", date},
               {"coming",
                Json::array({{{"id", "crit7a"}, {"date", date}, {"time", hm}, {"kind", "crit"}, {"course", "intro-design"},
                              {"courseTitle", "Intro design"}, {"title", "Crit 3"}}})}};
  server->route(SignInService::kApiHost, "/kelm-api/v1/home", [home](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.body = home.dump();
    return std::optional<CourseServer::Answer>(a);
  });
  server->route(SignInService::kApiHost, "/kelm-api/v1/crit/intro-design/crit7a", [](const CourseServer::Seen& s) {
    if (s.method == "POST") {
      std::lock_guard<std::mutex> lock(m);
      said.push_back(Json::parse(s.body, nullptr, false));
    }
    CourseServer::Answer a;
    a.body = "{}";
    return std::optional<CourseServer::Answer>(a);
  });
  open_room();
  // The room as the person watches the lecture: an Easel left beside it by an earlier visit is put away.
  if (js("return !document.querySelector('.room-work.view-watch');") == true) {
    ASSERT_TRUE(kelm::testing::click_button(*run, "Watch", ".room-views"));
    ASSERT_TRUE(run->pump_until([] { return js("return !!document.querySelector('.room-work.view-watch');") == true; }))
        << js("return document.querySelector('.room-work')?.className ?? 'none';");
  }
  const fs::path screens = fs::path(KELM_BINARY_DIR) / "screens";
  fs::create_directories(screens);

  // One bar, inline in the room; the page's own steps aside.
  ASSERT_TRUE(run->pump_until([] {
    return js("return document.querySelectorAll('.sbar').length === 1 && "
              "!!document.querySelector('.lesson-room .sbar[data-where=\"room\"] .sbar-field');") == true;
  }));
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lesson-room .sbar-field"));
  // Open, it says the words are about the lecture being watched.
  ASSERT_TRUE(run->pump_until([] {
    return js("return document.querySelector('.lesson-room .sbar-about')?.textContent.includes('Lines and weight') ?? false;") ==
           true;
  })) << js("const b = document.querySelector('.lesson-room .sbar'); const r = (s) => JSON.stringify(document.querySelector(s)?.getBoundingClientRect()); "
             "return b ? b.dataset.open + ' ' + r('.lesson-room .sbar-field') + ' ' + r('.room-stage') + ' ' + innerHeight + ' ' + "
             "document.activeElement?.className : 'none';");
  // The crit on now offers its room under To, once the desk has told the room of it: the person opens the menu and
  // picks "The room" when it is there.
  ASSERT_TRUE(run->pump_until(
      [] {
        if (js("return !!document.querySelector('.lesson-room [role=menu]');") != true) {
          kelm::testing::click_element(*run, ".lesson-room .sbar-to");
          return false;
        }
        const std::string row =
            "[...document.querySelectorAll('.lesson-room [role=menuitemradio]')].find((r) => r.textContent.startsWith('The room'))";
        return js("return !!" + row + ";") == true && kelm::testing::click_found(*run, row);
      },
      std::chrono::seconds(40)))
      << js("return document.querySelector('.lesson-room .sbar')?.innerText ?? 'none';");
  ASSERT_TRUE(run->pump_until([] { return js("return document.querySelector('.lesson-room .sbar-to')?.textContent ?? '';") == "To: The room"; }))
      << js("return document.querySelector('.lesson-room .sbar-to')?.textContent ?? 'none';");
  ASSERT_TRUE(kelm::testing::type_into(*run, ".lesson-room .sbar-field", "Can we see the second sheet again"));
  EXPECT_EQ(js("return document.querySelector('.lesson-room .sbar-send').textContent;"), "Send to The room");
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(run->pump_until([] {
    return js("return document.querySelector('.lesson-room .sbar-receipt')?.textContent ?? '';").get<std::string>().find(
               "The room") != std::string::npos;
  }));
  EXPECT_TRUE(save_room_png(*run, screens / "lesson-bar-room.png"));
  // The outbox lets it go after its seven seconds, to the crit's room.
  ASSERT_TRUE(run->pump_until(
      [] {
        std::lock_guard<std::mutex> lock(m);
        return !said.empty();
      },
      std::chrono::seconds(40)));
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(said[0].value("action", ""), "say");
    EXPECT_EQ(said[0].value("text", ""), "Can we see the second sheet again");
  }

  // Find, from the actions: a line of the lecture, by its words, and Enter goes there.
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lesson-room .sbar-field"));
  kelm::testing::type_text(*run, "/find");
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(run->pump_until([] { return js("return document.querySelector('.lesson-room .sbar')?.dataset.finding === 'true';") == true; }));
  kelm::testing::type_text(*run, "heavier line");
  ASSERT_TRUE(run->pump_until([] {
    return js("return [...document.querySelectorAll('.lesson-room [role=option]')].some((r) => r.textContent.includes('A heavier line "
              "comes forward') && r.textContent.includes('at 0:10'));") == true;
  }));
  EXPECT_TRUE(save_room_png(*run, screens / "lesson-bar-find.png"));
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(run->pump_until([] {
    auto r = run->run_js(kPane, "return kxLessonMoment().t;");
    return r && r->is_number() && r->get<double>() >= 9.5;
  }));

  // The lecture as what the words are about goes with "Not about this"; the room offers it again as a link.
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lesson-room .sbar-field"));
  ASSERT_TRUE(run->pump_until([] { return js("return !!document.querySelector('.lesson-room .sbar-about b');") == true; }));
  ASSERT_TRUE(kelm::testing::click_button(*run, "Not about this", ".lesson-room .sbar-about"));
  ASSERT_TRUE(run->pump_until([] {
    return js("const row = document.querySelector('.lesson-room .sbar-about'); "
              "return !!row && !row.querySelector('b') && row.textContent.includes('Lines and weight');") == true;
  }));
  EXPECT_EQ(js("return document.querySelector('.lesson-room .sbar-field').getAttribute('aria-label').includes(', about');"), false);
  EXPECT_TRUE(save_room_png(*run, screens / "lesson-bar-about-removed.png"));
  kelm::testing::press_key(*run, XK_Escape);

  // Asked while the lecture plays, the answer waits in the room's side as one quiet line until the person shows it.
  CourseServer::Answer tutor;
  tutor.body = Json{{"assistants", Json::array({{{"id", "tutor"}, {"name", "Tutor · Intro design"}}})}}.dump();
  server->answer(SignInService::kApiHost, "/kelm-api/v1/courses/intro-design/assistants", tutor);
  // Ask is agreed to; the course's assistant streams its answer.
  CourseServer::Answer agreed;
  agreed.body = Json{{"joined", true}, {"ask", "yes"}, {"page", "https://lessons.kelmtest.ac.in/consents/"}, {"waiting", 0},
                     {"mine", Json::array()}, {"courses", Json::array()}, {"requests", Json::array()}}.dump();
  server->answer(SignInService::kApiHost, "/kelm-api/v1/consent", agreed);
  server->answer(SignInService::kApiHost, "/kelm-api/v1/courses/intro-design/ask",
                 AssistantRoute::stream(R"({"type":"delta","text":"A heavier line reads as nearer."})"
                                        "\n"
                                        R"({"type":"done"})"
                                        "\n",
                                        9));
  if (run->run_js(kPane, "return kxLessonMoment().playing;").value_or(Json()) != true) {
    ASSERT_TRUE(kelm::testing::click_button(*run, "Play", ".room-control"));
  }
  ASSERT_TRUE(run->pump_until([] { return run->run_js(kPane, "return kxLessonMoment().playing;").value_or(Json()) == true; }, 30s));
  ASSERT_TRUE(run->pump_until([] { return js("return !!document.querySelector('.room-control')?.innerText.includes('Pause');") == true; }));
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lesson-room .sbar-field"));
  ASSERT_TRUE(run->pump_until(
      [] {
        if (js("return !!document.querySelector('.lesson-room [role=menu]');") != true) {
          kelm::testing::click_element(*run, ".lesson-room .sbar-to");
          return false;
        }
        const std::string row =
            "[...document.querySelectorAll('.lesson-room [role=menuitemradio]')].find((r) => r.textContent.startsWith('Ask'))";
        return js("return !!" + row + ";") == true && kelm::testing::click_found(*run, row);
      },
      20s))
      << js("return document.querySelector('.lesson-room .sbar')?.innerText ?? 'none';");
  ASSERT_TRUE(kelm::testing::type_into(*run, ".lesson-room .sbar-field", "Why does the heavier line come forward"));
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(run->pump_until([] {
    return js("const q = document.querySelector('.room-side .sbar-answer.is-quiet'); "
              "return !!q && q.innerText.includes('Answer ready') && q.innerText.includes('Why does the heavier line come forward') && "
              "!q.innerText.includes('nearer');") == true;
  }, 30s)) << js("return document.querySelector('.room-side')?.innerText ?? 'none';");
  EXPECT_TRUE(save_room_png(*run, screens / "lesson-bar-quiet-answer.png"));
  ASSERT_TRUE(kelm::testing::click_button(*run, "Show the answer", ".room-side"));
  ASSERT_TRUE(run->pump_until([] {
    return js("return !document.querySelector('.room-side .is-quiet') && "
              "!!document.querySelector('.room-side .sbar-answer')?.innerText.includes('A heavier line reads as nearer.');") == true;
  })) << js("return document.querySelector('.room-side')?.innerText ?? 'none';");
  EXPECT_TRUE(save_room_png(*run, screens / "lesson-bar-answer-shown.png"));
  ASSERT_TRUE(kelm::testing::click_button(*run, "Close", ".room-side .sbar-answer"));
  leave_room();
}

TEST_F(LessonRoom, ARoomFileSavedAndOpenedAgainGivesTheSameSceneAndABrokenOneIsRefused) {
  auto scene = [](const std::string& id) {
    return Json{{"type", "excalidraw"},
                {"version", 2},
                {"source", "kelm-studio"},
                {"elements", Json::array({{{"id", id},
                                           {"type", "rectangle"},
                                           {"x", 10},
                                           {"y", 20},
                                           {"width", 120},
                                           {"height", 80},
                                           {"isDeleted", false},
                                           {"customData", {{"by", "sam"}, {"origin", "drawn"}, {"at", 1}}}}})},
                {"appState", Json::object()},
                {"files", Json::object()}};
  };
  auto save_sheet = [&](const Json& s) {
    Json r = js(kelm::testing::invoke_script(
        "easel_save", Json{{"user", "sam"}, {"room", "intro-design"}, {"json", s.dump()}}.dump()));
    ASSERT_EQ(r["ok"], true) << r.dump();
  };
  auto stored_sheet = [&] {
    Json r = js(kelm::testing::invoke_script("easel_load", R"({"user":"sam","room":"intro-design"})"));
    return r["value"].is_string() ? Json::parse(r["value"].get<std::string>(), nullptr, false) : Json();
  };
  save_sheet(scene("first"));
  open_room();
  auto note = [] {
    return js("const n = document.querySelector('.rf-note'); return n ? n.firstChild.textContent : '';");
  };

  // The room menu saves the room as one file and says where.
  js("document.querySelector('.room-menu-btn').click(); return 1;");
  ASSERT_EQ(click_text(*run, ".room-menu [role=menuitem]", "Save the room as one file"), true);
  ASSERT_TRUE(run->pump_until([&] { return note().get<std::string>().starts_with("Saved: "); })) << note().dump();
  std::string shown = note().get<std::string>();
  fs::path path = shown.substr(7);
  ASSERT_TRUE(fs::exists(path)) << shown;
  std::string text = slurp(path);
  Json file = Json::parse(text, nullptr, false);
  ASSERT_TRUE(file.is_object());
  EXPECT_EQ(file["sheets"]["easel"]["elements"], scene("first")["elements"]);

  // The Easel changes, and stays open beside the lesson with a stroke drawn on it with the real pointer: using the
  // file's Easel must not be undone by the open Easel's next save.
  save_sheet(scene("second"));
  const std::string canvas = ".room-easel .excalidraw canvas.interactive";
  ASSERT_TRUE(kelm::testing::click_button(*run, "Easel beside", ".room-views"))
      << js("return document.querySelector('.room-views')?.innerText ?? '';").dump();
  ASSERT_TRUE(run->pump_until(
      [&] {
        return js("const c = document.querySelector(" + Json(canvas).dump() +
                  "); return !!c && c.getBoundingClientRect().width > 150;") == true;
      },
      60s))
      << js("return document.querySelector('.lesson-room')?.innerText ?? '';").dump();
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(300ms);
  // Drawn in the right part of the sheet, clear of the lesson's native pane beside it; a first click gives the
  // whiteboard the keys, and the pencil comes from its own toolbar.
  Json width = js("return document.querySelector(" + Json(canvas).dump() + ").getBoundingClientRect().width;");
  auto middle = kelm::testing::page_point(*run, canvas);
  ASSERT_GE(middle.first, 0);
  std::pair<int, int> at{middle.first + static_cast<int>(width.get<double>() / 6), middle.second};
  kelm::testing::drag_between(*run, at, {at.first + 1, at.second + 1}, 1);
  ASSERT_TRUE(kelm::testing::click_element(*run, ".room-easel [data-testid='toolbar-freedraw']"));
  run->pump_for(200ms);
  kelm::testing::drag_between(*run, at, {at.first + 90, at.second + 60}, 24);
  auto live_ids = [&] {
    const Json sheet = stored_sheet();
    Json ids = Json::array();
    for (const auto& e : sheet.value("elements", Json::array()))
      if (!e.value("isDeleted", false)) ids.push_back(e.value("id", ""));
    return ids;
  };
  auto has_stroke = [&] {
    const Json sheet = stored_sheet();
    for (const auto& e : sheet.value("elements", Json::array()))
      if (e.value("type", "") == "freedraw") return true;
    return false;
  };
  ASSERT_TRUE(run->pump_until(has_stroke, 20s)) << stored_sheet().dump();

  // Opening the file in its room and using its Easel brings the saved scene back, in the open Easel too.
  ASSERT_EQ(choose_room_file(*run, text), true);
  ASSERT_TRUE(run->pump_until([] { return js("return !!document.querySelector('.room-file-viewer');") == true; }));
  // The viewer is drawn over the stage, so the pane gives way.
  EXPECT_TRUE(run->pump_until([] { return !pane_visible(); }));
  ASSERT_EQ(click_text(*run, ".room-file-viewer button", "Use this Easel in my room"), true);
  ASSERT_TRUE(run->pump_until([&] { return click_text(*run, "button", "Use it") == true; }));
  EXPECT_TRUE(run->pump_until([] {
    return js("return document.querySelector('.room-file-viewer').textContent.includes('Done: this Easel');") == true;
  }));
  EXPECT_TRUE(run->pump_until([&] { return live_ids() == Json::array({"first"}); })) << stored_sheet().dump();
  // The open Easel takes the file's scene in and saves it as its own (the whiteboard adds its fields to what it
  // writes), with the stroke it held before gone.
  EXPECT_TRUE(run->pump_until(
      [&] {
        const Json sheet = stored_sheet();
        const Json els = sheet.value("elements", Json::array());
        return live_ids() == Json::array({"first"}) && !els.empty() && els[0].contains("versionNonce");
      },
      20s))
      << stored_sheet().dump();
  fs::create_directories(fs::path(KELM_BINARY_DIR) / "screens");
  EXPECT_TRUE(run->save_png("shell", fs::path(KELM_BINARY_DIR) / "screens" / "lesson-room-file.png"));
  js("document.querySelector('.room-file-viewer .page-back').click(); return 1;");
  EXPECT_TRUE(run->pump_until([] { return pane_visible(); }));

  // Broken files are refused with the reader's text, and the stored Easel stays as it is.
  struct Case {
    const char* text;
    const char* says;  // the start of the note
  };
  for (const Case& c : {Case{R"({"format":"kelm-room","version":2,"course":{"slug":"intro-design"}})",
                             "That room file is from a newer Kelm Studio; update the app to open it."},
                        Case{R"({"format":"kelm-room","version":"1","course":{"slug":"intro-design"}})",
                             "That is not a Kelm Studio room file."},
                        Case{R"({"format":"kelm-room","version":1)", ""}}) {
    ASSERT_EQ(choose_room_file(*run, c.text), true);
    Json n;
    EXPECT_TRUE(run->pump_until([&] {
      n = js(
          "const n = document.querySelector('.rf-note[role=alert]'); return n ? n.firstChild.textContent.trim() : '';");
      return n.is_string() && !n.get<std::string>().empty() && n.get<std::string>().starts_with(c.says);
    })) << c.text
        << " " << n.dump();
    EXPECT_EQ(js("return !!document.querySelector('.room-file-viewer');"), false) << c.text;
    js("document.querySelector('.rf-note button').click(); return 1;");
  }
  EXPECT_EQ(live_ids(), Json::array({"first"}));
  // Leaving the room closes its Easel, which saves what it holds: the file's scene, not the one it had opened with.
  leave_room();
  EXPECT_EQ(live_ids(), Json::array({"first"})) << stored_sheet().dump();
  EXPECT_FALSE(has_stroke());
}

// Once the course server gives the lecture's video, the room plays it in the page: the lecture sits in its panel
// frame in the stage, with no close (it stays while the room does), and fills the room's work area when asked.
// Last in the suite: from here on the lesson plays in the page.
TEST_F(LessonRoom, TheLectureInThePageSitsInItsPanelFrameInTheStage) {
  CourseServer::Answer video;
  video.body = R"({"video":{"id":"abcdefghijk"},"captions":{"en":[[0,"Welcome to the second week."]]}})";
  server->answer(SignInService::kApiHost, "/kelm-api/v1/courses/intro-design/lessons/l1/video", video);
  ASSERT_TRUE(kelm::testing::open_course_room(*run, "Intro design"));
  const std::string frame = ".room-stage > .pframe[data-kind=lecture]";
  ASSERT_TRUE(run->pump_until([&] { return js("return !!document.querySelector(" + Json(frame).dump() + ");") == true; }, 30s))
      << js("return document.querySelector('.lesson-room')?.innerText ?? '';").dump();
  EXPECT_EQ(js("return !!document.querySelector(" + Json(frame + " .pframe-close").dump() + ");"), false);
  // The frame keeps to the stage.
  EXPECT_EQ(js("const s = document.querySelector('.room-stage').getBoundingClientRect(); "
               "const f = document.querySelector(" + Json(frame).dump() + ").getBoundingClientRect(); "
               "return [f.left - s.left, f.top - s.top, f.width - s.width, f.height - s.height].map(Math.round);"),
            Json::array({0, 0, 0, 0}));
  fs::create_directories(fs::path(KELM_BINARY_DIR) / "screens");
  EXPECT_TRUE(run->save_png("shell", fs::path(KELM_BINARY_DIR) / "screens" / "lesson-lecture-frame.png"));
  ASSERT_TRUE(kelm::testing::click_button(*run, "Fill the window", frame));
  ASSERT_TRUE(run->pump_until([] { return js("return !!document.querySelector('.room-work.lecture-full');") == true; }));
  EXPECT_TRUE(run->save_png("shell", fs::path(KELM_BINARY_DIR) / "screens" / "lesson-lecture-full.png"));
  ASSERT_TRUE(kelm::testing::click_button(*run, "Leave full window", frame));
  ASSERT_TRUE(run->pump_until([] { return js("return !document.querySelector('.room-work.lecture-full');") == true; }));
  leave_room();
}

}  // namespace
