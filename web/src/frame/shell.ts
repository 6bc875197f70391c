// The shell page's glue: the person (sign-in state, who-am-I, View as, sign-out) and what the core's menu and the
// child views' keys ask of the page.
import { currentWindow, isWebAddress, listen, refusalNoticeDue, type ViewAsRole } from '../platform';
import { clearPersonKeys, keptKeys, navHooks, navStore, resetPerson, signedOutFields, studioStore, type View } from './kit3';
import { translate } from '../i18n/lang';
import { applyTheme, saveComfort, storeComfort, storedComfort, TEXT_SIZES, type Comfort } from './Looks';
import { currentMode, flash, go, goHomeFresh, setMode } from './nav';
import { createViewAs } from './viewAs';
import { createPreview } from './preview';
import { raisePending } from './pending';
import { wait_for_saves } from './saves';
import { api, claimAnswerCache, errorText, onSignedOutRead, signInFinished, signInInteractively, signInSilently } from './apiCore';
import { anyDirty } from './dirty';
import { followSignedInUser } from './outbox';
import { loadCourseLists } from './courseLists';
import { undo } from './undo';
import { paneTyping } from './core/paneScripts';
import { setSketchSwitchFromMe } from './desk/arrangement';
import { openToolAt, shellFocus, showShell } from './core/shell';
import { signOut as coreSignOut, signOutEverywhere } from './core/signOut';
import { setViewAs } from './core/apiClient';

/**
 * What the screens drawn later (side panel, find palette, lesson room, Easel, Library) lend the frame, so that a
 * menu command or a child view's key reaches them; each stays a no-op until its screen sets it.
 */
export const shellHooks = {
  toggleSide: (): void => {},
  toggleFocus: (): void => {},
  openFind: (): void => {},
  easelUndo: (): boolean => false,
  /** Closes the Library package view in front; false when none is. */
  closePackage: (): boolean => false,
  /** In the lesson room: whether a tool pane is in front, and leaving it for the room. */
  roomToolInFront: (): boolean => false,
  leaveToolForRoom: (): void => {},
  /** Catches a moment from the pane in front of the lesson room. */
  catchFromPane: (_pane: string): void => {},
};

const record = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const text = (v: unknown): string | null => (typeof v === 'string' && v.trim() ? v : null);

// --- View as and the student preview ---

export const viewAs = createViewAs({
  setViewAs,
  logViewAs: (role, on) => api('/v1/viewas/log', { method: 'POST', body: { role, on } }),
  now: () => Date.now(),
  storage: () => (typeof localStorage === 'undefined' ? null : localStorage),
  shared: () => studioStore.get().sharedPC,
  mode: currentMode,
  setMode,
  go,
  say: (key, ms) => flash(translate(key), ms),
  reloadUnits: () => window.dispatchEvent(new Event('kelm-units-me')),
  changed: (role: ViewAsRole | null) => {
    document.documentElement.classList.toggle('view-as', role !== null);
    studioStore.set({ viewAs: role });
  },
});

export const studentPreview = createPreview((slug) => api(`/v1/courses/${encodeURIComponent(slug)}`));

/** "Not in View as", at most once every 800 ms however many calls were refused. */
export function onViewAsRefused(now: number): void {
  if (refusalNoticeDue(now)) flash(translate('va.refused'), 3000);
}

// --- the person ---

function environmentId(): string {
  const env = studioStore.get().state?.environment;
  return typeof env === 'string' ? env : '';
}

/** Reads who is signed in; while no View-as role is on, the record also says whether View as is offered. */
export async function readMe(): Promise<void> {
  const me = record(await api('/v1/me'));
  if (!me) return;
  const myUser = text(me.username) ?? text(me.shownLogin);
  studioStore.set({
    myName: text(me.name),
    myUser,
    staff: me.staff === true,
    examiner: me.examiner === true,
  });
  setSketchSwitchFromMe(me);
  if (myUser) claimAnswerCache(environmentId(), myUser);
  if (!viewAs.role()) await viewAs.setViewAsAllowed(me.admin === true);
}

/**
 * The person's display settings follow them from computer to computer: what the account keeps replaces what is
 * stored here, and an account that keeps none leaves the defaults. A failed read changes nothing.
 */
export async function readComfort(): Promise<void> {
  const answer = record(await api('/v1/comfort'));
  if (!answer) return;
  const saved = record(answer.saved);
  storeComfort(saved ? (saved as Comfort) : null);
  applyTheme();
}

/** The settings are read again when the environment changes while the person stays signed in. */
export function comfortReadDue(before: { signedIn: boolean; environment: string }, now: { signedIn: boolean; environment: string }): boolean {
  return before.signedIn && now.signedIn && before.environment !== now.environment;
}

export function afterSignIn(): void {
  studioStore.set({ signedIn: true, toolsSignedOut: false });
  readMe().catch(() => { /* the person's name is read again at the next start; the page works without it */ });
  readComfort().catch(() => { /* the stored comfort settings stay in force until the next read */ });
  void loadCourseLists();
  followSignedInUser().catch(() => { /* the outbox keeps its items and follows the user at the next sign-in or when back online */ });
}

export function startSignIn(): void {
  navStore.set({ error: '' });
  go({ kind: 'signin' });
  signInInteractively().catch((e: unknown) => {
    if (navStore.get().view.kind === 'signin') go({ kind: 'home' });
    navStore.set({ error: translate('err.signin', { e: errorText(e) }) });
  });
}

/** The core's "auth-changed": a silent refresh only marks the tools; a finished sign-in is shown. */
export function onAuthChanged(payload: unknown): void {
  const p = record(payload) ?? {};
  const signedIn = p.signedIn === true;
  if (p.silent === true) {
    studioStore.set({ toolsSignedOut: !signedIn });
    return;
  }
  signInFinished();
  if (navStore.get().view.kind === 'signin') {
    go({ kind: 'home' });
    showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
  }
  if (signedIn) {
    navStore.set({ error: '' });
    afterSignIn();
  } else {
    navStore.set({ error: translate('err.signin', { e: text(p.error) ?? translate('err.unknownReason') }) });
  }
}

/**
 * A server read found the sign-in ended. With nothing unsaved the page is signed out and goes Home; with unsaved work
 * the screen stays (its work can still be copied), the error line says so and the sidebar offers the sign-in.
 */
export function signInEnded(): void {
  const s = studioStore.get();
  if (!s.signedIn || s.signingOut) return;
  if (anyDirty()) {
    studioStore.set({ toolsSignedOut: true });
    navStore.set({ error: translate('err.signedOutUnsaved') });
    return;
  }
  resetPerson();
  claimAnswerCache(environmentId(), null);
  studioStore.set(signedOutFields());
  goHomeFresh();
}
onSignedOutRead(signInEnded);

function clearSession(removeWork: boolean): void {
  try {
    clearPersonKeys(sessionStorage, removeWork);
  } catch {
    // unreadable session storage has nothing to clear
  }
}

/**
 * Signs the person out. A plain sign-out on a computer that is not shared keeps the person's work on it; a shared
 * computer, or a sign-out everywhere, also takes the display settings and (when asked, or when shared) the work.
 */
export async function signOut(options: { everywhere?: boolean; removeWork?: boolean } = {}): Promise<boolean> {
  const shared = studioStore.get().sharedPC;
  const full = shared || options.everywhere === true;
  const removeWork = shared || options.removeWork === true;
  studioStore.set({ signingOut: true });
  navStore.set({ error: '' });
  await wait_for_saves({ cap: 15_000 });
  if (full) {
    storeComfort(null);
    applyTheme();
  }
  let kept: Record<string, string> = {};
  try {
    kept = keptKeys(localStorage, full ? removeWork : false);
    clearPersonKeys(localStorage, full ? removeWork : false);
  } catch {
    // storage that cannot be read leaves what it could not remove
  }
  if (full) clearSession(true);
  resetPerson();
  claimAnswerCache(environmentId(), null);
  let failed = '';
  try {
    if (full) await signOutEverywhere(removeWork);
    else await coreSignOut();
  } catch (e) {
    failed = translate('err.signout', { e: errorText(e) });
  }
  try {
    for (const [k, v] of Object.entries(kept)) localStorage.setItem(k, v);
  } catch {
    // kept values that cannot be written back are lost with the person's
  }
  if (failed) {
    // The core still holds the sign-in (or some of it): the page must not say otherwise; signing out again retries.
    studioStore.set({ signingOut: false });
    navStore.set({ error: failed });
    return false;
  }
  studioStore.set(signedOutFields());
  goHomeFresh();
  return true;
}

// --- application menu ---

// The core may deliver one menu choice twice, through the menu and through its key equivalent.
let lastMenu = { id: '', at: -Infinity };
export function menuRepeat(id: string, now: number): boolean {
  if (id === lastMenu.id && now - lastMenu.at < 150) return true;
  lastMenu = { id, at: now };
  return false;
}

export function stepTextSize(step: number | null): void {
  const c = storedComfort() ?? {};
  const i = Math.max(0, TEXT_SIZES.indexOf((c.size as (typeof TEXT_SIZES)[number]) ?? 'standard'));
  const next = step === null ? 'standard' : TEXT_SIZES[Math.min(TEXT_SIZES.length - 1, Math.max(0, i + step))]!;
  if (studioStore.get().signedIn) saveComfort({ size: next }).catch(() => { /* the text size is kept on this computer already; the server's copy follows at the next change */ });
  else storeComfort({ ...c, size: next });
}

function editableFocus(): boolean {
  const a = document.activeElement as HTMLElement | null;
  if (!a) return false;
  if (a.isContentEditable) return true;
  if (a instanceof HTMLTextAreaElement) return !a.readOnly && !a.disabled;
  return a instanceof HTMLInputElement && !a.readOnly && !a.disabled && /^(text|search|url|email|tel|password|number|)$/.test(a.type);
}

function closeWindow(): void {
  currentWindow()
    .close()
    .catch(() => window.close());
}

/** The palette opens over the shell page: a package in front is left first, and the palette follows it. */
function findFromMenu(): void {
  shellFocus().catch(() => { /* focus stays where it was; the next click moves it */ });
  if (navStore.get().view.kind === 'pkg' && shellHooks.closePackage()) setTimeout(() => shellHooks.openFind(), 60);
  else shellHooks.openFind();
}

const MENU: Record<string, () => void> = {
  about: () => go({ kind: 'you', page: 'about' }),
  settings: () => go({ kind: 'you', page: 'you' }),
  'new-course': () => go({ kind: 'newcourse', from: '' }),
  find: findFromMenu,
  'sign-in': () => startSignIn(),
  'sign-out': () => {
    go({ kind: 'home' });
    raisePending('kelm-signout-ask');
  },
  close: closeWindow,
  undo: () => {
    if (editableFocus()) document.execCommand('undo');
    else if (!shellHooks.easelUndo()) void undo();
  },
  redo: () => {
    if (editableFocus()) document.execCommand('redo');
  },
  back: () => navHooks.goHist(-1),
  forward: () => navHooks.goHist(1),
  home: () => go({ kind: 'home' }),
  side: () => shellHooks.toggleSide(),
  'text-bigger': () => stepTextSize(1),
  'text-smaller': () => stepTextSize(-1),
  'text-standard': () => stepTextSize(null),
  focus: () => shellHooks.toggleFocus(),
  shortcuts: () => go({ kind: 'you', page: 'keys' }),
  report: () => go({ kind: 'you', page: 'report' }),
};

/** Runs a menu command after the current event has finished; an unknown id does nothing, a failure is ignored. */
export function runMenu(id: string): void {
  const run = MENU[id];
  if (!run) return;
  setTimeout(() => {
    try {
      run();
    } catch {
      // a menu command's failure is ignored
    }
  }, 0);
}

// --- keys pressed while a child view had the focus ---

export type PaneAction =
  | { do: 'back' | 'forward' | 'find' | 'focus' | 'side' | 'home' | 'closePackage' | 'leaveTool' }
  | { do: 'raise'; name: string }
  | { do: 'catch'; pane: string };

export interface PaneWhere {
  view: View;
  /** A tool pane is in front of the lesson room. */
  roomTool: boolean;
}

/** What a key from a child view means here: the same key pressed in the page. */
export function paneKeyAction(key: string, pane: string, where: PaneWhere): PaneAction | null {
  const kind = where.view.kind;
  switch (key) {
    case 'alt-left':
      return { do: 'back' };
    case 'alt-right':
      return { do: 'forward' };
    case 'alt-a':
      return { do: 'raise', name: 'kelm-ask' };
    case 'alt-j':
      return { do: 'raise', name: 'kelm-briefs' };
    case 'esc':
      return kind === 'pkg' ? { do: 'closePackage' } : null;
    case 'alt-k':
    case 'ctrl-k':
      return { do: 'find' };
    case 'alt-up':
      if (kind === 'pkg') return { do: 'closePackage' };
      if (kind === 'tool') return { do: 'home' };
      return kind === 'room' && where.roomTool ? { do: 'leaveTool' } : null;
    case 'f11':
      return { do: 'focus' };
    case 'alt-b':
    case 'alt-backslash':
    case 'alt-s':
      return { do: 'side' };
    case 'alt-e':
      return kind === 'room' && where.roomTool ? { do: 'raise', name: 'kelm-easel' } : null;
    case 'alt-m':
      return kind === 'room' && where.roomTool ? { do: 'raise', name: 'kelm-markup' } : null;
    case 'ctrl-shift-c':
      return kind === 'room' && pane ? { do: 'catch', pane } : null;
    default:
      return null;
  }
}

export async function runPaneKey(payload: unknown): Promise<void> {
  const p = record(payload);
  const key = text(p?.key);
  if (!key) return;
  const pane = text(p?.pane) ?? '';
  const action = paneKeyAction(key, pane, { view: navStore.get().view, roomTool: shellHooks.roomToolInFront() });
  if (!action) return;
  switch (action.do) {
    case 'back':
      return navHooks.goHist(-1);
    case 'forward':
      return navHooks.goHist(1);
    case 'raise':
      window.dispatchEvent(new Event(action.name));
      return;
    case 'find':
      return shellHooks.openFind();
    case 'focus':
      return shellHooks.toggleFocus();
    case 'side':
      return shellHooks.toggleSide();
    case 'home':
      return go({ kind: 'home' });
    case 'closePackage':
      shellHooks.closePackage();
      return;
    case 'leaveTool':
      return shellHooks.leaveToolForRoom();
    case 'catch': {
      // A moment is not caught from a pane the person is typing in.
      // The core names the pane by its view label; pane commands take the room's key ("pane-<env>-<key>").
      const prefix = `pane-${environmentId()}-`;
      const key = action.pane.startsWith(prefix) ? action.pane.slice(prefix.length) : action.pane;
      const typing = await paneTyping(key).catch(() => false);
      if (typing !== true) shellHooks.catchFromPane(action.pane);
      return;
    }
  }
}

/** A tool page asked to open an address in another tool of the studio: [tool id, address]. */
export async function openOutside(payload: unknown): Promise<void> {
  if (!Array.isArray(payload)) return;
  const [toolId, url] = payload as unknown[];
  if (typeof toolId !== 'string' || typeof url !== 'string' || !isWebAddress(url)) return;
  navStore.set({ error: '' });
  try {
    await openToolAt(toolId, url);
    go({ kind: 'tool', id: toolId });
  } catch (e) {
    navStore.set({ error: errorText(e) });
  }
}

/** The tools' web session is checked each time the person becomes signed in, and at each change of environment. */
export function toolsCheckDue(before: { signedIn: boolean; environment: string }, now: { signedIn: boolean; environment: string }): boolean {
  return now.signedIn && (!before.signedIn || before.environment !== now.environment);
}

function watchToolsSession(): () => void {
  const facts = () => ({ signedIn: studioStore.get().signedIn, environment: environmentId() });
  let before = facts();
  return studioStore.subscribe(() => {
    const now = facts();
    const due = toolsCheckDue(before, now);
    const comfortDue = comfortReadDue(before, now);
    before = now;
    if (due) signInSilently();
    if (comfortDue) readComfort().catch(() => { /* the stored settings stay */ });
  });
}

/** Subscribes the shell page to the core's events that its frame answers; gives the unsubscribe function. */
export function listenShell(): () => void {
  const stopToolsWatch = watchToolsSession();
  const offs = [
    listen('menu-cmd', (e) => {
      if (typeof e.payload !== 'string' || menuRepeat(e.payload, performance.now())) return;
      runMenu(e.payload);
    }),
    listen('pane-key', (e) => void runPaneKey(e.payload).catch(() => { /* a pane's key that cannot be run does nothing, as an unknown key would */ })),
    listen('auth-changed', (e) => onAuthChanged(e.payload)),
    listen('open-outside', (e) => void openOutside(e.payload)),
  ];
  const refused = () => onViewAsRefused(Date.now());
  const focused = () => viewAs.checkViewAsExpiry(Date.now());
  window.addEventListener('kelm-viewas-refused', refused);
  window.addEventListener('focus', focused);
  return () => {
    for (const off of offs) off.then((f) => f(), () => { /* a listener that never started has nothing to stop */ });
    stopToolsWatch();
    window.removeEventListener('kelm-viewas-refused', refused);
    window.removeEventListener('focus', focused);
  };
}
