// The teaching area's rules: which courses are taught, crit timing, the top card and "Later today" of Today, what
// waits per course, and the class cards' next date.
import { dayKey } from '../../frame/day';
import type { DeskThing } from './frontRoom';
import type { TermCourse } from './terms';
import { CLASS_TABS, type ClassTab, type Waiting } from '../../frame/classes';

export { CLASS_TABS, waitingOf, waitingTotal, type ClassTab, type Waiting } from '../../frame/classes';

export type CritPhase = 'upcoming' | 'running' | 'ended';
export const CRIT_RUNS_MIN = 180;
export const SEARCH_FROM = 7;

const minutesOf = (time: string): number | null => {
  const m = /^(\d{1,2}):(\d{2})/.exec(time);
  return m ? Number(m[1]) * 60 + Number(m[2]) : null;
};
const nowMinutes = (now: Date) => now.getHours() * 60 + now.getMinutes();

export const taughtCourses = <C extends TermCourse>(courses: readonly C[]): C[] => courses.filter((c) => c.teaching === true && !c.seed);

export const teachThings = (coming: readonly DeskThing[]): DeskThing[] => coming.filter((t) => t.part === 'teach');

/** A crit is upcoming before its time, running for 180 minutes, then ended; a live room's phase can override. */
export function critPhase(t: Pick<DeskThing, 'date' | 'time'>, now: Date, roomPhase?: string | null): CritPhase {
  const today = dayKey(now);
  const at = minutesOf(t.time);
  let phase: CritPhase;
  if (t.date > today || at === null) phase = t.date < today ? 'ended' : 'upcoming';
  else if (t.date < today) phase = 'ended';
  else {
    const m = nowMinutes(now);
    phase = m < at ? 'upcoming' : m < at + CRIT_RUNS_MIN ? 'running' : 'ended';
  }
  if (roomPhase && phase !== 'ended') return roomPhase === 'running' || roomPhase === 'live' ? 'running' : 'upcoming';
  return phase;
}

export type TopCard =
  | { kind: 'live'; course: string }
  | { kind: 'crit'; thing: DeskThing; phase: CritPhase }
  | { kind: 'next'; thing: DeskThing }
  | null;

/** Today's top card: a live course, else today's crit (running, next upcoming, else ended), else the next thing. */
export function topCard(things: readonly DeskThing[], now: Date, liveCourse: string | null): TopCard {
  if (liveCourse) return { kind: 'live', course: liveCourse };
  const today = dayKey(now);
  const todays = byTime(things.filter((t) => t.date === today));
  const crits = todays.filter((t) => t.kind === 'crit').map((thing) => ({ thing, phase: critPhase(thing, now) }));
  const crit = crits.find((c) => c.phase === 'running') ?? crits.find((c) => c.phase === 'upcoming') ?? crits.find((c) => c.phase === 'ended');
  if (crit) return { kind: 'crit', ...crit };
  const next = todays.find((t) => t.kind !== 'crit' && fromHourAgo(t, now));
  return next ? { kind: 'next', thing: next } : null;
}

const sortTime = (t: DeskThing) => minutesOf(t.time) ?? 24 * 60;
const byTime = (things: DeskThing[]) => [...things].sort((a, b) => sortTime(a) - sortTime(b));
const fromHourAgo = (t: DeskThing, now: Date) => sortTime(t) >= nowMinutes(now) - 60;

/** "Later today": today's teaching things from an hour ago on, by time (no time last), except the top card's. */
export function laterToday(things: readonly DeskThing[], now: Date, top: TopCard): DeskThing[] {
  const today = dayKey(now);
  const shown = top && top.kind !== 'live' ? top.thing : null;
  return byTime(things.filter((t) => t.date === today && t !== shown && fromHourAgo(t, now)));
}

/** The kinds of waiting thing, in the order the list of everything waiting gives them. */
export const WAITING_ORDER = ['messages', 'handins', 'proof', 'forum', 'walk'] as const;
export type WaitingKind = (typeof WAITING_ORDER)[number];

/** Everything waiting across the courses: per kind in the list's order, then course by course; empty kinds left out. */
export function allWaiting(rows: readonly { slug: string; title: string; waiting: Waiting }[]): { kind: WaitingKind; slug: string; title: string; n: number }[] {
  return WAITING_ORDER.flatMap((kind) => rows.filter((r) => r.waiting[kind] > 0).map((r) => ({ kind, slug: r.slug, title: r.title, n: r.waiting[kind] })));
}

/** Whether a live pulse says a charrette runs or a class activity is open. */
export function isLive(value: { charrette?: unknown; activity?: unknown } | null | undefined): boolean {
  const on = (v: unknown) => !!v && typeof v === 'object' && (v as { running?: unknown; open?: unknown }).running !== false && (v as { open?: unknown }).open !== false;
  return !!value && (on(value.charrette) || on(value.activity));
}

/** A class card's next date: the first teaching thing from today on that is not one of today's crits. */
export function nextDate(things: readonly DeskThing[], course: string, now: Date): DeskThing | null {
  const today = dayKey(now);
  const key = (t: DeskThing) => `${t.date} ${t.time || '24:00'}`;
  return (
    things
      .filter((t) => t.course === course && t.date >= today && !(t.kind === 'crit' && t.date === today))
      .sort((a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0))[0] ?? null
  );
}

/** The course Today shows: the picked one, else the last opened, else the first. */
export function shownCourse<C extends { slug: string }>(courses: readonly C[], picked: string | null, last: string | null): C | null {
  return courses.find((c) => c.slug === picked) ?? courses.find((c) => c.slug === last) ?? courses[0] ?? null;
}

// --- the class page ---

export const classTab = (v: unknown): ClassTab => (CLASS_TABS as readonly unknown[]).includes(v) ? (v as ClassTab) : 'live';

export interface Person {
  name: string;
  team?: string | null;
}

/** A class's people from a course entry: named people only. */
export function peopleOf(course: { people?: unknown; [field: string]: unknown }): Person[] {
  if (!Array.isArray(course.people)) return [];
  return (course.people as { name?: unknown; team?: unknown }[])
    .filter((p) => p && typeof p.name === 'string' && p.name.trim())
    .map((p) => ({ name: String(p.name), team: typeof p.team === 'string' && p.team ? p.team : null }));
}

/** The people tab offers a search field once a class is larger than six. */
export const peopleSearchShown = (n: number) => n >= SEARCH_FROM;

export function findPeople(people: readonly Person[], words: string): Person[] {
  const w = words.trim().toLocaleLowerCase();
  if (!w) return [...people];
  return people.filter((p) => p.name.toLocaleLowerCase().includes(w) || (p.team ?? '').toLocaleLowerCase().includes(w));
}

export const teamsOf = (people: readonly Person[]) => new Set(people.map((p) => p.team).filter((t): t is string => !!t)).size;

// --- pins: the studio walk and the class wall ---

export interface Pins {
  walks: { slug: string; title?: string; pinned: number; students: number }[];
  walls: { slug: string; title?: string; items: number }[];
}

export function readPins(answer: unknown): Pins {
  const a = (answer ?? {}) as { walks?: unknown; walls?: unknown };
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  const list = (v: unknown) => (Array.isArray(v) ? (v as Record<string, unknown>[]).filter((x) => x && typeof x.slug === 'string') : []);
  return {
    walks: list(a.walks).map((w) => ({ slug: String(w.slug), title: typeof w.title === 'string' ? w.title : undefined, pinned: num(w.pinned), students: num(w.students) })),
    walls: list(a.walls).map((w) => ({ slug: String(w.slug), title: typeof w.title === 'string' ? w.title : undefined, items: num(w.items) })),
  };
}

export const walkOf = (pins: Pins | null, slug: string) => pins?.walks.find((w) => w.slug === slug && w.pinned > 0) ?? null;

// --- what Today's header menu gathers ---

export interface QuickItem {
  label: string;
  /** Where it leads: a class tab, Reviews, the site's messages or forum, or a thing of the desk. */
  to: { course: string; tab?: ClassTab; reviews?: true; site?: 'messages' | 'forum'; thing?: DeskThing };
}

export interface QuickGroup {
  id: 'now' | 'today' | 'waiting';
  items: QuickItem[];
}

/** The quick groups of Today: what runs, today's crits and later things not yet over, and what waits per course. */
export function quickGroups(
  things: readonly DeskThing[],
  now: Date,
  courses: readonly { slug: string; title: string; live: boolean; waiting: Waiting }[],
  say: (key: string, args?: Record<string, string | number>) => string,
): QuickGroup[] {
  const today = dayKey(now);
  const running = courses.filter((c) => c.live).map((c) => ({ label: say('teach4.live', { course: c.title }), to: { course: c.slug, tab: 'live' as const } }));
  const todays = byTime(things.filter((t) => t.date === today)).filter((t) => (t.kind === 'crit' ? critPhase(t, now) !== 'ended' : fromHourAgo(t, now)));
  for (const t of todays) if (t.kind === 'crit' && critPhase(t, now) === 'running') running.push({ label: t.title, to: { course: t.course, tab: 'live' } });
  const later = todays.filter((t) => !(t.kind === 'crit' && critPhase(t, now) === 'running')).map((t) => ({ label: `${t.time || say('teach4.anyTime')} · ${t.title}`, to: { course: t.course, thing: t } }));
  const waiting: QuickItem[] = [];
  for (const c of courses) {
    const w = c.waiting;
    if (w.messages) waiting.push({ label: `${c.title} · ${say('tch.nMsg', { n: w.messages })}`, to: { course: c.slug, site: 'messages' } });
    if (w.forum) waiting.push({ label: `${c.title} · ${say('tch.nForum', { n: w.forum })}`, to: { course: c.slug, site: 'forum' } });
    if (w.handins) waiting.push({ label: `${c.title} · ${say('t3.nHandins', { n: w.handins })}`, to: { course: c.slug, reviews: true } });
    if (w.walk) waiting.push({ label: `${c.title} · ${say('tch.nWalk', { n: w.walk })}`, to: { course: c.slug, tab: 'live' } });
    if (w.proof) waiting.push({ label: `${c.title} · ${say('t3.pomBriefs', { n: w.proof })}`, to: { course: c.slug, tab: 'proof' } });
  }
  const groups: QuickGroup[] = [
    { id: 'now', items: running },
    { id: 'today', items: later },
    { id: 'waiting', items: waiting },
  ];
  return groups.filter((g) => g.items.length);
}

// --- prep things of a course ---

export type StepId = 'prepare' | 'design' | 'lessons' | 'review' | 'audio' | 'papers' | 'page' | 'growing';
export const STEPS: readonly StepId[] = ['prepare', 'design', 'lessons', 'review', 'audio', 'papers', 'page', 'growing'];
export const stepOf = (v: unknown): StepId => (STEPS as readonly unknown[]).includes(v) ? (v as StepId) : 'prepare';

export interface CourseSummary {
  prep?: { proposals?: number; drafts?: number; hindi?: number; noText?: number; lessons?: number };
  review?: { open?: number; work?: number; signedOff?: boolean };
  design?: { outcomes?: number; evidence?: number };
  audio?: { weeks?: number; done?: number };
  seed?: number;
  seedWords?: SeedWords;
  fromMoodle?: boolean;
  papers?: { shaped?: boolean; bad?: number; instructors?: number };
  page?: { status?: string; students?: number; desc?: string; ready?: boolean; checks?: { id: string; ok: boolean; text?: string }[] };
}

/** The heading and count wording of a course's draft lessons: one origin's own, or the general one. */
export interface SeedWords {
  head: string;
  count: string;
}

/** The summary's draft-lesson members from the draft lessons' own summary and wording (none when it has no sections). */
export function seedPart(
  sum: { fromMoodle: boolean } | null,
  words: { head: string; count: string; n: number } | null,
): Pick<CourseSummary, 'seed' | 'seedWords' | 'fromMoodle'> {
  if (!sum) return {};
  return { seed: words?.n ?? 0, seedWords: words ? { head: words.head, count: words.count } : undefined, fromMoodle: sum.fromMoodle };
}

/** A prep thing's count line: the draft lessons in their own wording, the others in theirs. */
export function prepThingLabel(t: PrepThing, s: CourseSummary, count: (key: string, n: number) => string): string {
  if (t.id === 'seed' && s.seedWords) return count(s.seedWords.count, t.n);
  return count(t.id === 'review' ? 'tch.nReview' : `teach4.prep.${t.id}`, t.n);
}

export interface PrepThing {
  id: 'seed' | 'proposals' | 'drafts' | 'review' | 'hindi' | 'noText' | 'teacher' | 'papers' | 'design';
  n: number;
  mark: 'check' | 'decide' | 'plan';
  step: StepId;
}

/** What a course needs before or while it is taught, in the order a teacher meets it. */
export function prepThings(s: CourseSummary): PrepThing[] {
  const out: PrepThing[] = [];
  const add = (id: PrepThing['id'], n: number | undefined | boolean, mark: PrepThing['mark'], step: StepId) => {
    const v = typeof n === 'boolean' ? (n ? 1 : 0) : (n ?? 0);
    if (v > 0) out.push({ id, n: v, mark, step });
  };
  add('seed', s.seed, 'check', 'lessons');
  add('proposals', s.prep?.proposals, 'decide', 'prepare');
  add('drafts', s.prep?.drafts, 'check', 'prepare');
  add('review', s.review?.open, 'decide', 'review');
  add('hindi', s.prep?.hindi, 'check', 'prepare');
  add('noText', s.prep?.noText, 'plan', 'lessons');
  add('teacher', !!s.papers?.shaped && (s.papers.instructors ?? 0) < 2, 'plan', 'papers');
  add('papers', s.papers?.bad, 'check', 'papers');
  add('design', !!s.design && !s.design.outcomes, 'plan', 'design');
  return out;
}

// --- what the studio bar offers on Today ---

export type BarOffer = 'crit' | 'live' | 'notice' | 'walk' | 'wall' | 'inbox' | 'dates';

/** The studio bar's offers on Today: the crit first when there is one today, the walk only with pinned work. */
export function barOffers(top: TopCard, pins: Pins | null, courses: readonly { slug: string }[]): BarOffer[] {
  const offers: BarOffer[] = [];
  if (top?.kind === 'crit') offers.push('crit');
  offers.push('live', 'notice');
  if (courses.some((c) => walkOf(pins, c.slug))) offers.push('walk');
  offers.push('wall', 'inbox', 'dates');
  return offers;
}
