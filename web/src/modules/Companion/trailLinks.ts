// What a decision can be linked to, as the brief page hands it to the trail: the brief's takes and moments, the notes
// on the person's work and the course's readings; and a note on the work turned into the add form's prompt.
import { useEffect, useState } from 'react';
import { api } from '../../frame/apiCore';
import type { LinkCandidate } from './TrailPages';

export const KEY_MAX = 200;
export const LABEL_MAX = 160;
export const PROMPT_LABEL_MAX = 120;
/** Readings come from the first lessons of the outline only. */
export const READING_LESSONS = 40;

const cut = (s: string, n: number) => [...s.replace(/\s+/g, ' ').trim()].slice(0, n).join('');
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.map(rec) : []);
const str = (v: unknown) => (typeof v === 'string' ? v : '');

/** A take of the brief (an Easel save, a pin or a kept moment) as the page shows it. */
export interface TakeLike {
  key: string;
  kind: 'easel' | 'pin' | 'moment';
  title: string;
}

/** A note on the person's work: the take it names, if any, its text and its time. */
export interface NoteLike {
  key?: string;
  text: string;
  at: number;
}

/** A note's own key: the take it names (or the brief) and its time, so two notes on one take stay apart. */
export const noteKey = (n: NoteLike) => cut(`${n.key ?? 'brief'}@${n.at}`, KEY_MAX);

/** The add form opened from a note: the note is the decision's prompt, labelled by its first 120 characters. */
export function noteStart(n: NoteLike): { page: 'add'; prompt: { key: string; label: string } } {
  return { page: 'add', prompt: { key: noteKey(n), label: cut(n.text, PROMPT_LABEL_MAX) } };
}

/** The takes (moments as moments) and the notes as link candidates. */
export function workLinks(takes: readonly TakeLike[], notes: readonly NoteLike[]): { takes: LinkCandidate[]; notes: LinkCandidate[] } {
  return {
    takes: takes.map((t) => ({ kind: t.kind === 'moment' ? 'moment' : 'take', key: cut(t.key, KEY_MAX), label: cut(t.title, LABEL_MAX) })),
    notes: notes.map((n) => ({ kind: 'note', key: noteKey(n), label: cut(n.text, LABEL_MAX) })),
  };
}

/**
 * The course's readings from its outline: the first 40 lessons in section and lesson order, each reading with a web
 * address, keyed "r-" and the address (cut to 200 characters), labelled by its title or else its address; an
 * address named twice is offered once.
 */
export function outlineReadings(outline: unknown): LinkCandidate[] {
  const byOrder = (a: Record<string, unknown>, b: Record<string, unknown>) => Number(a.order ?? 0) - Number(b.order ?? 0);
  const lessons = [...list(rec(outline).outline)].sort(byOrder).flatMap((s) => [...list(s.lessons)].sort(byOrder)).slice(0, READING_LESSONS);
  const seen = new Set<string>();
  const out: LinkCandidate[] = [];
  for (const l of lessons)
    for (const r of list(l.readings)) {
      const url = str(r.url).trim();
      if (!/^https?:\/\//i.test(url)) continue;
      const key = cut(`r-${url}`, KEY_MAX);
      if (seen.has(key)) continue;
      seen.add(key);
      out.push({ kind: 'reading', key, label: cut(str(r.title) || url, LABEL_MAX) });
    }
  return out;
}

/** The course's readings, read once per course; none while loading or when the outline cannot be read. */
export function useCourseReadings(course: string, read: (path: string) => Promise<unknown> = (p) => api(p)): LinkCandidate[] {
  const [readings, setReadings] = useState<{ course: string; list: LinkCandidate[] }>({ course: '', list: [] });
  useEffect(() => {
    let live = true;
    read(`/v1/courses/${encodeURIComponent(course)}/outline`).then(
      (o) => live && setReadings({ course, list: outlineReadings(o) }),
      () => { /* the trail then offers no readings to link; the decisions stand without them */ },
    );
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [course]);
  return readings.course === course ? readings.list : [];
}
