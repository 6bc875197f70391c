// The update offer every banner of the page shares: the last answer, when it was asked, and whether the person
// put it off for the rest of the page's life.
import { checkUpdate } from '../../frame/core/updates';

export interface UpdateOffer {
  version: string;
  notes?: string | null;
}

export const SIX_HOURS = 21_600_000;
// A timer that fires a moment early must still check, so the timer's limit is one second under the period.
const TIMER_LIMIT = SIX_HOURS - 1000;

const shared = {
  answer: null as UpdateOffer | null,
  lastCheck: 0,
  dismissed: false,
  listeners: new Set<() => void>(),
};

export function resetUpdatesForTest(): void {
  shared.answer = null;
  shared.lastCheck = 0;
  shared.dismissed = false;
  shared.listeners.clear();
}

export function lastOffer(): UpdateOffer | null {
  return shared.dismissed ? null : shared.answer;
}

function tell(): void {
  for (const l of [...shared.listeners]) l();
}

export async function bannerCheck(now = Date.now()): Promise<void> {
  shared.lastCheck = now;
  try {
    const answer = await checkUpdate<UpdateOffer>();
    shared.answer = answer && typeof answer.version === 'string' ? answer : null;
    tell();
  } catch {
    // a failed check is silent; the last answer stands
  }
}

export function dismissUpdates(): void {
  shared.dismissed = true;
  tell();
}

export function subscribeUpdates(listener: () => void): () => void {
  shared.listeners.add(listener);
  return () => shared.listeners.delete(listener);
}

function pageVisible(): boolean {
  return typeof document === 'undefined' || document.visibilityState !== 'hidden';
}

/** Runs `task` every `period` while the page is visible, and at once whenever it becomes visible again. */
export function everyWhileVisible(period: number, task: () => void): () => void {
  let timer: ReturnType<typeof setInterval> | null = null;
  const start = () => {
    if (timer === null) timer = setInterval(task, period);
  };
  const stop = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  const onChange = () => {
    if (pageVisible()) {
      stop();
      task();
      start();
    } else stop();
  };
  if (pageVisible()) start();
  document.addEventListener('visibilitychange', onChange);
  return () => {
    stop();
    document.removeEventListener('visibilitychange', onChange);
  };
}

/** A banner joins the page's checks: at once when the last is over six hours old, then on the visible timer. */
export function joinChecks(listener: () => void): () => void {
  const off = subscribeUpdates(listener);
  if (Date.now() - shared.lastCheck > SIX_HOURS) void bannerCheck();
  const stop = everyWhileVisible(SIX_HOURS, () => {
    if (Date.now() - shared.lastCheck >= TIMER_LIMIT) void bannerCheck();
  });
  return () => {
    off();
    stop();
  };
}
