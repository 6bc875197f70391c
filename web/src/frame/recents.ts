// The places a person went to last (courses, lessons, briefs, threads, classes), newest first, kept per person on
// their own computer only.
import type { View } from './kit3';

export const RECENTS_MAX = 6;
export const RECENT_KINDS = ['course', 'lesson', 'brief', 'thread', 'class'] as const;
export type RecentKind = (typeof RECENT_KINDS)[number];

/**
 * One place. Only what draws its title in the studio's language of the moment is kept: the place's own name as
 * the course server or the page gave it (a lesson's or course's title), never a drawn catalogue text, and the view,
 * from which the rest is drawn again.
 */
export interface Recent {
  kind: RecentKind;
  id: string;
  name?: string;
  view: View;
}

export const recentsKey = (user: string) => `kelm-recents:${user}`;

const isAddress = (text: string) => /^[a-z][a-z0-9+.-]*:\/\//i.test(text.trim());

/**
 * An entry as kept, in this form or the older one that kept the drawn title: a lesson's older title is its own
 * name (the lesson page's title); any other older title may be a catalogue text in the language of the day it was
 * kept ("Inbox", "Course"), so it is dropped and the title is drawn again from the view. A lesson kept under its
 * address, before its title was known, is kept without a name, so its course names it.
 */
function readRecent(v: unknown): Recent | null {
  const r = v as { kind?: unknown; id?: unknown; name?: unknown; title?: unknown; view?: unknown } | null;
  if (!r || typeof r !== 'object' || !(RECENT_KINDS as readonly unknown[]).includes(r.kind) || typeof r.id !== 'string') return null;
  const view = r.view as View | null;
  if (!view || typeof view !== 'object' || typeof view.kind !== 'string') return null;
  const kind = r.kind as RecentKind;
  const name = typeof r.name === 'string' ? r.name : kind === 'lesson' && typeof r.title === 'string' ? r.title : '';
  const named = name.trim() !== '' && !(kind === 'lesson' && isAddress(name));
  return named ? { kind, id: r.id, name, view } : { kind, id: r.id, view };
}

export function readRecents(storage: Pick<Storage, 'getItem'> | null, user: string | null, shared: boolean): Recent[] {
  if (!user || shared) return [];
  try {
    const list = JSON.parse(storage?.getItem(recentsKey(user)) ?? '[]') as unknown;
    return Array.isArray(list) ? list.map(readRecent).filter((r): r is Recent => r !== null).slice(0, RECENTS_MAX) : [];
  } catch {
    return [];
  }
}

/** The list with this place first; one entry per place; a changed title (a lesson renamed) follows. */
export function withRecent(list: Recent[], entry: Recent): Recent[] {
  return [entry, ...list.filter((r) => !(r.kind === entry.kind && r.id === entry.id))].slice(0, RECENTS_MAX);
}

/** Follows a place's new name without moving it in the list. */
export function retitled(list: Recent[], kind: RecentKind, id: string, name: string): Recent[] {
  return list.map((r) => (r.kind === kind && r.id === id ? { ...r, name } : r));
}

/**
 * The title to draw: a place's name as the studio knows it now (a renamed course follows), else the name kept with
 * it, else the view's label in the studio's language. A lesson is named by its own title, not its course's; until
 * its title is known, by its course's (the room it opens), never by its address.
 */
export function recentTitle(r: Recent, nameOf: (view: View) => string | undefined, labelOf: (view: View) => string): string {
  if (r.kind === 'lesson') return r.name || nameOf(r.view) || labelOf(r.view);
  return nameOf(r.view) || r.name || labelOf(r.view);
}

export function storeRecents(storage: Pick<Storage, 'setItem'> | null, user: string | null, shared: boolean, list: Recent[]): void {
  if (!user || shared) return;
  try {
    storage?.setItem(recentsKey(user), JSON.stringify(list.slice(0, RECENTS_MAX)));
  } catch {
    // recents are a convenience; a full storage drops them
  }
}
