// The Office's unit places in the real studio window, signed in as a unit's head against the course-server double:
// a joining request answered by the head (a no without a reason is held back on the page), and a room booked where
// the time is free and refused where another booking holds it. Every call goes through the core's gateway.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "support/office_units_routes.h"
#include "support/outbox_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

namespace {

StudioRun* run = nullptr;
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeUnitsRoutes* units = nullptr;

// A UTC day `offset` days from now, as YYYY-MM-DD.
std::string day_from_now(int offset) {
  std::time_t t = std::time(nullptr) + offset * 86400;
  std::tm u{};
  gmtime_r(&t, &u);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &u);
  return buf;
}

Json js(const std::string& body) {
  return kelm::testing::shell_js(*run, body);
}

bool wait_for(const std::string& test_js, std::chrono::seconds limit = 30s) {
  return kelm::testing::wait_shell_js(*run, test_js, limit);
}

std::string page_text() {
  Json t = js("return document.body.innerText;");
  return t.is_string() ? t.get<std::string>() : "";
}

void screenshot(const std::string& name) {
  run->pump_for(400ms);
  EXPECT_TRUE(run->save_screen(name));
}

void open_place(const std::string& place) {
  js("window.dispatchEvent(new CustomEvent('kelm-open-office-units', { detail: { place: " + Json(place).dump() +
     ", unit: 'varo-design' } })); return 1;");
}

// Clicks the first enabled button whose text is exactly `text` inside the element `scope` selects.
bool click_button(const std::string& text, const std::string& scope = "body") {
  return js("const s = document.querySelector(" + Json(scope).dump() +
            "); const b = s && [...s.querySelectorAll('button')].find((x) => x.textContent.trim() === " +
            Json(text).dump() + " && !x.disabled); if (!b) return false; b.click(); return true;") == true;
}

// Sets a field of the page as typing would, through the element's own value setter so the page hears it.
bool set_field(const std::string& selector, const std::string& value) {
  return js("const e = document.querySelector(" + Json(selector).dump() +
            "); if (!e) return false; const proto = Object.getPrototypeOf(e); Object.getOwnPropertyDescriptor(proto, "
            "'value').set.call(e, " +
            Json(value).dump() +
            "); e.dispatchEvent(new Event('input', { bubbles: true })); e.dispatchEvent(new Event('change', { bubbles: "
            "true })); return true;") == true;
}

bool fill_booking(const std::string& place, const std::string& day, const std::string& from, const std::string& to,
                  const std::string& title) {
  return set_field(".ou-book select", place) && set_field(".ou-book input[type=date]", day) &&
         set_field(".ou-book label:nth-of-type(3) select", from) &&
         set_field(".ou-book label:nth-of-type(4) select", to) && set_field(".ou-book input[name=title]", title);
}

class OfficeUnits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    units = new OfficeUnitsRoutes(*server, day_from_now(0));
    server->route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = R"({"username":"meena","name":"Meena Shah","staff":true})";
      return std::optional<CourseServer::Answer>(a);
    });
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    gtk_window_resize(run->shell().window("studio"), 1360, 860);
    ASSERT_TRUE(kelm::testing::signed_in_page(*run, *server, *service, "meena"));
    ASSERT_TRUE(run->wait_shell_started());
    ASSERT_TRUE(wait_for("return !!document.querySelector('.side-item');"));
  }
};

TEST_F(OfficeUnits, HeadAnswersAJoiningRequest) {
  open_place("joining");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-request=\"r1\"] button');", 60s)) << page_text();
  EXPECT_TRUE(page_text().find("Requests (1)") != std::string::npos) << page_text();
  js("document.querySelector('[data-request=\"r1\"] button').click(); return 1;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-request');")) << page_text();
  screenshot("office-units-request");

  // A no without a reason is held on the page: nothing is sent.
  ASSERT_TRUE(click_button("No", ".ou-request"));
  ASSERT_TRUE(wait_for("return document.querySelector('.ou-request')?.textContent.includes('Write the reason in the "
                       "bar first') ?? false;"))
      << page_text();
  EXPECT_EQ(units->count("POST", "units/varo-design/requests/r1/answer"), 0);

  ASSERT_TRUE(click_button("Yes as faculty", ".ou-request"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-request=\"r1\"]')?.dataset.state === 'approved';"))
      << page_text();
  EXPECT_EQ(units->count("POST", "units/varo-design/requests/r1/answer"), 1);
  Json r = units->requests()[0];
  EXPECT_EQ(r["state"], "approved");
  EXPECT_EQ(r["answerRole"], "faculty");
  EXPECT_TRUE(page_text().find("Requests (0)") != std::string::npos) << page_text();
  screenshot("office-units-joining");

  // An invitation to an address outside the unit's domains is refused on the page, before any call.
  ASSERT_TRUE(click_button("Invitations", "[data-screen=\"joining\"] [role=tablist]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-invite .primary:not([disabled])');")) << page_text();
  ASSERT_TRUE(set_field(".ou-invite input[name=email]", "ravi@gmail.com"));
  ASSERT_TRUE(set_field(".ou-invite input[name=name]", "Ravi Menon"));
  ASSERT_TRUE(click_button("Invite", ".ou-invite"));
  ASSERT_TRUE(wait_for("return document.querySelector('.ou-invite [role=alert]')?.textContent === 'Only addresses of "
                       "varo.edu.';"))
      << page_text();
  EXPECT_EQ(units->count("POST", "units/varo-design/invitations"), 0);
}

TEST_F(OfficeUnits, RoomBookedWhenFreeAndRefusedOnAClash) {
  const std::string day = day_from_now(1);
  units->hold("room-5", day + " 14:00", day + " 16:00", "Portfolio review");
  open_place("rooms");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=\"rooms\"] .primary');", 60s)) << page_text();

  // Free: Studio 1 at 10:00 to 11:00 is booked at once.
  ASSERT_TRUE(click_button("Book", "[data-screen=\"rooms\"] .v3-btns"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-book');")) << page_text();
  ASSERT_TRUE(fill_booking("studio-1", day, "10:00", "11:00", "Crit prep"));
  ASSERT_TRUE(click_button("Book", ".ou-book"));
  ASSERT_TRUE(wait_for("return document.querySelector('.ou-book')?.textContent.includes('Booked: " + day +
                       ", 10:00–11:00.') ?? false;"))
      << page_text();
  screenshot("office-units-booked");
  Json held = units->bookings();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[1]["place"], "studio-1");
  EXPECT_EQ(held[1]["from"], day + " 10:00");
  EXPECT_EQ(held[1]["to"], day + " 11:00");
  ASSERT_TRUE(click_button("Close", ".ou-book"));

  // Taken: Room 5 at 15:00 meets the portfolio review and the server's refusal is shown in the person's words.
  ASSERT_TRUE(click_button("Book", "[data-screen=\"rooms\"] .v3-btns"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-book');")) << page_text();
  ASSERT_TRUE(fill_booking("room-5", day, "15:00", "16:00", "Model review"));
  ASSERT_TRUE(click_button("Book", ".ou-book"));
  ASSERT_TRUE(wait_for("return document.querySelector('.ou-book [role=alert]')?.textContent === 'That time is taken: "
                       "Portfolio review.';"))
      << page_text();
  EXPECT_EQ(units->bookings().size(), 2u);
  EXPECT_EQ(units->count("POST", "rooms/varo-design/bookings"), 2);
  screenshot("office-units-clash");
  ASSERT_TRUE(click_button("Close", ".ou-book"));

  // The calendar of Studio 1 the next day draws the new booking.
  ASSERT_TRUE(click_button("Calendar", "[data-screen=\"rooms\"] [role=tablist]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-cal');"));
  ASSERT_TRUE(set_field(".ou-cal > select", "studio-1"));
  ASSERT_TRUE(click_button("Next", ".ou-cal"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-day=\"" + day +
                       "\"] [data-block]')?.textContent === 'Crit prep';"))
      << page_text();
  screenshot("office-units-calendar");
}

// 40 rooms over a fifteen-week term: the time from opening the calendar to its blocks drawn, and of a week switch.
TEST_F(OfficeUnits, CalendarOfFortyRoomsOverATerm) {
  const std::string monday = js("const d = new Date(); d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7)); "
                                "return d.toISOString().slice(0, 10);")
                                 .get<std::string>();
  units->set_term(40, monday, 15);
  js("window.dispatchEvent(new CustomEvent('kelm-open-office-units', { detail: { place: 'joining', unit: "
     "'varo-design' } })); return 1;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=\"joining\"]');", 30s));
  open_place("rooms");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.ou-book, [data-screen=\"rooms\"] .primary').length > 0 "
                       "&& !!document.querySelector('[data-screen=\"rooms\"] [role=tablist]');",
                       60s))
      << page_text();
  auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(click_button("Calendar", "[data-screen=\"rooms\"] [role=tablist]"));
  ASSERT_TRUE(click_button("Week", ".ou-cal"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.ou-cal [data-block]').length === 15;", 30s)) << page_text();
  auto first = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  std::printf("figure: rooms calendar, 40 rooms over a 15-week term, first week drawn: %lld ms\n",
              static_cast<long long>(first.count()));
  js("document.querySelectorAll('.ou-cal [data-block]').forEach((b) => b.setAttribute('data-old', '1')); return 1;");
  began = std::chrono::steady_clock::now();
  ASSERT_TRUE(click_button("Next", ".ou-cal"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.ou-cal [data-block]').length === 15 && "
                       "!document.querySelector('.ou-cal [data-old]');",
                       30s))
      << page_text();
  auto next = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  std::printf("figure: rooms calendar week switch: %lld ms\n", static_cast<long long>(next.count()));
  EXPECT_EQ(js("return document.querySelector('.ou-cal > select').options.length;"), 40);
  screenshot("office-units-calendar-term");
}

}  // namespace
