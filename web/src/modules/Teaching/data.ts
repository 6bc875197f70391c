// The teaching area's data: the taught courses (with the server's terms), the desk of dated things, the pulse of
// each taught course, and a clock that moves on every half minute.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { api } from '../../frame/apiCore';
import { navStore } from '../../frame/kit3';
import { loadPart } from '../../frame/parts';
import { loadHome, useClock as useDeskClock } from '../../frame/desk';
import { PULSE_EVENT, pulse } from '../../frame/pulse';
import { placeByDates, setServerTerms, todayKey, type TermCourse } from './terms';
import { readPins, seedPart, taughtCourses, type CourseSummary, type Pins } from './today';
import { prepOfLessons, readLessons, seedCourses } from './courses';
import type { Desk } from './frontRoom';

export const TICK_MS = 30_000;

export interface Loaded<T> {
  value: T | null;
  failed: boolean;
}

/** The person's course list: taught courses only; the server's terms are taken from the same answer. */
export async function loadTaught(): Promise<TermCourse[]> {
  const reply = await api<{ courses?: unknown; terms?: unknown }>('/v1/courses');
  setServerTerms(reply?.terms);
  const list = Array.isArray(reply?.courses) ? (reply.courses as TermCourse[]).filter((c) => c && typeof c.slug === 'string') : [];
  const taught = taughtCourses(list);
  await placeByDates(taught, todayKey());
  return taught;
}

/** The person's AI seed courses, from the same list. */
export async function loadSeedCourses(): Promise<TermCourse[]> {
  const reply = await api<{ courses?: unknown }>('/v1/courses');
  return seedCourses(Array.isArray(reply?.courses) ? (reply.courses as TermCourse[]).filter((c) => c && typeof c.slug === 'string') : []);
}

export function useLoaded<T>(load: () => Promise<T>, deps: unknown[] = []): Loaded<T> & { reload: () => void } {
  const [state, setState] = useState<Loaded<T>>({ value: null, failed: false });
  const [n, setN] = useState(0);
  useEffect(() => {
    let live = true;
    load().then(
      (value) => live && setState({ value, failed: false }),
      () => live && setState((s) => ({ value: s.value, failed: true })),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [n, ...deps]);
  return { ...state, reload: () => setN((x) => x + 1) };
}

export const useTaught = () => useLoaded(loadTaught);

/** The desk of the coming fortnight, from the Home desk's loader. */
export const useDesk = (): Loaded<Desk> => {
  const l = useLoaded(async () => {
    const home = await loadHome(undefined, 14);
    if (!home) throw new Error('desk');
    return home as unknown as Desk;
  });
  return l;
};

/** The time now, moved on every half minute. */
export function useClock(): Date {
  return useDeskClock(TICK_MS);
}

let pulseVersion = 0;
const subscribePulse = (fn: () => void) => {
  const on = () => {
    pulseVersion++;
    fn();
  };
  window.addEventListener(PULSE_EVENT, on);
  return () => window.removeEventListener(PULSE_EVENT, on);
};

/** Watches the live state and what waits for each course while the screen is shown; re-renders on fresh data. */
export function usePulse(slugs: readonly string[]): number {
  const key = slugs.join(',');
  useEffect(() => {
    const off = key ? key.split(',').flatMap((s) => [pulse.watch(s, 'live'), pulse.watch(s, 'waiting')]) : [];
    return () => off.forEach((f) => f());
  }, [key]);
  return useSyncExternalStore(subscribePulse, () => pulseVersion);
}

// --- pins, course summaries and details, kept per course until sign-out ---

export const PINS_CHANGED = 'kelm-pins-changed';

/** The studio walk and the class walls of the person's courses; loaded again when pins change. */
export function usePins(): Pins | null {
  const [n, setN] = useState(0);
  useEffect(() => {
    const on = () => setN((x) => x + 1);
    window.addEventListener(PINS_CHANGED, on);
    return () => window.removeEventListener(PINS_CHANGED, on);
  }, []);
  return useLoaded(async () => readPins(await api('/v1/pins')), [n]).value;
}

const kept = new Map<string, unknown>();

/** Forgets what was loaded per course (at sign-out). */
export function forgetCourseData(): void {
  kept.clear();
}

async function keptLoad<T>(key: string, load: () => Promise<T>): Promise<T> {
  if (kept.has(key)) return kept.get(key) as T;
  const v = await load();
  kept.set(key, v);
  return v;
}

const coursePath = (slug: string) => `/v1/courses/${encodeURIComponent(slug)}`;

/** A course's lessons as the prepare screen lists them. */
export const loadLessons = (slug: string) => keptLoad(`lessons:${slug}`, async () => readLessons(await api(`${coursePath(slug)}/prepare`)));

/** The summary of a course: each member loads on its own and is absent when it fails. */
export function loadSummary(slug: string, lang: string): Promise<CourseSummary> {
  return keptLoad(`summary:${slug}:${lang}`, async () => {
    const drafts = loadPart('CoursePrepModule').then(async (prep) => {
      const sum = await prep.draftLessonsSummary(slug);
      return seedPart(sum, sum && prep.summaryWords(sum));
    });
    const [prep, page, seed] = await Promise.allSettled([api(`${coursePath(slug)}/prepare`), api(`${coursePath(slug)}/page?lang=${encodeURIComponent(lang)}`), drafts]);
    const s: CourseSummary = {};
    if (prep.status === 'fulfilled') s.prep = prepOfLessons(prep.value);
    if (page.status === 'fulfilled' && page.value && typeof page.value === 'object') s.page = page.value as CourseSummary['page'];
    if (seed.status === 'fulfilled') Object.assign(s, seed.value);
    return s;
  });
}

export interface CourseDetails {
  teachers: { name: string }[];
  licence?: string;
  licenceNote?: string;
}

export const loadDetails = (slug: string) =>
  keptLoad(`details:${slug}`, async () => {
    const d = ((await api(coursePath(slug))) ?? {}) as { teachers?: unknown; licence?: unknown; licenceNote?: unknown };
    const teachers = Array.isArray(d.teachers) ? (d.teachers as { name?: unknown }[]).filter((t) => typeof t?.name === 'string').map((t) => ({ name: String(t.name) })) : [];
    return { teachers, licence: typeof d.licence === 'string' ? d.licence : undefined, licenceNote: typeof d.licenceNote === 'string' ? d.licenceNote : undefined } as CourseDetails;
  });

/** Opening a course page or a class makes it the last opened course, which Today and Classes follow. */
export function useLastOpened(slug: string): void {
  useEffect(() => {
    if (navStore.get().openCourse !== slug) navStore.set({ openCourse: slug });
  }, [slug]);
}
