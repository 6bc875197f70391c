// What Home's summary decides without drawing: the courses of this term and those with none, and what to resume.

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
