// The teaching area's data: the taught courses (with the server's terms), the desk of dated things, the pulse of
// each taught course, and a clock that moves on every half minute.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { api } from '../../frame/apiCore';
import { loadHome, useClock as useDeskClock } from '../HomeDesk';
import { PULSE_EVENT, pulse } from './pulse';
import { placeByDates, setServerTerms, todayKey, type TermCourse } from './terms';
import { taughtCourses } from './today';
import type { Desk } from './frontRoom';

export const TICK_MS = 30_000;

export interface Loaded<T> {
  value: T | null;
  failed: boolean;
}

/** The person's course list: taught courses only; the server's terms are taken from the same answer. */
export async function loadTaught(): Promise<TermCourse[]> {
  const reply = await api<{ courses?: unknown; terms?: unknown }>('/v1/courses');
  setServerTerms(reply?.terms);
  const list = Array.isArray(reply?.courses) ? (reply.courses as TermCourse[]).filter((c) => c && typeof c.slug === 'string') : [];
  const taught = taughtCourses(list);
  await placeByDates(taught, todayKey());
  return taught;
}

export function useLoaded<T>(load: () => Promise<T>, deps: unknown[] = []): Loaded<T> & { reload: () => void } {
  const [state, setState] = useState<Loaded<T>>({ value: null, failed: false });
  const [n, setN] = useState(0);
  useEffect(() => {
    let live = true;
    load().then(
      (value) => live && setState({ value, failed: false }),
      () => live && setState((s) => ({ value: s.value, failed: true })),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [n, ...deps]);
  return { ...state, reload: () => setN((x) => x + 1) };
}

export const useTaught = () => useLoaded(loadTaught);

/** The desk of the coming fortnight, from the Home desk's loader. */
export const useDesk = (): Loaded<Desk> => {
  const l = useLoaded(async () => {
    const home = await loadHome(undefined, 14);
    if (!home) throw new Error('desk');
    return home as unknown as Desk;
  });
  return l;
};

/** The time now, moved on every half minute. */
export function useClock(): Date {
  return useDeskClock(TICK_MS);
}

let pulseVersion = 0;
const subscribePulse = (fn: () => void) => {
  const on = () => {
    pulseVersion++;
    fn();
  };
  window.addEventListener(PULSE_EVENT, on);
  return () => window.removeEventListener(PULSE_EVENT, on);
};

/** Watches the live state and what waits for each course while the screen is shown; re-renders on fresh data. */
export function usePulse(slugs: readonly string[]): number {
  const key = slugs.join(',');
  useEffect(() => {
    const off = key ? key.split(',').flatMap((s) => [pulse.watch(s, 'live'), pulse.watch(s, 'waiting')]) : [];
    return () => off.forEach((f) => f());
  }, [key]);
  return useSyncExternalStore(subscribePulse, () => pulseVersion);
}
