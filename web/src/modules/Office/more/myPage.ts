// My timetable around the courses: the published model a teacher reads, their own offerings and weeks as CSV, the
// notes addressed to them, the units offered, and a visiting teacher's days month by month.
import { arr, boardData, evaluate, officeWords, str, teacherLoad, type Board, type Json, type Pack } from '../model';
import { csvText, type CsvColumn } from '..';

export const MY_WEEKS_FILE = 'my_timetable.csv';
export const MY_WEEKS_COLUMNS: CsvColumn[] = ['code', 'course', 'groups', 'weeks', 'slot', 'rooms'];

/** The published board as the teacher reads it; a unit that never published shows no offerings. */
export function publishedOf(pub: Board, pack: Pack) {
  const data = boardData(pub.unpublished ? { ...pub.sheet, offerings: [] } : pub.sheet);
  const model = evaluate(data, pub.unpublished ? [] : pub.published.ops);
  return { data, model, w: officeWords(pack, data) };
}

/** The visible offerings naming the teacher, with their load. */
export const myLoad = (name: string, pub: ReturnType<typeof publishedOf>) => teacherLoad(name, pub.model);

/** "Export my weeks (CSV)": Code, Course, Groups, Weeks, Slot, Rooms of the teacher's offerings. */
export function myWeeksCsv(name: string, pub: ReturnType<typeof publishedOf>): { text: string; rows: number } {
  const offs = myLoad(name, pub).offs;
  return { text: csvText(offs, pub.w, pub.data, MY_WEEKS_COLUMNS), rows: offs.length };
}

export interface UnitChoice {
  slug: string;
  short: string;
}

/** The caller's timetable units, the home unit first, each once; the chosen one, else the first. */
export function timetableUnits(list: { slug: string; short: string; home: boolean; myTimetable: boolean }[], chosen: string): { units: UnitChoice[]; current: string } {
  const seen = new Set<string>();
  const units = [...list]
    .sort((a, b) => Number(b.home) - Number(a.home))
    .filter((u) => u.myTimetable && !seen.has(u.slug) && seen.add(u.slug))
    .map((u) => ({ slug: u.slug, short: u.short || u.slug }));
  return { units, current: units.some((u) => u.slug === chosen) ? chosen : (units[0]?.slug ?? '') };
}

/** The terms My days may show: current and later terms plus the term in use, the first three. */
export function dayTerms(terms: Json[], today: string, inUse: string): string[] {
  const keys = terms
    .filter((t) => t.history !== true && (!str(t.end) || str(t.end) >= today))
    .sort((a, b) => str(a.start).localeCompare(str(b.start)))
    .map((t) => str(t.key));
  if (inUse && !keys.includes(inUse)) keys.push(inUse);
  return keys.slice(0, 3);
}

/** A My days answer worth a tab: the caller is a visiting teacher there, and the term is not history. */
export const visitingHere = (days: Json | null): boolean => !!days && days.visiting === true && days.history !== true;

/** The month My days opens at: the current month when the term has it, else the first. */
export function firstMonth(months: Json[], today: string): string {
  const now = today.slice(0, 7);
  return months.some((m) => str(m.month) === now) ? now : str(months[0]?.month);
}

/** A batch's check of the month as a line key. */
export function batchCheckKey(state: string): string {
  if (state === 'checked' || state === 'sent') return 'ol.md.checked';
  if (state === 'again') return 'ol.md.again';
  return 'ol.md.waiting';
}

/** What closes the month: sent, no batch yet, or waiting for every batch involved. */
export function monthEnd(m: Json): string {
  if (m.sent) return 'ol.md.sent';
  return arr(m.batches).length ? 'ol.md.whenAll' : 'ol.md.fromSheet';
}
