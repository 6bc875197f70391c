// The teaching area's rules: which courses are taught, crit timing, the top card and "Later today" of Today, what
// waits per course, and the class cards' next date.
import { dayKey } from '../../frame/day';
import type { DeskThing } from './frontRoom';
import type { TermCourse } from './terms';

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

export interface Waiting {
  messages: number;
  forum: number;
  handins: number;
  walk: number;
  proof: number;
}

const count = (v: unknown): number => {
  if (typeof v === 'number') return v;
  if (v && typeof v === 'object' && typeof (v as { count?: unknown }).count === 'number') return (v as { count: number }).count;
  return 0;
};

/** What waits in a course, from the pulse's waiting answer. */
export function waitingOf(answer: unknown): Waiting {
  const w = (answer ?? {}) as Record<string, unknown>;
  return { messages: count(w.messages), forum: count(w.forum), handins: count(w.handins), walk: count(w.walk), proof: count(w.proof) };
}

export const waitingTotal = (w: Waiting) => w.messages + w.forum + w.handins + w.walk + w.proof;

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
