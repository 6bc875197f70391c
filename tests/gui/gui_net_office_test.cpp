// The Office in the real studio window, signed in as the unit's Head against the course-server double: a block
// dragged on the board through XTest proposes a move and draws its clash, the change is kept in the draft, the
// review shows the check list, the draft is published and taken back while its window is open. Every Office call
// goes through the core's gateway to the double's Office routes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "support/office_page.gtk.h"
#include "support/office_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"

// X11 last: its macros (None, Bool) would break the test framework's headers.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;

using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeRoutes* office = nullptr;

using kelm::testing::office::open_office;

// Clicks the first button whose text is exactly `text` (inside the element `scope` selects), as the page's own click:
// the inspector's buttons can sit under the board's floating parts where the pointer would land.
bool click_button(const std::string& text, const std::string& scope = "body") {
  return js("const b = [...document.querySelector(" + Json(scope).dump() +
            ").querySelectorAll('button')].find((x) => x.textContent.trim() === " + Json(text).dump() +
            " && !x.disabled); if (!b) return false; b.click(); return true;") == true;
}

// Where the shell page's top-left corner is on the X screen.
std::pair<int, int> page_origin() {
  GtkWidget* view = GTK_WIDGET(run->shell().view("shell"));
  GtkWidget* top = gtk_widget_get_toplevel(view);
  int wx = 0, wy = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(view, top, 0, 0, &wx, &wy);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return {ox + wx, oy + wy};
}

// A real drag with the primary button through XTest: pressed at `from`, moved in small steps, let go at `to`.
void drag(std::pair<int, int> from, std::pair<int, int> to) {
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  auto move = [&](int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
    run->pump_for(50ms);
  };
  move(from.first, from.second);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  // A busy page (the 600-session board) takes the press in hand before the moves count as a drag, as a person's
  // slower hand gives it time to.
  // Under load a fixed pause is not enough: the page is let draw twice, so it has handled the press, before the
  // moves, and again before the button goes up.
  const char* settled = "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;";
  run->pump_for(300ms);
  js(settled);
  const int steps = 16;
  for (int i = 1; i <= steps; ++i)
    move(from.first + (to.first - from.first) * i / steps, from.second + (to.second - from.second) * i / steps);
  run->pump_for(150ms);
  js(settled);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  run->pump_for(200ms);
}

class Office : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher One", Json::array({"head"}));
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "hema", "Teacher One"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, office, service, server); }
};

TEST_F(Office, DragKeepPublishAndTakeBack) {
  office->set_checks({{"gated", true},
                      {"blockers", Json::array()},
                      {"warnings", Json::array({{{"k", "room"}, {"codes", {"DE 602"}}}})},
                      {"done", Json::array({{{"k", "teacher"}}})}});
  // The Timetable opens on its course lists, which read the board too; the board's own tab reads it once more, and
  // only once.
  ASSERT_TRUE(open_office("tt-lists")) << page_text();
  ASSERT_TRUE(wait_for("const m = document.querySelector('.tt-page[data-place=lists] .tt-main'); return !!m && "
                       "!m.querySelector('.loading') && m.innerText.trim() !== '';"))
      << page_text();
  const int lists_read = office->count("GET", "/terms/autumn-2026/board?draft=A");
  ASSERT_TRUE(open_office("tt-board")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-blk=\"o2\"]');", 60s)) << page_text();
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(500ms);
  EXPECT_EQ(office->count("GET", "/terms/autumn-2026/board?draft=A"), lists_read + 1) << [] {
    std::string all;
    for (const auto& c : office->calls()) all += "\n  " + c.method + " " + c.path;
    return all;
  }();

  // DE 602 runs in weeks 5-7 of BDes 1st Sem; dragged two weeks earlier it meets DE 601 (weeks 1-3) in week 3.
  Json r =
      js("const b = document.querySelector('[data-blk=\"o2\"]'); b.scrollIntoView({block: "
         "'center'}); const r = b.getBoundingClientRect(); const col = parseFloat(getComputedStyle("
         "document.querySelector('.tt-lanes')).getPropertyValue('--col')); return {x: r.x + 12, y: r.y + r.height "
         "/ 2, col};");
  ASSERT_TRUE(r.is_object()) << r.dump();
  run->pump_for(300ms);
  r =
      js("const b = document.querySelector('[data-blk=\"o2\"]'); const r = b.getBoundingClientRect(); const col = "
         "parseFloat(getComputedStyle(document.querySelector('.tt-lanes')).getPropertyValue('--col')); return {x: r.x "
         "+ 12, y: r.y + r.height / 2, col};");
  auto [ox, oy] = page_origin();
  const int x = ox + static_cast<int>(r["x"].get<double>());
  const int y = oy + static_cast<int>(r["y"].get<double>());
  const int col = static_cast<int>(r["col"].get<double>());
  auto began = std::chrono::steady_clock::now();
  drag({x, y}, {x - 2 * col, y});
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-propblk=\"o2\"]');", 10s)) << page_text();
  auto proposed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
  std::printf("drag to proposal shown: %lld ms\n", static_cast<long long>(proposed_ms));
  // The proposal names the move and its new clash, and the clash is drawn as a curve from the proposed block.
  ASSERT_TRUE(
      wait_for("return document.querySelector('.tt-insp')?.textContent.includes('Proposed: DE 602 to Weeks "
               "3–5') ?? false;"))
      << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('[data-new-clashes]')?.dataset.newClashes === '1';"));
  EXPECT_TRUE(wait_for("return document.querySelectorAll('.tt-curves path.is-hard').length >= 1;"));
  EXPECT_TRUE(js("return document.querySelector('.tt-insp').textContent;").get<std::string>().find("DE 601") !=
              std::string::npos);
  screenshot("office-board-drag");

  // A reason, then the change is kept in draft A on the server.
  ASSERT_TRUE(js("const s = document.querySelector('.tt-insp select'); const set = Object.getOwnPropertyDescriptor("
                 "HTMLSelectElement.prototype, 'value').set; set.call(s, 'balance'); s.dispatchEvent(new Event("
                 "'change', {bubbles: true})); return true;") == true);
  run->pump_for(200ms);
  ASSERT_TRUE(click_button("Keep in the draft")) << page_text();
  ASSERT_TRUE(run->pump_until([] { return office->draft_ops().size() == 1; }, 20s));
  Json kept = office->draft_ops()[0];
  EXPECT_EQ(kept["t"], "move");
  EXPECT_EQ(kept["off"], "o2");
  EXPECT_EQ(kept["w"], 3);
  EXPECT_EQ(kept["we"], 5);
  EXPECT_EQ(kept["reason"], "Balance load");
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const auto& c : office->calls()) {
    if (c.method == "GET") {
      EXPECT_TRUE(c.key.empty()) << c.path;
    } else {
      EXPECT_TRUE(std::regex_match(c.key, uuid4)) << c.method << " " << c.path << " key " << c.key;
    }
  }
  ASSERT_TRUE(
      wait_for("return document.querySelectorAll('.tt-curves path.is-hard').length >= 1 && "
               "!document.querySelector('[data-propblk]');"))
      << page_text();
  // The kept clash's curve runs from the centre of one block to the centre of the other.
  EXPECT_TRUE(js(R"JS(
    const p = document.querySelector('.tt-curves path.is-hard');
    const svg = p.ownerSVGElement.getBoundingClientRect();
    const n = p.getAttribute('d').match(/-?[0-9.]+/g).map(Number);
    const ends = [[svg.x + n[0], svg.y + n[1]], [svg.x + n[4], svg.y + n[5]]];
    const centre = (id) => {
      const r = document.querySelector(`[data-blk="${id}"]`).getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    };
    return [centre('o1'), centre('o2')].every((w) => ends.some((e) => Math.abs(e[0] - w[0]) < 3 && Math.abs(e[1] - w[1]) < 3));
  )JS") == true)
      << js("return document.querySelector('.tt-curves path.is-hard')?.getAttribute('d');").dump();
  screenshot("office-board-kept");

  // The review: the check list with its warning, the confirmation, the publish.
  ASSERT_TRUE(open_office("tt-review")) << page_text();
  ASSERT_TRUE(
      wait_for("return document.querySelector('.tt-checks')?.textContent.includes('No room yet: DE 602') ?? "
               "false;",
               30s))
      << page_text();
  EXPECT_NE(page_text().find("Every course has a teacher."), std::string::npos);
  ASSERT_TRUE(
      wait_for("return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === "
               "'Publish…' && !b.disabled);"));
  screenshot("office-review");
  ASSERT_TRUE(click_button("Publish…"));
  ASSERT_TRUE(
      wait_for("return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === "
               "'Publish with these warnings');"))
      << page_text();
  screenshot("office-publish-confirm");
  ASSERT_TRUE(click_button("Publish with these warnings"));
  ASSERT_TRUE(run->pump_until([] { return office->published_ops().size() == 1; }, 20s)) << page_text();
  EXPECT_TRUE(office->draft_ops().empty());
  EXPECT_EQ(office->count("POST", "/terms/autumn-2026/publish/token"), 1);
  ASSERT_TRUE(
      wait_for("return [...document.querySelectorAll('.tt-publine button')].some((b) => "
               "b.textContent.trim() === 'Undo publishing' && !b.disabled);",
               10s))
      << page_text();
  screenshot("office-published");

  // Taken back within the seven seconds: the server's state before the publish returns.
  ASSERT_TRUE(click_button("Undo publishing", ".tt-publine"));
  ASSERT_TRUE(run->pump_until([] { return office->published_ops().empty() && office->draft_ops().size() == 1; }, 10s));
  ASSERT_TRUE(wait_for("return document.querySelector('.tt-publine')?.textContent.includes('Taken back') ?? false;"))
      << page_text();
  EXPECT_EQ(office->count("POST", "/terms/autumn-2026/publish/p"), 1);
  screenshot("office-taken-back");
}

}  // namespace

namespace KELM_FILE_LOCAL {

// Sets a React-controlled select of the page to `value`, as choosing it would.
// A teacher swapped in the inspector makes a clash; the clash is accepted with a note, which reaches the server and
// comes back on the board as accepted. Everything is clicked with the real pointer.
TEST_F(Office, SwapATeacherAndAcceptTheClashWithANote) {
  ASSERT_TRUE(open_office("tt-board")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-blk=\"o3\"]');", 60s)) << page_text();
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(500ms);
  const auto before = office->draft_ops().size();

  // DE 611 (Teacher Three, weeks 1-2): Teacher One takes it over, who teaches DE 601 in weeks 1-3.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-blk=\"o3\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.tt-insp [data-swap]');")) << page_text();
  EXPECT_TRUE(js("return document.querySelector('[data-swap-from]').value;") == "Teacher Three");
  ASSERT_TRUE(kelm::testing::office::set_value("[data-swap-to]", "Teacher One"));
  run->pump_for(200ms);
  ASSERT_TRUE(kelm::testing::click_element(*run, ".tt-insp [data-swap] button"));
  ASSERT_TRUE(wait_for("return document.querySelector('.tt-insp')?.textContent.includes('Proposed:') ?? false;"))
      << page_text();
  EXPECT_TRUE(wait_for("return document.querySelector('[data-new-clashes]')?.dataset.newClashes === '1';"))
      << page_text();
  ASSERT_TRUE(kelm::testing::office::set_value(".tt-insp select", "balance"));
  run->pump_for(200ms);
  ASSERT_TRUE(click_button("Keep in the draft")) << page_text();
  ASSERT_TRUE(run->pump_until([&] { return office->draft_ops().size() == before + 1; }, 20s));
  Json swapped = office->draft_ops().back();
  EXPECT_EQ(swapped["t"], "swapx");
  EXPECT_EQ(swapped["ra"], "o3");
  EXPECT_EQ(swapped["a"], "Teacher Three");
  EXPECT_EQ(swapped["b"], "Teacher One");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-blk=\"o3\"]')?.textContent.includes('!') ?? false;"))
      << page_text();
  screenshot("office-teacher-swapped");

  // The open clash on DE 611, accepted with what happens that week.
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-blk=\"o3\"]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.tt-insp [data-clash-cards] button');")) << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, ".tt-insp [data-clash-cards] button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.tt-accept input[value=\"split\"]');")) << page_text();
  EXPECT_NE(page_text().find("Say what happens, never why anyone is away."), std::string::npos);
  ASSERT_TRUE(kelm::testing::click_element(*run, ".tt-accept input[value=\"split\"]"));
  ASSERT_TRUE(wait_for("return document.querySelector('.tt-accept input[value=\"split\"]').checked;"));
  screenshot("office-clash-accept");
  ASSERT_TRUE(kelm::testing::click_element(*run, ".tt-accept .v3-btns button"));
  ASSERT_TRUE(run->pump_until([] { return office->accepted().size() == 1; }, 20s)) << page_text();
  Json accepted = office->accepted()[0];
  EXPECT_EQ(accepted["choice"], "split");
  EXPECT_EQ(accepted["draft"], "A");
  EXPECT_TRUE(accepted["key"].get<std::string>().ends_with("@1,2")) << accepted.dump();
  EXPECT_EQ(office->count("POST", "/terms/autumn-2026/clashes/accept"), 1);
  // Back from the server, the clash is accepted on the board and in the inspector, with who accepted it.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-blk=\"o3\"]')?.textContent.includes('✓') ?? false;"))
      << page_text();
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-blk=\"o3\"]"));
  ASSERT_TRUE(
      wait_for("return document.querySelector('.tt-insp')?.textContent.includes('Accepted by Teacher One: "
               "“The teacher splits the days of that week”') ?? false;"))
      << page_text();
  screenshot("office-clash-accepted");
}

}  // namespace

namespace KELM_FILE_LOCAL {

// The calendar's weeks around the term and the loads page, as the Head sees them (the double has no loads route, so the
// page says the loads could not be read).
TEST_F(Office, CalendarAndLoads) {
  ASSERT_TRUE(open_office("tt-calendar")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelectorAll('.tt-calendar tbody tr').length > 0;", 60s)) << page_text();
  EXPECT_TRUE(wait_text(".tt-calendar", "Week 1")) << page_text();
  screenshot("office-calendar");
  ASSERT_TRUE(open_office("tt-loads")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('.tt-loads [role=alert], .tt-loads table, .tt-loads p');"))
      << page_text();
  run->pump_for(1s);
  screenshot("office-loads");
}

// The board's "Open in its own window" opens a studio window whose page draws the same board through the gateway.
TEST_F(Office, BoardInAWindowOfItsOwn) {
  ASSERT_TRUE(open_office("tt-board")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-blk=\"o2\"]');", 60s)) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-board-window]');")) << page_text();
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(300ms);
  ASSERT_TRUE(kelm::testing::click_element(*run, "[data-board-window]"));
  // The window's label is the panel key's: the kind and the unit's scope id.
  std::string label;
  ASSERT_TRUE(run->pump_until(
      [&] {
        for (const auto& l : run->shell().view_labels())
          if (l.starts_with("own-app-timetable")) label = l;
        return !label.empty();
      },
      20s))
      << "no board window opened";
  ASSERT_TRUE(run->wait_loaded(label));
  GtkWindow* window = run->shell().window(label);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_TRUE(run->pump_until(
      [&] {
        auto r = run->run_js(label, "return document.querySelectorAll('[data-blk]').length > 0;");
        return r && *r == true;
      },
      60s))
      << "the board did not draw in its window";
  auto own = run->run_js(label, "return document.querySelector('[data-own]')?.dataset.own ?? '';");
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, "timetable");
  run->pump_for(800ms);
  EXPECT_TRUE(run->save_screen("office-board-own-window", label));
  gtk_window_close(window);
  run->pump_for(500ms);
}

// The board with a term of 600 sessions, 80 teachers and 40 rooms over 24 batches: the first draw of the lanes, the
// frames while a block is dragged, and the clash pass between letting go and the proposal on screen.
TEST_F(Office, BoardOfSixHundredSessions) {
  office->set_large_term(600, 80, 40, 24);
  ASSERT_TRUE(open_office("tt-today")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('.tt-today');", 60s)) << page_text();
  auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(open_office("tt-board")) << page_text();
  ASSERT_TRUE(wait_for("return document.querySelectorAll('[data-blk]').length === 600;", 120s)) << page_text();
  auto first_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
  RecordProperty("board_600_first_draw_ms", static_cast<int>(first_ms));
  std::printf("figure: board of 600 sessions, first draw (load through the gateway included): %lld ms\n",
              static_cast<long long>(first_ms));
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(500ms);

  // A block of the first lane, dragged three weeks later, with every frame's time noted by the page.
  Json r = js(R"JS(
    const b = [...document.querySelectorAll('[data-g="Batch 1"][data-blk]')].sort((x, y) => x.getBoundingClientRect().x - y.getBoundingClientRect().x)[0];
    b.scrollIntoView({ block: 'center' });
    const r = b.getBoundingClientRect();
    const col = parseFloat(getComputedStyle(document.querySelector('.tt-lanes')).getPropertyValue('--col'));
    window.kelmFrames = [];
    let last = performance.now();
    const tick = (t) => { window.kelmFrames.push(t - last); last = t; if (window.kelmFrames) window.kelmRaf = requestAnimationFrame(tick); };
    window.kelmRaf = requestAnimationFrame(tick);
    window.kelmUp = 0;
    window.kelmProp = 0;
    window.addEventListener('pointerup', () => (window.kelmUp = performance.now()), { capture: true, once: true });
    new MutationObserver((_, o) => {
      if (document.querySelector('[data-propblk]')) { window.kelmProp = performance.now(); o.disconnect(); }
    }).observe(document.body, { subtree: true, childList: true });
    return { x: r.x + 8, y: r.y + r.height / 2, col, id: b.dataset.blk };)JS");
  ASSERT_TRUE(r.is_object()) << r.dump();
  run->pump_for(200ms);
  r = js("const b = document.querySelector(`[data-blk=\"" + r["id"].get<std::string>() +
         "\"]`); const q = b.getBoundingClientRect(); return {x: q.x + 8, y: q.y + q.height / 2, col: " +
         r["col"].dump() + "};");
  auto [ox, oy] = page_origin();
  const int x = ox + static_cast<int>(r["x"].get<double>());
  const int y = oy + static_cast<int>(r["y"].get<double>());
  drag({x, y}, {x + 3 * static_cast<int>(r["col"].get<double>()), y});
  ASSERT_TRUE(wait_for("return window.kelmProp > 0;", 20s))
      << js("return [window.kelmUp, document.querySelector('.tt-insp')?.textContent ?? '', "
            "document.querySelector('.is-sel')?.dataset.blk ?? '', document.querySelector('.tt-receipt, "
            "[role=status]')?.textContent ?? ''];")
             .dump()
      << r.dump();
  Json f = js(R"JS(
    cancelAnimationFrame(window.kelmRaf);
    const fr = window.kelmFrames.slice(1).sort((a, b) => a - b);
    window.kelmFrames = null;
    return { median: fr[Math.floor(fr.length / 2)], p95: fr[Math.floor(fr.length * 0.95)], max: fr[fr.length - 1], n: fr.length,
             drop: window.kelmProp - window.kelmUp };)JS");
  ASSERT_TRUE(f.is_object()) << f.dump();
  std::printf(
      "figure: drag on the 600-session board, frame time median %.1f ms, p95 %.1f ms, max %.1f ms (%d frames)\n",
      f["median"].get<double>(), f["p95"].get<double>(), f["max"].get<double>(), f["n"].get<int>());
  std::printf("figure: clash pass after the drop (letting go to the proposal drawn): %.1f ms\n",
              f["drop"].get<double>());
  EXPECT_GT(f["drop"].get<double>(), 0);
  Json clashes = js("return document.querySelector('.tt-clashsum button')?.textContent ?? '';");
  std::printf("figure: the 600-session board holds %s\n", clashes.dump().c_str());
  screenshot("office-board-600");
}

}  // namespace
