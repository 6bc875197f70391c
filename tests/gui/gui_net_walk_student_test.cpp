// The studio walked by a student in the real window against the sample school, only by clicking what is on screen:
// the learner's places, joining a course with its class code, a course of theirs on its lecture, a moment caught there
// and found again in My studio, its Easel, a hand-in on a brief from Make through the brief's album, the Noticeboard
// through the palette; then the crawl over every visible control that changes the view, in English and in Hindi.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>

#include "support/page_pointer.gtk.h"
#include "support/sample_school.h"
#include "support/shell_page.gtk.h"
#include "support/walk_page.gtk.h"

using namespace kelm;
using namespace kelm::testing;
using namespace kelm::testing::shell;
using namespace kelm::testing::walk;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

StudioRun*& run = driven();

TEST(WalkStudent, PlacesJoinCourseHandInNoticeboardAndCrawl) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  SampleSchool school(SchoolRole::student);
  StudioEnd end;
  start(school, SchoolRole::student);
  if (HasFatalFailure()) return;
  const std::string role = "student";

  // Every place of the learner's sidebar.
  for (const char* place : {"learn", "live", "studio", "make"}) open_place(role, place);

  // Join a course with its class code, typed as a person writes it.
  open_place(role, "learn");
  ASSERT_TRUE(click("#kelm-main button", "Join a class"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('form.pl-join input[name=code]');"));
  ASSERT_TRUE(click_element(*run, "form.pl-join input[name=code]"));
  type_text(*run, "ibd7k3q");
  ASSERT_TRUE(click("form.pl-join button[type=submit]"));
  ASSERT_TRUE(run->pump_until([&] { return school.join_code() == SampleSchool::kClassCode; }, 20s)) << school.join_code();
  // The joined course opens; back on Learn it is among the person's courses.
  EXPECT_TRUE(wait_for("return !document.querySelector('form.pl-join');"));
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-joined.png"));
  open_place(role, "learn");
  EXPECT_TRUE(main_has("Studio 2")) << page_text();

  // The Library's course on Learn, read after sign-in without opening the Library.
  EXPECT_TRUE(main_has("Form basics")) << page_text();

  // A course of the person's: its room opens, and the sidebar no longer marks Learn.
  ASSERT_TRUE(click("#kelm-main button, #kelm-main a", "Form and Space"));
  EXPECT_TRUE(wait_for("return !document.querySelector('nav.side .is-here[data-place=learn]');")) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-course.png"));

  // The room is on the course's next lesson, its lecture; Catch a moment keeps it in the room's dock.
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('#kelm-main button')].some((b) => b.innerText.trim() === 'Catch a moment');"))
      << page_text();
  ASSERT_TRUE(click("#kelm-main button", "Catch a moment"));
  EXPECT_TRUE(wait_for("return document.querySelectorAll('[data-moment]').length > 0;", 30s)) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-moment.png"));

  // The Easel, from the room's own button, and closed again with its panel frame's close.
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('#kelm-main button')].some((b) => b.innerText.trim() === 'Easel beside');"))
      << page_text();
  ASSERT_TRUE(click("#kelm-main button", "Easel beside"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.easel');")) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-easel.png"));
  ASSERT_TRUE(click(".room-easel .pframe-close"));
  EXPECT_TRUE(wait_for("return !document.querySelector('.easel');"));

  // The moment caught, on My studio's Moments page.
  open_place(role, "studio");
  ASSERT_TRUE(wait_for("return !!document.querySelector('#kelm-main [data-go=moments]');")) << page_text();
  ASSERT_TRUE(click("#kelm-main [data-go=moments]"));
  EXPECT_TRUE(wait_for("return !!document.querySelector('#kelm-main [data-moment]');", 30s)) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-moments.png"));

  // The hand-in: the brief from Make, its album, the pinned take chosen for the hand-in with a note written in the
  // studio bar, sent to the brief's hand-in form and handed in there.
  open_place(role, "make");
  const std::string brief = std::to_string(SampleSchool::kBrief);
  ASSERT_TRUE(wait_for("return !!document.querySelector('#kelm-main [data-brief=\"" + brief + "\"]');")) << page_text();
  ASSERT_TRUE(click("#kelm-main [data-brief=\"" + brief + "\"]", SampleSchool::kBriefTitle));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-album=\"" + brief + "\"] [data-take=\"pin-4\"]');", 30s))
      << page_text();
  EXPECT_TRUE(wait_for("return !!document.querySelector('[data-take=\"pin-4\"] img');", 30s)) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-album.png"));
  ASSERT_TRUE(click("[data-album=choose]", "Choose your takes"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-album=choosing] .al-pick label');")) << page_text();
  ASSERT_TRUE(click("[data-album=choosing] .al-pick label", "Take 1"));
  // Hand in is where they go first; the file it will carry is named for the take.
  ASSERT_TRUE(wait_for("const d = document.querySelector('[data-album=choosing] .trail-check');"
                       "return !!d && d.innerText.trim() === 'Hand in' && d.querySelector('input').checked && "
                       "document.querySelector('[data-album=choosing] .al-pick input').checked;"))
      << page_text();
  constexpr const char* kNote = "The middle chair is the one I made";
  ASSERT_TRUE(click("[data-album=bar-album-handin] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.sbar-field');"));
  ASSERT_TRUE(click_element(*run, ".sbar-field"));
  type_text(*run, kNote);
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field').value === " + Json(kNote).dump() + ";"));
  press_key(*run, XK_Return);
  ASSERT_TRUE(wait_for("return (document.querySelector('[data-album=bar-album-handin] q')?.innerText ?? '') === " +
                       Json(kNote).dump() + ";"))
      << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-choose.png"));
  ASSERT_TRUE(click("[data-album=send]", "Send"));
  // The brief's own page, its hand-in form holding the take and the note.
  ASSERT_TRUE(wait_for("const f = document.querySelector('form[data-make=handin]');"
                       "return !!f && f.innerText.includes('take-1.') && f.querySelector('textarea').value.includes(" +
                       Json(kNote).dump() + ");", 30s))
      << page_text();
  ASSERT_TRUE(click("form[data-make=handin] button[type=submit]", "Hand in"));
  const std::string handin_path = std::string("/v1/wire/") + SampleSchool::kForm + "/thing/" + brief + "/handin";
  auto handed = [&] {
    for (const auto& p : school.wire.posts())
      if (p.path == handin_path) return p.body;
    return Json();
  };
  ASSERT_TRUE(run->pump_until([&] { return !handed().is_null(); }, 20s)) << page_text();
  const Json body = handed();
  ASSERT_TRUE(body["files"].is_array()) << body.dump();
  ASSERT_EQ(body["files"].size(), 1u) << body.dump();
  EXPECT_TRUE(body["files"][0].value("name", "").starts_with("take-1.")) << body.dump();
  EXPECT_GT(body["files"][0].value("data", "").size(), 100u);
  const std::string note = body.value("note", "");
  EXPECT_TRUE(note.starts_with(kNote)) << note;
  EXPECT_NE(note.find("My takes for this brief:\n- Take 1 (Pinned, "), std::string::npos) << note;
  // The hand-in's page: on the brief, handed in, its file, its note line by line and its receipt.
  EXPECT_TRUE(wait_for("const t = document.querySelector('#kelm-main .wire-thing');"
                       "return !!t && t.innerText.includes('Hand-in on') && t.innerText.includes('Handed in') && "
                       "!!t.querySelector('.wire-files') && (t.querySelector('.wire-receipts')?.innerText ?? '')"
                       ".includes('Receipt R-') && (t.querySelector('.wire-note')?.innerText ?? '')"
                       ".includes('My takes for this brief:\\n- Take 1');", 30s))
      << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-handin.png"));
  // Back on the brief, by the hand-in's own link: its album says so, and leads to the hand-in.
  ASSERT_TRUE(click("#kelm-main .wire-thing .page-link", SampleSchool::kBriefTitle));
  EXPECT_TRUE(wait_for("return (document.querySelector('[data-album=\"" + brief + "\"]')?.innerText ?? '')"
                       ".includes('You handed in for this brief.') && !!document.querySelector('[data-album=my-handin]');",
                       30s))
      << page_text();
  EXPECT_TRUE(wait_for("return !!document.querySelector('[data-take=\"pin-4\"] img');", 30s)) << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-handed-in.png"));

  // The Noticeboard through the palette: Ctrl+K, a word, Return.
  press_key(*run, XK_k, XK_Control_L);
  ASSERT_TRUE(wait_for("return !!document.querySelector('.palette input');"));
  type_text(*run, "notice");
  ASSERT_TRUE(wait_for("return !!document.querySelector('.palette [role=option]');"));
  press_key(*run, XK_Return);
  EXPECT_TRUE(wait_for("return [...document.querySelectorAll('#kelm-main h1, #kelm-main h2')].some((h) => "
                       "h.innerText.includes('Noticeboard'));"))
      << page_text();
  EXPECT_TRUE(run->save_png("shell", shots_of(role) / "walk-noticeboard.png"));

  crawl_both(role);
}

}  // namespace KELM_FILE_LOCAL
