// The Courses place: courses by semester and programme, the line under the heading, a draft's "Get it ready"
// steps, and the lessons tab's grouping.
import { translate } from '../../i18n/lang';
import { courseTermKey, groupOf, programmeKey, termName, termsNow, type Group, type Term, type TermCourse } from './terms';

export interface SemesterViews {
  groups: Record<Group, TermCourse[]>;
  /** The archive by term key, newest first. */
  archive: { key: string; courses: TermCourse[] }[];
  offered: Group[];
  chosen: Group;
}

export function semesterViews(courses: readonly TermCourse[], today: string, terms: readonly Term[], choice: Group | null): SemesterViews {
  const groups: Record<Group, TermCourse[]> = { now: [], next: [], unset: [], archive: [] };
  for (const c of courses) groups[groupOf(courseTermKey(c), today, terms)].push(c);
  const byKey = new Map<string, TermCourse[]>();
  for (const c of groups.archive) {
    const k = courseTermKey(c)!;
    byKey.set(k, [...(byKey.get(k) ?? []), c]);
  }
  const start = (k: string) => terms.find((t) => t.key === k)?.start ?? k.replace(/^[a-z]+-(\d{4})$/, '$1');
  const archive = [...byKey].sort(([a], [b]) => (start(a) < start(b) ? 1 : -1)).map(([key, list]) => ({ key, courses: list }));
  const offered: Group[] = ['now', 'next', 'archive', ...(groups.unset.length ? (['unset'] as Group[]) : [])];
  const fallback: Group = !groups.now.length && groups.unset.length ? 'unset' : 'now';
  return { groups, archive, offered, chosen: choice && offered.includes(choice) ? choice : fallback };
}

/** The programme filter: a chosen programme not among the shown courses falls back to all (null). */
export function programmeFilter(courses: readonly TermCourse[], chosen: string | null): string | null {
  return chosen && courses.some((c) => programmeKey(c) === chosen) ? chosen : null;
}

/** The line under the heading of a semester view. */
export function viewLine(view: Group, today: string, terms: readonly Term[], n: number): string {
  const t = termsNow(today, terms);
  if (view === 'now') return t.current ? translate('terms.nowLine', { name: t.current.name, n }) : translate('terms.noneIn');
  if (view === 'next') {
    if (!t.next) return translate('terms.noneNext');
    if (t.weeksToNext !== null && t.weeksToNext <= 1) return translate('terms.nextWeek', { name: t.next.name });
    return translate(t.nextOpen ? 'terms.nextPrep' : 'terms.nextSub', { name: t.next.name });
  }
  if (view === 'unset') return translate('terms.unsetNote');
  return translate('terms.archiveSub');
}

export const viewName = (view: Group, today: string, terms: readonly Term[]): string => {
  const t = termsNow(today, terms);
  if (view === 'now') return t.current ? termName(t.current.key, terms) : translate('terms.v.now');
  if (view === 'next') return t.next ? termName(t.next.key, terms) : translate('terms.v.next');
  return translate(`terms.v.${view}`);
};

export interface Summary {
  page?: { status?: string; students?: number; desc?: string; ready?: boolean; checks?: { id: string; ok: boolean; text?: string }[] };
  seed?: number;
  /** The count wording of the draft lessons (by where they came from). */
  seedWords?: { head: string; count: string };
  papers?: { shaped?: boolean; bad?: number; instructors?: number };
}

export interface ReadyStep {
  id: 'lessons' | 'desc' | 'teacher' | 'papers';
  done: boolean;
  optional: boolean;
  note?: string;
}

/** How many draft lessons wait, in the wording of where they came from. */
const seedCount = (s: Summary): string => translate(s.seedWords?.count ?? 'gr.seedN', { n: s.seed ?? 0 });

/** A draft's "Get it ready" steps, which one has the primary button, and whether Publish has it. */
export function readySteps(s: Summary): { steps: ReadyStep[]; primary: ReadyStep['id'] | 'publish' | null } {
  const check = (id: string) => s.page?.checks?.find((c) => c.id === id);
  const seed = s.seed ?? 0;
  const steps: ReadyStep[] = [
    { id: 'lessons', done: check('lessons')?.ok === true && seed === 0, optional: false, note: seed ? seedCount(s) : check('lessons')?.text },
    { id: 'desc', done: !!s.page?.desc, optional: false },
    { id: 'teacher', done: check('teachers')?.ok === true, optional: true },
  ];
  if (s.papers?.shaped) steps.push({ id: 'papers', done: !s.papers.bad, optional: true });
  const first = steps.find((x) => !x.done && !x.optional);
  return { steps, primary: first ? first.id : s.page?.ready ? 'publish' : null };
}

export interface Lesson {
  slug: string;
  title: string;
  section?: string | null;
  url?: string;
  draft?: boolean;
  text?: { passages?: number; ai?: boolean; checked?: boolean } | null;
}

/** Lessons by section in order of first appearance, numbered through all sections. */
export function lessonSections(lessons: readonly Lesson[]): { section: string | null; lessons: (Lesson & { n: number })[] }[] {
  const out: { section: string | null; lessons: Lesson[] }[] = [];
  for (const l of lessons) {
    const s = l.section || null;
    const group = out.find((g) => g.section === s);
    if (group) group.lessons.push(l);
    else out.push({ section: s, lessons: [l] });
  }
  let n = 0;
  return out.map((g) => ({ section: g.section, lessons: g.lessons.map((l) => ({ ...l, n: ++n })) }));
}

export function lessonTextState(l: Lesson): 'textAi' | 'textOk' | 'textNone' {
  if (!l.text || !l.text.passages) return 'textNone';
  return l.text.checked ? 'textOk' : l.text.ai ? 'textAi' : 'textOk';
}

/** The lesson a page names: its slug, or an address whose path ends "/lesson/" and the slug. */
export function namedLesson(lessons: readonly Lesson[], named: string | null | undefined): string | null {
  if (!named) return null;
  const m = /\/lesson\/([^/?#]+)\/?(?:[?#].*)?$/.exec(named);
  const slug = m ? decodeURIComponent(m[1]!) : named;
  return lessons.some((l) => l.slug === slug) ? slug : null;
}

/** The state line of each building step, from the summary; null where the summary has nothing (Not started). */
export function stepStates(s: CourseSummaryLike): Record<'prepare' | 'design' | 'lessons' | 'review' | 'audio' | 'papers' | 'page', string | null> {
  const prep = s.prep;
  const withText = prep && typeof prep.lessons === 'number' ? prep.lessons - (prep.noText ?? 0) : null;
  return {
    prepare: !prep
      ? null
      : prep.proposals
        ? translate('t3.sPrepProps', { n: prep.proposals })
        : prep.drafts
          ? translate('t3.sPrepDrafts', { n: prep.drafts })
          : prep.hindi
            ? translate('t3.sPrepHindi', { n: prep.hindi })
            : translate('t3.sPrepNone'),
    design: s.design ? translate('t3.sDesign', { o: s.design.outcomes ?? 0, e: s.design.evidence ?? 0 }) : null,
    lessons: s.seed ? seedCount(s) : withText !== null ? translate('t3.sLessons', { n: withText, of: prep!.lessons! }) : null,
    review: !s.review ? null : s.review.signedOff ? translate('t3.sSigned') : translate('t3.sReview', { n: s.review.work ?? 0, of: (s.review.work ?? 0) + (s.review.open ?? 0) }),
    audio: s.audio ? translate('t3.sAudio', { n: s.audio.done ?? 0, of: s.audio.weeks ?? 0 }) : null,
    papers: !s.papers ? null : s.papers.bad ? translate('t3.sPapersBad', { n: s.papers.bad }) : translate('gr.papersOk'),
    page: !s.page ? null : s.page.status === 'publish' ? translate('t3.sPublished', { n: s.page.students ?? 0 }) : translate('t3.sDraft'),
  };
}

type CourseSummaryLike = Summary & {
  prep?: { proposals?: number; drafts?: number; hindi?: number; noText?: number; lessons?: number };
  review?: { open?: number; work?: number; signedOff?: boolean };
  design?: { outcomes?: number; evidence?: number };
  audio?: { weeks?: number; done?: number };
};

/** The prepare answer's lessons, each with a slug and a title. */
export function readLessons(answer: unknown): Lesson[] {
  const list = (answer as { lessons?: unknown } | null)?.lessons;
  return Array.isArray(list) ? (list as Lesson[]).filter((l) => l && typeof l.slug === 'string').map((l) => ({ ...l, title: typeof l.title === 'string' && l.title ? l.title : l.slug })) : [];
}

/** The prep counts a course's lessons give: lessons, drafts and lessons without lecture text. */
export function prepOfLessons(answer: unknown): { proposals?: number; drafts: number; hindi?: number; noText: number; lessons: number } {
  const lessons = readLessons(answer);
  const a = (answer ?? {}) as { proposals?: unknown; hindi?: unknown };
  return {
    lessons: lessons.length,
    drafts: lessons.filter((l) => l.draft).length,
    noText: lessons.filter((l) => lessonTextState(l) === 'textNone').length,
    ...(typeof a.proposals === 'number' ? { proposals: a.proposals } : {}),
    ...(typeof a.hindi === 'number' ? { hindi: a.hindi } : {}),
  };
}

// --- starting and adapting courses ---

/** The starts the Courses place offers for a new course, each opening the new-course creator with it. */
export const NEW_STARTS = ['mine', 'nptel', 'seed', 'blank', 'moodle'] as const;
export type NewStart = (typeof NEW_STARTS)[number];

/** The person's AI seed courses: courses of their list marked as seeds. */
export function seedCourses<C extends { slug: string; seed?: unknown }>(courses: readonly C[]): C[] {
  return courses.filter((c) => c.seed === true);
}

/** Whether a question asks about outcomes: the word outcome or outcomes, or its Hindi, Tamil or Telugu word. */
export function mentionsOutcomes(words: string): boolean {
  return /\boutcomes?\b/i.test(words) || ['परिणाम', 'விளைவு', 'ఫలిత'].some((w) => words.includes(w));
}
