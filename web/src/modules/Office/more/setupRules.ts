// School setup's rules: the word choices the names and calendar tabs offer, the studio pool's entry, the previews
// made with the edited words, and what the calendar tab reads from the sheet's weeks.
import type { Pack, SheetWeek } from '../model';

export const WORD_CHOICES = {
  head: ['HoD', 'Head', 'Chair', 'Dean'],
  term: ['Semester', 'Term', 'Trimester'],
  week: ['Week', 'Tavrel week', 'Teaching week', 'W'],
  day: ['Studio', 'Afternoon studio', 'Institute slots', 'Lectures', 'Make-up classes only', 'Site visits', 'Off'],
} as const;

export const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'] as const;

/** The choices of a field, with the current value offered too when it is not one of them. */
export function choicesWith(list: readonly string[], current: string): string[] {
  return current && !list.includes(current) ? [...list, current] : [...list];
}

/** The studio pool's entry: a catalogue key when refused, else the number (null for none). */
export function readPool(entry: string): { pool: number | null } | { refused: string } {
  const t = entry.trim();
  if (t === '') return { pool: null };
  if (!/^\d+$/.test(t)) return { refused: 'os.pool.bad' };
  const n = Number(t);
  return n >= 1 && n <= 60 ? { pool: n } : { refused: 'os.pool.bad' };
}

/** The pack with one field changed; `path` names a top field or a word map's entry ("prog.BDes"). */
export function packWith(p: Pack, path: string, value: string): Pack {
  const [top, key] = path.split('.') as [keyof Pack, string | undefined];
  if (key === undefined) return { ...p, [top]: value };
  return { ...p, [top]: { ...(p[top] as Record<string, string>), [key]: value } };
}

/** Whether writing `next` would change what the server holds. */
export const packChanged = (before: Pack, next: Pack): boolean => JSON.stringify(before) !== JSON.stringify(next);

/** The sample batches the names tab shows in full, in the edited words. */
export function sampleBatch(p: Pack, kind: 'MDes' | 'BDes'): string {
  const prog = p.prog[kind] || kind;
  if (kind === 'BDes') return `${prog} 3rd ${p.term}`;
  const disc = p.disc.ID ? ` · ${p.disc.ID}` : '';
  return `${prog} 1st Year ID${disc}`;
}

/** A week range in the unit's own week word: "W6–8" or "Week 6–8". */
export const weekSpan = (p: Pack, a: number, b: number): string => (p.weekWord === 'W' ? `W${a}–${b}` : `${p.weekWord} ${a}–${b}`);

/** The sheet's weeks without studio days, with their notes. */
export const noStudioWeeks = (weeks: SheetWeek[]): SheetWeek[] => weeks.filter((w) => w.days === null || w.days === 0);

/** The first and last sheet week's dates. */
export function sheetSpan(weeks: SheetWeek[]): { last: number; start: string; end: string } | null {
  if (!weeks.length) return null;
  const first = weeks[0]!;
  const last = weeks[weeks.length - 1]!;
  return { last: last.n, start: first.start, end: last.end };
}

/** How many offerings of the sheet use each room. */
export function roomUses(offerings: { venues: string[] }[]): Record<string, number> {
  const out: Record<string, number> = {};
  for (const o of offerings) for (const v of new Set(o.venues)) out[v] = (out[v] ?? 0) + 1;
  return out;
}
