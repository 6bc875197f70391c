// The brief album in the real studio window against the HTTPS double: a signed-in student with a take kept from the
// Easel reaches the album from the course's page on the wire (the brief opened there is shown as its album), sees
// the takes of the three sources numbered with the teacher's note on the take it names, opens the keep-a-take
// dialog, pins the kept take to the wall through the pin dialog and asks for a look at it with the question written
// in the studio bar (the double receives both), compares two Easel saves, and reads the brief with its rubric.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/album_routes.h"
#include "support/box_studio.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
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

StudioRun*& run = kelm::testing::shell::driven();

class Album : public ::testing::Test {
 protected:
  static inline CourseServer* server = nullptr;
  static inline SignInService* service = nullptr;
  static inline WireRoutes* wire = nullptr;
  static inline AlbumRoutes* album = nullptr;

  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    wire = new WireRoutes(*server);
    album = new AlbumRoutes(*server, kCourse, kTitle, kBriefId);
    album->put_brief_on(*wire);
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
    ASSERT_TRUE(kelm::testing::signed_in_page(*run, *server, *service, "sam"));
    ASSERT_TRUE(wait_for("return !!document.querySelector('[data-greeting]');", 30s)) << "not signed in";
  }

  static void TearDownTestSuite() {
    kelm::testing::stop_studio_then(run, album, wire, service, server);
  }
};

TEST_F(Album, ATakeKeptIsPinnedAndComparedInTheAlbumReachedFromTheCoursePage) {
  // A moment of the room's Easel kept as a take, with its picture.
  Json jpeg = js("const c = document.createElement('canvas'); c.width = 320; c.height = 200;"
                 "const g = c.getContext('2d'); g.fillStyle = '#c2255c'; g.fillRect(0, 0, 320, 200);"
                 "g.fillStyle = '#fff'; g.fillRect(60, 50, 200, 100); return c.toDataURL('image/jpeg', 0.9);");
  ASSERT_TRUE(jpeg.is_string());
  Json moment = kelm::testing::easel_moment("mkept1", kCourse, "Easel", "Hinge bent at 40 degrees");
  moment["kept"] = {{"at", moment["at"]}, {"back", nullptr}, {"pack", false}, {"line", "The bend holds"}};
  kelm::testing::page_call(*run, "caught_save",
                           {{"user", "sam"}, {"room", kCourse}, {"id", "mkept1"}, {"json", moment.dump()}, {"picture", jpeg}});

  // Learn, the course's page on the wire, and the brief there: a student is shown its album.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=learn]"));
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-learn-wire=\"") + kCourse + "\"]');"))
      << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, std::string("[data-learn-wire=\"") + kCourse + "\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-course-work=portfolio]');")) << page_text();
  screenshot("album-course-page");
  ASSERT_TRUE(press_in(".wire-row-subject", kBrief));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-album=\"3\"] [data-take]').length === 4;", 40s))
      << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('[data-take]')].map((b) => b.dataset.take);"),
            Json::array({"easel-e1e1e1e1e1e1", "easel-e2e2e2e2e2e2", "pin-p1", "moment-mkept1"}));
  // The kept take is the newest, shown large with its line; the note that asks about take 2 is on Take 2.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-current]')?.dataset.current === 'moment-mkept1';"));
  EXPECT_NE(page_text().find("“The bend holds”"), std::string::npos) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-take=easel-e2e2e2e2e2e2]"));
  ASSERT_TRUE(wait_text(".al-current", "Can you look at take 2 again?")) << page_text();
  // Every take's thumbnail is made, the pin's with its markup drawn over it.
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.al-strip [data-take] img').length === 4;", 40s))
      << page_text();
  screenshot("album-takes");

  // The keep-a-take dialog offers the three ways, the Easel first.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=keep]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.al-keep [role=radiogroup]');"));
  EXPECT_EQ(js("return [...document.querySelectorAll('.al-keep [role=radio]')].map((r) => r.textContent.trim());"),
            Json::array({"The Easel", "A photo of paper", "A moment in the course room"}));
  screenshot("album-keep");
  ASSERT_TRUE(press_in(".al-keep button", "Cancel"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.al-keep');"));

  // The kept take pinned to the wall: the double receives its picture for the brief.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-take=moment-mkept1]"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-current]')?.dataset.current === 'moment-mkept1';"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=pin]"));
  // The pin dialog starts on the album's brief, on the wall, titled as the take.
  ASSERT_TRUE(wait_for("return document.querySelector('.lk-pin [data-look=brief]')?.value === '3';")) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lk-pin [data-look=pin]"));
  ASSERT_TRUE(wait_text(".lk-pin [data-look=said]", "Pinned for the studio walk.")) << page_text();
  auto posts = album->posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, std::string("/v1/courses/") + kCourse + "/pins");
  EXPECT_EQ(posts[0].body.value("wall", false), true);
  EXPECT_EQ(posts[0].body["brief"]["id"], "3");
  EXPECT_EQ(posts[0].body.value("source", ""), "moment-mkept1");
  EXPECT_GT(posts[0].body.value("picture", "").size(), 100u);
  screenshot("album-pinned");
  ASSERT_TRUE(press_in(".lk-pin button", "Close"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.lk-pin');"));

  // Ask for a look at the kept take: the question written in the studio bar, one teacher ticked, the look posted.
  constexpr const char* kLook = "Does the bend read from the side";
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=look]"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.lk-ask fieldset input').length === 2;")) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-look-words=look-question] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.sbar-field');"));
  ASSERT_TRUE(kelm::testing::click_element(*run, ".sbar-field"));
  kelm::testing::type_text(*run, kLook);
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field').value === " + Json(kLook).dump() + ";"));
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_text("[data-look-words=look-question] q", kLook)) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lk-ask fieldset input"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-look=send]').disabled;"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-look=send]"));
  ASSERT_TRUE(wait_text(".lk-ask [role=status]", "Asked 1 person.")) << page_text();
  posts = album->posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].path, std::string("/v1/courses/") + kCourse + "/looks");
  EXPECT_EQ(posts[1].body.value("question", ""), kLook);
  EXPECT_EQ(posts[1].body["asked"], Json::array({"asha"}));
  screenshot("album-look");
  ASSERT_TRUE(press_in(".lk-ask button", "Close"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.lk-ask');"));

  // Take 2 compared with Take 1: the versions screen of the course's Easel picture, its two saves side by side.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-take=easel-e2e2e2e2e2e2]"));
  ASSERT_TRUE(wait_text("[data-album=compare]", "Compare with take 1"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=compare]"));
  ASSERT_TRUE(wait_for("return document.querySelector('.cmp')?.dataset.ready === 'yes';", 60s)) << page_text();
  EXPECT_EQ(js("return document.querySelector('.ver-pic[aria-current=true]')?.dataset.path;"), "sketchbook/easel.jpg");
  screenshot("album-compare");
}

TEST_F(Album, TheBriefTabShowsTheFactsAndRubricAndLeadsToTheBriefsOwnPage) {
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=learn]"));
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-learn-wire=\"") + kCourse + "\"]');"));
  ASSERT_TRUE(kelm::testing::click_element(*run, std::string("[data-learn-wire=\"") + kCourse + "\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.wire-row-subject');")) << page_text();
  ASSERT_TRUE(press_in(".wire-row-subject", kBrief));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-album=\"3\"] [role=tab]');", 30s)) << page_text();
  ASSERT_TRUE(press_in("[data-album=\"3\"] [role=tab]", "The brief"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-album=rubric]');")) << page_text();
  const std::string text = page_text();
  EXPECT_NE(text.find("Show how the hinge carries the weight."), std::string::npos) << text;
  EXPECT_NE(text.find("each student hands in their own"), std::string::npos) << text;
  // The hand-in as a short date line with its time (the year shows only outside the current year).
  EXPECT_NE(text.find("Hand-in Wed, Jan 20"), std::string::npos) << text;
  EXPECT_NE(text.find("5:00 pm"), std::string::npos) << text;
  EXPECT_NE(text.find("Carries a person"), std::string::npos) << text;
  screenshot("album-brief");
  // The brief's own page, asked for by name, stays on the wire with its Decisions tab.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=brief-page]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-brief-tabs=\"3\"] [role=tab]');", 30s)) << page_text();
  EXPECT_EQ(js("return !!document.querySelector('[data-album=\"3\"]');"), false);
}

}  // namespace
