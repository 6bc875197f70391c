// Make's tools in the real studio window against the HTTPS double, on a course server whose Kelmhub answers its code
// reader: Make lists the course room's tools, "Two tools side by side" opens the course room with the lesson and the
// Easel beside it, "Code" opens it with the project tool in front, "Code Reader" shows the course project's map in the
// Kelmhub view, and a brief album's "Start a studio session" opens the room with the brief beside the Easel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/album_routes.h"
#include "support/box_studio.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/signing.h"
#include "support/wire_routes.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

constexpr const char* kCourse = "form-101";
constexpr const char* kTitle = "Form and Space";
constexpr const char* kBrief = AlbumRoutes::kBriefTitle;
constexpr int kBriefId = 3;
constexpr const char* kHub = "box.kelmtest.ac.in";

StudioRun*& run = kelm::testing::shell::driven();

CourseServer::Answer json_answer(const Json& body) {
  CourseServer::Answer a;
  a.body = body.dump();
  return a;
}

class MakeTools : public ::testing::Test {
 protected:
  static inline CourseServer* server = nullptr;
  static inline SignInService* service = nullptr;
  static inline WireRoutes* wire = nullptr;
  static inline AlbumRoutes* album = nullptr;
  static inline std::string environment;

  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    wire = new WireRoutes(*server);
    album = new AlbumRoutes(*server, kCourse, kTitle, kBriefId);
    album->put_brief_on(*wire);
    // The course's project on Kelmhub, whose code reader answers.
    server->answer(kHub, "/-/reader/health", json_answer({{"ok", true}}));
    CourseServer::Answer map;
    map.content_type = "text/html";
    map.body = "<!doctype html><title>Code map</title><h1>Code map of sam/form-101</h1>";
    server->answer(kHub, "/-/reader/map", map);
    server->route(
        SignInService::kApiHost, std::string("/kelm-api/v1/projects/sam/") + kCourse,
        [](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
          if (s.path != std::string("/kelm-api/v1/projects/sam/") + kCourse) return std::nullopt;
          return json_answer({{"project",
                               {{"owner", "sam"},
                                {"name", kCourse},
                                {"kind", "own"},
                                {"url", std::string("https://") + kHub + "/sam/" + kCourse},
                                {"defaultBranch", "main"}}},
                              {"head", {{"sha", "c0ffee"}, {"at", "2026-12-01T10:00:00Z"}, {"message", "Easel"}}},
                              {"files", Json::array()}});
        });
    // The course server's descriptor names its Kelmhub, so the room has its project tool.
    SigningKey key;
    OrderedJson descriptor = sample_descriptor("kelmtest.ac.in", key.public_key());
    descriptor["tools"]["kelmhub"] = std::string("https://") + kHub;
    CourseServer::Answer desc;
    desc.body = envelope_for(descriptor, key);
    server->answer("lessons.kelmtest.ac.in", "/.well-known/kelm-box.json", desc);

    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
    std::string id = kelm::testing::switch_to_box(*run);
    ASSERT_FALSE(id.empty());
    environment = id;
    ASSERT_TRUE(kelm::testing::keep_refresh(id, service->issue_refresh("sam")));
    // The page learns of the sign-in kept in the keyring when it starts.
    ASSERT_TRUE(run->restart_shell_page());
    ASSERT_TRUE(wait_for("return !!document.querySelector('[data-greeting]');", 30s)) << "not signed in";
  }

  static void TearDownTestSuite() {
    kelm::testing::stop_studio_then(run, album, wire, service, server);
  }

  static void open_make() {
    ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=make]"));
    ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tool=side]');", 30s)) << page_text();
  }

  static void leave_room() {
    // As the lesson suites leave: Escape outside a text field.
    js("document.activeElement?.blur(); window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); "
       "return 1;");
    ASSERT_TRUE(wait_for("return !document.querySelector('.lesson-room');", 40s))
        << js("return document.querySelector('.room-error')?.innerText ?? '';").dump();
  }
};

TEST_F(MakeTools, MakeListsTheRoomToolsAndOpensTheRoomWithTheOneChosen) {
  // The reader's first answer after start can take most of its four seconds here; Make asks once when it opens, so
  // it is opened once the reader has answered the core.
  ASSERT_TRUE(run->pump_until(
      [] {
        auto r = run->run_js("shell", kelm::testing::invoke_script("code_reader_ready", "{}"));
        return r && (*r)["value"] == true;
      },
      30s));
  open_make();
  // Code Reader comes once the reader and the project have answered.
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tool=reader]');", 30s)) << page_text();
  EXPECT_EQ(
      js("return [...document.querySelectorAll('.pl-tool [data-tool]')].map((b) => b.textContent);"),
      Json::array({"Easel", "Design", "Code", "Camera", "Markup", "Compare two takes", "Onion skin", "Ideas",
                   "Timeline", "Two tools side by side", "Field kit", "Send to lab", "Kolam board", "Code Reader"}));
  screenshot("make-tools");

  // Two tools side by side: the course room with the lesson in front and the Easel beside it.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-tool=side]"));
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('.lesson-room[data-room=\"") + kCourse +
                           "\"] .room-work.view-side .room-easel');",
                       30s))
      << page_text();
  EXPECT_EQ(js("return document.querySelector('.room-tools [aria-selected=true]')?.textContent;"), "Lessons");
  screenshot("make-room-side");
  leave_room();

  // Code: the course room with its project tool in front.
  open_make();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-tool=code]"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('.lesson-room .room-tools [aria-selected=true]')?.textContent "
               "=== 'Project';",
               30s))
      << page_text();
  screenshot("make-room-code");
  leave_room();

  // Code Reader: the project's map at its head version, shown in the Kelmhub view.
  open_make();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-tool=reader]');", 30s)) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-tool=reader]"));
  // The Kelmhub view is sent to the map of sam's project of the course at its head version.
  const std::string label = "tool-" + environment + "-kelmhub";
  // (through the service's sign-in, which sends it on)
  const std::string map = std::string("https://") + kHub +
                          "/user/oauth2/authentik?redirect_to=%2F-%2Freader%2Fmap%3Frepo%3Dsam%252F" + kCourse +
                          "%26ref%3Dc0ffee";
  auto address = [&]() -> std::string {
    WebKitWebView* v = run->shell().view(label);
    const char* uri = v ? webkit_web_view_get_uri(v) : nullptr;
    return uri ? uri : "";
  };
  EXPECT_TRUE(run->pump_until([&] { return address() == map; }, 30s)) << address() << "\n" << page_text();
  EXPECT_GE(server->hits(kHub, "/-/reader/health"), 1);
  run->pump_for(1500ms);
  screenshot("make-code-reader");
}

TEST_F(MakeTools, AStudioSessionFromTheAlbumKeepsTheBriefBesideTheEasel) {
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=learn]"));
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-learn-wire=\"") + kCourse + "\"]');"))
      << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, std::string("[data-learn-wire=\"") + kCourse + "\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.wire-row-subject');")) << page_text();
  ASSERT_TRUE(press_in(".wire-row-subject", kBrief));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-album=session]');", 40s)) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=session]"));
  ASSERT_TRUE(
      wait_for("return !!document.querySelector('.lesson-room .room-easel') && "
               "(document.querySelector('.room-brief')?.innerText ?? '').includes('Show how the hinge');",
               40s))
      << page_text();
  const std::string brief = js("return document.querySelector('.room-brief').innerText;").get<std::string>();
  EXPECT_NE(brief.find(kBrief), std::string::npos) << brief;
  EXPECT_NE(brief.find("Bend one sheet into a stool."), std::string::npos) << brief;
  EXPECT_NE(brief.find("Hand-in"), std::string::npos) << brief;
  screenshot("make-session-brief");
  // Hidden on asking; the Easel stays.
  ASSERT_EQ(js("document.querySelector('.room-brief button:last-of-type').click(); return true;"), true);
  ASSERT_TRUE(wait_for("return !document.querySelector('.room-brief') && !!document.querySelector('.room-easel');"));
  leave_room();
}

}  // namespace
