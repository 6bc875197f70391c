// Terms for the end-of-term view: the desk's current term, the terms remembered on this computer and the courses
// that ended, merged into the terms shown.
import { addDays, dayText, mondayOf, readDay, weekRange } from './weeks';

export interface Term {
  id: string;
  name: string;
  from: string;
  to: string;
  now?: true;
  endedOn?: string;
}

export interface DeskTerm {
  name?: unknown;
  week?: unknown;
  of?: unknown;
  end?: unknown;
}

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

/** "2026-05-20", or a day, an English month name and a year as in "5 Dec 2026" or "05 December, 2026". */
export function readEndDate(text: string): Date | null {
  const t = text.trim();
  const iso = readDay(t);
  if (iso) return iso;
  const m = /^(\d{1,2})\s+([A-Za-z]{3})([a-z]*)\.?,?\s+(\d{4})$/.exec(t);
  if (!m) return null;
  const month = MONTHS.indexOf(m[2]!.toLowerCase());
  if (month < 0) return null;
  const d = new Date(Date.UTC(Number(m[4]), month, Number(m[1])));
  return d.getUTCDate() === Number(m[1]) && d.getUTCMonth() === month ? d : null;
}

export function currentTerm(desk: DeskTerm | null, today: string): Term | null {
  const day = readDay(today);
  if (!desk || typeof desk.name !== 'string' || !desk.name || !day) return null;
  const week = 'week' in desk ? desk.week : undefined;
  if (week !== null && !(typeof week === 'number' && Number.isInteger(week) && week >= 1)) return null;
  const back = week === null ? 7 : (week as number) <= 7 ? (week as number) - 1 : (week as number);
  const from = addDays(mondayOf(day), -7 * back);
  const end = typeof desk.end === 'string' ? readEndDate(desk.end) : null;
  const of = typeof desk.of === 'number' && desk.of > 0 ? desk.of : 14;
  const to = end && end >= from ? addDays(end, 1) : addDays(from, 7 * (of + 1));
  return { id: `term:${desk.name}`, name: desk.name, from: dayText(from), to: dayText(to), now: true };
}

const isDay = (v: unknown): v is string => typeof v === 'string' && readDay(v) !== null;
const byToLatest = (a: Term, b: Term) => (a.to < b.to ? 1 : a.to > b.to ? -1 : 0);

/** Reads the remembered list; with a current term, it takes the place of its entry and the list is written back. */
export function rememberTerms(stored: string | null, current: Term | null): { terms: Term[]; write: string | null } {
  let list: Term[] = [];
  try {
    const v: unknown = stored === null ? [] : JSON.parse(stored);
    if (Array.isArray(v))
      list = v.flatMap((e): Term[] => {
        const r = e && typeof e === 'object' ? (e as Record<string, unknown>) : {};
        if (typeof r.id !== 'string' || typeof r.name !== 'string' || !isDay(r.from) || !isDay(r.to)) return [];
        return [{ id: r.id, name: r.name, from: r.from, to: r.to }];
      });
  } catch {
    list = [];
  }
  if (current) list = [{ id: current.id, name: current.name, from: current.from, to: current.to }, ...list.filter((t) => t.id !== current.id)];
  list = list.sort(byToLatest).slice(0, 12);
  return { terms: list, write: current ? JSON.stringify(list) : null };
}

/** A course that ended: from the Monday of its first kept moment's week to the day after its end. */
export function courseTerm(room: string, name: string, firstMomentDay: string | null, reply: unknown): Term | null {
  const r = reply && typeof reply === 'object' ? (reply as Record<string, unknown>) : {};
  if (r.ended !== true || typeof r.on !== 'string' || !firstMomentDay) return null;
  const on = readEndDate(r.on);
  const first = readDay(firstMomentDay);
  if (!on || !first) return null;
  const from = mondayOf(first);
  const to = addDays(on, 1);
  if (to <= from) return null;
  return { id: `course:${room}`, name, from: dayText(from), to: dayText(to), endedOn: dayText(on) };
}

export const overlaps = (a: { from: string; to: string }, b: { from: string; to: string }): boolean => a.from < b.to && b.from < a.to;
export const weekInTerm = (week: string, term: Term): boolean => overlaps(weekRange(week), term);

/** The terms shown: current first, then by end, latest first. */
export function termsShown(current: Term | null, remembered: readonly Term[], courses: readonly Term[], contentWeeks: readonly string[], today: string): Term[] {
  const others: Term[] = [...(current ? [{ ...current }] : []), ...remembered.filter((t) => t.id !== current?.id).map((t) => ({ ...t }))];
  const own: Term[] = [];
  for (const c of courses) {
    const holder = others.find((t) => c.endedOn! >= t.from && c.endedOn! < t.to);
    if (holder) {
      if (!holder.endedOn || c.endedOn! > holder.endedOn) holder.endedOn = c.endedOn!;
    } else own.push(c);
  }
  const seen = new Set<string>();
  const terms = [...others, ...own].filter((t) => {
    if (seen.has(t.id)) return false;
    seen.add(t.id);
    if (!t.now && !contentWeeks.some((w) => weekInTerm(w, t))) return false;
    return t.now === true || t.from <= today;
  });
  return [...terms.filter((t) => t.now), ...terms.filter((t) => !t.now).sort(byToLatest)];
}
