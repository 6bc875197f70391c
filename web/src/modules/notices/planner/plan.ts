// What to notify: live crits and sessions about to start, hand-ins due within a day, new things in the Inbox.
// Pure functions of the dates, the inbox items, the choices, the sent list and the moment.

export interface Choices {
  live: boolean;
  due: boolean;
  inbox: boolean;
}
export const DEFAULT_CHOICES: Choices = { live: true, due: false, inbox: false };

export interface DateItem {
  id: string;
  kind: string;
  date?: string;
  time?: string;
  course?: string;
  courseTitle?: string;
  title?: string;
  thing?: string;
  part?: string;
  own?: boolean;
}

export interface InboxItem {
  id: string;
  seen?: boolean;
  mine?: boolean;
  ts?: number;
  at?: string;
  course?: string;
  courseTitle?: string;
  thing?: { id?: string; kind?: string; title?: string; kindName?: string };
}

export type Target =
  | { to: 'crit'; slug?: string; courseTitle?: string; title?: string; date?: string; time?: string; kind: string; id: string }
  | { to: 'room'; slug?: string }
  | { to: 'live' }
  | { to: 'brief'; slug?: string; thing?: string }
  | { to: 'wire'; slug?: string; thing?: string };

export interface Say {
  what: 'live-soon' | 'live-now' | 'due' | 'brief' | 'inbox' | 'inbox-many';
  title?: string;
  course?: string;
  time?: string;
  date?: string;
  n?: number;
  kindName?: string;
}

export interface Planned {
  id: string;
  kind: 'live' | 'due' | 'inbox';
  buttons: ('join' | 'brief')[];
  target: Target;
  covers?: string[];
  say: Say;
}

export const LIVE_MINUTES: Record<string, number> = { crit: 180, pinup: 120, jury: 180, session: 120, charrette: 0 };
const MIN = 60_000;
const DAY = 86_400_000;
export const MAX_PER_RUN = 3;
export const SENT_KEEP = 200;

/** 32-bit FNV-1a over UTF-16 code units, in base 36. */
export function noticeHash(text: string): string {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h.toString(36);
}

const TIME = /^(\d{1,2}):(\d{2})$/;
const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

function at(date: string | undefined, time: string | undefined): number | null {
  const d = DATE.exec(date ?? '');
  const t = TIME.exec(time ?? '');
  if (!d || !t) return null;
  const h = Number(t[1]);
  const m = Number(t[2]);
  if (h > 23 || m > 59) return null;
  const v = new Date(Number(d[1]), Number(d[2]) - 1, Number(d[3]), h, m).getTime();
  return Number.isNaN(v) ? null : v;
}

export function dateStatus(item: DateItem, now: number): 'later' | 'soon' | 'now' | 'ended' | null {
  const start = at(item.date, item.time);
  if (start === null) return null;
  if (now < start - 60 * MIN) return 'later';
  if (now < start) return 'soon';
  const len = LIVE_MINUTES[item.kind] ?? 0;
  if (len > 0 && now < start + len * MIN) return 'now';
  return 'ended';
}

const isOwn = (d: DateItem) => d.own === true || d.part === 'own' || d.kind === 'plan' || d.id.startsWith('moment-');

function planLive(dates: DateItem[], sent: Set<string>, now: number): Planned[] {
  const out: Planned[] = [];
  for (const d of dates) {
    if (isOwn(d) || !(d.kind in LIVE_MINUTES) || d.kind === 'charrette') continue;
    const start = at(d.date, d.time);
    if (start === null) continue;
    const m = (start - now) / MIN;
    const status = dateStatus(d, now);
    const what = status === 'soon' && m <= 10 ? 'live-soon' : status === 'now' && -m <= 30 ? 'live-now' : null;
    if (!what) continue;
    const id = 'live-' + noticeHash([d.id, d.date, d.time].join('|'));
    if (sent.has(id)) continue;
    const target: Target =
      d.kind === 'crit' || d.kind === 'pinup'
        ? { to: 'crit', slug: d.course, courseTitle: d.courseTitle, title: d.title, date: d.date, time: d.time, kind: d.kind, id: d.id }
        : d.kind === 'session'
          ? { to: 'room', slug: d.course }
          : { to: 'live' };
    out.push({ id, kind: 'live', buttons: d.kind === 'jury' ? [] : ['join'], target, say: { what, title: d.title, course: d.courseTitle, time: d.time } });
  }
  return out;
}

function dueMoment(d: DateItem): number | null {
  return at(d.date, d.time) ?? at(d.date, '23:59');
}

function planDue(dates: DateItem[], sent: Set<string>, now: number): Planned[] {
  const out: Planned[] = [];
  for (const d of dates) {
    if (d.kind !== 'due' || isOwn(d) || (d.part !== undefined && d.part !== 'learn')) continue;
    const moment = dueMoment(d);
    if (moment === null) continue;
    const left = moment - now;
    if (!(left > 0 && left <= DAY)) continue;
    const id = 'due-' + noticeHash([d.id, d.date, d.time].join('|'));
    if (sent.has(id)) continue;
    const target: Target = d.thing ? { to: 'brief', slug: d.course, thing: d.thing } : { to: 'room', slug: d.course };
    out.push({ id, kind: 'due', buttons: d.thing ? ['brief'] : [], target, say: { what: 'due', title: d.title, course: d.courseTitle, date: d.date, time: d.time } });
  }
  return out;
}

function itemTime(i: InboxItem): number {
  if (typeof i.ts === 'number') return i.ts;
  const v = i.at ? Date.parse(i.at) : NaN;
  return Number.isNaN(v) ? 0 : v;
}

function planInbox(items: InboxItem[], sent: Set<string>, since: number, room: number): Planned[] {
  const fresh = items.filter((i) => !i.seen && !i.mine && itemTime(i) > since && !sent.has('inbox-' + i.id));
  if (!fresh.length) return [];
  if (fresh.length > room && room > 0) {
    const covers = fresh.map((i) => 'inbox-' + i.id);
    return [{ id: 'inbox-n' + noticeHash(covers.join('|')), kind: 'inbox', buttons: [], target: { to: 'wire' }, covers, say: { what: 'inbox-many', n: fresh.length } }];
  }
  return fresh.map((i): Planned => {
    const brief = i.thing?.kind === 'brief';
    const target: Target = brief && i.course ? { to: 'brief', slug: i.course, thing: i.thing?.id } : { to: 'wire', slug: i.course, thing: i.thing?.id };
    return brief
      ? { id: 'inbox-' + i.id, kind: 'inbox', buttons: ['brief'], target, say: { what: 'brief', title: i.thing?.title, course: i.courseTitle } }
      : { id: 'inbox-' + i.id, kind: 'inbox', buttons: [], target, say: { what: 'inbox', kindName: i.thing?.kindName, course: i.courseTitle } };
  });
}

export interface PlanInput {
  choices: Choices;
  dates: DateItem[];
  inbox: InboxItem[] | null;
  sent: string[];
  inboxSince: number;
  now: number;
}

export function planNotices(p: PlanInput): Planned[] {
  const sent = new Set(p.sent);
  const planned: Planned[] = [];
  if (p.choices.live) planned.push(...planLive(p.dates, sent, p.now));
  if (p.choices.due) planned.push(...planDue(p.dates, sent, p.now));
  if (p.choices.inbox && p.inbox) planned.push(...planInbox(p.inbox, sent, p.inboxSince, Math.max(0, MAX_PER_RUN - planned.length)));
  return planned.slice(0, MAX_PER_RUN);
}

/** "14:05" as "2:05 pm"; any other text unchanged. */
export function clock12(time: string | undefined): string {
  const t = TIME.exec(time ?? '');
  if (!t) return time ?? '';
  const h = Number(t[1]);
  return `${h % 12 === 0 ? 12 : h % 12}:${t[2]} ${h < 12 ? 'am' : 'pm'}`;
}

/** The sent list after a run: the shown ids (with what they cover) last, the newest 200 kept. */
export function nextSent(old: string[], shown: Planned[]): string[] {
  const added = shown.flatMap((n) => [n.id, ...(n.covers ?? [])]);
  const drop = new Set(added);
  return [...old.filter((id) => !drop.has(id)), ...added].slice(-SENT_KEEP);
}
