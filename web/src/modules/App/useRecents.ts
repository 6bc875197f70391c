// Recents follow the places the person opens: courses, lessons, briefs, threads and classes. Lessons come from the
// lesson room's announcements, so an entry follows its lesson's title as the lesson page settles or renames it.
import { useEffect, useRef, useState } from 'react';
import { useStudio, viewLabel, viewName, type View } from '../../frame/kit3';
import { readRecents, recentTitle, retitled, storeRecents, withRecent, type Recent, type RecentKind } from '../../frame/recents';
import { lessonAddress } from '../../frame/siteAddress';

const local = () => (typeof localStorage === 'undefined' ? null : localStorage);
const str = (v: unknown) => (typeof v === 'string' ? v : '');

/** The title of an entry as the sidebar and the palette draw it, in the studio's language of the moment. */
export const titleOf = (r: Recent): string => recentTitle(r, viewName, viewLabel);

/** The recent entry a view makes, when it is one of the recent kinds, with the place's own name when known. */
export function recentOf(view: View, name: string | undefined): Recent | null {
  const make = (kind: RecentKind, id: string): Recent | null => (id ? (name ? { kind, id, name, view } : { kind, id, view }) : null);
  switch (view.kind) {
    case 'course':
    case 'room':
      return make('course', str(view.slug));
    case 'album':
      return make('brief', str(view.thing) || str(view.id));
    case 'wire':
      return view.thread ? make('thread', str(view.thread)) : null;
    case 'place':
      return str(view.id).startsWith('t-class') ? make('class', str(view.id)) : null;
    default:
      return null;
  }
}

/** The recent entry of a lesson the room announced ("kelm-room-lesson" {slug, title, url}); named once its title is known. */
export function recentLesson(detail: unknown): Recent | null {
  const d = (detail ?? {}) as { slug?: unknown; title?: unknown; url?: unknown };
  const slug = str(d.slug);
  const url = str(d.url).replace(/#.*$/, '');
  if (!slug || !/^https?:\/\//.test(url)) return null;
  const title = str(d.title).trim();
  const view = { kind: 'room', slug, at: url };
  // One entry per lesson, wherever in it the room stood (a time to start at, a trailing slash).
  const id = lessonAddress(url);
  return title ? { kind: 'lesson', id, name: title, view } : { kind: 'lesson', id, view };
}

/**
 * The list after a lesson announcement: the lesson announced last only follows its new title in place; another
 * lesson comes first. An announcement without a title keeps the title the list knows for that lesson.
 */
export function afterLesson(list: Recent[], entry: Recent, lastId: string | null): Recent[] {
  const known = list.find((r) => r.kind === 'lesson' && r.id === entry.id);
  if (known && entry.id === lastId) return entry.name ? retitled(list, 'lesson', entry.id, entry.name) : list;
  return withRecent(list, entry.name || !known?.name ? entry : { ...entry, name: known.name });
}

export function useRecents(view: View): Recent[] {
  const user = useStudio((s) => (s.signedIn ? s.myUser : null));
  const shared = useStudio((s) => s.sharedPC);
  const [list, setList] = useState<Recent[]>([]);
  const lastLesson = useRef<string | null>(null);
  useEffect(() => setList(readRecents(local(), user, shared)), [user, shared]);
  useEffect(() => {
    const entry = recentOf(view, viewName(view));
    if (!entry || !user) return;
    setList((old) => {
      const next = withRecent(old, entry);
      storeRecents(local(), user, shared, next);
      return next;
    });
  }, [view, user, shared]);
  useEffect(() => {
    if (!user) return;
    const onLesson = (e: Event) => {
      const entry = recentLesson((e as CustomEvent).detail);
      if (!entry) return;
      const last = lastLesson.current;
      lastLesson.current = entry.id;
      setList((old) => {
        const next = afterLesson(old, entry, last);
        if (next !== old) storeRecents(local(), user, shared, next);
        return next;
      });
    };
    window.addEventListener('kelm-room-lesson', onLesson);
    return () => window.removeEventListener('kelm-room-lesson', onLesson);
  }, [user, shared]);
  return list;
}
