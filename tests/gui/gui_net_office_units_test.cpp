// The Office's unit places in the real studio window, signed in as a unit's head against the course-server double:
// a joining request answered by the head (a no without a reason is held back on the page), and a room booked where
// the time is free and refused where another booking holds it. Every call goes through the core's gateway.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "support/office_page.gtk.h"
#include "support/office_units_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeUnitsRoutes* units = nullptr;

using kelm::testing::office::day_from_now;
using kelm::testing::office::set_value;

// The unit place reached through the Office sidebar of the Varo design unit.
bool open_place(const std::string& place) { return kelm::testing::office::open_office(place, OfficeUnitsRoutes::kUnit); }

bool click_button(const std::string& text, const std::string& scope = "body") {
  return kelm::testing::click_button(*run, text, scope);
}

bool fill_booking(const std::string& place, const std::string& day, const std::string& from, const std::string& to,
                  const std::string& title) {
  return set_value(".ou-book select", place) && set_value(".ou-book input[type=date]", day) &&
         set_value(".ou-book label:nth-of-type(3) select", from) &&
         set_value(".ou-book label:nth-of-type(4) select", to) && set_value(".ou-book input[name=title]", title);
}

// Clicks, with the real pointer, the first enabled element under `scope` matching `selector` whose text begins with
// `text`.
void press(const std::string& selector, const std::string& text, const std::string& scope = "body") {
  ASSERT_TRUE(wait_for("return !!document.querySelector(" + Json(scope).dump() + ");")) << scope << "\n" << page_text();
  ASSERT_TRUE(kelm::testing::office::click_found("[...document.querySelector(" + Json(scope).dump() +
                                                 ").querySelectorAll(" + Json(selector).dump() +
                                                 ")].find((x) => x.textContent.trim().startsWith(" + Json(text).dump() +
                                                 ") && !x.disabled)"))
      << text << "\n"
      << page_text();
  run->pump_for(200ms);
}

// Writes a reason in the studio bar as a person would: the dialog's "Write it in the studio bar" with the real
// pointer, the words typed with the real keyboard and sent with Return; the dialog then shows them.
void reason_in_bar(const std::string& dialog, const std::string& words) {
  ASSERT_TRUE(kelm::testing::click_element(*run, dialog + " [data-bar-reason]")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('.sbar-field');")) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, ".sbar-field"));
  kelm::testing::type_text(*run, words);
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field').value === " + Json(words).dump() + ";"));
  kelm::testing::press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return document.querySelector(" + Json(dialog + " .ou-reason").dump() +
                       ")?.textContent === " + Json(words).dump() + ";"))
      << page_text();
}

class OfficeUnits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    units = new OfficeUnitsRoutes(*server, day_from_now(0));
    // View as logs each switch with the server.
    server->route(SignInService::kApiHost, "/kelm-api/v1/viewas/log", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = "{}";
      return std::optional<CourseServer::Answer>(a);
    });
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "meena", "Meena Shah", {{"admin", true}}));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, units, service, server); }
};

TEST_F(OfficeUnits, HeadAnswersAJoiningRequest) {
  ASSERT_TRUE(open_place("joining")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-request=\"r1\"] button');", 60s)) << page_text();
  EXPECT_TRUE(page_text().find("Requests (1)") != std::string::npos) << page_text();
  js("document.querySelector('[data-request=\"r1\"] button').click(); return 1;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-request');")) << page_text();
  screenshot("office-units-request");

  // A no without a reason is held on the page: nothing is sent.
  ASSERT_TRUE(click_button("No", ".ou-request"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('.ou-request')?.textContent.includes('Write the reason in the "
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
  ASSERT_TRUE(set_value(".ou-invite input[name=email]", "ravi@gmail.com"));
  ASSERT_TRUE(set_value(".ou-invite input[name=name]", "Ravi Menon"));
  ASSERT_TRUE(click_button("Invite", ".ou-invite"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('.ou-invite [role=alert]')?.textContent === 'Only addresses of "
               "varo.edu.';"))
      << page_text();
  EXPECT_EQ(units->count("POST", "units/varo-design/invitations"), 0);
}

TEST_F(OfficeUnits, RoomBookedWhenFreeAndRefusedOnAClash) {
  const std::string day = day_from_now(1);
  units->hold("room-5", day + " 14:00", day + " 16:00", "Portfolio review");
  ASSERT_TRUE(open_place("rooms")) << page_text();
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
  ASSERT_TRUE(
      wait_for("return document.querySelector('.ou-book [role=alert]')?.textContent === 'That time is taken: "
               "Portfolio review.';"))
      << page_text();
  EXPECT_EQ(units->bookings().size(), 2u);
  EXPECT_EQ(units->count("POST", "rooms/varo-design/bookings"), 2);
  screenshot("office-units-clash");
  ASSERT_TRUE(click_button("Close", ".ou-book"));

  // The calendar of Studio 1 the next day draws the new booking.
  ASSERT_TRUE(click_button("Calendar", "[data-screen=\"rooms\"] [role=tablist]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-cal');"));
  ASSERT_TRUE(set_value(".ou-cal > select", "studio-1"));
  ASSERT_TRUE(click_button("Next", ".ou-cal"));
  ASSERT_TRUE(wait_for("return document.querySelector('[data-day=\"" + day +
                       "\"] [data-block]')?.textContent === 'Crit prep';"))
      << page_text();
  screenshot("office-units-calendar");
}

// Office mode chosen on the You page: the sidebar shows the home unit's places, and the switcher opens the other Office
// unit, where the places that are not the person's are not offered.
TEST_F(OfficeUnits, SidebarSwitchesUnits) {
  ASSERT_TRUE(kelm::testing::office::open_office("rooms")) << page_text();
  EXPECT_EQ(js("return document.querySelector('.ou-side').dataset.officeSide;"), "varo-design");
  EXPECT_EQ(js("return document.querySelector('.ou-side .side-head').textContent;"), "Varo office");
  EXPECT_EQ(js("return !!document.querySelector('[data-office-tab=\"unit\"]');"), true);
  screenshot("office-units-sidebar");

  press("summary", "Other offices", ".ou-side");
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-switch=\"varo-craft\"]"));
  ASSERT_TRUE(
      wait_for("return !!document.querySelector('[data-office-side=\"varo-craft\"] [data-office-place=\"rooms\"]') "
               "&& !!document.querySelector('[data-screen=\"rooms\"]');"))
      << page_text();
  press("[role=tablist] button", "Calendar", "[data-screen=\"rooms\"]");
  ASSERT_TRUE(
      wait_for("return [...(document.querySelector('.ou-cal > select')?.options ?? [])].map((o) => o.text).join() "
               "=== 'Workshop A';"))
      << page_text();
  EXPECT_EQ(js("return document.querySelector('.ou-side .side-head').textContent;"), "Craft office");
  // A faculty member has no People place in the Craft office, and no members page there.
  EXPECT_EQ(js("return !!document.querySelector('[data-office-place=\"people\"]');"), false);
  screenshot("office-units-switched");
  EXPECT_EQ(units->count("GET", "units/varo-craft/requests"), 0);
}

// A member paused from the member's dialog, the reason written in the studio bar: the double keeps the pause.
TEST_F(OfficeUnits, MemberPausedFromTheDialog) {
  ASSERT_TRUE(open_place("joining")) << page_text();
  press("[role=tablist] button", "Members", "[data-screen=\"joining\"]");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-member=\"m2\"] .ou-member');")) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-member=\"m2\"] .ou-member"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-member-dialog');")) << page_text();
  // Without a reason nothing is sent.
  press("button", "Pause", ".ou-member-dialog");
  ASSERT_TRUE(
      wait_for("return document.querySelector('.ou-member-dialog [role=alert]')?.textContent === 'Write the "
               "reason in the bar first: they will read it.';"))
      << page_text();
  EXPECT_EQ(units->count("POST", "units/varo-design/members/m2/pause"), 0);
  reason_in_bar(".ou-member-dialog", "Research leave");
  screenshot("office-units-member-dialog");
  press("button", "Pause", ".ou-member-dialog");
  ASSERT_TRUE(
      wait_for("return !document.querySelector('.ou-member-dialog') && "
               "document.querySelector('[data-member=\"m2\"]')?.textContent.includes('paused');"))
      << page_text();
  ASSERT_EQ(units->count("POST", "units/varo-design/members/m2/pause"), 1);
  Json m2 = units->members()[1];
  EXPECT_EQ(m2["state"], "paused");
  EXPECT_EQ(m2["paused"]["reason"], "Research leave");
  for (const auto& c : units->calls()) {
    if (c.path == "units/varo-design/members/m2/pause") {
      EXPECT_EQ(c.body, Json({{"reason", "Research leave"}}));
    }
  }
  screenshot("office-units-member-paused");
}

// The head renames the unit on Name and words: a name of one letter is refused on the page; the new names reach the
// double, the side panel reads the new short name, and the notice's Undo puts the old names back.
TEST_F(OfficeUnits, HeadRenamesTheUnit) {
  ASSERT_TRUE(open_place("names")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelector('.ou-names input[name=short]')?.value === 'Varo';")) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, ".ou-names input[name=name]"));
  kelm::testing::press_key(*run, XK_a, XK_Control_L);
  kelm::testing::type_text(*run, "V");
  press("button", "Save the names", ".ou-names");
  ASSERT_TRUE(wait_text(".ou-names [role=alert]", "A name is needed.")) << page_text();
  EXPECT_EQ(units->count("POST", "units/varo-design/rename"), 0);
  ASSERT_TRUE(kelm::testing::click_element(*run, ".ou-names input[name=name]"));
  kelm::testing::press_key(*run, XK_End);
  kelm::testing::type_text(*run, "aro School of Design");
  ASSERT_TRUE(wait_for("return document.querySelector('.ou-names input[name=name]').value === 'Varo School of Design';"));
  ASSERT_TRUE(kelm::testing::click_element(*run, ".ou-names input[name=short]"));
  kelm::testing::press_key(*run, XK_a, XK_Control_L);
  kelm::testing::type_text(*run, "VSD");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-preview]')?.innerText.includes('VSD office');"))
      << page_text();
  press("button", "Save the names", ".ou-names");
  ASSERT_TRUE(wait_text(".ou-names [role=status]", "The names are saved.")) << page_text();
  EXPECT_EQ(units->unit()["name"], "Varo School of Design");
  EXPECT_EQ(units->unit()["short"], "VSD");
  EXPECT_EQ(units->unit()["words"]["head"], "Dean");
  ASSERT_TRUE(wait_for("return document.querySelector('.side-head')?.textContent === 'VSD office';")) << page_text();
  screenshot("office-units-names");
  ASSERT_TRUE(kelm::testing::click_element(*run, ".undo-toast button"));
  ASSERT_TRUE(wait_for("return document.querySelector('.side-head')?.textContent === 'Varo office';")) << page_text();
  EXPECT_EQ(units->unit()["name"], "School of Varo Design");
  EXPECT_EQ(units->count("POST", "units/varo-design/rename"), 2);
}

// Two bookings wait for the head: one answered yes, the other cancelled with a reason for its booker.
TEST_F(OfficeUnits, BookingAnsweredAndOneCancelled) {
  const std::string day = day_from_now(3);
  units->ask("studio-1", day + " 09:00", day + " 10:00", "Thesis meeting");
  units->ask("room-5", day + " 15:00", day + " 16:00", "Jury prep");
  const Json held = units->bookings();
  const std::string first = held[held.size() - 2]["id"], second = held[held.size() - 1]["id"];
  ASSERT_TRUE(open_place("joining")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=\"joining\"]');"));
  ASSERT_TRUE(open_place("rooms")) << page_text();
  press("[role=tablist] button", "Mine (2)", "[data-screen=\"rooms\"]");
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.ou-to-answer [data-booking]').length === 2;"))
      << page_text();
  screenshot("office-units-to-answer");

  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-booking=\"" + first + "\"] .ou-member"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-item');")) << page_text();
  press("button", "Yes", ".ou-item");
  ASSERT_TRUE(
      wait_for("return !document.querySelector('.ou-item') && "
               "document.querySelectorAll('.ou-to-answer [data-booking]').length === 1;"))
      << page_text();
  EXPECT_EQ(units->count("POST", "rooms/varo-design/bookings/" + first + "/answer"), 1);

  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-booking=\"" + second + "\"] .ou-member"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ou-item');")) << page_text();
  // Cancelling someone else's booking needs the reason first.
  press("button", "Cancel", ".ou-item");
  ASSERT_TRUE(
      wait_for("return document.querySelector('.ou-item [role=alert]')?.textContent === 'Write the reason in "
               "the studio bar first.';"))
      << page_text();
  EXPECT_EQ(units->count("POST", "rooms/varo-design/bookings/" + second + "/cancel"), 0);
  reason_in_bar(".ou-item", "The room is closed that day");
  screenshot("office-units-cancel");
  press("button", "Cancel", ".ou-item");
  ASSERT_TRUE(
      wait_for("return !document.querySelector('.ou-item') && "
               "document.querySelectorAll('.ou-to-answer [data-booking]').length === 0;"))
      << page_text();
  EXPECT_EQ(units->count("POST", "rooms/varo-design/bookings/" + second + "/cancel"), 1);
  for (const auto& b : units->bookings()) {
    if (b["id"] == first) {
      EXPECT_EQ(b["state"], "confirmed");
    }
    if (b["id"] == second) {
      EXPECT_EQ(b["state"], "cancelled");
      EXPECT_EQ(b["reason"], "The room is closed that day");
    }
  }
  screenshot("office-units-answered");
}

// 40 rooms over a fifteen-week term: the time from opening the calendar to its blocks drawn, and of a week switch.
TEST_F(OfficeUnits, CalendarOfFortyRoomsOverATerm) {
  const std::string monday = js("const d = new Date(); d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7)); "
                                "return d.toISOString().slice(0, 10);")
                                 .get<std::string>();
  units->set_term(40, monday, 15);
  // Rooms opened afresh, from another place, reads the new term.
  ASSERT_TRUE(open_place("joining")) << page_text();
  ASSERT_TRUE(open_place("rooms")) << page_text();
  ASSERT_TRUE(
      wait_for("return document.querySelectorAll('.ou-book, [data-screen=\"rooms\"] .primary').length > 0 "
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
  ASSERT_TRUE(
      wait_for("return document.querySelectorAll('.ou-cal [data-block]').length === 15 && "
               "!document.querySelector('.ou-cal [data-old]');",
               30s))
      << page_text();
  auto next = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  std::printf("figure: rooms calendar week switch: %lld ms\n", static_cast<long long>(next.count()));
  EXPECT_EQ(js("return document.querySelector('.ou-cal > select').options.length;"), 40);
  screenshot("office-units-calendar-term");
}

// View as the head of the sample unit: the Office sidebar, the members page and the bookings to answer come from the
// sample answers, and nothing the head does there reaches the server.
TEST_F(OfficeUnits, ViewAsHeadOfTheSampleUnit) {
  ASSERT_EQ(js("const e = [...document.querySelectorAll('nav.side .side-item')].find((x) => "
               "x.textContent.trim().startsWith('You')); if (!e) return false; e.click(); return true;"),
            true);
  press(".v3-modeseg button", "HoD", "main");
  ASSERT_TRUE(
      wait_for("return document.documentElement.classList.contains('view-as') && "
               "!!document.querySelector('[data-office-side=\"sample-school\"] [data-office-place=\"people\"]');",
               60s))
      << page_text();
  EXPECT_EQ(js("return document.querySelector('.ou-side .side-head').textContent;"), "SSD (sample) office");
  const int calls = static_cast<int>(units->calls().size());
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-office-place=\"people\"]"));
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-screen=\"joining\"] [data-request]').length === 2;"))
      << page_text();
  EXPECT_TRUE(page_text().find("Kiri Walsh (sample) asks to join as student") != std::string::npos) << page_text();
  // Two requests wait: the People place carries its dot.
  EXPECT_EQ(js("return !!document.querySelector('[data-office-place=\"people\"] .ou-dot');"), true);
  screenshot("office-units-view-as-members");

  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-office-place=\"rooms\"]"));
  press("[role=tablist] button", "Mine (1)", "[data-screen=\"rooms\"]");
  ASSERT_TRUE(
      wait_for("return document.querySelector('.ou-to-answer')?.textContent.includes('Thesis meeting (sample)') "
               "?? false;"))
      << page_text();
  screenshot("office-units-view-as-rooms");
  // The sample unit's answers came from the page: the double heard nothing of the units or rooms.
  EXPECT_EQ(static_cast<int>(units->calls().size()), calls);
  js("document.querySelector('.view-as-band .pane-btn').click(); return 1;");
  ASSERT_TRUE(wait_for("return !document.documentElement.classList.contains('view-as');")) << page_text();
}

TEST_F(OfficeUnits, InstituteSystemOpensSealedWithItsStrip) {
  ASSERT_TRUE(open_place("institute")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-system=erp] button');", 60s)) << page_text();
  // The system's row, pressed with the real pointer: the sealed screen takes the content area with its own strip,
  // the address line showing where the system is.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-system=erp] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=sealed][data-sealed=erp] [data-tool-slot]');"))
      << page_text();
  EXPECT_TRUE(wait_text("[data-sealed-at]", "https://erp.varo.edu/")) << page_text();
  // The system sits in its panel frame, which carries the window control; the strip has the system's own buttons.
  for (const char* b : {"Back", "Reload", "Open in the browser", "Close", "Open in its own window"})
    EXPECT_EQ(js("return [...document.querySelectorAll('.pframe[data-kind=sealed] button')].some((x) => x.textContent.trim() === " +
                 Json(b).dump() + ");"),
              true)
        << b;
  screenshot("sealed-system");
  // The frame's window control: this system lies outside the test server's domain, so the core refuses its window;
  // the page says why and the system stays where it was, over its slot.
  ASSERT_TRUE(kelm::testing::click_element(*run, ".pframe[data-kind=sealed] .pframe-controls button:nth-last-child(2)"));
  ASSERT_TRUE(wait_for("return document.body.innerText.includes('could not open in a window of its own: off-domain');"))
      << page_text();
  EXPECT_EQ(js("const f = document.querySelector('.pframe[data-kind=sealed]'); return f.dataset.state + ' ' + "
               "!!f.querySelector('[data-screen=sealed] [data-tool-slot]') + ' ' + !f.querySelector('[data-panel-away]');"),
            "wide true true");
  // Close ends the sealed view and goes back to the Institute place, the page in front again.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-screen=sealed] [data-act=close]"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-screen=sealed]') && "
                       "!!document.querySelector('[data-screen=institute]');"))
      << page_text();
}

}  // namespace
