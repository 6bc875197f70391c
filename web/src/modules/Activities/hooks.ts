// The activity of a course as a screen holds it: the cache read and polled, and the clock of a live activity.
import { useCallback, useEffect, useState } from 'react';
import { api } from '../../frame/apiCore';
import { onPersonReset } from '../../frame/kit3';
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


// The play switch: activities are shown only while it is on. It follows the `play` flag of the person's /v1/me
// answer and is off until that says true; "kelm-play" tells the page when it changes.
let play = false;
let asked: Promise<void> | null = null;

export function readPlay(me: () => Promise<unknown> = () => api('/v1/me')): Promise<void> {
  asked ??= me().then(
    (r) => {
      const on = !!r && typeof r === 'object' && (r as { play?: unknown }).play === true;
      if (on !== play) {
        play = on;
        window.dispatchEvent(new CustomEvent('kelm-play', { detail: on }));
      }
    },
    () => {
      asked = null;
    },
  );
  return asked;
}

/** Forgets the switch (a new person, or a test). */
export function resetPlay(): void {
  play = false;
  asked = null;
}
onPersonReset(resetPlay);

export function usePlay(): boolean {
  const [on, setOn] = useState(play);
  useEffect(() => {
    const changed = () => setOn(play);
    window.addEventListener('kelm-play', changed);
    void readPlay().then(changed);
    return () => window.removeEventListener('kelm-play', changed);
  }, []);
  return on;
}
