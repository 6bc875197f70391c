#include "support/office_page.gtk.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/studio.gtk.h"

namespace kelm::testing::office {

using shell::js;

namespace {
// The double the Office studio talks to, for what a failing step says.
CourseServer* office_server = nullptr;
}  // namespace

bool start_signed_in(CourseServer& server, SignInService& service, const std::string& user, const std::string& name,
                     const Json& more) {
  office_server = &server;
  Json record = {{"username", user}, {"name", name}, {"staff", true}};
  record.update(more);
  const std::string me = record.dump();
  server.route(SignInService::kApiHost, "/kelm-api/v1/me", [me](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.body = me;
    return std::optional<CourseServer::Answer>(a);
  });
  StudioRun*& run = shell::driven();
  run = new StudioRun();
  if (!run->wait_loaded("shell")) return false;
  gtk_window_resize(run->shell().window("studio"), 1360, 860);
  if (!signed_in_page(*run, server, service, user) || !run->wait_shell_started()) return false;
  if (!shell::wait_for("return !!document.querySelector('.side-item');")) return false;
  gtk_window_present(run->shell().window("studio"));
  return true;
}

std::string day_from_now(int offset) {
  std::time_t t = std::time(nullptr) + offset * 86400;
  std::tm u{};
  gmtime_r(&t, &u);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &u);
  return buf;
}

namespace {

// Where a page sits in the Office's sidebar: its place and, for a page that is one of the place's tabs, the tab (the
// setup pages are under the switcher, place "setup"); and what the page draws once it is shown: a unit page its
// `data-screen`, a timetable page its place's `data-place`. A page the sidebar offers in two places (batch and juries
// stay under timetable when the batch place is left out) has a line for each; the first one shown is used.
struct Where {
  const char* page;
  const char* place;
  const char* tab;
  const char* drawn;
};
constexpr Where kWhere[] = {
    {"today", "today", "", "[data-screen=today]"},
    {"tt-today", "today", "", "[data-screen=today] .tt-page[data-place=today]"},
    {"agency", "agency", "", "[data-screen=agency]"},
    {"tt-batch", "batch", "term", ".tt-page[data-place=batch]"},
    {"tt-batch", "timetable", "batch", ".tt-page[data-place=batch]"},
    {"tt-juries", "batch", "juries", ".tt-page[data-place=juries]"},
    {"tt-juries", "timetable", "juries", ".tt-page[data-place=juries]"},
    {"tt-lists", "timetable", "lists", ".tt-page[data-place=lists]"},
    {"tt-board", "timetable", "board", ".tt-page[data-place=board]"},
    {"tt-whatif", "timetable", "whatif", ".tt-page[data-place=whatif]"},
    {"tt-review", "timetable", "review", ".tt-page[data-place=review]"},
    {"deadlines", "calendar", "deadlines", "[data-screen=deadlines]"},
    {"tt-calendar", "calendar", "term", ".tt-page[data-place=calendar]"},
    {"tt-rounds", "calendar", "rounds", ".tt-page[data-place=rounds]"},
    {"tt-my", "calendar", "published", "[data-place=mine]"},
    {"tt-meetings", "calendar", "meetings", ".tt-page[data-place=meetings]"},
    {"tt-jury", "calendar", "juries", ".tt-page[data-place=jury]"},
    {"rooms", "rooms", "book", "[data-screen=rooms]"},
    {"places", "rooms", "unit", "[data-screen=places]"},
    {"tt-allot", "load", "allotment", ".tt-page[data-place=people]"},
    {"tt-running", "load", "running", ".tt-page[data-place=running]"},
    {"tt-loads", "load", "loads", ".tt-page[data-place=loads]"},
    {"tt-visit", "load", "visit", ".tt-page[data-place=visit]"},
    {"tt-catalogue", "load", "catalogue", ".tt-page[data-place=catalogue]"},
    {"joining", "people", "members", "[data-screen=joining]"},
    {"tt-people", "people", "roles", ".tt-page[data-place=roles]"},
    {"tt-records", "people", "records", ".tt-page[data-place=records]"},
    {"handovers", "people", "handovers", "[data-screen=handovers]"},
    {"tt-committees", "people", "committees", ".tt-page[data-place=committees]"},
    {"projects", "projects", "", "[data-screen=projects]"},
    {"rules", "rules", "library", "[data-screen=rules]"},
    {"institute", "rules", "institute", "[data-screen=institute]"},
    {"names", "setup", "names", "[data-screen=names]"},
    {"tt-setup", "setup", "school", ".tt-page[data-place=setup]"},
};

bool has(const std::string& selector) {
  return js("return !!document.querySelector(" + Json(selector).dump() + ");") == true;
}
bool wait_has(const std::string& selector, std::chrono::seconds limit = std::chrono::seconds(30)) {
  return shell::wait_for("return !!document.querySelector(" + Json(selector).dump() + ");", limit);
}
bool click(const std::string& selector) { return wait_has(selector) && click_element(*shell::driven(), selector); }
// Says which step did not work, for the failing test's log.
bool step_failed(const std::string& page, const std::string& step) {
  const Json side = js("const s = document.querySelector('nav.side'); return s ? [s.querySelector('[data-office-side]')"
                       "?.dataset.officeSide ?? null, [...s.querySelectorAll('button, summary')].map((b) => "
                       "b.innerText.trim()).join(' | ')] : null;");
  std::fprintf(stderr, "[office] %s: %s (sidebar: %s)\n", page.c_str(), step.c_str(), side.dump().c_str());
  return false;
}

// The shown element of `selector` whose text starts with `text`, as a page expression.
std::string shown(const std::string& selector, const std::string& text) {
  return "[...document.querySelectorAll(" + Json(selector).dump() +
         ")].find((e) => e.getClientRects().length && e.innerText.trim().startsWith(" + Json(text).dump() + "))";
}

// The Office's sidebar with the places of a unit drawn (the person's units and each one's places are read first).
const std::string kPlaces = "nav.side [data-office-side] [data-office-place]";

// Office mode, chosen on the You page as a person does when the sidebar shows the learner's or teacher's places.
bool office_mode(const std::string& page) {
  if (!shell::wait_for("return !!document.querySelector('nav.side .side-item');", std::chrono::seconds(60)))
    return step_failed(page, "no sidebar");
  if (has("nav.side [data-office-side]"))
    return wait_has(kPlaces, std::chrono::seconds(60)) || step_failed(page, "the Office sidebar shows no place");
  const std::string you = shown("nav.side .side-item", "You");
  // The mode's own cards (Learning, Teaching, Office): View as offers an Office card of its own.
  const std::string card =
      "[...document.querySelectorAll('[role=radiogroup]')].filter((g) => [...g.querySelectorAll('[role=radio]')].some("
      "(r) => r.innerText.trim().startsWith('Learning'))).flatMap((g) => [...g.querySelectorAll('[role=radio]')]).find("
      "(r) => r.getClientRects().length && r.innerText.trim().startsWith('Office'))";
  if (!shell::wait_for("return !!" + you + ";") || !click_found(you)) return step_failed(page, "no You in the sidebar");
  // The mode's cards show once the person's Office units are read.
  if (!shell::wait_for("return !!" + card + ";", std::chrono::seconds(60)) || !click_found(card)) {
    // What the page had of the Office: the person's units asked of the double, and the Office's code loaded.
    const Json loaded = js("return performance.getEntriesByType('resource').map((r) => r.name).filter((n) => "
                           "/office|units/i.test(n)).map((n) => n.replace(/^.*\\//, ''));");
    std::fprintf(stderr, "[office] /v1/units/me asked %d times; Office code loaded: %s\n",
                 office_server ? office_server->hits(SignInService::kApiHost, "/kelm-api/v1/units/me") : -1,
                 loaded.dump().c_str());
    // And what the page reported to the studio's error log.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(shell::driven()->home(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() != "errors.log") continue;
      std::ifstream log(it->path());
      for (std::string line; std::getline(log, line);) std::fprintf(stderr, "[office] error log: %s\n", line.c_str());
    }
    return step_failed(page, "no Office card on the You page");
  }
  return wait_has(kPlaces, std::chrono::seconds(60)) || step_failed(page, "the Office sidebar shows no place");
}

// The sidebar's switcher opened (a closed one hides the other units and the setup pages).
bool open_switcher() {
  if (!wait_has("nav.side details.ou-switch")) return false;
  if (has("nav.side details.ou-switch[open]")) return true;
  return click("nav.side details.ou-switch > summary") && wait_has("nav.side details.ou-switch[open]");
}

bool show_unit(const std::string& unit) {
  const std::string side = "nav.side [data-office-side=" + Json(unit).dump() + "] [data-office-place]";
  const std::string other = "nav.side [data-switch=" + Json(unit).dump() + "]";
  // The sidebar shows the unit, or offers it in the switcher, once the person's units are read (again after View as).
  if (!wait_has(side + ", " + other, std::chrono::seconds(60))) return false;
  if (has(side)) return true;
  return open_switcher() && click(other) && wait_has(side, std::chrono::seconds(60));
}

std::string entry_of(const Where& w) {
  return std::string(w.place) == "setup" ? "nav.side [data-setup=" + Json(w.tab).dump() + "]"
                                          : "nav.side [data-office-place=" + Json(w.place).dump() + "]";
}

}  // namespace

bool open_office(const std::string& page, const std::string& unit) {
  if (!office_mode(page)) return false;
  if (!unit.empty() && !show_unit(unit)) return step_failed(page, "the switcher did not open the unit " + unit);
  std::vector<const Where*> ways;
  for (const Where& w : kWhere)
    if (page == w.page) ways.push_back(&w);
  if (ways.empty()) return step_failed(page, "not a page of the Office's sidebar");
  // The sidebar offers the place once the person's places in the unit are read (again after their roles changed).
  std::string any;
  for (const Where* w : ways) any += (any.empty() ? "" : ", ") + entry_of(*w);
  if (!wait_has(any)) return step_failed(page, "the sidebar offers no " + any);
  const Where* way = nullptr;
  for (const Where* w : ways)
    if (!way && has(entry_of(*w))) way = w;
  const std::string place = way->place, tab = way->tab, drawn = std::string("#kelm-main ") + way->drawn;
  if (place == "setup") {
    if (!open_switcher() || !click(entry_of(*way))) return step_failed(page, "no " + entry_of(*way));
  } else {
    const std::string at = entry_of(*way);
    const std::string tab_at = at + " ~ [data-office-tab=" + Json(tab).dump() + "]";
    // The place's tabs show while one of its pages is shown: a tab of the shown place is pressed at once; a place
    // with one tab shows none, the place itself opens it.
    if (tab.empty() || !has(tab_at)) {
      if (!click(at) || !wait_has(at + ".is-here")) return step_failed(page, "the sidebar did not mark " + at);
    }
    // The place shows its tabs with it; after the person's roles changed, the tab may come once their places are read
    // again. A place without tabs opened its one page itself.
    if (!tab.empty()) {
      if (!shell::wait_for("return !!document.querySelector(" + Json(tab_at).dump() +
                           ") || !document.querySelector(" + Json(at + " ~ [data-office-tab]").dump() + ");"))
        return step_failed(page, "the sidebar offers no " + tab_at);
      // A tab already marked (the place opened on it) is not pressed again: that would open its page anew.
      if (has(tab_at) && !has(tab_at + ".is-here") && (!click(tab_at) || !wait_has(tab_at + ".is-here")))
        return step_failed(page, "the sidebar did not mark " + tab_at);
    }
  }
  return wait_has(drawn, std::chrono::seconds(60)) || step_failed(page, "the page did not draw " + drawn);
}

bool roles_changed() {
  // The Office sidebar shows how many reads of the person's access it has drawn: it is done once it shows a newer one
  // (the event that tells of a read comes before the sidebar is drawn from it).
  js("const side = document.querySelector('nav.side [data-office-side]'); "
     "window.kelmOfficeDrawn = side ? Number(side.dataset.officeRead) : null; "
     "window.dispatchEvent(new Event('kelm-office-me')); return 1;");
  return shell::wait_for("const side = document.querySelector('nav.side [data-office-side]'); "
                         "return window.kelmOfficeDrawn === null || (!!side && Number(side.dataset.officeRead) > "
                         "window.kelmOfficeDrawn);");
}

bool page_has(const std::string& text, std::chrono::seconds limit) {
  return shell::wait_for("return (document.querySelector('.content')?.innerText ?? document.body.innerText).includes(" +
                             Json(text).dump() + ");",
                         limit);
}

bool click_found(const std::string& find) { return kelm::testing::click_found(*shell::driven(), find); }

bool type_found(const std::string& find, const std::string& text) {
  return click_found(find) && type_into(*shell::driven(), "[data-press]", text);
}

bool press(const std::string& text, const std::string& scope) {
  const std::string find = "[..." + scope +
                           ".querySelectorAll('button')].find((x) => !x.disabled && x.textContent.trim().startsWith(" +
                           Json(text).dump() + "))";
  // A screen just opened may still be drawing its buttons.
  return shell::wait_for("return !!(" + find + ");", std::chrono::seconds(20)) && click_found(find);
}

bool send_in_bar(const std::string& words) {
  if (!click_element(*shell::driven(), ".sbar-field")) return false;
  type_text(*shell::driven(), words);
  if (!shell::wait_for("return document.querySelector('.sbar-field')?.value === " + Json(words).dump() + ";"))
    return false;
  press_key(*shell::driven(), XK_Return);
  return true;
}

bool set_value(const std::string& selector, const std::string& value) {
  return js("const el = document.querySelector(" + Json(selector).dump() +
            "); if (!el) return false; Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set.call(el, " +
            Json(value).dump() +
            "); el.dispatchEvent(new Event('input', {bubbles: true})); el.dispatchEvent(new Event('change', {bubbles: "
            "true})); return el.value === " +
            Json(value).dump() + ";") == true;
}

}  // namespace kelm::testing::office
