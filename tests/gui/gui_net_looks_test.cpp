// Looks in the real studio window against the HTTPS double: a signed-in student asks for a look at a take of the
// brief album with the ask-for-a-look dialog (the question typed in the studio bar, a teacher and a mentor ticked)
// and pins the take through the pin dialog (a title typed, the brief chosen, on the class wall); then, from Live,
// opens the look a teacher asked them about as its look sheet, draws on their own sheet with the real pointer and
// sends the reply. The double receives the look, the pin and the reply.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/album_routes.h"
#include "support/box_studio.gtk.h"
#include "support/looks_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/page_stroke.gtk.h"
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

class Looks : public ::testing::Test {
 protected:
  static inline CourseServer* server = nullptr;
  static inline SignInService* service = nullptr;
  static inline WireRoutes* wire = nullptr;
  static inline AlbumRoutes* album = nullptr;
  static inline LooksRoutes* looks = nullptr;

  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    wire = new WireRoutes(*server);
    album = new AlbumRoutes(*server, kCourse, kTitle, kBriefId);
    looks = new LooksRoutes(*server, kCourse);
    album->put_brief_on(*wire);
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
    ASSERT_TRUE(kelm::testing::signed_in_page(*run, *server, *service, "sam"));
    ASSERT_TRUE(wait_for("return !!document.querySelector('[data-greeting]');", 30s)) << "not signed in";
  }

  static void TearDownTestSuite() {
    kelm::testing::stop_studio_then(run, looks, album, wire, service, server);
  }

  // Writes words in the studio bar with the real keyboard and sends them to the dialog.
  static bool write_in_bar(const std::string& words_selector, const std::string& words) {
    if (!kelm::testing::click_element(*run, words_selector + " button")) return false;
    if (!wait_for("return !!document.querySelector('.sbar-field');")) return false;
    if (!kelm::testing::click_element(*run, ".sbar-field")) return false;
    kelm::testing::type_text(*run, words);
    if (!wait_for("return document.querySelector('.sbar-field').value === " + Json(words).dump() + ";")) return false;
    kelm::testing::press_key(*run, XK_Return);
    return wait_text(words_selector + " q", words);
  }
};

TEST_F(Looks, ALookAskedAndATakePinnedFromTheAlbumReachTheServer) {
  Json jpeg = js("const c = document.createElement('canvas'); c.width = 320; c.height = 200;"
                 "const g = c.getContext('2d'); g.fillStyle = '#c2255c'; g.fillRect(0, 0, 320, 200);"
                 "g.fillStyle = '#fff'; g.fillRect(60, 50, 200, 100); return c.toDataURL('image/jpeg', 0.9);");
  ASSERT_TRUE(jpeg.is_string());
  Json moment = kelm::testing::easel_moment("mlook1", kCourse, "Easel", "Hinge bent at 40 degrees");
  moment["kept"] = {{"at", moment["at"]}, {"back", nullptr}, {"pack", false}, {"line", "The bend holds"}};
  kelm::testing::page_call(*run, "caught_save",
                           {{"user", "sam"}, {"room", kCourse}, {"id", "mlook1"}, {"json", moment.dump()}, {"picture", jpeg}});

  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=learn]"));
  ASSERT_TRUE(wait_for(std::string("return !!document.querySelector('[data-learn-wire=\"") + kCourse + "\"]');"));
  ASSERT_TRUE(kelm::testing::click_element(*run, std::string("[data-learn-wire=\"") + kCourse + "\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.wire-row-subject');")) << page_text();
  ASSERT_TRUE(press_in(".wire-row-subject", kBrief));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-take=moment-mlook1]');", 40s)) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-take=moment-mlook1]"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-current]')?.dataset.current === 'moment-mlook1';"));

  // Ask for a look: teachers, classmates and the network's mentors; the question typed in the studio bar.
  constexpr const char* kQuestion = "Does the hinge carry the seat";
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=look]"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.lk-ask fieldset input').length === 3;")) << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('.lk-ask legend')].map((l) => l.textContent);"),
            Json::array({"Teachers", "Classmates", "Mentors from the network"}));
  ASSERT_TRUE(write_in_bar("[data-look-words=look-question]", kQuestion)) << page_text();
  ASSERT_TRUE(kelm::testing::click_found(*run, "[...document.querySelectorAll('.lk-ask label')].find((l) => "
                                               "l.textContent.includes('Asha Rao'))?.querySelector('input')"));
  ASSERT_TRUE(kelm::testing::click_found(*run, "[...document.querySelectorAll('.lk-ask label')].find((l) => "
                                               "l.textContent.includes('Mo Verma'))?.querySelector('input')"));
  ASSERT_TRUE(wait_text("[data-look=send]", "Send to 2"));
  screenshot("looks-ask");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-look=send]"));
  ASSERT_TRUE(wait_text(".lk-ask [data-look=said]", "Asked 2 people.")) << page_text();
  auto posts = album->posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, std::string("/v1/courses/") + kCourse + "/looks");
  EXPECT_EQ(posts[0].body.value("question", ""), kQuestion);
  EXPECT_EQ(posts[0].body["asked"], Json::array({"asha", "mo"}));
  EXPECT_EQ(posts[0].body.value("source", ""), "moment-mlook1");
  // The picture goes as bare base64 JPEG.
  EXPECT_EQ(posts[0].body.value("picture", "").rfind("/9j/", 0), 0u) << posts[0].body.value("picture", "").substr(0, 40);
  screenshot("looks-asked");
  ASSERT_TRUE(press_in(".lk-ask button", "Close"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.lk-ask');"));

  // Pin the take: a title typed, the album's brief chosen, on the class wall.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-album=pin]"));
  ASSERT_TRUE(wait_for("return document.querySelector('.lk-pin [data-look=brief]')?.value === '3';")) << page_text();
  EXPECT_EQ(js("return document.querySelector('.lk-pin [data-look=wall]').checked;"), true);
  ASSERT_TRUE(kelm::testing::type_into(*run, ".lk-pin [data-look=title]", "Hinge final"));
  screenshot("looks-pin");
  ASSERT_TRUE(kelm::testing::click_element(*run, ".lk-pin [data-look=pin]"));
  ASSERT_TRUE(wait_text(".lk-pin [data-look=said]", "Pinned for the studio walk.")) << page_text();
  posts = album->posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].path, std::string("/v1/courses/") + kCourse + "/pins");
  EXPECT_EQ(posts[1].body.value("title", ""), "Hinge final");
  EXPECT_EQ(posts[1].body.value("wall", false), true);
  EXPECT_EQ(posts[1].body["brief"], Json({{"id", "3"}, {"title", kBrief}}));
  EXPECT_GT(posts[1].body.value("picture", "").size(), 100u);
  screenshot("looks-pinned");
  ASSERT_TRUE(press_in(".lk-pin button", "Close"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.lk-pin');"));
}

TEST_F(Looks, TheLookSheetOfALookAskedTakesAReplyDrawnWithThePointer) {
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-place=live]"));
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('.pl-look button')].some((b) => "
                       "b.textContent.includes('Where would you put the hinge'));"))
      << page_text();
  ASSERT_TRUE(kelm::testing::click_found(*run, "[...document.querySelectorAll('.pl-look button')].find((b) => "
                                               "b.textContent.includes('Where would you put the hinge'))"));
  // The sheet opens with the piece, the classmate's reply and the person's own sheet on top.
  ASSERT_TRUE(wait_for("return !!document.querySelector('.lk-board canvas');", 40s)) << page_text();
  EXPECT_EQ(js("return [...document.querySelectorAll('.lk-sheets [data-sheet]')].map((l) => l.dataset.sheet);"),
            Json::array({"mine", "reply-1", "l1"}));
  EXPECT_NE(page_text().find("Lower, near the seat"), std::string::npos) << page_text();
  run->pump_for(800ms);
  screenshot("looks-sheet");

  // Hiding the classmate's sheet takes its stroke off the board; showing it puts it back.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-eye=reply-1]"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-eye=reply-1]').getAttribute('aria-pressed') === 'false';"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-eye=reply-1]"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-eye=reply-1]').getAttribute('aria-pressed') === 'true';"));

  // Nothing drawn and no note: the reply is refused on the page.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-look=reply]"));
  ASSERT_TRUE(wait_text("[data-look=said]", "Draw something or write a note first."));
  EXPECT_TRUE(looks->posts().empty());

  // A stroke drawn with the real pointer on the person's own sheet, then sent.
  const auto box = kelm::testing::element_box(*run, ".lk-board");
  ASSERT_GT(box.w, 0);
  kelm::testing::drag_through(*run, {box.at(0.35, 0.45), box.at(0.45, 0.55), box.at(0.55, 0.5), box.at(0.65, 0.6)});
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('.lk-who button')].some((b) => "
                       "b.dataset.who === 'sam');"))
      << page_text();
  screenshot("looks-sheet-drawn");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-look=reply]"));
  ASSERT_TRUE(wait_text("[data-look=said]", "Your reply went to Asha Rao.")) << page_text();
  auto posts = looks->posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, std::string("/v1/looks/asha/") + kCourse + "/" + LooksRoutes::kAskedId + "/reply");
  ASSERT_TRUE(posts[0].body["elements"].is_array());
  ASSERT_GE(posts[0].body["elements"].size(), 1u);
  for (const auto& e : posts[0].body["elements"]) {
    EXPECT_EQ(e["customData"].value("layer", ""), "mine");
    EXPECT_EQ(e["customData"].value("by", ""), "sam");
    EXPECT_EQ(e["customData"].value("origin", ""), "drawn");
  }
  // The sheet reads itself again: the reply is now a sheet of its own.
  ASSERT_TRUE(wait_for("return !!document.querySelector('.lk-sheets [data-sheet=reply-2]');")) << page_text();
  run->pump_for(800ms);
  screenshot("looks-sheet-replied");
}

}  // namespace
