// What the front room says: the week line, the greeting and the cards "What is next" and "For you, coming up and
// asked of you", worked out from the desk, the inbox and the current brief. Nothing here calls the server.
import { translate } from '../../i18n/lang';
import { currentLocale } from '../../i18n/lang';
import { dayKey } from '../../frame/day';
import { dayLabel } from '../../frame/plan';
import { shownWeek, termList, type ServerWeek } from './terms';

export interface DeskThing {
  id?: string;
  kind: string;
  title: string;
  date: string;
  time: string;
  course: string;
  courseTitle?: string;
  thing?: unknown;
  part?: string;
  [field: string]: unknown;
}

export interface Desk {
  today?: string;
  term?: Partial<ServerWeek> | null;
  coming: DeskThing[];
}

export interface InboxItem {
  ts?: number;
  seen?: boolean;
  own?: boolean;
  todo?: boolean;
  verb?: string;
  author?: string | null;
  subject?: string;
  course?: string;
  courseTitle?: string;
  thing?: unknown;
  [field: string]: unknown;
}

export interface CurrentBrief {
  slug: string;
  thing: unknown;
  title: string;
  courseTitle: string;
  due?: string;
}

const HAND_IN = /^hand in: /i;
export const plainTitle = (title: string) => title.replace(HAND_IN, '');

const minutesOf = (time: string): number | null => {
  const m = /^(\d{1,2}):(\d{2})/.exec(time);
  return m ? Number(m[1]) * 60 + Number(m[2]) : null;
};
const nowMinutes = (now: Date) => now.getHours() * 60 + now.getMinutes();

/** "Today", "Tomorrow" or the local date, with ", " and the time when given. */
export const whenText = (date: string, time: string, now: Date) => dayLabel(date, time, now);

/** The dated things from today on, by date and then time (an empty time first). */
export function comingFromToday(coming: readonly DeskThing[], now: Date): DeskThing[] {
  const today = dayKey(now);
  const key = (t: DeskThing) => `${t.date} ${t.time}`;
  return coming.filter((t) => t.date >= today).sort((a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0));
}

/** A thing today is over 120 minutes after its time. */
export function overToday(t: DeskThing, now: Date): boolean {
  if (t.date !== dayKey(now)) return false;
  const m = minutesOf(t.time);
  return m !== null && nowMinutes(now) > m + 120;
}

export function termWeekText(desk: Desk | null, now: Date): string | null {
  const term = desk?.term;
  if (!term || typeof term.name !== 'string') return null;
  if (typeof term.week !== 'number') return translate('fr4.break');
  const w = shownWeek({ name: term.name, week: term.week, of: typeof term.of === 'number' ? term.of : term.week }, dayKey(now), termList(dayKey(now)));
  return translate('fr4.week', { week: w.week, of: w.of });
}

export function weekLine(desk: Desk | null, now: Date): string {
  const parts: string[] = [];
  const week = termWeekText(desk, now);
  if (week) parts.push(week);
  const sorted = comingFromToday(desk?.coming ?? [], now);
  const due = sorted.find((t) => t.kind === 'due');
  if (due) parts.push(translate('fr4.dueLine', { title: plainTitle(due.title), when: whenText(due.date, due.time, now) }));
  const crit = sorted.find((t) => (t.kind === 'crit' || t.kind === 'jury' || t.kind === 'pinup') && !overToday(t, now));
  if (crit) parts.push(`${crit.title} (${whenText(crit.date, crit.time, now)})`);
  if (parts.length) return parts.join(' · ');
  return now.toLocaleDateString(currentLocale() || 'en-IN', { weekday: 'long', day: 'numeric', month: 'long' });
}

export function greeting(name: string | null | undefined, now: Date): string {
  const h = now.getHours();
  const part = h < 12 ? 'morning' : h < 17 ? 'afternoon' : 'evening';
  const first = (name ?? '').trim().split(/\s+/)[0] ?? '';
  return first ? translate(`fr4.greet.${part}`, { name: first }) : translate(`fr4.greet.${part}.bare`);
}

/** The brief card's key line. */
export function briefKeyLine(brief: CurrentBrief, desk: Desk | null, now: Date): string {
  const listed = (desk?.coming ?? []).find((t) => t.kind === 'due' && t.course === brief.slug && String(t.thing) === String(brief.thing));
  if (listed) return translate('fr4.dueWhen', { when: whenText(listed.date, listed.time, now) });
  const m = brief.due ? /^(\d{4}-\d{2}-\d{2})(?:[ T](\d{1,2}:\d{2}))?/.exec(brief.due) : null;
  if (m) {
    const [y, mo, d] = m[1]!.split('-').map(Number);
    const t = minutesOf(m[2] ?? '23:59')!;
    const at = new Date(y!, mo! - 1, d!, Math.floor(t / 60), t % 60);
    if (at.getTime() < now.getTime()) return translate('fr4.wasDue', { when: whenText(m[1]!, m[2] ?? '', now) });
  }
  return translate('fr4.yourBrief');
}

/** The newest unseen reply that is not the person's own nor a to-do. */
export function replyItem(items: readonly InboxItem[]): InboxItem | null {
  const replies = items.filter((i) => !i.seen && !i.own && !i.todo && typeof i.verb === 'string' && (i.verb.includes('repl') || i.verb === 'message' || i.verb === 'commented'));
  return replies.reduce<InboxItem | null>((best, i) => (!best || (i.ts ?? 0) > (best.ts ?? 0) ? i : best), null);
}

/** The "For you" card's line. */
export function forYouLine(items: readonly InboxItem[]): string {
  const unseen = items.filter((i) => !i.seen && !i.own);
  if (unseen.some((i) => i.todo)) return translate('fr4.todo');
  const messages = unseen.filter((i) => !i.todo);
  if (!messages.length) return translate('fr4.nothing');
  const from = messages.find((i) => i.author);
  return from ? translate('fr4.messageFrom', { name: from.author }) : translate('fr4.message');
}

/** The "Coming up" card's lines: the first two dated things from today on. */
export function comingLines(desk: Desk | null, now: Date): string[] {
  return comingFromToday(desk?.coming ?? [], now)
    .slice(0, 2)
    .map((t) => {
      const line = `${whenText(t.date, t.time, now)} · ${plainTitle(t.title)}`;
      return t.kind === 'crit' || t.kind === 'pinup' ? `${line} · ${translate(`fr4.k.${t.kind}`)}` : line;
    });
}
