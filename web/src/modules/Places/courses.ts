// The person's courses as the place pages read them from the shell's list, and their grouping by semester.
import { termName } from '../../frame/desk';

export interface PlaceCourse {
  slug: string;
  title: string;
  teaching: boolean;
  sample: boolean;
  next: string;
  /** The course's semester and where it stands now; null when the course is not placed in one. */
  semester: { name: string; state: 'current' | 'next' | 'past' } | null;
}

const STATES = new Set(['current', 'next', 'past']);

export function readCourses(list: unknown): PlaceCourse[] {
  return (Array.isArray(list) ? list : [])
    .map((v) => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {}))
    .filter((c) => typeof c.slug === 'string' && c.slug !== '')
    .map((c) => {
      const next = c.nextLesson && typeof c.nextLesson === 'object' ? (c.nextLesson as { title?: unknown }).title : undefined;
      const sem = c.semester && typeof c.semester === 'object' ? (c.semester as { name?: unknown; state?: unknown }) : null;
      return {
        slug: c.slug as string,
        title: typeof c.title === 'string' && c.title ? c.title : (c.slug as string),
        teaching: c.teaching === true || c.role === 'teacher',
        sample: c.sample === true,
        next: typeof next === 'string' ? next : '',
        semester: sem && typeof sem.name === 'string' && STATES.has(String(sem.state)) ? { name: sem.name, state: sem.state as 'current' | 'next' | 'past' } : null,
      };
    });
}

export interface SemesterGroups {
  current: PlaceCourse[];
  unset: PlaceCourse[];
  next: PlaceCourse[];
  archive: PlaceCourse[];
  /** This semester's name as shown, or empty. */
  currentName: string;
}

/** Courses by semester: this one, none set, the next, and earlier ones newest first (by their order in the list). */
export function bySemester(courses: PlaceCourse[]): SemesterGroups {
  const of = (state: string) => courses.filter((c) => c.semester?.state === state);
  const current = of('current');
  return {
    current,
    unset: courses.filter((c) => !c.semester),
    next: of('next'),
    archive: of('past'),
    currentName: current[0] ? termName(current[0].semester!.name) : '',
  };
}

export interface InboxThing {
  course: string;
  kind: string;
  id: string;
  title: string;
  closed: boolean;
  due: string;
}

/** The inbox items of the shell with their course and thing. */
export function readInbox(inbox: unknown): InboxThing[] {
  const items = inbox && typeof inbox === 'object' ? (inbox as { items?: unknown }).items : null;
  return (Array.isArray(items) ? items : [])
    .map((v) => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {}))
    .filter((i) => typeof i.course === 'string' && i.thing && typeof i.thing === 'object')
    .map((i) => {
      const t = i.thing as Record<string, unknown>;
      return {
        course: i.course as string,
        kind: typeof t.kind === 'string' ? t.kind : '',
        id: String(t.id ?? ''),
        title: typeof t.title === 'string' ? t.title : '',
        closed: t.closed === true || t.state === 'closed',
        due: typeof t.due === 'string' ? t.due : '',
      };
    });
}

/** Up to three distinct titles of a course's inbox things. */
export function thingTitles(things: InboxThing[], slug: string): string[] {
  return [...new Set(things.filter((t) => t.course === slug && t.title).map((t) => t.title))].slice(0, 3);
}

export { readLibrary, type LibItem } from '../../frame/libraryItems';
import { libraryTools, type LibItem } from '../../frame/libraryItems';

/** Courses of the catalogue the person is not in (at most 12), and the Library's packages, else its pinnable items (at most 8). */
export function libraryShelves(items: LibItem[], mine: Set<string>): { courses: LibItem[]; shelf: LibItem[] } {
  const courses = items.filter((i) => i.kind === 'course' && !mine.has(i.id.replace(/^course-/, ''))).slice(0, 12);
  return { courses, shelf: libraryTools(items) };
}
