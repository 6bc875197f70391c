#include "support/page_pointer.gtk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace kelm::testing {

namespace {

using namespace std::chrono_literals;

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The real input a page has been given, counted from each window on the way to the focus (a frame's events stay in
// it) before the page's own handlers see it: releases of keys other than modifiers, and of pointer buttons. A press
// is known to have landed once its release is counted; the counters are put in on first use.
constexpr const char* kCounter = R"JS(
  const landed = window.__kelmLanded ??= { keyup: 0, mouseup: 0 };
  for (let w = window; w; ) {
    if (!w.__kelmCounting) {
      w.__kelmCounting = true;
      w.addEventListener('keyup', (e) => {
        if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) landed.keyup++;
      }, true);
      w.addEventListener('mouseup', () => { landed.mouseup++; }, true);
    }
    let next = null;
    try {
      const f = w.document.activeElement;
      next = f && f.tagName === 'IFRAME' ? f.contentWindow : null;
      void next?.document.body;
    } catch {
      next = null;
    }
    w = next;
  })JS";

// A click's aim in the page of the view clicked, run after kCounter: the element at rest (the same box over two
// animation frames), the point in its middle and what the page has at that point, which the press must reach.
constexpr const char* kAim = R"JS(
  const frame = () => new Promise((r) => { requestAnimationFrame(() => r()); setTimeout(r, 100); });
  const box = (x) => { const b = x.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; };
  const same = (a, b) => a.every((v, i) => v === b[i]);
  async function aimAt(e, anyway) {
    if (!e) return null;
    let b = box(e);
    if (!anyway) {
      await frame();
      await frame();
      const a = b;
      b = box(e);
      if (!same(a, b)) return 'moving';
    }
    const x = b[0] + b[2] / 2, y = b[1] + b[3] / 2;
    Object.assign(landed, { aim: e, box: b, at: [x, y], spot: document.elementFromPoint(x, y), stray: false, clicked: false });
    return [x, y];
  }
  function hovering() {
    const s = landed.spot;
    return !s || !s.isConnected || s.matches(':hover');
  }
  function stillAimed() {
    const e = landed.aim;
    if (!e || !e.isConnected || !same(box(e), landed.box)) return false;
    Object.assign(landed, { spot: document.elementFromPoint(...landed.at), stray: false, clicked: false });
    return true;
  }
  // What covers the element's middle (a bar fixed over the page's foot), or '' when the press reaches the element.
  function cover() {
    const s = landed.spot;
    return !s || !landed.aim || landed.aim.contains(s) ? '' : s.outerHTML.slice(0, 120);
  })JS";

// Keeps a press that misses the element aimed at from the page: when the page moved between the aim and the press,
// the press (and its release and click) would reach whatever took the element's place, so while a click is aimed a
// press elsewhere is stopped before any of the page's handlers see it and marked stray (the release is still counted).
constexpr const char* kGuard = R"JS(
  if (!window.__kelmAiming) {
    window.__kelmAiming = true;
    const on = (t) => !landed.aim || landed.aim.contains(t) || !!landed.spot?.contains(t);
    for (const type of ['pointerdown', 'mousedown']) {
      window.addEventListener(type, (ev) => {
        if (!landed.aim || ev.button !== 0) return;
        landed.downOn = String(ev.target?.outerHTML ?? '').slice(0, 120) + ' @' + ev.clientX + ',' + ev.clientY + ' aimed ' + JSON.stringify(landed.at);
        if (!on(ev.target)) landed.stray = true;
        if (!landed.stray) return;
        ev.stopImmediatePropagation();
        if (type === 'mousedown') ev.preventDefault();
      }, true);
    }
    // The click itself: the page sends none to the element when the release comes over another one.
    window.addEventListener('click', (ev) => {
      if (landed.aim && !landed.stray && on(ev.target)) landed.clicked = true;
    }, true);
    for (const type of ['pointerup', 'mouseup', 'click']) {
      window.addEventListener(type, (ev) => {
        if (!landed.aim || !landed.stray) return;
        ev.stopImmediatePropagation();
        if (type !== 'pointerup') ev.preventDefault();
      }, true);
    }
  })JS";

long landed_count(StudioRun& run, const std::string& label, const std::string& kind) {
  auto r = run.run_js(label, std::string(kCounter) + " return landed." + kind + ";");
  return r && r->is_number_integer() ? r->get<long>() : -1;
}

// A point of the view's page (its CSS pixels from the top left) in the desktop's pixels.
std::pair<int, int> desktop_point(StudioRun& run, const std::string& label, double px, double py) {
  GtkWidget* view = GTK_WIDGET(run.shell().view(label));
  GtkWidget* top = gtk_widget_get_toplevel(view);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(view, top, static_cast<int>(px), static_cast<int>(py), &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return {ox + x, oy + y};
}

// The web view the keyboard types into: the one that has the focus of its window, the active window's first; empty
// when the focus is in no web view.
std::string keyboard_view(StudioRun& run) {
  std::string found;
  for (const std::string& label : run.shell().view_labels()) {
    WebKitWebView* v = run.shell().view(label);
    if (!v || !gtk_widget_is_focus(GTK_WIDGET(v))) continue;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v));
    if (GTK_IS_WINDOW(top) && gtk_window_is_active(GTK_WINDOW(top))) return label;
    if (found.empty()) found = label;
  }
  return found;
}

// Waits until the page in `label` has counted `want` of `kind`. A page that is not the one counted (the input took
// the view to another page) has taken it too, and so has a view the keyboard left because of a key.
bool wait_landed(StudioRun& run, const std::string& label, const std::string& kind, long want) {
  return run.pump_until(
      [&] {
        if (kind == "keyup" && keyboard_view(run) != label) return true;
        auto r = run.run_js(label, "return window.__kelmLanded?." + kind + " ?? null;");
        return r && (r->is_null() || (r->is_number_integer() && r->get<long>() >= want));
      },
      20s);
}

void send_key(unsigned long keysym, unsigned long modifier) {
  KeyCode mod = modifier ? XKeysymToKeycode(x_display(), modifier) : 0;
  KeyCode key = XKeysymToKeycode(x_display(), keysym);
  if (mod) XTestFakeKeyEvent(x_display(), mod, True, CurrentTime);
  XTestFakeKeyEvent(x_display(), key, True, CurrentTime);
  XTestFakeKeyEvent(x_display(), key, False, CurrentTime);
  if (mod) XTestFakeKeyEvent(x_display(), mod, False, CurrentTime);
}

// Presses the keys one after another, as fast as a person types, and waits until the page has every one: a busy page
// takes keys late, and WebKit queues them apart from the pointer's events, so what the test does next must not
// overtake them. When the keyboard is in a window's own widgets, they take the keys as the main loop reads them.
void press_keys(StudioRun& run, const std::vector<std::pair<unsigned long, unsigned long>>& keys) {
  const std::string view = keyboard_view(run);
  long before = view.empty() ? -1 : landed_count(run, view, "keyup");
  for (auto [keysym, modifier] : keys) send_key(keysym, modifier);
  XSync(x_display(), False);
  if (before < 0) {
    run.pump_for(40ms);
    return;
  }
  if (!wait_landed(run, view, "keyup", before + static_cast<long>(keys.size())))
    ADD_FAILURE() << keys.size() << " keys never all reached the page in " << view;
}

}  // namespace

std::pair<int, int> page_point(StudioRun& run, const std::string& selector, const std::string& label) {
  auto r = run.run_js(label, "const e = document.querySelector(" + Json(selector).dump() +
                                 "); if (!e) return null; const b = e.getBoundingClientRect();"
                                 " return [b.left + b.width / 2, b.top + b.height / 2];");
  if (!r || !r->is_array()) return {-1, -1};
  return desktop_point(run, label, (*r)[0].get<double>(), (*r)[1].get<double>());
}

bool click_element(StudioRun& run, const std::string& selector, const std::string& label) {
  run.run_js(label, "document.querySelector(" + Json(selector).dump() +
                        ")?.scrollIntoView({ block: 'center' }); return 1;");
  const std::string aim = std::string(kCounter) + kGuard + "const e = document.querySelector(" + Json(selector).dump() +
                          "); " + kAim;
  Display* d = x_display();
  int stray = 0;
  for (int moved = 0; moved < 20; ++moved) {
    // Where the element rests; a page still laying out (data arriving, a scroll under way) moves it, and a click
    // aimed before that would land on whatever took its place.
    std::optional<Json> point;
    bool gone = false;
    const bool rests = run.pump_until(
        [&] {
          auto r = run.run_js(label, aim + " return await aimAt(e, false);");
          gone = r && r->is_null();
          if (r && r->is_array()) point = *r;
          return gone || point.has_value();
        },
        5s);
    if (gone) return false;
    if (!rests) {
      // Never at rest (an element that keeps moving): aimed where it is now, as a person would click it.
      auto r = run.run_js(label, aim + " return await aimAt(e, true);");
      if (r && r->is_array()) point = *r;
    }
    if (!point) return false;
    auto at = desktop_point(run, label, (*point)[0].get<double>(), (*point)[1].get<double>());
    // The pointer goes there first; the press follows once the page has the pointer over what it aimed at and the
    // element is still where it was aimed.
    XTestFakeMotionEvent(d, -1, at.first, at.second, CurrentTime);
    XFlush(d);
    run.pump_until(
        [&] {
          auto r = run.run_js(label, aim + " return hovering();");
          return r && *r == true;
        },
        5s);
    // The page takes the click in its own time; what comes next (keys above all, which WebKit queues apart from the
    // pointer's events) must not overtake it.
    long before = landed_count(run, label, "mouseup");
    // Still aimed: what covers the element's middle then ('' for nothing), else false.
    auto still = run.run_js(label, aim + " return stillAimed() ? cover() : false;");
    if (!still || !still->is_string()) continue;
    // A press on what covers the element is what a person's press would do; said, as the click may miss its purpose.
    if (!still->get<std::string>().empty())
      std::fprintf(stderr, "the click on %s goes to what covers it: %s\n", selector.c_str(),
                   still->get<std::string>().c_str());
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    run.pump_for(std::chrono::milliseconds(40));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    run.pump_for(std::chrono::milliseconds(20));
    if (before >= 0 && !wait_landed(run, label, "mouseup", before + 1)) {
      ADD_FAILURE() << "the click on " << selector << " never reached the page in " << label;
      return false;
    }
    // Missed: the press went to another element, which the page never saw (see kGuard); or, while the button was
    // down, the page moved the element away or drew it anew (a list drawn again as its pictures arrive), so the
    // release came over something else and no click was sent. Either way the click is aimed again where the element
    // (or the one drawn in its place) is now. An element that went with none in its place, or that is where it was
    // aimed, had its press (a control that acts on the press may take itself away), and is not pressed twice.
    auto missed = run.run_js(label, "const selector = " + Json(selector).dump() + ";" + R"JS(
      const l = window.__kelmLanded;
      if (!l) return false;
      const e = l.aim, b = l.box;
      l.aim = null;
      if (l.stray) return true;
      if (l.clicked || !e) return false;
      if (!e.isConnected) {
        const again = document.querySelector(selector);
        return again ? 'drawn anew' : false;
      }
      // A field that grows as it takes the focus on the press has had what a press gives it.
      const f = document.activeElement;
      if (f && f.matches('input, textarea, [contenteditable]') && (e.contains(f) || f.contains(e))) return false;
      const n = e.getBoundingClientRect();
      const now = [n.left, n.top, n.width, n.height];
      return now.every((v, i) => v === b[i]) ? false : 'from ' + JSON.stringify(b) + ' to ' + JSON.stringify(now);)JS");
    if (!missed || *missed == false) return true;
    if (missed->is_string())
      std::fprintf(stderr, "the click on %s missed it as the page moved it (%s); aimed again\n", selector.c_str(),
                   missed->get<std::string>().c_str());
    if (++stray == 3) break;
  }
  ADD_FAILURE() << "the click on " << selector << " never landed on it: the page kept moving under the pointer";
  return false;
}

void click_at(StudioRun& run, std::pair<int, int> point) {
  auto [x, y] = point;
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(60));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(40));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(120));
}

void drag_between(StudioRun& run, std::pair<int, int> from, std::pair<int, int> to, int steps) {
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(d, -1, from.first, from.second, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(60));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(40));
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(d, -1, from.first + (to.first - from.first) * i / steps,
                         from.second + (to.second - from.second) * i / steps, CurrentTime);
    XFlush(d);
    run.pump_for(std::chrono::milliseconds(25));
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  run.pump_for(std::chrono::milliseconds(120));
}

void press_key(StudioRun& run, unsigned long keysym, unsigned long modifier) { press_keys(run, {{keysym, modifier}}); }

void type_text(StudioRun& run, const std::string& text) {
  std::vector<std::pair<unsigned long, unsigned long>> keys;
  for (char c : text) {
    if (c == ' ')
      keys.emplace_back(XK_space, 0);
    else if (c >= 'A' && c <= 'Z')
      keys.emplace_back(static_cast<unsigned long>(c), XK_Shift_L);
    else
      keys.emplace_back(static_cast<unsigned long>(c), 0);
  }
  press_keys(run, keys);
}

bool click_found(StudioRun& run, const std::string& find) {
  // The element is marked to be aimed at; when the page draws it anew before the press (a form drawn again as its
  // data arrives), the mark goes with the old one, and the element is found and marked again.
  for (int drawn = 0; drawn < 3; ++drawn) {
    auto found = run.run_js(
        "shell", "document.querySelectorAll('[data-press]').forEach((x) => x.removeAttribute('data-press')); const e = (" +
                     find + "); if (!e) return false; e.setAttribute('data-press', ''); return true;");
    if (!found || *found != true) return false;
    if (click_element(run, "[data-press]")) return true;
    auto went = run.run_js("shell", "return !document.querySelector('[data-press]');");
    if (!went || *went != true) return false;
    std::fprintf(stderr, "the element to click was drawn anew before the press; found again\n");
  }
  return false;
}

bool click_button(StudioRun& run, const std::string& text, const std::string& scope) {
  const bool clicked = click_found(run, "(() => { const s = document.querySelector(" + Json(scope).dump() +
                                            "); return s && [...s.querySelectorAll('button')].find((x) => "
                                            "x.textContent.trim() === " +
                                            Json(text).dump() + " && !x.disabled); })()");
  run.pump_for(std::chrono::milliseconds(150));
  return clicked;
}

bool open_course_room(StudioRun& run, const std::string& title) {
  auto holds = [&](const std::string& test, const char* step) {
    bool ok = run.pump_until(
        [&] {
          auto r = run.run_js("shell", test);
          return r && *r == true;
        },
        std::chrono::seconds(30));
    if (!ok) {
      auto seen = run.run_js("shell", "return document.body.innerText.slice(0, 400);");
      ADD_FAILURE() << "opening the room of " << title << ": " << step << "\n" << (seen ? seen->dump() : "");
    }
    return ok;
  };
  if (!holds("return !!document.querySelector('.side-item') && !document.querySelector('.palette');",
             "the sidebar, with no palette open"))
    return false;
  // A room that is open is left first with its own button, as the palette is not offered inside a room.
  auto in_room = run.run_js("shell", "return !!document.querySelector('.lesson-room');");
  if (in_room && *in_room == true) {
    if (!click_found(run, "[...document.querySelectorAll('.lesson-room button')].find((b) => b.innerText.trim() === "
                          "'Leave the room' || b.getAttribute('aria-label') === 'Leave the room')") ||
        !holds("return !document.querySelector('.lesson-room');", "the room left"))
      return false;
  }
  // The keys go to the studio window's page, as after a click on it (a pane may have had the keyboard).
  gtk_window_present(run.shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run.shell().view("shell")));
  run.pump_for(std::chrono::milliseconds(200));
  press_key(run, XK_k, XK_Control_L);
  if (!holds("return !!document.querySelector('.palette input');", "the palette after Ctrl+K")) return false;
  type_text(run, title);
  if (!holds("const o = document.querySelector('.palette [role=option][aria-selected=true]'); return !!o && "
             "o.innerText.trim().startsWith(" +
                 Json(title).dump() + ");",
             "the course first in the palette"))
    return false;
  press_key(run, XK_Return);
  return holds("return !!document.querySelector('.lesson-room') && !document.querySelector('.palette');",
               "the room after Return");
}

bool type_into(StudioRun& run, const std::string& selector, const std::string& text) {
  if (!click_element(run, selector)) return false;
  run.pump_for(std::chrono::milliseconds(100));
  press_key(run, XK_a, XK_Control_L);
  press_key(run, XK_BackSpace);
  type_text(run, text);
  const std::string holds =
      "return document.querySelector(" + Json(selector).dump() + ")?.value === " + Json(text).dump() + ";";
  return run.pump_until(
      [&] {
        auto r = run.run_js("shell", holds);
        return r && *r == true;
      },
      std::chrono::seconds(20));
}

}  // namespace kelm::testing
