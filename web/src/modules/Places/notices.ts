// The noticeboard's list: notices of the person's courses, the first 24, newest first, with a cache per course list.
import { api } from '../../frame/apiCore';

export interface Notice {
  id: number;
  slug: string;
  courseTitle: string;
  title: string;
  by: string;
  updated: string;
  teaching: boolean;
}

export interface NoticeCourse {
  slug: string;
  title: string;
  teaching?: boolean;
  sample?: boolean;
}

export const MAX_COURSES = 24;
const cache = new Map<string, Notice[]>();

export const courseKey = (courses: NoticeCourse[]) => courses.filter((c) => !c.sample).slice(0, MAX_COURSES).map((c) => c.slug).join(',');
export const cachedNotices = (courses: NoticeCourse[]) => cache.get(courseKey(courses)) ?? null;

interface WireThing {
  kind?: string;
  id?: number;
  title?: string;
  by?: string;
  updated?: string;
  takenDown?: boolean;
  takenBack?: boolean;
}

export async function loadNotices(courses: NoticeCourse[], read: (path: string) => Promise<unknown> = (p) => api(p)): Promise<Notice[]> {
  const shown = courses.filter((c) => !c.sample).slice(0, MAX_COURSES);
  const lists = await Promise.all(
    shown.map(async (c) => {
      try {
        const wire = (await read(`/v1/wire/${encodeURIComponent(c.slug)}`)) as { things?: WireThing[] } | null;
        return (Array.isArray(wire?.things) ? wire.things : [])
          .filter((t) => t.kind === 'notice' && !t.takenDown && !t.takenBack && typeof t.id === 'number')
          .map((t) => ({ id: t.id!, slug: c.slug, courseTitle: c.title, title: t.title ?? '', by: t.by ?? '', updated: t.updated ?? '', teaching: !!c.teaching }));
      } catch {
        return [];
      }
    }),
  );
  const notices = lists.flat().sort((a, b) => b.id - a.id);
  cache.set(courseKey(courses), notices);
  return notices;
}
