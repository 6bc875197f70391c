// What the room reports to the desktop's media controls while its lecture player plays a lesson, and the media keys
// that come back.
import { useEffect, useRef } from 'react';
import { isMac, listen } from '../../platform';
import { lessonAddress } from '../../frame/siteAddress';
import { mediaState } from '../../frame/core/media';

export interface MediaNow {
  title: string;
  course: string;
  playing: boolean;
  next: boolean;
  previous: boolean;
}

export type MediaKey = 'play' | 'pause' | 'next' | 'previous';

/** The lessons before and after the current one in the course's order. */
export function neighbours<T extends { url: string }>(lessons: T[], current: string): { previous: T | null; next: T | null } {
  const at = lessons.findIndex((l) => lessonAddress(l.url) === lessonAddress(current));
  if (at < 0) return { previous: null, next: null };
  return { previous: lessons[at - 1] ?? null, next: lessons[at + 1] ?? null };
}

/** The room's move for a media key; none for a key it does not know or a lesson that is not there. */
export function mediaKeyAction(key: unknown, now: Pick<MediaNow, 'next' | 'previous'>): MediaKey | null {
  if (key === 'play' || key === 'pause') return key;
  if (key === 'next' || key === 'previous') return now[key] ? key : null;
  return null;
}

export interface MediaReporter<T> {
  /** The room's lecture player is in use and ready. */
  ready: boolean;
  title: string;
  course: string;
  playing: boolean;
  lessons: T[];
  current: string;
  play: () => void;
  pause: () => void;
  open: (lesson: T) => void;
}

const report = (now: MediaNow | null) => void mediaState(now).catch(() => { /* the desktop's media controls only mirror the player; the next report corrects them */ });

/** Keeps the desktop's media controls told while a lesson is in the player, and answers their keys. */
export function useMediaReporter<T extends { url: string }>(r: MediaReporter<T>): void {
  const near = neighbours(r.lessons, r.current);
  const active = !isMac && r.ready && r.title !== '';
  const now: MediaNow = { title: r.title, course: r.course, playing: r.playing, next: !!near.next, previous: !!near.previous };
  const latest = useRef({ r, near, now });
  latest.current = { r, near, now };

  useEffect(() => {
    if (!active) return;
    const off = listen('media-key', (e) => {
      const { r: room, near: n, now: at } = latest.current;
      const action = mediaKeyAction(e.payload, at);
      if (action === 'play') room.play();
      else if (action === 'pause') room.pause();
      else if (action === 'next' && n.next) room.open(n.next);
      else if (action === 'previous' && n.previous) room.open(n.previous);
    });
    return () => {
      void off.then((f) => f(), () => { /* a listener that never started has nothing to stop */ });
      report(null);
    };
  }, [active]);

  const { title, course, playing, next, previous } = now;
  useEffect(() => {
    if (active) report({ title, course, playing, next, previous });
  }, [active, title, course, playing, next, previous]);
}
