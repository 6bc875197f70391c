// Which lesson the room opens on.
import type { UpNextEntry } from './upnext';
import { lessonAddress } from '../../frame/siteAddress';

export interface Section {
  title: string;
  lessons: UpNextEntry[];
}

const WEEK = /(?:\bweek|\bwk|सप्ताह|हफ़्ता|हफ्ता)\.?\s*(\d{1,2})(?!\d)/iu;

/** The week number a section's title names, or null. */
export function sectionWeek(title: string): number | null {
  const m = WEEK.exec(title);
  return m ? Number(m[1]) : null;
}

export interface OpeningFacts {
  /** The remembered last lesson address (never on a shared computer). */
  last: string | null;
  sections: Section[];
  teacher: boolean;
  /** The current term week, for a teacher. */
  week: number | null;
  next: string | null;
  coursePage: string;
}

export function openingLesson(f: OpeningFacts): string {
  const all = f.sections.flatMap((s) => s.lessons);
  if (f.last && all.some((l) => lessonAddress(l.url) === lessonAddress(f.last!))) return f.last;
  if (f.teacher && f.week !== null) {
    const numbered = f.sections.map((s) => ({ s, n: sectionWeek(s.title) })).filter((x) => x.n !== null && x.s.lessons.length > 0);
    const exact = numbered.find((x) => x.n === f.week);
    const before = numbered.filter((x) => x.n! < f.week!).sort((a, b) => b.n! - a.n!)[0];
    const pick = exact ?? before;
    if (pick) return pick.s.lessons[0]!.url;
  }
  return f.next ?? all[0]?.url ?? f.coursePage;
}
