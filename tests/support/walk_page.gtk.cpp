/*
 * Drives the studio's shell page through page scripts and pointer clicks, for GUI tests that walk
 * it as a person would. One group of functions works on the studio in driven() and reports through
 * gtest assertions; the other takes a StudioRun and answers false when a step fails. start() has
 * to run before the first group, and StudioEnd deletes that studio and leaves the pointer null.
 * Each step waits for the page to show its result, as the page redraws on its own time.
 */
#include "support/walk_page.gtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>

#include "support/outbox_page.gtk.h"
#include "support/page_crawler.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"

namespace kelm::testing::walk {

using namespace kelm::testing::shell;
namespace fs = std::filesystem;

namespace {
// A reference to the shared pointer, not a copy: a studio started later is seen here, and the null
// that StudioEnd writes is seen by the other users of driven().
StudioRun*& run = driven();
}  // namespace

fs::path shots_of(const std::string& role) { return fs::path(KELM_BINARY_DIR) / "screens" / "walk" / role; }

bool click(const std::string& selector, const std::string& text) {
  // Json(...).dump() turns the text into a quoted script literal, so quotes inside a selector such
  // as [data-place="t-today"] do not end the string early. Elements without client rects are not
  // laid out and are passed over; an empty text matches any element.
  const std::string find = "[...document.querySelectorAll(" + Json(selector).dump() +
                           ")].find((e) => e.getClientRects().length && e.innerText.trim().startsWith(" +
                           Json(text).dump() + "))";
  // What a step clicks may still be on its way (a screen drawn again as its data arrives).
  if (!wait_for("return !!(" + find + ");", std::chrono::seconds(10))) {
    ADD_FAILURE() << "nothing to click: " << selector << " \"" << text << "\"\n" << page_text();
    return false;
  }
  // The expression is handed on, not an element, so it is looked up again and a redraw since the
  // wait does no harm.
  return click_found(*run, find);
}

// A content area that is not there yet counts as empty text, so the wait goes on instead of
// failing in the script.
bool main_has(const std::string& text) {
  return wait_for("return (document.getElementById('kelm-main')?.innerText ?? '').includes(" + Json(text).dump() + ");");
}

// A failed ASSERT leaves only this function; the caller goes on unless it checks for the failure
// itself. The same holds for the other void steps here.
void open_place(const std::string& role, const std::string& place) {
  SCOPED_TRACE(place);
  ASSERT_TRUE(wait_for("return !!document.querySelector('nav.side [data-place=\"" + place + "\"]');")) << page_text();
  ASSERT_TRUE(click("nav.side [data-place=\"" + place + "\"]"));
  // Waits for the marked entry and for a heading in the content area, so that the picture is not
  // taken of an empty page.
  ASSERT_TRUE(wait_for("return !!document.querySelector('nav.side .is-here[data-place=\"" + place +
                       "\"]') && !!document.querySelector('#kelm-main h1, #kelm-main h2');"))
      << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / ("walk-" + place + ".png")));
}

void choose_mode(const std::string& card) {
  ASSERT_TRUE(click("nav.side .side-item", "You"));
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('[role=radiogroup] [role=radio]')].some((b) => "
                       "b.innerText.trim().startsWith(" + Json(card).dump() + "));"))
      << page_text();
  ASSERT_TRUE(click("[role=radiogroup] [role=radio]", card));
  // Returns only after the card is marked as checked, so the next step does not start before the
  // choice has taken.
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('[role=radio][aria-checked=true]')].some((b) => "
                       "b.innerText.trim().startsWith(" + Json(card).dump() + "));"));
}

void choose_language(const std::string& you, const std::string& name) {
  // Pressed the way the crawler presses (the control's own click): after a crawl a window a control opened may lie
  // over the studio's, where the real pointer would land.
  auto press = [](const std::string& find) {
    // The click is part of the condition: the script answers false until the element is there,
    // then clicks and answers true, which ends the wait after one press.
    return wait_for("const e = " + find + "; if (!e) return false; e.click(); return true;");
  };
  // The label has to equal `you` exactly, so the caller passes the word of the language shown now,
  // not of the one to come.
  ASSERT_TRUE(press("[...document.querySelectorAll('nav.side .side-item')].find((e) => e.innerText.trim() === " +
                    Json(you).dump() + ")"))
      << "the sidebar: "
      << js("const s = document.querySelector('nav.side'); return s ? s.className + ' | ' + s.innerText : 'none';").dump();
  ASSERT_TRUE(press("document.querySelector('[data-page=studio]')")) << page_text();
  // Does not wait for the new language; callers check the document's lang afterwards.
  ASSERT_TRUE(press("[...document.querySelectorAll('#kelm-main button, #kelm-main [role=radio]')].find((b) => "
                    "b.innerText.includes(" + Json(name).dump() + "))"))
      << page_text();
}

void crawl_both(const std::string& role) {
  // English goes first and without a switch, so the studio must be in English on entry. The second
  // round leaves it in Hindi, which is why the last switch looks for the Hindi label.
  for (const std::string lang : {"en", "hi"}) {
    SCOPED_TRACE(lang);
    if (lang == "hi") {
      choose_language("You", "हिन्दी");
      ASSERT_TRUE(wait_for("return document.documentElement.lang === 'hi';")) << page_text();
    }
    ASSERT_TRUE(install_crawler());
    const auto started = std::chrono::steady_clock::now();
    CrawlResult r = crawl(shots_of(role) / lang);
    // A window a control opened stays behind the studio's, as after a person's click back into it.
    gtk_window_present(run->shell().window("studio"));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("[walk] %s %s: %zu views in %d clicks, %.1f s%s\n", role.c_str(), lang.c_str(), r.views.size(),
                r.clicks, static_cast<double>(took.count()) / 1000.0, r.out_of_time ? " (stopped at the time limit)" : "");
    for (std::size_t i = 0; i < r.views.size(); ++i)
      std::printf("[walk]   %s  (%s)\n", r.views[i].c_str(), r.paths[i].c_str());
    // Controls that were not reached are printed but do not fail the test; problems do.
    for (const auto& u : r.unreached) std::printf("[walk]   not reached: %s\n", u.c_str());
    std::fflush(stdout);
    // Gathered into one message, so a single run shows all the problems of a language.
    std::string all;
    for (const auto& p : r.problems) all += "\n  " + p;
    EXPECT_TRUE(r.problems.empty()) << role << " " << lang << ":" << all;
    // A crawl that opened next to nothing would also report no problems; the minimum of five views
    // catches that.
    EXPECT_GE(r.views.size(), 5u);
  }
  choose_language("आप", "English");
  ASSERT_TRUE(wait_for("return document.documentElement.lang === 'en';")) << page_text();
}

namespace {
// Gives a whole script with its return, while walk_first() gives an expression to build into one.
std::string walk_has(const std::string& selector) {
  return "return !!document.querySelector(" + Json(selector).dump() + ");";
}
// The first shown element of `selector` whose text starts with `text`, as a page expression.
std::string walk_first(const std::string& selector, const std::string& text) {
  return "[...document.querySelectorAll(" + Json(selector).dump() +
         ")].find((e) => e.getClientRects().length && e.innerText.trim().startsWith(" + Json(text).dump() + "))";
}
}  // namespace

bool choose_mode_on(StudioRun& studio, const std::string& card) {
  const std::string radio = walk_first("[role=radiogroup] [role=radio]", card);
  if (!click_found(studio, walk_first("nav.side .side-item", "You"))) return false;
  if (!wait_shell_js(studio, "return !!" + radio + ";", std::chrono::seconds(20)) || !click_found(studio, radio))
    return false;
  // find() answers undefined when no checked card starts with the text.
  return wait_shell_js(studio, "return " + walk_first("[role=radio][aria-checked=true]", card) + " !== undefined;",
                       std::chrono::seconds(20));
}

bool open_teaching_place(StudioRun& studio, const std::string& place) {
  const std::string entry = "nav.side [data-place=\"" + place + "\"]";
  // The next check asks only once, so some place must be drawn first; an empty sidebar would be
  // taken for another mode's.
  if (!wait_shell_js(studio, walk_has("nav.side [data-place]"), std::chrono::seconds(30))) return false;
  // The learner's (or the Office's) places: Teaching is chosen on the You page.
  if (shell_js(studio, walk_has(entry)) != true && !choose_mode_on(studio, "Teaching")) return false;
  return wait_shell_js(studio, walk_has(entry), std::chrono::seconds(20)) &&
         click_found(studio, "document.querySelector(" + Json(entry).dump() + ")") &&
         wait_shell_js(studio, walk_has("nav.side .is-here[data-place=\"" + place + "\"]"), std::chrono::seconds(20));
}

void start(SampleSchool& school, SchoolRole role) {
  const SchoolPerson who = school_person(role);
  ASSERT_FALSE(start_signed_in_studio(school.server, school.service, who.user).empty());
  // open_place() saves into this folder when its role is the person's label.
  fs::create_directories(shots_of(who.label));
  ASSERT_TRUE(wait_for("return !!document.querySelector('nav.side [data-place]');")) << page_text();
}

StudioEnd::~StudioEnd() {
  // Deleting null does nothing, so this also works for a test that never got a studio.
  delete run;
  run = nullptr;
}

}  // namespace kelm::testing::walk
