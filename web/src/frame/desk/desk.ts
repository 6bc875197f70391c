// The desk's data: the home feed merged with the moments asked back on a date, the calendar's chunked range
// loads, the plan service, and the labels and colours of dated items.
import { translate } from '../../i18n/lang';
import { api } from '../apiCore';
import { dayKey } from '../day';
import { addDays, dayDate } from '../plan';
import { dueBackItems, readDue } from '../pageHelpers';
import { caughtDue } from '../core/caught';

export { planService, dayLabel, timeLabel, addDays, dayDate, DESK_CHANGED, type Plan } from '../plan';

export interface ComingItem {
  id: string;
  date: string;
  time: string;
  kind: string;
  own?: boolean;
  part?: string;
  course: string;
  courseTitle: string;
  title: string;
  thing?: unknown;
  moment?: string;
  startNow?: boolean;
}

export interface HomeRecord {
  today?: string;
  coming: ComingItem[];
  [field: string]: unknown;
}

export const PLAN_EDIT = 'kelm-plan-edit';
export const CHUNK_DAYS = 21;
const HAND_IN = 'Hand in: ';

/** The moments asked back in the `days` from `start` (as `caught_due` lists them), as the person's own desk items. */
export function dueItems(due: unknown, start: string, days: number): ComingItem[] {
  return dueBackItems(readDue(due), start, days).map((p) => ({
    ...p,
    time: '',
    kind: 'plan',
    part: 'own',
    course: p.course ?? '',
    courseTitle: typeof p.courseTitle === 'string' ? p.courseTitle : '',
  }));
}

/** The home feed with hand-in titles in the person's language and the due moments after the server's items. */
export async function loadHome(from?: string, days = 7, now: Date = new Date()): Promise<HomeRecord | null> {
  const today = dayKey(now);
  let reply: HomeRecord;
  try {
    const query = `days=${days}&today=${today}${from ? `&from=${from}` : ''}`;
    reply = await api<HomeRecord>(`/v1/home?${query}`);
  } catch {
    return null;
  }
  // An answer that is not a record is as unreadable as a failed call.
  if (!reply || typeof reply !== 'object') return null;
  let due: unknown = [];
  try {
    due = await caughtDue();
  } catch {
    // nobody signed in, or the store unreadable: the server's items still show
  }
  const coming = (Array.isArray(reply?.coming) ? reply.coming : []).map((item) =>
    item.kind === 'due' && item.thing && typeof item.title === 'string' && item.title.startsWith(HAND_IN)
      ? { ...item, title: translate('fx14.handIn', { what: item.title.slice(HAND_IN.length) }) }
      : item,
  );
  const start = from ?? (typeof reply.today === 'string' && reply.today ? reply.today : today);
  const mine = dueItems(due, start, days);
  return { ...reply, coming: mine.length ? [...coming, ...mine] : coming };
}

/** Splits a range of days into consecutive chunks of at most 21 days. */
export function chunks(start: string, days: number): { from: string; days: number }[] {
  const out: { from: string; days: number }[] = [];
  for (let done = 0; done < days; done += CHUNK_DAYS) out.push({ from: addDays(start, done), days: Math.min(CHUNK_DAYS, days - done) });
  return out;
}

/** Every chunk's items in chunk order, each id once; null when any chunk could not be read. */
export async function loadRange(start: string, days: number, load: typeof loadHome = loadHome): Promise<ComingItem[] | null> {
  const records = await Promise.all(chunks(start, days).map((c) => load(c.from, c.days)));
  if (records.some((r) => r === null)) return null;
  const seen = new Set<string>();
  const out: ComingItem[] = [];
  for (const r of records)
    for (const item of r!.coming) {
      if (seen.has(item.id)) continue;
      seen.add(item.id);
      out.push(item);
    }
  return out;
}

/** Whether an item is the person's own plan, which opens the plan editor rather than a course. */
export function isOwnPlan(item: ComingItem): boolean {
  return item.own === true && item.kind === 'plan' && item.id.startsWith('plan-') && !item.moment;
}

export function kindLabel(item: Pick<ComingItem, 'kind' | 'own'>): string {
  if (item.own) return translate('desk.yourPlan');
  if (item.kind === 'pinup') return translate('live8.k.pinup');
  if (item.kind === 'charrette') return translate('live8.k.charrette');
  return translate(`desk.k.${item.kind}`);
}

/** The colour variable of a course: one of eight, folded from the slug. */
export function courseColour(slug: string): string {
  let h = 0;
  for (const ch of slug) h = (Math.imul(h, 31) + ch.charCodeAt(0)) >>> 0;
  return `var(--course-${h % 8})`;
}

export function itemColour(item: Pick<ComingItem, 'own' | 'course'>): string {
  return item.own ? 'var(--line-strong)' : courseColour(item.course);
}

const SEASONS = ['autumn', 'spring', 'summer', 'winter', 'monsoon'];

export function termName(name: string): string {
  const m = /^(\S+)\s+(\d{4})$/.exec(name.trim());
  const season = m?.[1]!.toLowerCase();
  return m && season && SEASONS.includes(season) && m[1] === season[0]!.toUpperCase() + season.slice(1) ? translate(`fx14.term.${season}`, { year: m[2] }) : name;
}

export function lessonTitle(title: string): string {
  return title.replace(/^(Lecture\s*\d+)\s*[:\-–]\s*/, '$1 · ');
}

const minutesOf = (time: string) => {
  const [h, m] = time.split(':').map(Number);
  return h! * 60 + m!;
};

/** The class starting within 45 minutes that the banner announces, with the minutes left. */
export function soonItem(record: HomeRecord | null, now: Date): { item: ComingItem; minutes: number } | null {
  const today = dayKey(now);
  const nowMinutes = now.getHours() * 60 + now.getMinutes();
  for (const item of record?.coming ?? []) {
    if (item.date !== today || !item.time || item.own || item.kind === 'due') continue;
    const left = minutesOf(item.time) - nowMinutes;
    if (left > 0 && left <= 45) return { item, minutes: left };
  }
  return null;
}

/** Sends the crit room's opening event for a dated item. */
export function openCritRoom(item: ComingItem): void {
  window.dispatchEvent(
    new CustomEvent('kelm-crit-room', {
      detail: {
        slug: item.course,
        courseTitle: item.courseTitle,
        title: item.title,
        date: item.date,
        time: item.time,
        id: item.id,
        kind: item.kind === 'pinup' ? 'pinup' : 'crit',
        startNow: item.startNow === true,
      },
    }),
  );
}

/** The items of one day: timed ones by time, then the all-day ones. */
export function dayOrder(items: ComingItem[]): ComingItem[] {
  return [...items].sort((a, b) => (a.date !== b.date ? (a.date < b.date ? -1 : 1) : !a.time !== !b.time ? (a.time ? -1 : 1) : a.time < b.time ? -1 : a.time > b.time ? 1 : 0));
}

/** The month grid: from the Monday of the week holding the 1st, five weeks, or six when the month runs on. */
export function monthGrid(year: number, month: number): { start: string; days: number } {
  const first = new Date(year, month, 1);
  const back = (first.getDay() + 6) % 7;
  const start = dayKey(new Date(year, month, 1 - back));
  const after35 = dayDate(addDays(start, 35));
  return { start, days: after35.getMonth() === month && after35.getFullYear() === year ? 42 : 35 };
}

/** The first day of the week view: this week's Monday, or tomorrow on a Sunday. */
export function weekStart(now: Date, todayButton = false): string {
  const today = dayKey(now);
  const dow = now.getDay();
  if (dow === 0) return todayButton ? addDays(today, -6) : addDays(today, 1);
  return addDays(today, -(dow - 1));
}

export type EventState = 'later' | 'soon' | 'now' | 'ended' | 'day';
export const LIVE_KINDS = ['crit', 'pinup', 'jury', 'session', 'charrette'];
const LENGTH_MIN: Record<string, number> = { crit: 180, pinup: 120, jury: 180, session: 120 };

/** Where a dated item stands at `now`: later, soon (its last hour before), now (for its kind's length), or ended. */
export function eventState(item: { date: string; time: string; kind: string }, now: Date): EventState {
  if (!item.time) {
    const today = dayKey(now);
    return item.date < today ? 'ended' : item.date === today ? 'day' : 'later';
  }
  const [y, mo, d] = item.date.split('-').map(Number);
  const [h, mi] = item.time.split(':').map(Number);
  const start = new Date(y!, mo! - 1, d!, h, mi).getTime();
  const t = now.getTime();
  if (t < start - 3_600_000) return 'later';
  if (t < start) return 'soon';
  const length = LENGTH_MIN[item.kind];
  return length !== undefined && t < start + length * 60_000 ? 'now' : 'ended';
}

/** Coming items by date, then time, all-day items last. */
export const byWhen = (a: ComingItem, b: ComingItem) => (a.date + (a.time || '~')).localeCompare(b.date + (b.time || '~'));

/** The desk's coming items of one side: the teaching ones for a teacher, the others for a learner. */
export function comingFor(record: { coming?: unknown } | null, teaching: boolean): ComingItem[] {
  const list = record?.coming;
  return (Array.isArray(list) ? list : [])
    .filter((i): i is ComingItem => !!i && typeof i === 'object' && typeof (i as ComingItem).date === 'string')
    .filter((i) => (teaching ? i.part === 'teach' : i.part !== 'teach'));
}

/** Live items (not charrettes) on now or within the hour: those on now first, each group by date and time. */
export function soonLive(coming: ComingItem[], now: Date): ComingItem[] {
  return coming
    .filter((i) => LIVE_KINDS.includes(i.kind) && i.kind !== 'charrette')
    .map((i) => ({ i, s: eventState(i, now) }))
    .filter((x) => x.s === 'now' || x.s === 'soon')
    .sort((a, b) => (a.s !== b.s ? (a.s === 'now' ? -1 : 1) : byWhen(a.i, b.i)))
    .map((x) => x.i);
}
