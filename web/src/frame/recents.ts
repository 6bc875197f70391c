// The places a person went to last (courses, lessons, briefs, threads, classes), newest first, kept per person on
// their own computer only.
import type { View } from './kit3';

export const RECENTS_MAX = 6;
export const RECENT_KINDS = ['course', 'lesson', 'brief', 'thread', 'class'] as const;
export type RecentKind = (typeof RECENT_KINDS)[number];

export interface Recent {
  kind: RecentKind;
  id: string;
  title: string;
  view: View;
}

export const recentsKey = (user: string) => `kelm-recents:${user}`;

function isRecent(v: unknown): v is Recent {
  const r = v as Recent | null;
  return (
    !!r &&
    typeof r === 'object' &&
    (RECENT_KINDS as readonly string[]).includes(r.kind) &&
    typeof r.id === 'string' &&
    typeof r.title === 'string' &&
    !!r.view &&
    typeof r.view === 'object' &&
    typeof r.view.kind === 'string'
  );
}

export function readRecents(storage: Pick<Storage, 'getItem'> | null, user: string | null, shared: boolean): Recent[] {
  if (!user || shared) return [];
  try {
    const list = JSON.parse(storage?.getItem(recentsKey(user)) ?? '[]') as unknown;
    return Array.isArray(list) ? list.filter(isRecent).slice(0, RECENTS_MAX) : [];
  } catch {
    return [];
  }
}

/** The list with this place first; one entry per place; a changed title (a lesson renamed) follows. */
export function withRecent(list: Recent[], entry: Recent): Recent[] {
  return [entry, ...list.filter((r) => !(r.kind === entry.kind && r.id === entry.id))].slice(0, RECENTS_MAX);
}

/** Follows a place's new title without moving it in the list. */
export function retitled(list: Recent[], kind: RecentKind, id: string, title: string): Recent[] {
  return list.map((r) => (r.kind === kind && r.id === id ? { ...r, title } : r));
}

export function storeRecents(storage: Pick<Storage, 'setItem'> | null, user: string | null, shared: boolean, list: Recent[]): void {
  if (!user || shared) return;
  try {
    storage?.setItem(recentsKey(user), JSON.stringify(list.slice(0, RECENTS_MAX)));
  } catch {
    // recents are a convenience; a full storage drops them
  }
}
