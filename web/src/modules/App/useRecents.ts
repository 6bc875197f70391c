// Recents follow the places the person opens: courses, lessons, briefs, threads and classes.
import { useEffect, useState } from 'react';
import { useStudio, type View } from '../../frame/kit3';
import { readRecents, storeRecents, withRecent, type Recent, type RecentKind } from '../../frame/recents';

const local = () => (typeof localStorage === 'undefined' ? null : localStorage);

/** The recent entry a view makes, when it is one of the recent kinds. */
export function recentOf(view: View, title: string): Recent | null {
  const s = (v: unknown) => (typeof v === 'string' ? v : '');
  const make = (kind: RecentKind, id: string) => (id ? { kind, id, title: title || id, view } : null);
  switch (view.kind) {
    case 'course':
      return make('course', s(view.slug));
    case 'room':
      return make(view.lesson ? 'lesson' : 'course', s(view.lesson) || s(view.slug));
    case 'album':
      return make('brief', s(view.id));
    case 'wire':
      return view.thread ? make('thread', s(view.thread)) : null;
    case 'place':
      return s(view.id).startsWith('t-class') ? make('class', s(view.id)) : null;
    default:
      return null;
  }
}

export function useRecents(view: View): Recent[] {
  const user = useStudio((s) => (s.signedIn ? s.myUser : null));
  const shared = useStudio((s) => s.sharedPC);
  const [list, setList] = useState<Recent[]>([]);
  useEffect(() => setList(readRecents(local(), user, shared)), [user, shared]);
  useEffect(() => {
    const title = typeof view.title === 'string' ? view.title : '';
    const entry = recentOf(view, title);
    if (!entry || !user) return;
    setList((old) => {
      const next = withRecent(old, entry);
      storeRecents(local(), user, shared, next);
      return next;
    });
  }, [view, user, shared]);
  return list;
}
