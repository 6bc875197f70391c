// The saves that work screens have under way: kept in order per thing, and waited for (with a cap) before the studio
// closes a window, signs out, installs an update or answers the watchdog.
import { easelSave } from './core/easel';
import { ideasSave } from './core/ideas';

const pending = new Set<Promise<unknown>>();
const queues = new Map<string, Promise<unknown>>();

/** Tracks a save until it settles, whether it succeeds or fails; answers the same promise. */
export function track_save<T>(save: Promise<T>): Promise<T> {
  pending.add(save);
  const settled = () => pending.delete(save);
  save.then(settled, settled);
  return save;
}

/** Runs the action once the previous save under the same key has settled (a failed one too). */
export function queue_save<T>(key: string, action: () => Promise<T>): Promise<T> {
  const before = queues.get(key) ?? Promise.resolve();
  const after = () => action();
  const save = before.then(after, after);
  queues.set(key, save);
  const drop = () => {
    if (queues.get(key) === save) queues.delete(key);
  };
  save.then(drop, drop);
  return track_save(save);
}

export function save_easel(user: string, room: string, json: unknown): Promise<unknown> {
  return queue_save(`easel:${user}:${room}`, () => easelSave(user, room, json));
}

export function save_ideas(user: string, room: string, json: unknown): Promise<unknown> {
  return queue_save(`ideas:${user}:${room}`, () => ideasSave(user, room, json));
}

let slow = false;
const slowListeners = new Set<(slow: boolean) => void>();

function setSlow(flag: boolean): void {
  if (flag === slow) return;
  slow = flag;
  for (const l of [...slowListeners]) l(flag);
}

export function saving_is_slow(): boolean {
  return slow;
}

export function on_slow_change(listener: (slow: boolean) => void): () => void {
  slowListeners.add(listener);
  return () => slowListeners.delete(listener);
}

/** Every editor of the page saves what it holds on this event. */
export function ask_to_save_now(): void {
  window.dispatchEvent(new Event('kelm-before-close'));
}

export interface WaitOptions {
  cap?: number;
  slowAfter?: number;
  ask?: () => void;
}

/**
 * Asks the editors to save, then waits until every tracked save has settled (saves started meanwhile too) or `cap`
 * ms have passed. Never rejects; a wait cut at the cap leaves the saves running.
 */
export async function wait_for_saves(options: WaitOptions = {}): Promise<{ done: boolean; waited: number }> {
  const { cap = 15_000, slowAfter = 600, ask = ask_to_save_now } = options;
  const start = Date.now();
  ask();
  let capped = false;
  let capTimer: ReturnType<typeof setTimeout> | undefined;
  const capReached = new Promise<void>((resolve) => {
    capTimer = setTimeout(() => {
      capped = true;
      resolve();
    }, cap);
  });
  const slowTimer = setTimeout(() => setSlow(true), slowAfter);
  let done = true;
  try {
    while (pending.size > 0) {
      await Promise.race([Promise.allSettled([...pending]), capReached]);
      if (capped) {
        done = false;
        break;
      }
    }
  } finally {
    clearTimeout(slowTimer);
    clearTimeout(capTimer);
    setSlow(false);
  }
  return { done, waited: Date.now() - start };
}

// The names the work screens use for the tracker.
export const trackSave = track_save;
export const chainSave = queue_save;
export const saveEasel = save_easel;
export const saveIdeas = save_ideas;

/** Waits for the saves under way (see `wait_for_saves`); `cap` and `slowAfter` in ms. */
export function flushSaves(cap = 15_000, slowAfter = 600): Promise<{ done: boolean; waited: number }> {
  return wait_for_saves({ cap, slowAfter });
}
