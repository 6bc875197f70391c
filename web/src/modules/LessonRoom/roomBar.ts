// What the lesson room tells the studio bar: the room's context (the lecture being watched as what the words are
// about, its timed text to find in, the lesson for Ask, the catch, and the live crit's questions and room when one is
// on now), and the room's lectures for find ("lecture 4 at 12:30" and words of their titles).
import { useMemo } from 'react';
import { translate } from '../../i18n/lang';
import { useStudio } from '../../frame/kit3';
import { clock, critDestinations, studioBar, useBarApp, useBarContext, type FindRow, type PagePart, type Passage, type ScreenContext } from '../../frame/bar';
import { comingFor, eventState, useClock, useDeskRecord, type ComingItem } from '../../frame/desk';
import { currentMode } from '../../frame/nav';

export interface RoomBarFacts {
  slug: string;
  title: string;
  /** The lecture in front, when it is the lessons tool. */
  lesson: { title: string; url: string } | null;
  /** Where the lecture is, in seconds. */
  t: number;
  lines: readonly (readonly [number, string])[];
  lessons: readonly { title: string; url: string }[];
  seek: (t: number) => void;
  openAt: (url: string, t: number) => void;
  catchNow: () => void;
  /** Something written from the room went to other people at this moment of the lecture. */
  onSent?: (to: string, name: string, t: number) => void;
}

const SLUG = /^[a-z0-9-]+$/;
const NO_LINES: RoomBarFacts['lines'] = [];

/** The live crit or pin-up of this course that is on now, if any. */
export function liveCritOf(coming: readonly ComingItem[], slug: string, now: Date): { course: string; date: string; name: string } | null {
  const on = coming.find((i) => i.course === slug && (i.kind === 'crit' || i.kind === 'pinup') && eventState(i, now) === 'now');
  return on ? { course: on.course, date: on.id, name: on.title } : null;
}

/** The room's lecture rows for find: words of the lecture titles, and a lecture by its number at a time. */
export function roomLectures(lessons: RoomBarFacts['lessons'], openAt: RoomBarFacts['openAt'], courseTitle: string): Pick<PagePart, 'lectures' | 'lectureAt'> {
  const row = (i: number, t: number): FindRow => ({
    key: `lecture-${i}-${t}`,
    kind: 'lecture',
    label: t > 0 ? translate('dock.at', { title: lessons[i]!.title, time: clock(t) }) : lessons[i]!.title,
    sub: courseTitle,
    run: () => openAt(lessons[i]!.url, t),
  });
  return {
    lectures: async (_course, words) => {
      const parts = words.toLowerCase().split(/\s+/).filter(Boolean);
      return lessons.flatMap((l, i) => (parts.every((w) => l.title.toLowerCase().includes(w)) ? [row(i, 0)] : []));
    },
    lectureAt: (_course, n, seconds) => (n >= 1 && n <= lessons.length ? row(n - 1, seconds) : null),
  };
}

/** The lecture at a time as the bar's about record. */
function watching(f: RoomBarFacts, t: number) {
  return f.lesson ? { label: translate('dock.at', { title: f.lesson.title, time: clock(t) }), kind: 'watch', slug: f.slug, t, ref: f.lesson.url } : undefined;
}

export function useRoomBar(f: RoomBarFacts): void {
  const signedIn = useStudio((s) => s.signedIn);
  const desk = useDeskRecord(signedIn);
  const now = useClock(30_000);
  const crit = useMemo(() => liveCritOf(comingFor(desk, currentMode() === 'teach'), f.slug, now), [desk, f.slug, now]);
  const second = Math.floor(f.t);
  // The about record follows the lecture in steps of five seconds, so the context is not redeclared every second.
  const step = second - (second % 5);
  const lines = f.lines.length ? f.lines : NO_LINES;
  const ctx = useMemo<ScreenContext>(() => {
    const passages: Passage[] = f.lesson ? lines.map(([t, text]) => ({ text, title: f.lesson!.title, t, seek: () => f.seek(t) })) : [];
    const lesson = f.lesson;
    return {
      room: true,
      course: SLUG.test(f.slug) ? f.slug : undefined,
      ...(crit ? { to: ['me', 'ask', 'teacher', 'class', 'announce', 'coteach', ...critDestinations(crit)] } : {}),
      about: watching(f, step),
      aboutNow: lesson ? { label: translate('dock.at', { title: lesson.title, time: clock(step) }), run: () => studioBar.ops.select(watching(f, step)!) } : undefined,
      passages,
      lesson: lesson ? async () => ({ title: lesson.title, url: lesson.url }) : undefined,
      catch: f.catchNow,
      sent: (w) => {
        if (!w.private && lesson) f.onSent?.(w.to, w.name, w.about?.t ?? step);
      },
    };
    // the facts' functions are the room's own and change with its render; the context follows what is shown
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [f.slug, f.lesson?.title, f.lesson?.url, lines, step, crit]);
  useBarContext(ctx);
  // The lecture list is followed by its contents, not by the array the room builds on each render.
  const known = f.lessons.map((l) => `${l.url}\n${l.title}`).join('\n');
  useBarApp(useMemo(() => roomLectures(f.lessons, f.openAt, f.title || f.slug), [known, f.title, f.slug])); // eslint-disable-line react-hooks/exhaustive-deps
}
