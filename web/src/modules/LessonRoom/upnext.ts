// The person's Up next list of a course: what plays next, kept in the page's storage, never started by itself.
import { lessonAddress } from '../../frame/siteAddress';

export interface UpNextEntry {
  url: string;
  title: string;
  [field: string]: unknown;
}

export const UP_NEXT_MAX = 40;

export const upNextKey = (user: string, slug: string) => `kelm-upnext:${user}:${slug}`;

export function readUpNext(storage: Storage | null, user: string, slug: string): UpNextEntry[] {
  try {
    const v = JSON.parse(storage?.getItem(upNextKey(user, slug)) ?? '[]') as unknown;
    if (!Array.isArray(v)) return [];
    return v.filter((e): e is UpNextEntry => !!e && typeof e === 'object' && typeof (e as UpNextEntry).url === 'string').slice(0, UP_NEXT_MAX);
  } catch {
    return [];
  }
}

export function writeUpNext(storage: Storage | null, user: string, slug: string, list: UpNextEntry[]): void {
  try {
    storage?.setItem(upNextKey(user, slug), JSON.stringify(list.slice(0, UP_NEXT_MAX)));
  } catch {
    // a full or missing storage keeps the list for this page only
  }
  window.dispatchEvent(new CustomEvent('kelm-upnext', { detail: slug }));
}

export type Queued = { list: UpNextEntry[]; said: 'fx14.playsNext' | 'fx14.playsLater' | 'fx14.queueFull' };

/**
 * "Play next" puts the lesson first (a full list loses its last entry); "Play later" puts it last. A full list has
 * no room at the end, so "Play later" then says so and leaves the list as it was, rather than cutting the new entry
 * off while claiming it was added.
 */
export function queue(list: UpNextEntry[], entry: UpNextEntry, where: 'next' | 'later'): Queued {
  const rest = list.filter((e) => lessonAddress(e.url) !== lessonAddress(entry.url));
  if (where === 'next') return { list: [entry, ...rest].slice(0, UP_NEXT_MAX), said: 'fx14.playsNext' };
  if (rest.length >= UP_NEXT_MAX) return { list, said: 'fx14.queueFull' };
  return { list: [...rest, entry], said: 'fx14.playsLater' };
}


/** "From the course": the next 5 lessons after the current one that are not queued already. */
export function fromCourse<T extends { url: string }>(lessons: T[], current: string, queued: UpNextEntry[]): T[] {
  const at = lessons.findIndex((l) => lessonAddress(l.url) === lessonAddress(current));
  const taken = new Set(queued.map((q) => lessonAddress(q.url)));
  return lessons.slice(at + 1).filter((l) => !taken.has(lessonAddress(l.url))).slice(0, 5);
}
