// Home, the You pages and the Servers page in the real studio window against the course-server double: Home signed
// in while it reads and with its summary, in English and in Hindi, a studio walk opened over it and the sign-out
// question; the You page's Keys, About, This computer and Display and comfort with its preview, in both languages; a
// second course server looked up and added from the Servers page, then its descriptor signed with a new key and
// checked again, so the person sees it blocked.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "signin/signin.h"
#include "support/box_studio.gtk.h"
#include "support/course_server.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"
#include "support/signing.h"
#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;

bool wait_page_has(const std::string& selector) {
  return wait_for("return !!document.querySelector(" + Json(selector).dump() + ");");
}

void click(const std::string& selector) {
  ASSERT_EQ(js("const e = document.querySelector(" + Json(selector).dump() +
               "); if (!e) return false; e.click(); return true;"),
            true)
      << selector;
}

void click_text(const std::string& selector, const std::string& text) {
  ASSERT_EQ(js("const e = [...document.querySelectorAll(" + Json(selector).dump() +
               ")].find((b) => b.textContent.trim() === " + Json(text).dump() +
               "); if (!e) return false; e.click(); return true;"),
            true)
      << selector << " " << text;
}

// Types into a field the way the page's own input events see it.
void type_into(const std::string& selector, const std::string& text) {
  ASSERT_EQ(
      js("const i = document.querySelector(" + Json(selector).dump() +
         "); if (!i) return false; Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, " +
         Json(text).dump() + "); i.dispatchEvent(new Event('input', {bubbles: true})); return true;"),
      true);
}

void reload_page() { ASSERT_TRUE(run->restart_shell_page()) << page_text(); }

std::string day_in(int days) {
  std::time_t now = std::time(nullptr);
  std::tm t = *std::localtime(&now);
  t.tm_mday += days;
  t.tm_hour = 12;
  std::mktime(&t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

void answer_json(const std::string& path, const std::string& body, std::chrono::milliseconds delay = {}) {
  CourseServer::Answer a;
  a.body = body;
  a.delay = delay;
  server->answer(SignInService::kApiHost, "/kelm-api" + path, a);
}

// sam's courses (answered slowly, so Home is seen while it reads), a brief to hand in, an empty inbox, a class whose
// studio walk is open and the walk itself.
void answer_home_data() {
  answer_json("/v1/courses", R"({"courses": [{"slug": "arch-1", "title": "Studio One", "progress": 30, "lessons": 10,
    "term": "", "nextLesson": {"title": "Light and shade"}}]})",
              std::chrono::milliseconds(4000));
  answer_json("/v1/home", R"({"coming": [{"id": "due-7", "kind": "due", "title": "Hand in: Chair study", "date": ")" +
                              day_in(3) + R"(", "time": "17:00", "course": "arch-1", "courseTitle": "Studio One", "thing": 7}]})");
  answer_json("/v1/inbox", R"({"items": []})");
  answer_json("/v1/pins", R"({"mine": [], "teaching": [], "walks": [{"slug": "arch-1", "title": "Studio One"}], "walls": []})");
  answer_json("/v1/looks", R"({"forMe": [], "mine": []})");
  answer_json("/v1/courses/arch-1/walk", R"({"pins": []})");
}

// Brings the element into view for the screenshot, as a person scrolls to it.
void show(const std::string& selector) {
  js("document.querySelector(" + Json(selector).dump() + ")?.scrollIntoView({block: 'center'}); return 1;");
}

// Opens a page of You from the sidebar entry (its text in the page's language) and the page's row.
void open_you_page(const std::string& you, const std::string& page) {
  ASSERT_TRUE(press_in(".side-item", you)) << page_text();
  ASSERT_TRUE(wait_page_has("[data-page=" + page + "]"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-page=" + page + "]"));
}
class Home : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);  // read when the studio starts
    server = new CourseServer();
    service = new SignInService(*server);
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, service, server); }
};

TEST_F(Home, SignedInInEnglishAndHindi) {
  auto box = kelm::testing::signed_in_box(*run, *server, *service, "sam");
  ASSERT_FALSE(box.id.empty());
  // sam tests the beta and studies in a unit with a timetable.
  CourseServer::Answer beta;
  beta.body =
      R"({"tester": true, "round": 2, "missions": [{"id": "m1", "title": "Catch a moment in a lesson", "done": true},
    {"id": "m2", "title": "Write this week's page"}]})";
  server->answer(SignInService::kApiHost, "/kelm-api/v1/beta", beta);
  CourseServer::Answer units;
  units.body =
      R"({"memberships": [{"unit": {"slug": "arch", "short": "Arch"}, "role": "student", "state": "active", "home": true}]})";
  server->answer(SignInService::kApiHost, "/kelm-api/v1/units/me", units);
  answer_home_data();
  // How long Home takes to draw after the page starts, signed in, with the double answering.
  auto started = std::chrono::steady_clock::now();
  reload_page();
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("home_draw_ms", static_cast<int>(took.count()));
  std::printf("Home drawn %lld ms after the page started\n", static_cast<long long>(took.count()));
  EXPECT_TRUE(wait_for(
      "return /^Good (morning|afternoon|evening)/.test(document.querySelector('[data-greeting]').textContent);"));
  // While the courses are read the summary's place says so; no empty card and no stray button is drawn.
  ASSERT_TRUE(wait_page_has("[data-summary-wait]"));
  EXPECT_NE(page_text().find("Reading what needs you today"), std::string::npos) << page_text();
  EXPECT_EQ(js("return !!document.querySelector('.fr-card, .fr-empty');"), false);
  screenshot("home-loading");

  ASSERT_TRUE(wait_page_has("[data-front-room]"));
  EXPECT_TRUE(wait_page_has("[data-card=beta]"));
  EXPECT_TRUE(wait_page_has("[data-row=week]"));
  // The first brief due, with its date from the person's things, and the studio walk asked of the person.
  EXPECT_TRUE(wait_text("[data-card-key=brief]", "Due "));
  EXPECT_TRUE(wait_page_has("[data-card=asked] [data-asked=walk]"));
  std::string home = page_text();
  EXPECT_NE(home.find("Chair study"), std::string::npos) << home;
  EXPECT_NE(home.find("Your beta missions"), std::string::npos) << home;
  EXPECT_NE(home.find("Round 2 · 1 of 2 done"), std::string::npos) << home;
  EXPECT_NE(home.find("Your week in Arch, read only"), std::string::npos) << home;
  EXPECT_NE(home.find("Find another course"), std::string::npos) << home;
  EXPECT_NE(home.find("Open a room file"), std::string::npos) << home;
  EXPECT_NE(home.find("Kelm Studio"), std::string::npos) << home;
  screenshot("home");

  // The walk opens over Home, and its back link leads Home again.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-card=asked] [data-asked=walk]"));
  ASSERT_TRUE(wait_page_has(".home-layer [data-walk=arch-1]")) << page_text();
  EXPECT_TRUE(wait_text(".home-layer .link", "Home"));
  screenshot("home-walk");
  ASSERT_TRUE(press_in(".home-layer .link", "‹ Home"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.home-layer') && !!document.querySelector('[data-front-room]');"));

  // Sign out from You: Home asks first, as an alert with Cancel holding the focus; Cancel keeps the person in.
  ASSERT_TRUE(press_in(".side-item", "You"));
  ASSERT_TRUE(wait_page_has("[data-act=sign-out]"));
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-act=sign-out]"));
  ASSERT_TRUE(wait_page_has("[role=alertdialog] [data-act=sign-out-go].danger")) << page_text();
  EXPECT_TRUE(wait_for("return document.activeElement?.textContent.trim() === 'Cancel';"));
  screenshot("home-signout");
  ASSERT_TRUE(press_in("[role=alertdialog] button", "Cancel"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[role=alertdialog]');"));

  auto hi = run->run_js("shell", kelm::testing::invoke_script("set_language", "{\"language\": \"hi\"}"));
  ASSERT_TRUE(hi && (*hi)["ok"] == true);
  answer_home_data();
  reload_page();
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
  EXPECT_TRUE(wait_for("return /^(सुप्रभात|नमस्ते|शुभ संध्या)/.test(document.querySelector('[data-greeting]').textContent);"));
  ASSERT_TRUE(wait_page_has("[data-summary-wait]"));
  screenshot("home-loading-hi");
  EXPECT_TRUE(wait_page_has("[data-front-room]"));
  EXPECT_TRUE(wait_page_has("[data-card=asked] [data-asked=walk]"));
  screenshot("home-hi");

  auto en = run->run_js("shell", kelm::testing::invoke_script("set_language", "{\"language\": \"en\"}"));
  ASSERT_TRUE(en && (*en)["ok"] == true);
  reload_page();
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
}

// The You pages a person opens from the sidebar: Keys with the "/" switch, About with its rows, This computer with
// the room-file row, and Display and comfort with its preview following the focused text size; then in Hindi.
TEST_F(Home, YouPagesAndDisplayInEnglishAndHindi) {
  open_you_page("You", "keys");
  ASSERT_TRUE(wait_page_has(".you-slash"));
  EXPECT_NE(page_text().find("The \"/\" key"), std::string::npos) << page_text();
  ASSERT_TRUE(press_in(".you-slash button", "Off"));
  EXPECT_TRUE(wait_for("return localStorage.getItem('kelm-slash') === 'off';"));
  screenshot("you-keys");
  ASSERT_TRUE(press_in(".you-slash button", "Opens search"));
  EXPECT_TRUE(wait_for("return localStorage.getItem('kelm-slash') === null;"));

  open_you_page("You", "about");
  ASSERT_TRUE(wait_page_has("[data-row=licence]"));
  std::string about = page_text();
  for (const char* shown : {"Kelm Studio", "The desktop app for Linux.", "Mozilla Public License 2.0", "In this app",
                            "On the platform", "Privacy", "Responsible AI"})
    EXPECT_NE(about.find(shown), std::string::npos) << shown << "\n" << about;
  screenshot("you-about");

  open_you_page("You", "computer");
  ASSERT_TRUE(wait_text(".content", "Rooms saved as files"));
  EXPECT_NE(page_text().find("A room saved as one file (.kelmroom) opens here"), std::string::npos) << page_text();
  show(".rf-open");
  screenshot("you-computer");

  // Display and comfort: focus resting on a text size other than the chosen one shows it in the preview.
  answer_json("/v1/comfort", R"({"saved": {"size": "standard"}})");
  open_you_page("You", "display");
  ASSERT_TRUE(wait_page_has(".cmf-preview[data-preview-size=standard]"));
  EXPECT_TRUE(wait_page_has(".cmf-swatch"));
  EXPECT_NE(page_text().find("Change it under Studio"), std::string::npos) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-option=standard]"));
  kelm::testing::press_key(*run, XK_Tab);
  ASSERT_TRUE(wait_page_has(".cmf-preview[data-preview-size=large]")) << page_text();
  screenshot("display");

  auto hi = run->run_js("shell", kelm::testing::invoke_script("set_language", "{\"language\": \"hi\"}"));
  ASSERT_TRUE(hi && (*hi)["ok"] == true);
  reload_page();
  ASSERT_TRUE(wait_page_has(".side-item"));
  open_you_page("आप", "keys");
  ASSERT_TRUE(wait_page_has(".you-slash"));
  show(".you-slash");
  screenshot("you-keys-hi");
  open_you_page("आप", "about");
  ASSERT_TRUE(wait_page_has("[data-row=licence]"));
  EXPECT_NE(page_text().find("Linux के लिए डेस्कटॉप ऐप"), std::string::npos) << page_text();
  screenshot("you-about-hi");
  open_you_page("आप", "computer");
  ASSERT_TRUE(wait_text(".content", "फ़ाइल के रूप में सहेजे गए रूम"));
  show(".rf-open");
  screenshot("you-computer-hi");
  open_you_page("आप", "display");
  ASSERT_TRUE(wait_page_has(".cmf-preview"));
  EXPECT_NE(page_text().find("झलक"), std::string::npos) << page_text();
  screenshot("display-hi");

  auto en = run->run_js("shell", kelm::testing::invoke_script("set_language", "{\"language\": \"en\"}"));
  ASSERT_TRUE(en && (*en)["ok"] == true);
  reload_page();
  ASSERT_TRUE(wait_page_has(".side-item"));
}

TEST_F(Home, ServerAddedThenBlockedWhenItsKeyChanges) {
  SigningKey first;
  CourseServer::Answer desc;
  desc.body = envelope_for(sample_descriptor("kelmother.ac.in", first.public_key()), first);
  server->answer("lessons.kelmother.ac.in", "/.well-known/kelm-box.json", desc);

  ASSERT_TRUE(wait_page_has(".side-item"));
  click_text(".side-item", "You");
  ASSERT_TRUE(wait_page_has("[data-page=servers]"));
  click("[data-page=servers]");
  ASSERT_TRUE(wait_page_has("input[name=server-address]"));
  type_into("input[name=server-address]", "https://lessons.kelmother.ac.in");
  click(".srv-form button[type=submit]");
  ASSERT_TRUE(wait_page_has("[data-act=srv-confirm]")) << page_text();
  EXPECT_NE(page_text().find("You are about to connect to"), std::string::npos);
  click("[data-act=srv-confirm]");
  ASSERT_TRUE(wait_for("return document.querySelector('.content').innerText.includes('Added kelmother.ac.in');"))
      << page_text();
  ASSERT_TRUE(wait_page_has("[data-act=srv-check]"));

  // The server now signs its descriptor with another key: checking again blocks it.
  SigningKey second;
  desc.body = envelope_for(sample_descriptor("kelmother.ac.in", second.public_key()), second);
  server->answer("lessons.kelmother.ac.in", "/.well-known/kelm-box.json", desc);
  ASSERT_TRUE(
      wait_for("return [...document.querySelectorAll('.srv-card')].some((c) => "
               "c.textContent.includes('kelmother.ac.in') && c.querySelector('[data-act=srv-check]'));"));
  js("[...document.querySelectorAll('.srv-card')].find((c) => "
     "c.textContent.includes('kelmother.ac.in')).querySelector('[data-act=srv-check]').click(); return 1;");
  ASSERT_TRUE(wait_page_has(".srv-card.is-blocked")) << page_text();
  std::string text = page_text();
  EXPECT_NE(text.find("This server's key has changed"), std::string::npos);
  EXPECT_NE(text.find("Remembered key"), std::string::npos);
  // The blocked card comes after every other server card.
  EXPECT_EQ(js("const cards = [...document.querySelectorAll('.srv-card:not(.srv-see)')]; return cards[cards.length - "
               "1].classList.contains('is-blocked');"),
            true);
  screenshot("servers");
}

}  // namespace
