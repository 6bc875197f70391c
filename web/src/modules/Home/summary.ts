// What Home's summary decides without drawing: the courses of this term and those with none, what to resume, and the
// first brief due among the person's dated things.
import { translate } from '../../i18n/lang';

export interface HomeCourse {
  slug: string;
  title: string;
  teaching?: boolean;
  progress?: number;
  lessons?: number;
  done?: number;
  /** The course's term (its name or key); none when it is not placed in a term. */
  term?: string | null;
  nextLesson?: { title?: string; url?: string } | null;
}

/** A term as the desk gives it. */
export interface DeskTerm {
  name: string;
  key?: string;
  week?: number;
  of?: number;
}

export interface Watching {
  slug: string;
}

export interface WatchedLesson {
  title?: string;
  /** Seconds reached. */
  t?: number;
  /** Duration in seconds. */
  d?: number;
}

const inTerm = (c: HomeCourse, term: DeskTerm | null) => !!term && !!c.term && (c.term === term.name || c.term === term.key);

/** The courses the person learns in: those of the current term, and those not placed in any term. */
export function splitByTerm(courses: HomeCourse[], term: DeskTerm | null): { now: HomeCourse[]; none: HomeCourse[] } {
  const mine = courses.filter((c) => !c.teaching);
  return { now: mine.filter((c) => inTerm(c, term)), none: mine.filter((c) => !c.term) };
}

export interface Resume {
  course: HomeCourse;
  title: string;
  line: { key: string; args: Record<string, string | number> };
}

const clock = (s: number) => `${Math.floor(s / 60)}:${String(Math.floor(s % 60)).padStart(2, '0')}`;

const open = (c: HomeCourse) => !!c.nextLesson && (c.progress ?? 0) < 100;

/** The resume card: the watched course when it is one of the person's, else the first unfinished one of this term, else of none. */
export function resumeCard(courses: HomeCourse[], term: DeskTerm | null, watching: Watching | null, lesson: WatchedLesson | null): Resume | null {
  const { now, none } = splitByTerm(courses, term);
  const watched = watching ? [...now, ...none].find((c) => c.slug === watching.slug) : undefined;
  const course = watched ?? now.find(open) ?? none.find(open);
  if (!course) return null;
  const title = (watched && lesson?.title) || course.nextLesson?.title || '';
  if (!title) return null;
  if (watched && typeof lesson?.t === 'number' && lesson.t > 0) {
    return typeof lesson.d === 'number' && lesson.d > 0
      ? { course, title, line: { key: 'fp.h.pausedOf', args: { course: course.title, at: clock(lesson.t), of: clock(lesson.d) } } }
      : { course, title, line: { key: 'fp.h.paused', args: { course: course.title } } };
  }
  const total = course.lessons ?? 0;
  const done = typeof course.done === 'number' ? course.done : Math.round(((course.progress ?? 0) * total) / 100);
  return { course, title, line: { key: 'fp.h.next', args: { course: course.title, done, total } } };
}

/** One of the person's dated things: what kind, the course, the thing on the course's wire and when it is due. */
export interface DatedThing {
  kind: string;
  slug: string;
  thing: string | number;
  due: string;
  title: string;
  courseTitle: string;
}

const recordOf = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

/** The person's dated things as the desk lists them: every coming item that names its course and a thing. */
export function datedThings(desk: unknown): DatedThing[] {
  const coming = recordOf(desk)?.coming;
  if (!Array.isArray(coming)) return [];
  const out: DatedThing[] = [];
  for (const raw of coming) {
    const c = recordOf(raw);
    if (!c || typeof c.course !== 'string' || !c.course || typeof c.date !== 'string' || !c.date) continue;
    if (typeof c.thing !== 'string' && typeof c.thing !== 'number') continue;
    const time = typeof c.time === 'string' && c.time ? ` ${c.time}` : '';
    out.push({
      kind: typeof c.kind === 'string' ? c.kind : '',
      slug: c.course,
      thing: c.thing,
      due: c.date + time,
      title: typeof c.title === 'string' ? c.title : '',
      courseTitle: typeof c.courseTitle === 'string' ? c.courseTitle : '',
    });
  }
  return out;
}

// A hand-in's title names its brief after "Hand in: ", in English as the server writes it or as the desk put it in the
// person's language.
function briefTitle(title: string): string {
  const shown = translate('fx14.handIn', { what: '' });
  if (shown && title.startsWith(shown)) return title.slice(shown.length);
  return title.replace(/^hand in: /i, '');
}

export interface FirstBrief {
  slug: string;
  thing: string | number;
  title: string;
  courseTitle: string;
  due: string;
}

/** The brief that is due first from today on among the person's things (a hand-in names its brief); none without one. */
export function firstBrief(things: readonly DatedThing[], today: string, names: { briefs: Record<string, string>; courses: Record<string, string> }): FirstBrief | null {
  const due = things.filter((t) => t.kind === 'due' && t.due.slice(0, 10) >= today).sort((a, b) => (a.due < b.due ? -1 : a.due > b.due ? 1 : 0))[0];
  if (!due) return null;
  const title = names.briefs[String(due.thing)] || briefTitle(due.title);
  if (!title) return null;
  return { slug: due.slug, thing: due.thing, title, courseTitle: due.courseTitle || names.courses[due.slug] || due.slug, due: due.due };
}
