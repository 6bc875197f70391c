// The moments sent from a lesson: what the person wrote from the room's bar to other people, at the lecture's time,
// kept on this computer so the lecture thread can show them where they happened. Last 40 kept per lesson.
import { useEffect, useState } from 'react';
import { readKey, writeKey } from './storage';

export interface SentMoment {
  id: string;
  t: number;
  at: number;
  to: string;
  name: string;
}

export const SENT_MAX = 40;
const SENT_EVENT = 'kelm-room-sent';

export const sentKey = (environment: string, user: string, slug: string, lesson: string) => `kelm-room-sent:${environment}:${user}:${slug}:${lesson}`;

/** The kept list as read back: entries that are not sent moments are left out. */
export function readSent(text: string | null): SentMoment[] {
  let raw: unknown;
  try {
    raw = JSON.parse(text ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(raw)) return [];
  const out: SentMoment[] = [];
  for (const r of raw as Record<string, unknown>[]) {
    if (!r || typeof r.id !== 'string' || typeof r.t !== 'number' || !Number.isFinite(r.t) || r.t < 0 || typeof r.at !== 'number') continue;
    out.push({ id: r.id.slice(0, 60), t: r.t, at: r.at, to: String(r.to ?? '').slice(0, 20), name: String(r.name ?? '').slice(0, 120) });
  }
  return out;
}

/** The list with one more sent moment, its texts cut to their lengths, the last 40 kept. */
export function withSent(list: readonly SentMoment[], m: SentMoment): SentMoment[] {
  const one = { id: m.id.slice(0, 60), t: Math.max(0, m.t), at: m.at, to: m.to.slice(0, 20), name: m.name.slice(0, 120) };
  return [...list, one].slice(-SENT_MAX);
}

export function keepSent(key: string, m: SentMoment): void {
  writeKey(key, JSON.stringify(withSent(readSent(readKey(key)), m)));
  window.dispatchEvent(new CustomEvent(SENT_EVENT, { detail: key }));
}

/** The sent moments of a lesson, following what is kept; nothing on a shared computer (no key). */
export function useSentMoments(key: string | null): SentMoment[] {
  const [list, setList] = useState<SentMoment[]>(() => (key ? readSent(readKey(key)) : []));
  useEffect(() => {
    if (!key) return setList([]);
    setList(readSent(readKey(key)));
    const on = (e: Event) => (e as CustomEvent).detail === key && setList(readSent(readKey(key)));
    window.addEventListener(SENT_EVENT, on);
    return () => window.removeEventListener(SENT_EVENT, on);
  }, [key]);
  return list;
}
