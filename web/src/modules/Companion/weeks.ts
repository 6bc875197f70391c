// ISO 8601 week names of local calendar dates, the day range of a week, and which weeks the companion offers.
import type { ReadMoment } from '../../frame/moments';

const DAY = 86_400_000;
const WEEK_NAME = /^(\d{4})-W(\d{2})$/;

const two = (n: number) => String(n).padStart(2, '0');

/** A calendar day as YYYY-MM-DD, counted in UTC so no clock change moves it. */
export function dayText(utc: Date): string {
  return `${String(utc.getUTCFullYear()).padStart(4, '0')}-${two(utc.getUTCMonth() + 1)}-${two(utc.getUTCDate())}`;
}

/** The local calendar day of a date as a UTC midnight. */
export function localDay(date: Date): Date {
  return new Date(Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()));
}

/** YYYY-MM-DD as its UTC midnight, or null. */
export function readDay(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const d = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  return dayText(d) === text ? d : null;
}

export const addDays = (utc: Date, days: number): Date => new Date(utc.getTime() + days * DAY);

/** The Monday of a UTC day's week (Monday counted as 0). */
export const mondayOf = (utc: Date): Date => addDays(utc, -((utc.getUTCDay() + 6) % 7));

export function isWeekName(week: string): boolean {
  const m = WEEK_NAME.exec(week);
  return !!m && Number(m[2]) >= 1 && Number(m[2]) <= 53;
}

export function weekNameOfDay(utc: Date): string {
  const thursday = addDays(mondayOf(utc), 3);
  const year = thursday.getUTCFullYear();
  const week = 1 + Math.floor((thursday.getTime() - Date.UTC(year, 0, 1)) / (7 * DAY));
  return `${String(year).padStart(4, '0')}-W${two(week)}`;
}

/** The ISO week of a date's local calendar day. */
export const weekNameOf = (date: Date): string => weekNameOfDay(localDay(date));

/** The Monday of the week and the Monday after, as YYYY-MM-DD. */
export function weekRange(week: string): { from: string; to: string } {
  const m = WEEK_NAME.exec(week);
  const year = m ? Number(m[1]) : 1970;
  const n = m ? Number(m[2]) : 1;
  const first = addDays(mondayOf(new Date(Date.UTC(year, 0, 4))), (n - 1) * 7);
  return { from: dayText(first), to: dayText(addDays(first, 7)) };
}

export const inWeek = (day: string, week: string): boolean => {
  const r = weekRange(week);
  return day >= r.from && day < r.to;
};

export const dayOfTime = (at: number): string => dayText(localDay(new Date(at)));

/** The kept moments of a week, oldest first. */
export function weekMoments<M extends ReadMoment>(moments: readonly M[], week: string): M[] {
  return moments.filter((m) => m.kept && weekNameOf(new Date(m.at)) === week).sort((a, b) => a.at - b.at);
}

/** The kept moments whose bring-back date lies in the week, in order of that date. */
export function broughtBack<M extends ReadMoment>(moments: readonly M[], week: string): M[] {
  return moments
    .filter((m) => m.kept?.back && inWeek(m.kept.back, week))
    .sort((a, b) => (a.kept!.back! < b.kept!.back! ? -1 : a.kept!.back! > b.kept!.back! ? 1 : 0));
}

/** The weeks offered in the picker, newest first, never after the current week. */
export function weeksOffered(current: string, moments: readonly ReadMoment[], weeksWithContent: readonly string[]): string[] {
  const weeks = new Set<string>([current, ...weeksWithContent]);
  for (const m of moments) {
    if (!m.kept) continue;
    weeks.add(weekNameOf(new Date(m.at)));
    const back = m.kept.back ? readDay(m.kept.back) : null;
    if (back) weeks.add(weekNameOfDay(back));
  }
  return [...weeks].filter((w) => isWeekName(w) && w <= current).sort().reverse();
}
