// The desk's subscriptions: the calendar's range, the host's clock and its desk record.
import { useEffect, useState } from 'react';
import { DESK_CHANGED, loadHome, loadRange, type ComingItem, type HomeRecord } from './desk';

export type RangeState = { loading: true; items: ComingItem[] | null } | { loading: false; items: ComingItem[] | null };

/** A range's items: loading first, then the list (null on failure); a desk change reloads it, keeping the old list. */
export function useRange(start: string, days: number): RangeState {
  const [state, setState] = useState<RangeState & { key: string }>({ loading: true, items: null, key: '' });
  const key = `${start}/${days}`;
  useEffect(() => {
    let live = true;
    const run = () =>
      void loadRange(start, days).then((items) => {
        if (live) setState({ loading: false, items, key });
      });
    setState((s) => (s.key === key ? s : { loading: true, items: null, key }));
    run();
    window.addEventListener(DESK_CHANGED, run);
    return () => {
      live = false;
      window.removeEventListener(DESK_CHANGED, run);
    };
  }, [start, days, key]);
  return state.key === key ? state : { loading: true, items: null };
}

/** The current time, renewed every interval. */
export function useClock(every = 60_000): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), every);
    return () => clearInterval(t);
  }, [every]);
  return now;
}

export const REFRESH_MS = 120_000;

/** The desk record: read at once, on every desk change, every 120 s while visible and on becoming visible; a
 * failed refresh keeps the last record. */
export function useDeskRecord(signedIn: boolean): HomeRecord | null {
  const [record, setRecord] = useState<HomeRecord | null>(null);
  useEffect(() => {
    if (!signedIn) return;
    let live = true;
    const refresh = () =>
      void loadHome().then((r) => {
        if (live && r) setRecord(r);
      });
    refresh();
    const timer = setInterval(() => {
      if (document.visibilityState !== 'hidden') refresh();
    }, REFRESH_MS);
    const visible = () => document.visibilityState === 'visible' && refresh();
    window.addEventListener(DESK_CHANGED, refresh);
    document.addEventListener('visibilitychange', visible);
    return () => {
      live = false;
      clearInterval(timer);
      window.removeEventListener(DESK_CHANGED, refresh);
      document.removeEventListener('visibilitychange', visible);
    };
  }, [signedIn]);
  return record;
}
