// Assessing a hand-in against its brief's rubric: the levels chosen, the AI reading's rows, and the two lines for the
// department's sheet.
import { translate } from '../../i18n/lang';
import { list, rec, str, type Thing } from '../../frame/wire/thing';

export type Level = 'strong' | 'developing' | 'beginning';
export const LEVEL_NAMES: Level[] = ['strong', 'developing', 'beginning'];
export type Levels = Record<string, Level>;

export const rubricOf = (thing: Thing): Record<string, unknown>[] => list(rec(thing.parentThing?.data).rubric);

/** The saved levels, by criterion index, keeping only real levels. */
export function savedLevels(v: unknown): Levels {
  const out: Levels = {};
  for (const [k, level] of Object.entries(rec(v))) if ((LEVEL_NAMES as string[]).includes(str(level))) out[k] = level as Level;
  return out;
}

export const sameLevels = (a: Levels, b: Levels): boolean => {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  return [...keys].every((k) => a[k] === b[k]);
};

/** The AI reading's row for each criterion: given as a list or as a map from the criterion's index. */
export function readingRows(rows: unknown, count: number): Record<string, unknown>[] {
  const byIndex = Array.isArray(rows) ? rows : rec(rows);
  return Array.from({ length: count }, (_, i) => rec((byIndex as Record<string, unknown>)[i] ?? (byIndex as Record<string, unknown>)[String(i)]));
}

/** The AI reading is on when both are allowed and the maker has not said no to it. */
export const aiReadingOn = (thing: Thing): boolean => thing.can.includes('assess') && thing.can.includes('ai-reading') && rec(thing.raw.consent).aiReading !== false;

export const canCopy = (levels: Levels, criteria: number, unsaved: boolean): boolean =>
  !unsaved && criteria > 0 && Array.from({ length: criteria }, (_, i) => levels[i]).every((l) => l !== undefined);

/** Two tab-separated lines: "Hand-in" and the criteria; the hand-in's title and the level names. */
export function sheetLines(title: string, rubric: Record<string, unknown>[], levels: Levels): string {
  const head = ['Hand-in', ...rubric.map((r) => str(r.criterion))];
  const row = [title, ...rubric.map((_, i) => translate(`wire.level.${levels[i]}`))];
  return `${head.join('\t')}\n${row.join('\t')}`;
}

/** The saved assessment: the hand-in's own, else the last assessment hanging on it. */
export function savedAssessment(thing: Thing): { levels: Levels; note: string; reading: Record<string, unknown> | null } {
  const child = [...thing.children].reverse().find((c) => c.kind === 'assessment');
  const a = rec(thing.raw.assessment ?? rec(child?.data));
  const reading = thing.raw.reading ?? a.reading;
  return { levels: savedLevels(a.levels), note: str(a.note), reading: reading ? rec(reading) : null };
}
