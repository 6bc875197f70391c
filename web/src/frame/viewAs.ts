// The View-as controller of the shell page: starts and ends the preview, keeps its 8 hours, and says so.
// The rules that refuse or answer the calls live in the platform's guard; this only switches it.
import { coreViewAs, isViewAsRole, readStoredViewAs, setCoreViewAs, VIEW_AS_KEY, VIEW_AS_LIFETIME, VIEW_AS_ROLES, viewAsExpired, type ViewAsRole } from '../platform';
import { modeHome, onPersonReset, type View } from './kit3';
import type { Mode } from './nav';

export type EndReason = 'back' | 'expired' | 'signout';

export interface ViewAsDeps {
  /** The core's copy of the role (the client's `setViewAs`). */
  setViewAs(role: ViewAsRole | null): Promise<unknown>;
  /** Records on the course server that View as started or ended (through the page's `api()`). */
  logViewAs(role: ViewAsRole, on: boolean): Promise<unknown>;
  now(): number;
  storage(): Storage | null;
  shared(): boolean;
  mode(): Mode;
  setMode(mode: Mode): void;
  go(view: View): void;
  /** Shows a passing notice: the catalogue key and how long. */
  say(key: string, ms: number): void;
  /** Asks for the person's unit memberships again: they differ between the sample unit and the real ones. */
  reloadUnits(): void;
  /** Called after every change, with the role on (or null). */
  changed(role: ViewAsRole | null): void;
}

export interface ViewAsController {
  startViewAs(role: string, start?: number): Promise<boolean>;
  endViewAs(reason: EndReason): void;
  setViewAsAllowed(allowed: boolean): Promise<void>;
  checkViewAsExpiry(now: number): void;
  allowed(): boolean;
  role(): ViewAsRole | null;
  subscribe(fn: () => void): () => void;
  /** Stops taking part in the person reset (a page has one controller; tests make several). */
  dispose(): void;
}

const MODE_OF: Record<ViewAsRole, Mode> = { student: 'learn', faculty: 'teach', hod: 'office', office: 'office' };
export { VIEW_AS_ROLES };

export function createViewAs(deps: ViewAsDeps): ViewAsController {
  let allowed = false;
  let startedAt: number | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let modeBefore: Mode | null = null;
  const subscribers = new Set<() => void>();

  const roleOn = (): ViewAsRole | null => {
    const r = coreViewAs();
    return isViewAsRole(r) ? r : null;
  };
  const store = (f: (s: Storage) => void) => {
    try {
      const s = deps.storage();
      if (s) f(s);
    } catch {
      // storage failures are ignored
    }
  };
  const forgetStored = () => store((s) => s.removeItem(VIEW_AS_KEY));
  const quietly = (p: Promise<unknown>) => void p.catch(() => { /* the log of View as and the core's copy of the role are records only; the page's role stands */ });
  const log = (role: ViewAsRole, on: boolean) => deps.logViewAs(role, on);
  const notify = () => {
    deps.changed(roleOn());
    for (const fn of [...subscribers]) {
      try {
        fn();
      } catch {
        // one subscriber's failure must not hide the change from the others
      }
    }
  };
  const stopTimer = () => {
    clearTimeout(timer);
    timer = undefined;
  };
  const restoreMode = () => {
    deps.setMode(modeBefore ?? 'learn');
    modeBefore = null;
  };

  async function startViewAs(role: string, start: number = deps.now()): Promise<boolean> {
    if (!allowed || !isViewAsRole(role)) return false;
    if (roleOn() === role) return true;
    const previous = roleOn();
    if (previous) {
      setCoreViewAs('');
      quietly(deps.setViewAs(null));
    } else modeBefore = deps.mode();

    try {
      await log(role, true);
    } catch {
      if (previous) quietly(log(previous, false));
      stopTimer();
      startedAt = null;
      forgetStored();
      restoreMode();
      notify();
      deps.say('va.cantLog', 6000);
      return false;
    }
    try {
      await deps.setViewAs(role);
    } catch {
      quietly(log(role, false));
      stopTimer();
      startedAt = null;
      forgetStored();
      restoreMode();
      notify();
      return false;
    }

    setCoreViewAs(role);
    startedAt = start;
    if (deps.shared()) forgetStored();
    else store((s) => s.setItem(VIEW_AS_KEY, JSON.stringify({ role, at: start })));
    stopTimer();
    timer = setTimeout(() => {
      if (roleOn()) endViewAs('expired');
    }, Math.max(0, start + VIEW_AS_LIFETIME - deps.now()));
    const mode = MODE_OF[role];
    deps.setMode(mode);
    deps.go(modeHome(mode === 'teach', mode === 'office'));
    notify();
    deps.reloadUnits();
    return true;
  }

  function endViewAs(reason: EndReason): void {
    stopTimer();
    forgetStored();
    const role = roleOn();
    if (!role) return;
    setCoreViewAs('');
    quietly(deps.setViewAs(null));
    startedAt = null;
    if (reason === 'signout') {
      modeBefore = null;
      notify();
      return;
    }
    restoreMode();
    deps.go({ kind: 'you', page: 'you' });
    notify();
    deps.reloadUnits();
    quietly(log(role, false));
    if (reason === 'expired') deps.say('va.ended', 6000);
  }

  async function setViewAsAllowed(flag: boolean): Promise<void> {
    allowed = flag;
    if (!flag) {
      forgetStored();
      if (roleOn()) endViewAs('back');
      notify();
      return;
    }
    if (!deps.shared()) {
      let text: string | null = null;
      store((s) => (text = s.getItem(VIEW_AS_KEY)));
      const record = readStoredViewAs(text, deps.now());
      if (record && !roleOn()) await startViewAs(record.role, record.at);
      else if (text !== null && !record) forgetStored();
    }
    notify();
  }

  function checkViewAsExpiry(now: number): void {
    if (roleOn() && startedAt !== null && viewAsExpired(startedAt, now)) endViewAs('expired');
  }

  const unregister = onPersonReset(() => {
    allowed = false;
    startedAt = null;
    modeBefore = null;
    stopTimer();
    endViewAs('signout');
  });

  return {
    startViewAs,
    endViewAs,
    setViewAsAllowed,
    checkViewAsExpiry,
    allowed: () => allowed,
    role: roleOn,
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
    dispose: unregister,
  };
}
