// The shell page's moves between views, its modes and its short-lived notices; screens and controllers use these
// instead of reaching into the root module.
import { navFlags, navHooks, navStore, recordMove, rememberView, pageTitleText, currentScroll, stepHistory, createStore, useStore, type View } from './kit3';

export function go(view: View): void {
  const s = navStore.get();
  if (s.view.kind !== 'signin') rememberView(s.view, pageTitleText(), currentScroll());
  const moved = recordMove(s.hist, s.view, view, false);
  if (moved.kind === 'same' && JSON.stringify(s.view) === JSON.stringify(view)) return;
  navStore.set({ view, hist: moved.hist });
}

/** Goes Home with no way back: after a sign-out the history belongs to the person who left. */
export function goHomeFresh(): void {
  navStore.set({ view: { kind: 'home' }, hist: { back: [], fwd: [] }, error: '' });
}

navHooks.goHist = (direction: number) => {
  const s = navStore.get();
  const r = stepHistory(s.hist, direction < 0 ? -1 : 1, s.view);
  navStore.set({ hist: r.hist, ...(r.step ? { view: r.step } : {}) });
};

export type Mode = 'learn' | 'teach' | 'office';

export function currentMode(): Mode {
  return navFlags.officeMode ? 'office' : navFlags.teachMode ? 'teach' : 'learn';
}

export function setMode(mode: Mode): void {
  if (mode === currentMode()) return;
  navFlags.teachMode = mode === 'teach';
  navFlags.officeMode = mode === 'office';
  try {
    localStorage.setItem('kelm-mode', mode);
  } catch {
    // the mode then lasts only for this page
  }
  window.dispatchEvent(new CustomEvent('kelm-mode', { detail: mode }));
}

// The page-wide passing notice ("Not in View as", "View as ended after 8 hours."): one at a time, the newest wins.
export const flashStore = createStore<{ text: string; n: number }>({ text: '', n: 0 });
let flashTimer: ReturnType<typeof setTimeout> | undefined;

export function flash(text: string, ms: number): void {
  clearTimeout(flashTimer);
  flashStore.set((s) => ({ text, n: s.n + 1 }));
  flashTimer = setTimeout(() => flashStore.set({ text: '' }), ms);
}

export const useFlash = () => useStore(flashStore, (s) => s.text);

/** Opens an address of the course site in the studio's lessons view. */
export function openLessonsAt(address: string): void {
  window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: address }));
}
