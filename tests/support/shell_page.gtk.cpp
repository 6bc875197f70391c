/*
 * Drives the studio's page for tests by running scripts in it and clicking what they find. All
 * helpers work on the one run held by driven(), so start_signed_in_studio has to come first. The
 * waiting and pressing helpers report failure as false, while the text readers give an empty
 * string.
 */
#include "support/shell_page.gtk.h"

#include <gtest/gtest.h>

#include "support/box_studio.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"

namespace kelm::testing::shell {

using namespace std::chrono_literals;

// Returns a reference so that the start function can set the pointer; it is null until then.
StudioRun*& driven() {
  static StudioRun* run = nullptr;
  return run;
}

Json js(const std::string& body) {
  return shell_js(*driven(), body);
}

bool wait_for(const std::string& test_js, std::chrono::milliseconds limit) {
  return wait_shell_js(*driven(), test_js, limit);
}

bool wait_text(const std::string& selector, const std::string& text, std::chrono::milliseconds limit) {
  // Dumping a string as JSON quotes and escapes it, so selectors and texts with quotes in them
  // stay valid script.
  return wait_for("const e = document.querySelector(" + Json(selector).dump() +
                      "); return !!e && e.textContent.includes(" + Json(text).dump() + ");",
                  limit);
}

// Finds the element by its exact trimmed text, marks it with an attribute and clicks by that mark,
// since the text alone cannot be put in a selector.
bool press_in(const std::string& scope, const std::string& text) {
  Json found = js("const b = [...document.querySelectorAll(" + Json(scope).dump() +
                  ")].find((e) => e.textContent.trim() === " + Json(text).dump() +
                  "); if (!b) return false; b.setAttribute('data-pressme', '1'); return true;");
  if (found != true) return false;
  bool ok = click_element(*driven(), "[data-pressme]");
  // Removed even when the click failed; a mark left behind could make the next press hit the old
  // element.
  js("document.querySelector('[data-pressme]')?.removeAttribute('data-pressme'); return 1;");
  return ok;
}

// Each step waits on the one before: the card appears after You is opened, and the place after the
// card is clicked. The place goes into the selector unquoted, so it must be a plain identifier.
bool choose_mode(const std::string& label, const std::string& place) {
  const std::string card =
      "[...document.querySelectorAll('button.v3-rcard')].find((b) => b.innerText.trim().startsWith(" +
      Json(label).dump() + "))";
  if (!click_found(*driven(), "[...document.querySelectorAll('nav.side button')].find((b) => b.innerText.trim() === 'You')"))
    return false;
  if (!wait_for("return !!" + card + ";")) return false;
  if (!click_found(*driven(), card)) return false;
  return wait_for("return !!document.querySelector('[data-place=" + place + "]');");
}

std::string page_text() {
  Json t = js("return document.querySelector('.content')?.innerText ?? document.body.innerText;");
  return t.is_string() ? t.get<std::string>() : "";
}

std::string text_of(const std::string& selector) {
  Json t = js("return document.querySelector(" + Json(selector).dump() + ")?.innerText ?? '';");
  return t.is_string() ? t.get<std::string>() : "";
}

void screenshot(const std::string& name) {
  driven()->pump_for(400ms);
  EXPECT_TRUE(driven()->save_screen(name));
}

bool restart_page() {
  // Waits for a sidebar item only if the restart itself worked.
  bool ok = driven()->restart_shell_page() && wait_for("return !!document.querySelector('.side-item');");
  EXPECT_TRUE(ok) << "the page did not start again: " << page_text();
  return ok;
}

std::string start_signed_in_studio(CourseServer& server, SignInService& service, const std::string& user) {
  // Set before the run is created, so the studio starts with it in its environment.
  setenv("KELM_SERVERS", "on", 1);
  StudioRun*& run = driven();
  run = new StudioRun();
  bool loaded = run->wait_loaded("shell");
  EXPECT_TRUE(loaded);
  if (!loaded) return "";
  gtk_window_resize(run->shell().window("studio"), 1360, 860);
  auto box = signed_in_box(*run, server, service, user);
  // The page is restarted after sign-in, and the box's id is returned only once the sidebar is
  // back; an empty string means that some step failed.
  if (box.id.empty() || !restart_page()) return "";
  return box.id;
}

}  // namespace kelm::testing::shell
