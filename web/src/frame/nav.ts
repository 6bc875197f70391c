// The shell page's moves between views, its modes and its short-lived notices; screens and controllers use these
// instead of reaching into the root module.
import { navFlags, navHooks, onPersonReset, navStore, recordMove, rememberView, pageTitleText, currentScroll, stepHistory, createStore, useStore, type View, type ViewTo } from './kit3';

/** The teaching area's own places, by their sidebar ids. */
export const TEACH_PLACES = ['t-today', 't-classes', 't-courses'];

/** Opens a view; only a view of a known kind, with the fields its screen reads, can be opened. */
export function go(view: ViewTo): void {
  move(view);
}

/** Shows a view in place of the current one, which takes no step in the history: Back skips it. */
export function goInstead(view: ViewTo): void {
  const s = navStore.get();
  if (JSON.stringify(s.view) === JSON.stringify(view)) return;
  navStore.set({ view });
}

/** Opens again a view the navigation held (history, the last view, recents): it was checked when first opened. */
export function reopen(view: View): void {
  move(view);
}

/**
 * Opens a view the person chose from the sidebar. Chosen again while shown, it is told so ("kelm-view-again"), and
 * goes back to its top: Home shows Home again from its calendar, its week or its plan.
 */
export function chooseView(view: View): void {
  if (JSON.stringify(navStore.get().view) === JSON.stringify(view)) {
    window.dispatchEvent(new CustomEvent('kelm-view-again', { detail: view }));
    return;
  }
  move(view);
}

function move(view: View): void {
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
  rememberMode(modeContext, mode);
  window.dispatchEvent(new CustomEvent('kelm-mode', { detail: mode }));
}

/**
 * Whether the shell shows teaching work: the stored mode is teach and, once the person's course list is loaded, some
 * course in it is one they teach; before it loads, being signed in is enough.
 */
export function teachModeInEffect(storedTeach: boolean, signedIn: boolean, courses: readonly unknown[] | null): boolean {
  if (!storedTeach) return false;
  if (courses === null) return signedIn;
  return courses.some((c) => !!c && typeof c === 'object' && (c as { teaching?: unknown }).teaching === true);
}

// Each person keeps their own mode per environment; a shared computer remembers none.
export interface ModeContext {
  user: string | null;
  env: string | null;
  shared: boolean;
}

const NO_CONTEXT: ModeContext = { user: null, env: null, shared: true };
let modeContext: ModeContext = NO_CONTEXT;

const rememberedKey = (c: ModeContext) => (c.shared || !c.env || !c.user ? null : `kelm-mode:${c.env}:${c.user}`);

function rememberMode(c: ModeContext, mode: Mode): void {
  const key = rememberedKey(c);
  if (!key) return;
  try {
    localStorage.setItem(key, mode);
  } catch {
    // not remembered then
  }
}

function rememberedMode(c: ModeContext): Mode | null {
  const key = rememberedKey(c);
  let v: string | null = null;
  try {
    v = key ? localStorage.getItem(key) : null;
  } catch {
    // unreadable: none remembered
  }
  return v === 'learn' || v === 'teach' || v === 'office' ? v : null;
}

/** Called whenever the environment, the signed-in user or the shared flag changes (user null while signed out). */
export function setModeContext(next: ModeContext): void {
  const prev = modeContext;
  if (prev.user === next.user && prev.env === next.env && prev.shared === next.shared) return;
  modeContext = { ...next };
  const kept = rememberedMode(modeContext);
  if (kept && kept !== currentMode()) setMode(kept);
  else if (!kept && next.user) rememberMode(modeContext, currentMode());
}

/** At sign-out nothing is remembered until the shell sets the next context. */
export function resetModeContext(): void {
  modeContext = NO_CONTEXT;
}
onPersonReset(resetModeContext);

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
