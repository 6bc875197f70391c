// The activity of a course as a screen holds it: the cache read and polled, and the clock of a live activity.
import { useCallback, useEffect, useState } from 'react';
import { activities, pollWhileVisible } from './api';
import { isOpen, type Cached } from './rules';

export const LIVE_POLL_MS = 3_000;
export const QUIET_POLL_MS = 12_000;

/** The activity of a course as the cache keeps it, read at once and polled: 3 s while a live one runs, else 12 s. */
export function useActivity(slug: string): { cached: Cached | null; reread: () => void } {
  const [cached, setCached] = useState<Cached | null>(() => activities.get(slug));
  useEffect(() => {
    const on = (e: Event) => (e as CustomEvent).detail === slug && setCached(activities.get(slug));
    window.addEventListener('kelm-activity', on);
    const stop = pollWhileVisible(
      () => activities.read(slug, true),
      () => {
        const c = activities.get(slug);
        const a = c?.answer.activity;
        return a && a.mode === 'live' && isOpen(a, Date.now(), c.skew) ? LIVE_POLL_MS : QUIET_POLL_MS;
      },
    );
    return () => {
      window.removeEventListener('kelm-activity', on);
      stop();
    };
  }, [slug]);
  const reread = useCallback(() => activities.read(slug, true), [slug]);
  return { cached, reread };
}

/** The clock, redrawn every second while `on`. */
export function useSecondClock(on: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!on) return;
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [on]);
  return on ? now : Date.now();
}

