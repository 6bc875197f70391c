/*
 * Crawls the studio's page as a graph of views and reports what it finds broken on the way.
 * install_crawler puts a script into the shell page that leaves its entry points on window.__walk,
 * so it has to run before crawl. crawl keeps the queue of views on the C++ side and asks the page
 * for one step at a time: go to a view, press a control if one is given, and report the resulting
 * view, its problems and its controls as JSON. Views are told apart only by the signature the
 * script builds from screen, heading and current sidebar entry.
 */
#include "support/page_crawler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <set>

#include "support/shell_page.gtk.h"

namespace kelm::testing {

namespace {

// The crawler's page part. Controls are named by where they are (sidebar or content), their text and their place
// among controls of the same text, so a click can be repeated after the page drew again.
constexpr const char* kCrawlerScript = R"JS(
if (window.__walk) return true;
const errors = [];
window.addEventListener('error', (e) => errors.push('page error: ' + String(e.message || e.error)));
window.addEventListener('unhandledrejection', (e) => {
  const r = e.reason;
  errors.push('unhandled rejection: ' + String((r && (r.message || r.error)) || r));
});
// What a crawl must not press: what leaves, sends, deletes or changes the person's things, what signs them out (another
// server among them), and what opens the system.
const AVOID = /room file|use this server|सर्वर इस्तेमाल|window|pop.?out|विंडो|sign.?out|log.?out|delete|remove|discard|leave|quit|close window|publish|send|hand in|submit|upload|download|export|print|import|choose file|reset|revoke|archive|unpin|report|restart|install|update|forget|clear|withdraw|decline|reject|approve|undo|take back|साइन आउट|हटा|मिटा|भेज|प्रकाशित|जमा/i;
// The studio's language choice: each language is crawled on its own, chosen by the test.
const LANGUAGE = /^(english|हिन्दी|தமிழ்|తెలుగు)(\s|$)/i;
const EXT = new Set(['png', 'jpg', 'jpeg', 'pdf', 'svg', 'webm', 'mp4', 'md', 'txt', 'json', 'zip', 'com', 'in', 'org', 'edu', 'net', 'io', 'ac', 'kelmtool', 'js', 'css', 'html']);
const RAW = /^[a-z][a-z0-9]{0,14}\.[a-z][A-Za-z0-9]*(\.[A-Za-z0-9]+)*$/;
const rawKey = (t) => { t = (t || '').trim(); return RAW.test(t) && !EXT.has(t.split('.').pop().toLowerCase()) ? t : ''; };
const shown = (el) => {
  if (!el.getClientRects().length || el.closest('[hidden],[aria-hidden=true],[inert]')) return false;
  const s = getComputedStyle(el);
  return s.visibility !== 'hidden' && s.display !== 'none' && !el.disabled && el.getAttribute('aria-disabled') !== 'true';
};
const label = (el) => (el.innerText || el.getAttribute('aria-label') || el.title || '').replace(/\s+/g, ' ').trim().slice(0, 60);
function controls() {
  const out = [];
  const counts = {};
  const scopes = [['side', document.querySelector('nav.side')], ['main', document.getElementById('kelm-main')]];
  for (const [scope, root] of scopes) {
    if (!root) continue;
    for (const el of root.querySelectorAll('button, a[href], [role=tab], [role=link], summary')) {
      if (!shown(el)) continue;
      if (el.closest('[data-tool], [data-tool-slot], .strip, .skip-link') || el.matches('[data-tool], [type=submit]')) continue;
      if (el.matches('a[href]') && (/^(https?:|mailto:|tel:)/.test(el.getAttribute('href')) || el.target === '_blank')) continue;
      if (el.closest('label')?.querySelector('input[type=file]')) continue;
      const text = label(el);
      if (!text || AVOID.test(text) || LANGUAGE.test(text)) continue;
      const base = scope + '|' + text;
      const n = counts[base] = (counts[base] ?? -1) + 1;
      out.push(base + '|' + n);
    }
  }
  return out;
}
function find(key) {
  const [scope, text, n] = key.split('|');
  const root = scope === 'side' ? document.querySelector('nav.side') : document.getElementById('kelm-main');
  if (!root) return null;
  return [...root.querySelectorAll('button, a[href], [role=tab], [role=link], summary')].filter((el) => shown(el) && label(el) === text)[Number(n)] ?? null;
}
async function settle() {
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const start = performance.now();
  let last = start;
  const mo = new MutationObserver(() => { last = performance.now(); });
  mo.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  // Quiet for a moment, and no view still loading (a lazily loaded screen's fallback is empty).
  const loading = () => !document.querySelector('#kelm-main h1, #kelm-main h2, #kelm-main [data-screen]');
  while ((performance.now() - last < 120 || loading()) && performance.now() - start < 2500) await new Promise((r) => setTimeout(r, 40));
  mo.disconnect();
  return performance.now() - start < 2500;
}
function sig() {
  const main = document.getElementById('kelm-main');
  const head = (main?.querySelector('h1') ?? main?.querySelector('h2'))?.innerText ?? '';
  const screen = main?.querySelector('[data-screen]')?.getAttribute('data-screen') ?? '';
  const here = document.querySelector('nav.side .is-here')?.innerText ?? '';
  return [screen, head.replace(/\s+/g, ' ').trim().slice(0, 50), here.replace(/\s+/g, ' ').trim()].filter(Boolean).join(' · ') || '(blank)';
}
function problems() {
  const out = [];
  const crash = document.querySelector('.v3-crash');
  if (crash) out.push('crash boundary: ' + crash.innerText.replace(/\s+/g, ' ').slice(0, 200));
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    const p = t.parentElement;
    if (!p || p.closest('script, style, textarea, input, code, pre, [contenteditable=true], [translate=no]') || !shown(p)) continue;
    const k = rawKey(t.textContent);
    if (k) out.push('raw catalogue key: ' + k);
  }
  for (const el of document.querySelectorAll('[aria-label], [title], [placeholder]'))
    for (const a of ['aria-label', 'title', 'placeholder']) {
      const k = rawKey(el.getAttribute(a));
      if (k) out.push('raw catalogue key in ' + a + ': ' + k);
    }
  const text = document.body.innerText;
  const refused = text.match(/[^\n]*(not allowed by ACL|unknown command)[^\n]*/i);
  if (refused) out.push('refused command: ' + refused[0].slice(0, 200));
  for (const e of errors.splice(0)) if (/not allowed by ACL|unknown command/i.test(e) || !/ResizeObserver/.test(e)) out.push(e);
  return [...new Set(out)];
}
async function closeDialogs() {
  for (let i = 0; i < 3; i++) {
    const d = document.querySelector('[role=dialog], [role=alertdialog], [role=menu]');
    if (!d) return;
    const b = [...d.querySelectorAll('button')].find((x) => /cancel|close|not now|no\b|back|रद्द|बंद/i.test(label(x)));
    if (b) b.click();
    else (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await settle();
  }
}
async function home() {
  await closeDialogs();
  if (!document.querySelector('nav.side')) document.querySelector('.side-toggle')?.click();
  await settle();
  const h = document.querySelector('nav.side .side-item');
  if (!h) return false;
  h.click();
  await settle();
  return true;
}
async function press(key) {
  const el = find(key);
  if (!el) return false;
  el.scrollIntoView({ block: 'center' });
  el.click();
  return await settle();
}
window.__walk = {
  async step(path, control, expected) {
    const replay = async () => {
      if (!(await home())) return { lost: 'home' };
      for (const k of path) if (!(await press(k))) return { lost: k, at: sig() };
      return null;
    };
    // Replayed from Home when the page is elsewhere, or when a click before changed the view's state.
    if (sig() !== expected || document.querySelector('[role=dialog], [role=alertdialog], [role=menu]') || (control && !find(control))) {
      const lost = await replay();
      if (lost) return lost;
    }
    const here = sig();
    let settled = true;
    if (control) {
      if (!find(control)) return { lost: control, at: here };
      settled = await press(control);
    }
    const dialog = !!document.querySelector('[role=dialog], [role=alertdialog]');
    return { sig: sig(), from: here, settled, dialog, problems: problems(), controls: controls() };
  },
  sig,
  problems,
};
return true;
)JS";

// Turns a view's signature into part of a file name: letters and digits in lower case, with each
// run of other bytes as one dash and none at either end. "lesson · Week 2!" gives "lesson-week-2".
// Two views may give the same name; the number shoot puts in front keeps their files apart.
std::string file_name(const std::string& view) {
  std::string out;
  // Unsigned, because isalnum and tolower are undefined for the negative values a plain char can
  // take on the bytes of UTF-8 text.
  for (unsigned char c : view) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    else if (!out.empty() && out.back() != '-') out += '-';
    // A turn adds one character at most, so the name stops at exactly 50.
    if (out.size() >= 50) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  // A signature with no letter or digit that isalnum accepts leaves nothing, and still needs a
  // name.
  return out.empty() ? "view" : out;
}

// Writes clicks as a readable trail. The entries are the script's control keys (scope, text, place
// among equal texts), so a trail reads "Home > side|Courses|0 > main|Open|1". `last` is a control
// pressed from the view at the end of `path`; left empty, the trail names that view itself.
std::string path_text(const Json& path, const std::string& last = "") {
  std::string out = "Home";
  for (const auto& k : path) out += " > " + k.get<std::string>();
  if (!last.empty()) out += " > " + last;
  return out;
}

}  // namespace

bool install_crawler() {
  // The script returns true when it installs itself and also when window.__walk is already there,
  // so a second call on the same page does no harm.
  if (shell::js(kCrawlerScript) != true) return false;
  // The crawler's own eyes: a catalogue key shown raw and a refused command are seen.
  Json seen = shell::js(
      "const p = document.createElement('p'); p.textContent = 'pl.learn'; document.getElementById('kelm-main').append(p);"
      "const q = document.createElement('p'); q.textContent = 'Command not allowed by ACL'; p.after(q);"
      "const found = window.__walk.problems(); p.remove(); q.remove(); return found;");
  // problems() lists raw text keys before refused commands, which fixes the order here. The
  // comparison is exact, so a problem the page already had fails it too.
  EXPECT_EQ(seen, Json::array({"raw catalogue key: pl.learn", "refused command: Command not allowed by ACL"}));
  return seen.is_array() && seen.size() == 2;
}

// Each view is marked as seen when it is found, not when its controls are tried, so it enters the
// queue once, with the first path that led to it. Everything in `shots` is deleted at the start,
// so the folder must hold nothing else.
CrawlResult crawl(const std::filesystem::path& shots, const CrawlLimits& limits) {
  using Clock = std::chrono::steady_clock;
  // KELM_CRAWL_SECONDS lengthens the crawl by hand, to list everything a role reaches within the other bounds.
  auto budget = limits.budget;
  // atoi gives 0 for text that is no number, so such a value leaves the budget from `limits` in
  // force.
  if (const char* s = std::getenv("KELM_CRAWL_SECONDS"); s && std::atoi(s) > 0) budget = std::chrono::seconds(std::atoi(s));
  // The deadline is looked at between steps only: a step under way runs to its end, and the crawl
  // can overrun by that much.
  const auto deadline = Clock::now() + budget;
  // One crawl's screens: those of an earlier run, numbered in its order, go first.
  std::filesystem::remove_all(shots);
  std::filesystem::create_directories(shots);
  CrawlResult out;
  // A view still to be explored: the control keys to press from Home, and the signature the page
  // should then show.
  struct Node {
    Json path;
    std::string sig;
  };
  std::deque<Node> queue;
  std::set<std::string> seen;
  // Runs one step in the page. dump() writes the arguments as quoted and escaped literals, so a
  // label holding quotes cannot break the call; an empty control becomes null, which only visits
  // the view. The answer has "sig" on success and "lost" when Home or a control was not found.
  auto step = [&](const Json& path, const std::string& control, const std::string& expected) {
    return shell::js("return await window.__walk.step(" + path.dump() + ", " +
                     (control.empty() ? std::string("null") : Json(control).dump()) + ", " + Json(expected).dump() +
                     ");");
  };
  // The number is the count of views so far, so the view must be in out.views before this is
  // called: the first one gets "01-".
  auto shoot = [&](const std::string& view) {
    // Room for six digits, the dash and the closing zero.
    char n[8];
    std::snprintf(n, sizeof n, "%02zu-", out.views.size());
    shell::driven()->save_png("shell", shots / (n + file_name(view) + ".png"));
  };
  std::set<std::string> said;  // each problem once, with the first clicks that showed it
  // Problems are compared by their text without the trail, so one that shows on many views is
  // listed once. An answer that is no object has nothing to read.
  auto note = [&](const Json& r, const std::string& where) {
    if (!r.is_object()) return;
    for (const auto& p : r.value("problems", Json::array()))
      if (said.insert(p.get<std::string>()).second) out.problems.push_back(where + ": " + p.get<std::string>());
  };

  // sig() never returns an empty string (a bare page gives "(blank)"), so expecting "" makes the
  // step go Home first.
  Json first = step(Json::array(), "", "");
  // Every replay starts from Home, so without it there is nothing to crawl.
  if (!first.contains("sig")) {
    out.problems.push_back("Home could not be reached: " + first.dump());
    return out;
  }
  note(first, "Home");
  // Marked now, so that a control leading back Home does not queue it again.
  seen.insert(first["sig"].get<std::string>());
  out.views.push_back(first["sig"].get<std::string>());
  out.paths.push_back("Home");
  shoot(out.views.back());
  queue.push_back({Json::array(), first["sig"].get<std::string>()});

  while (!queue.empty() && static_cast<int>(out.views.size()) < limits.views) {
    Node node = queue.front();
    queue.pop_front();
    // A view at the depth limit is already recorded and pictured; only its controls are left
    // alone. With depth 3, views two clicks away are the last to be explored.
    if (static_cast<int>(node.path.size()) >= limits.depth) continue;
    // Returns to the view and reads its controls afresh, as the page has moved on since it was
    // queued.
    Json here = step(node.path, "", node.sig);
    if (!here.contains("sig")) {
      out.unreached.push_back(path_text(node.path) + " (could not be reached again)");
      continue;
    }
    int tried = 0;
    for (const auto& c : here.value("controls", Json::array())) {
      const std::string control = c.get<std::string>();
      // The sidebar's entries are the same on every view: they are tried from Home only.
      if (!node.path.empty() && control.rfind("side|", 0) == 0) continue;
      // Sidebar entries skipped above do not use up the allowance. With 14, the fifteenth control
      // ends the loop.
      if (tried++ >= limits.controls_per_view) break;
      // This leaves the loop over controls only; the outer loop then stops by its own checks.
      // Reaching the view limit does not count as running out of time.
      if (Clock::now() > deadline || static_cast<int>(out.views.size()) >= limits.views) {
        out.out_of_time = Clock::now() > deadline;
        break;
      }
      // Passing the view's signature lets the page replay the path only when an earlier click led
      // away or took the control with it.
      Json r = step(node.path, control, node.sig);
      ++out.clicks;
      if (!r.contains("sig")) {
        out.unreached.push_back(path_text(node.path, control) + " (" + r.dump() + ")");
        continue;
      }
      const std::string view = r["sig"].get<std::string>();
      // Noted before known views are dropped, so a click that stays on the same view still reports
      // what it broke.
      note(r, path_text(node.path, control));
      // The page gives up waiting after 2.5 seconds. The view is still recorded below if it is
      // new.
      if (r.value("settled", true) == false) out.unreached.push_back(path_text(node.path, control) + " (never settled)");
      if (view == node.sig || seen.contains(view)) continue;
      seen.insert(view);
      out.views.push_back(view);
      out.paths.push_back(path_text(node.path, control));
      shoot(view);
      // A copy, since node.path is still needed for the controls that follow.
      Json next = node.path;
      next.push_back(control);
      queue.push_back({next, view});
    }
    // Also catches a deadline that passed during the last control, which the check inside the loop
    // does not see.
    if (Clock::now() > deadline) {
      out.out_of_time = true;
      break;
    }
  }
  // The crawl ends where it began.
  step(Json::array(), "", "");
  return out;
}

}  // namespace kelm::testing
