// Home and the Servers page in the real studio window against the course-server double: Home signed in, in English
// and in Hindi; a second course server looked up and added from the Servers page, then its descriptor signed with a
// new key and checked again, so the person sees it blocked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "signin/signin.h"
#include "support/box_studio.gtk.h"
#include "support/course_server.h"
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
  // How long Home takes to draw after the page starts, signed in, with the double answering.
  auto started = std::chrono::steady_clock::now();
  reload_page();
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("home_draw_ms", static_cast<int>(took.count()));
  std::printf("Home drawn %lld ms after the page started\n", static_cast<long long>(took.count()));
  EXPECT_TRUE(wait_for(
      "return /^Good (morning|afternoon|evening)/.test(document.querySelector('[data-greeting]').textContent);"));
  EXPECT_NE(page_text().find("Kelm Studio"), std::string::npos);
  // The double serves no course list, so the summary is drawn once Home has waited its longest (12 s).
  EXPECT_TRUE(wait_page_has(".hd-desk"));
  EXPECT_TRUE(wait_page_has("[data-card=beta]"));
  EXPECT_TRUE(wait_page_has("[data-row=week]"));
  std::string home = page_text();
  EXPECT_NE(home.find("Your beta missions"), std::string::npos) << home;
  EXPECT_NE(home.find("Round 2 · 1 of 2 done"), std::string::npos) << home;
  EXPECT_NE(home.find("Your week in Arch, read only"), std::string::npos) << home;
  EXPECT_NE(home.find("Find another course"), std::string::npos) << home;
  EXPECT_NE(home.find("Open a room file"), std::string::npos) << home;
  screenshot("home");

  auto hi = run->run_js("shell", kelm::testing::invoke_script("set_language", "{\"language\": \"hi\"}"));
  ASSERT_TRUE(hi && (*hi)["ok"] == true);
  reload_page();
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
  EXPECT_TRUE(wait_for("return /^(सुप्रभात|नमस्ते|शुभ संध्या)/.test(document.querySelector('[data-greeting]').textContent);"));
  EXPECT_TRUE(wait_page_has(".hd-desk"));
  screenshot("home-hi");

  auto en = run->run_js("shell", kelm::testing::invoke_script("set_language", "{\"language\": \"en\"}"));
  ASSERT_TRUE(en && (*en)["ok"] == true);
  reload_page();
  ASSERT_TRUE(wait_page_has("[data-greeting]"));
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
