#pragma once
// The companion as a test reaches it in the real studio's shell page.

namespace kelm::testing {

// Only the environment "dev" offers the companion, and no course server of the double can be it (server ids come from
// their domains), so this start script rewrites the studio's state answers the page reads to name the current
// environment "dev". Add it with StudioRun::add_page_start_script before the page starts.
inline constexpr const char* kCompanionInDev = R"JS((() => {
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
    if (cmds.get(r.id) !== 'studio_state' || !r.ok || !r.value || !Array.isArray(r.value.environments)) return;
    for (const env of r.value.environments) if (env.id === r.value.environment) env.id = 'dev';
    r.value.environment = 'dev';
    e.stopImmediatePropagation();
    const again = new CustomEvent('kelm:reply', { detail: JSON.stringify(r) });
    mine.add(again);
    document.dispatchEvent(again);
  }, true);
})();)JS";

}  // namespace kelm::testing
