/*
 * Prepares the shell page so that the companion is offered, by adding a start script that rewrites
 * replies before the page's own listeners get them. A start script affects only a page that starts
 * after it, so the studio is first brought to a signed-in state, then given the script, then its
 * page is restarted and the sign-in awaited again. Buttons are found by text in the page and
 * pressed through a temporary marker attribute.
 */
#include "support/companion_page.gtk.h"

#include <gtest/gtest.h>

#include "support/box_studio.gtk.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"

namespace kelm::testing {

namespace {

// Replies carry an id but no command name, so the first listener notes the command for each id
// from the invoke's first line. The second runs in the capture phase, stops the original reply and
// sends an altered copy; copies are remembered in a WeakSet so they pass through instead of being
// rewritten endlessly. Replies it has no reason to change go on untouched.
constexpr const char* kOffersCompanion = R"JS((() => {
  const failing = new Set(FAILING);
  const cmds = new Map();
  const mine = new WeakSet();
  document.addEventListener('kelm:invoke', (e) => {
    try {
      const d = String(e.detail);
      const cut = d.indexOf('\n');
      const r = JSON.parse(cut < 0 ? d : d.slice(0, cut));
      cmds.set(r.id, r.cmd);
    } catch (_) {}
  }, true);
  document.addEventListener('kelm:reply', (e) => {
    if (mine.has(e)) return;
    let r;
    try { r = JSON.parse(e.detail); } catch (_) { return; }
    const cmd = cmds.get(r.id);
    if (failing.has(cmd)) {
      r = { id: r.id, ok: false, error: 'the companion store could not be read' };
    } else {
      if (cmd !== 'studio_state' || !r.ok || !r.value || !Array.isArray(r.value.environments)) return;
      for (const env of r.value.environments) if (env.id === r.value.environment) env.id = 'dev';
      r.value.environment = 'dev';
    }
    e.stopImmediatePropagation();
    const again = new CustomEvent('kelm:reply', { detail: JSON.stringify(r) });
    mine.add(again);
    document.dispatchEvent(again);
  }, true);
})();)JS";

// Signed in: Home's greeting, or, for a studio opened again on the view it showed last, the sidebar's places, which
// only a signed-in person has.
constexpr const char* kSignedIn = "return !!document.querySelector('[data-greeting], .side-item[data-place]');";

}  // namespace

// Fills the script's FAILING word with a JSON array: a command named "x" gives ["x"], and empty
// text gives [], so no command fails.
std::string companion_start_script(const std::string& failing) {
  std::string s = kOffersCompanion;
  Json list = Json::array();
  if (!failing.empty()) list.push_back(failing);
  s.replace(s.find("FAILING"), 7, list.dump());
  return s;
}

// Pass a refresh token for a studio not yet signed in, or null for one whose keyring already holds
// it. The ASSERT macros leave only this function, so a caller checks for fatal failure before
// going on.
void open_companion_studio(StudioRun& run, const char* refresh, const std::string& script) {
  ASSERT_TRUE(run.wait_loaded("shell"));
  if (refresh) {
    std::string env = switch_to_box(run);
    ASSERT_FALSE(env.empty());
    ASSERT_TRUE(keep_refresh(env, refresh));
  } else {
    // A studio opened again signs in from the keyring as its page starts; reloading the page while that sign-in is
    // still under way would race it, so the reload waits for it to end.
    ASSERT_TRUE(run.wait_shell_started()) << "the shell page never started";
    ASSERT_TRUE(wait_shell_js(run, kSignedIn, std::chrono::seconds(30)))
        << "not signed in from the keyring: " << shell_js(run, "return document.body.innerText.slice(0, 600);").dump();
  }
  ASSERT_TRUE(run.add_page_start_script("shell", script));
  ASSERT_TRUE(run.restart_shell_page());
  ASSERT_TRUE(wait_shell_js(run, kSignedIn, std::chrono::seconds(30)))
      << "not signed in: " << shell_js(run, "return document.body.innerText.slice(0, 600);").dump();
}

bool click_button_named(StudioRun& run, const std::string& scope, const std::string& text) {
  // Takes the first button whose trimmed text is exactly equal. Both texts are dumped as JSON,
  // which quotes them for the script. The marker gives click_element a selector, since CSS cannot
  // select by text.
  Json found = shell_js(run, "const b = [...document.querySelectorAll(" + Json(scope + " button").dump() +
                                 ")].find((e) => e.textContent.trim() === " + Json(text).dump() +
                                 "); if (!b) return false; b.setAttribute('data-pressme', '1'); return true;");
  if (found != true) return false;
  bool ok = click_element(run, "[data-pressme]");
  // The marker is removed even when the press failed, or the next call could press this button
  // again; the button may be gone by now, hence the optional access.
  shell_js(run, "document.querySelector('[data-pressme]')?.removeAttribute('data-pressme'); return 1;");
  return ok;
}

}  // namespace kelm::testing
