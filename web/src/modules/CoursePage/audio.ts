// Weekly audio overviews: a week's state per language, the lengths of episodes, and when a script may be merged.

export interface Week {
  id: string;
  title: string;
  lessons: number;
  en: number;
  hi: number;
}

export type WeekState = 'episode' | 'approved' | 'proposed' | 'none' | 'noText';

interface ByWeek {
  section?: unknown;
  lang?: unknown;
}

const has = (list: ByWeek[], week: string, lang: string) => list.some((x) => String(x.section) === week && x.lang === lang);

/** A week's state in a language, in priority: audio made, script approved, script proposed, nothing yet. */
export function weekState(week: Week, lang: 'en' | 'hi', r: { episodes: ByWeek[]; merged: ByWeek[]; open: ByWeek[] }): WeekState {
  if (has(r.episodes, week.id, lang)) return 'episode';
  if (has(r.merged, week.id, lang)) return 'approved';
  if (has(r.open, week.id, lang)) return 'proposed';
  return week[lang] > 0 ? 'none' : 'noText';
}

/** An episode's length as m:ss. */
export function minutesSeconds(seconds: number): string {
  const s = Math.max(0, Math.round(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export interface ScriptLine {
  text: string;
  refs: string[];
  flag: boolean;
  checked: boolean;
  edited: boolean;
  /** The line's position in the proposal as made. */
  from: number;
}

export const NOTE_MIN = 3;

/** Flagged lines not yet checked. */
export const leftFlags = (lines: ScriptLine[]) => lines.filter((l) => l.flag && !l.checked).length;

/** A merge needs a note of at least 3 characters and no flagged line left unchecked. */
export const canMerge = (lines: ScriptLine[], note: string) => note.trim().length >= NOTE_MIN && leftFlags(lines) === 0;

export function mergeBody(lines: ScriptLine[], note: string) {
  return { lines: lines.map((l) => ({ text: l.text, refs: l.refs, checked: l.checked, from: l.from })), note: note.trim() };
}

/** The lesson a passage reference ("p3.2") belongs to: the number after "p". */
export function refLesson(ref: string): number | null {
  const m = /^p(\d+)\./.exec(ref);
  return m ? Number(m[1]) : null;
}

/** An episode address that is a path of the server's API, reached through the gateway. */
export const isApiPath = (url: string) => /^\/v1\/[^\s?#]*$/.test(url);

/** What other screens show of a course's audio overviews: its weeks, and those with an approved English script. */
export function audioSummaryOf(r: { weeks?: { id: string }[]; merged?: { section?: unknown; lang?: unknown }[] } | null): { weeks: number; done: number } | null {
  if (!r) return null;
  const weeks = r.weeks ?? [];
  return { weeks: weeks.length, done: weeks.filter((w) => has(r.merged ?? [], w.id, 'en')).length };
}

/** An audio run as the server reports it; `done` and `skipped` are lists (or counts), `failed` lists {title, why}. */
export interface Run {
  id?: string;
  job?: string;
  state?: string;
  done?: unknown;
  skipped?: unknown;
  failed?: unknown;
  total?: number;
  now?: string;
  record?: string;
  recordError?: string;
  result?: string;
}

const count = (v: unknown) => (Array.isArray(v) ? v.length : typeof v === 'number' && Number.isFinite(v) ? Math.max(0, v) : 0);

/** What a run has got through: written, skipped and failed weeks, and the weeks in all. */
export function runCounts(run: Run): { done: number; skipped: number; failed: number; total: number } {
  const done = count(run.done);
  const skipped = count(run.skipped);
  const failed = count(run.failed);
  return { done, skipped, failed, total: Math.max(count(run.total), done + skipped + failed) };
}

/** The running line's numbers: the week being written is the one after all those already through (never past the last). */
export function runningLine(run: Run): { n: number; total: number; done: number; skipped: number; failed: number } {
  const c = runCounts(run);
  return { ...c, n: Math.min(c.done + c.skipped + c.failed + 1, Math.max(c.total, 1)) };
}

/** The weeks that failed, as "{title}: {why}" joined by "; ". */
export function failuresText(run: Run): string {
  const list = Array.isArray(run.failed) ? (run.failed as { title?: unknown; why?: unknown }[]) : [];
  return list
    .filter((f) => f && typeof f === 'object')
    .map((f) => `${String(f.title ?? '')}: ${String(f.why ?? '')}`)
    .join('; ');
}

/** Only a run of the audio job counts here; GET runs answers {run}, the POST answers carry the run itself or {run}. */
export function audioRun(answer: unknown): Run | null {
  const a = (answer && typeof answer === 'object' ? answer : null) as (Run & { run?: Run }) | null;
  const run = a && 'run' in a ? a.run : a;
  return run && typeof run === 'object' && run.job === 'audio' ? run : null;
}

export const isRunning = (run: Run | null) => run?.state === 'running';

// The notes for the scripts (why a script is approved or left out) wait in a note holder per proposal.
export { createNoteHolder, type NoteHolder } from '../../frame/noteHolder';
