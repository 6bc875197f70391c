// The lock clock of the companion pages: when they were unlocked, since when the studio has been away, and whether
// five minutes away asked for the lock again. It checks who is at the computer; it encrypts nothing.
import { onPersonReset } from './kit3';

export const AWAY_LIMIT = 5 * 60_000;
export const CHECK_EVERY = 30_000;

export interface LockClock {
  unlockedAt: number | null;
  awaySince: number | null;
  relock: boolean;
}

const START: LockClock = { unlockedAt: null, awaySince: null, relock: false };
let clock: LockClock = START;

function set(next: LockClock): void {
  clock = next;
  window.dispatchEvent(new Event('kelm-qovi-clock'));
}

export const lockClock = (): LockClock => clock;

export function checkClock(t = Date.now()): void {
  if (clock.awaySince !== null && !clock.relock && t - clock.awaySince >= AWAY_LIMIT) set({ ...clock, relock: true });
}
export function away(t = Date.now()): void {
  if (clock.awaySince === null) set({ ...clock, awaySince: t });
}
export function back(t = Date.now()): void {
  checkClock(t);
  if (clock.awaySince !== null) set({ ...clock, awaySince: null });
}
export function unlock(t = Date.now()): void {
  set({ unlockedAt: t, awaySince: null, relock: false });
}
export function resetClock(): void {
  set(START);
}
export function isLocked(settingOn: boolean, c: LockClock = clock): boolean {
  return settingOn && (c.unlockedAt === null || c.relock);
}

onPersonReset(resetClock);

/** Feeds the clock from the page's visibility, the window's focus and a 30-second check, for the page's life. */
export function driveClock(onFocus?: (cb: (focused: boolean) => void) => () => void): () => void {
  const onVisible = (e: Event) => {
    const d = (e as CustomEvent<{ visible?: boolean; minimised?: boolean }>).detail;
    const shown = d ? d.visible !== false && !d.minimised : document.visibilityState !== 'hidden';
    if (shown) back();
    else away();
  };
  window.addEventListener('kelm-visible', onVisible);
  const stopFocus = onFocus?.((focused) => (focused ? back() : away()));
  const timer = setInterval(() => checkClock(), CHECK_EVERY);
  return () => {
    window.removeEventListener('kelm-visible', onVisible);
    stopFocus?.();
    clearInterval(timer);
  };
}

const settingKey = (env: string) => `kelm-qovi-lock:${env}`;

export function lockSetting(env: string): boolean {
  try {
    return localStorage.getItem(settingKey(env)) === 'on';
  } catch {
    return false;
  }
}

export function storeLockSetting(env: string, on: boolean): void {
  try {
    localStorage.setItem(settingKey(env), on ? 'on' : 'off');
  } catch {
    // storage that cannot be written is ignored
  }
  window.dispatchEvent(new Event('kelm-qovi-lock'));
}
