// What the shown pages give the bar: the course of the page, the dock items of what is open now, and the screen
// contexts they declare while shown. The shell page merges the pages' parts into the bar's application context.
import { useEffect, useRef } from 'react';
import { createStore, onPersonReset } from '../kit3';
import type { View } from '../kit3';
import type { AppContext, ScreenContext } from './model';
import { studioBar } from './shellBar';
import { mergeDocks, type Dock } from './dock';

const SLUG = /^[a-z0-9-]+$/;
const COURSE_PAGES = new Set(['shop', 'course']);

/** The course a view is about: a lesson room, a course, the wire of a course, or a course's page on the site. */
export function viewCourse(view: View): string | null {
  const slug = view.kind === 'page' ? (view.page as { id?: unknown; slug?: unknown } | undefined) : view;
  if (view.kind === 'page' && !COURSE_PAGES.has(String(slug?.id))) return null;
  if (!['room', 'course', 'wire', 'page'].includes(view.kind)) return null;
  const s = slug?.slug;
  return typeof s === 'string' && SLUG.test(s) ? s : null;
}

export type PagePart = Pick<Partial<AppContext>, 'course' | 'dock' | 'lectures' | 'lectureAt' | 'openSource'>;

export const pageParts = createStore<{ parts: { id: number; part: PagePart }[] }>({ parts: [] });
let nextPart = 0;

/** The pages' parts merged, later pages over earlier ones; dock items merge one by one (a room and the Easel in it
 * both give some). */
export function mergedParts(parts: readonly { part: PagePart }[]): PagePart {
  const out: PagePart = {};
  for (const { part } of parts) {
    for (const [k, v] of Object.entries(part)) if (v !== undefined) (out as Record<string, unknown>)[k] = k === 'dock' ? mergeDocks(out.dock, v as Dock) : v;
  }
  return out;
}

/** A page gives the bar its part of the application context while it is shown. */
export function useBarApp(part: PagePart | null): void {
  const id = useRef(0);
  useEffect(() => {
    id.current = ++nextPart;
    const mine = id.current;
    return () => pageParts.set({ parts: pageParts.get().parts.filter((p) => p.id !== mine) });
  }, []);
  useEffect(() => {
    const mine = id.current;
    const rest = pageParts.get().parts.filter((p) => p.id !== mine);
    pageParts.set({ parts: part ? [...rest, { id: mine, part }] : rest });
  }, [part]);
}

/** A screen declares its context while shown: added on show, replaced in place on change, removed on hide. */
export function useBarContext(ctx: ScreenContext | null): void {
  const decl = useRef<ReturnType<typeof studioBar.declare> | null>(null);
  useEffect(() => {
    if (!ctx) return;
    if (decl.current) decl.current.update(ctx);
    else decl.current = studioBar.declare(ctx);
  }, [ctx]);
  useEffect(
    () => () => {
      decl.current?.remove();
      decl.current = null;
    },
    [],
  );
}

export interface LeftLecture {
  slug: string;
  title: string;
  url: string;
  t: number;
  d: number | null;
}

/** The lecture the person last left a lesson room on, for the dock's "watch" chip; reading it stays with the room. */
export const leftLecture = createStore<{ lecture: LeftLecture | null }>({ lecture: null });

/** The room's report on leaving, as the dock keeps it (a lecture without an address is not one to go back to). */
export function readLeftLecture(detail: unknown): LeftLecture | null {
  const d = (detail ?? {}) as Record<string, unknown>;
  if (typeof d.slug !== 'string' || !SLUG.test(d.slug) || typeof d.url !== 'string' || !/^https?:\/\//.test(d.url)) return null;
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);
  return { slug: d.slug, title: typeof d.title === 'string' ? d.title : '', url: d.url, t: num(d.t) ?? 0, d: num(d.d) };
}

if (typeof window !== 'undefined') {
  window.addEventListener('kelm-room-left', (e) => leftLecture.set({ lecture: readLeftLecture((e as CustomEvent).detail) }));
  onPersonReset(() => leftLecture.set({ lecture: null }));
}
