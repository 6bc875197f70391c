// Weeks read from a teacher's words ("weeks 3 to 5 and 9") and week lists written back as words.
import { translate } from '../../../i18n/lang';

const WEEK = String.raw`(?:weeks?|w)`;
const DASH = String.raw`(?:-|–|—|to)`;
const MORE = String.raw`(?:,|and|&)`;
const MENTION = new RegExp(
  String.raw`\b${WEEK}\s*(\d+)(?:\s*${DASH}\s*(?:${WEEK}\s*)?(\d+))?((?:\s*${MORE}\s*\d+)*)`,
  'gi',
);

/** Every week the text names, from 1 to `last`, sorted without repeats. A range of 20 weeks or more reads nothing. */
export function weeksFromText(text: string, last = 60): number[] {
  const out = new Set<number>();
  for (const m of text.matchAll(MENTION)) {
    const first = Number(m[1]);
    const second = m[2] === undefined ? first : Number(m[2]);
    if (first >= 1 && first <= second && second <= last && second - first + 1 < 20)
      for (let w = first; w <= second; w++) out.add(w);
    for (const more of (m[3] ?? '').match(/\d+/g) ?? []) {
      const w = Number(more);
      if (w >= 1 && w <= last) out.add(w);
    }
  }
  return [...out].sort((a, b) => a - b);
}

/** Consecutive weeks as runs: [3, 4, 5, 9] -> [[3, 5], [9, 9]]. */
export function weekRuns(weeks: readonly number[]): [number, number][] {
  const sorted = [...new Set(weeks)].sort((a, b) => a - b);
  const runs: [number, number][] = [];
  for (const w of sorted) {
    const lastRun = runs[runs.length - 1];
    if (lastRun && w === lastRun[1] + 1) lastRun[1] = w;
    else runs.push([w, w]);
  }
  return runs;
}

/** "3–5, 7 and 9": runs joined by ", " with the catalogue's "and" before the last. */
export function weekListText(weeks: readonly number[]): string {
  const parts = weekRuns(weeks).map(([a, b]) => (a === b ? String(a) : `${a}–${b}`));
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')}${translate('om.w.and')}${parts[parts.length - 1]}`;
}

/** "week 4" or "weeks 3–5 and 9"; `start` capitalises it for the start of a line. */
export function weeksInWords(weeks: readonly number[], start = false): string {
  const n = new Set(weeks).size;
  const key = `om.w.${n === 1 ? 'one' : 'many'}${start ? 'Start' : ''}`;
  return translate(key, { w: weekListText(weeks) });
}
