// The preparation record of a course: what each lesson has, which lessons need work, the section groups with their
// headings, lessons waiting for a material, time per week, and the agent run with its states.
import { api, errorText } from '../../frame/apiCore';
import { blobBase64 } from '../../frame/base64';
import { apiPath } from '../../frame/outbox';

export const MATERIAL_KINDS = ['key-ideas', 'quiz', 'crit', 'pause', 'plain', 'rubric', 'readings', 'cases'] as const;
export type MaterialKind = (typeof MATERIAL_KINDS)[number];
export const WEB_KINDS: readonly string[] = ['readings', 'cases'];
/** The principle each drafted material rests on, for the why line. */
export const KIND_PRINCIPLE: Partial<Record<MaterialKind, string>> = { 'key-ideas': 'load', quiz: 'retrieval', crit: 'crit', pause: 'selfexp', plain: 'access' };

export interface PrepLesson {
  slug: string;
  title: string;
  url?: string;
  section?: string;
  video?: string;
  text?: { passages?: number; ai?: boolean; checked?: boolean; untimed?: boolean };
  hindi?: { passages?: number; ai?: boolean; aiChecked?: boolean; checked?: boolean };
  keyIdeas?: string;
  keyIdeasBy?: string;
  proposals?: string[];
  materials?: Record<string, number>;
  hi?: Record<string, boolean>;
  try?: boolean;
  prompts?: number;
  words?: number;
}

export interface Run {
  id: string | number;
  job?: string;
  state: 'running' | 'done' | 'stopped' | 'capped' | 'failed' | string;
  done?: unknown[];
  skipped?: unknown[];
  failed?: { title?: string; why?: string }[];
  total?: number;
  now?: string;
  used?: number;
  cap?: number;
  record?: string;
  recordError?: string;
  result?: unknown;
}

export interface PrepRecord {
  lessons: PrepLesson[];
  run?: Run | null;
  jobs?: { materials?: Record<string, Record<string, number>>; 'key-ideas'?: { lessons?: number; open?: number }; open?: number; web?: boolean };
  ask?: { on?: boolean; assistants?: number };
  starter?: boolean;
  lecturer?: string;
  licences?: { id: string; label: string }[];
  sources?: SourceEntry[];
  project?: boolean;
  shape?: { hours?: number; kind?: string; label?: string };
}

export interface SourceEntry {
  id: string;
  title?: string;
  url?: string;
  at?: string;
  kind?: string;
  by?: string;
  licence?: string;
  lesson?: string;
}

const n = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const list = <T>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

export const coursePath = (slug: string, ...rest: (string | number)[]) => apiPath('courses', slug, ...rest);

export function readPrep(v: unknown): PrepRecord {
  const r = (v && typeof v === 'object' ? v : {}) as PrepRecord;
  return { ...r, lessons: list<PrepLesson>(r.lessons).filter((l) => l && typeof l.slug === 'string') };
}

export const loadPrep = async (slug: string) => readPrep(await api(coursePath(slug, 'prepare')));

// --- lesson states ---

export const noText = (l: PrepLesson) => n(l.text?.passages) === 0;
export const textToCheck = (l: PrepLesson) => n(l.text?.passages) > 0 && !!l.text?.ai && !l.text?.checked;
export const hindiToCheck = (l: PrepLesson) => n(l.hindi?.passages) > 0 && !(l.hindi?.ai ? l.hindi.aiChecked : l.hindi?.checked);
export const ideasDraft = (l: PrepLesson) => l.keyIdeas === 'draft';
export const openProposals = (l: PrepLesson) => list<string>(l.proposals).length;

export const needsWork = (l: PrepLesson) => noText(l) || textToCheck(l) || hindiToCheck(l) || ideasDraft(l) || openProposals(l) > 0;

export interface Group {
  section: string;
  lessons: PrepLesson[];
}

/** Lessons by section, in order of first appearance. */
export function groupLessons(lessons: readonly PrepLesson[]): Group[] {
  const groups: Group[] = [];
  const at = new Map<string, Group>();
  for (const l of lessons) {
    const s = typeof l.section === 'string' ? l.section : '';
    let g = at.get(s);
    if (!g) {
      g = { section: s, lessons: [] };
      at.set(s, g);
      groups.push(g);
    }
    g.lessons.push(l);
  }
  return groups;
}

const HEADING_PARTS = [
  ['prep.h.noText', noText],
  ['prep.h.text', textToCheck],
  ['prep.h.hindi', hindiToCheck],
  ['prep.h.ideas', ideasDraft],
  ['prep.h.proposals', (l: PrepLesson) => openProposals(l)],
] as const;

/** The two largest things to do in a group, ties in the fixed order; empty when the group is done. */
export function groupTodo(g: Group): { key: string; n: number }[] {
  const counts = HEADING_PARTS.map(([key, f]) => ({ key, n: g.lessons.reduce((s, l) => s + Number(f(l)), 0) }));
  return counts
    .map((c, i) => ({ ...c, i }))
    .filter((c) => c.n > 0)
    .sort((a, b) => b.n - a.n || a.i - b.i)
    .slice(0, 2)
    .map(({ key, n: count }) => ({ key, n: count }));
}

/** Lessons waiting for a material in a language. */
export function waitingFor(rec: PrepRecord, kind: string, lang: string): number {
  const m = rec.jobs?.materials?.[kind]?.[lang];
  if (typeof m === 'number') return m;
  if (kind === 'key-ideas' && lang === 'en') return n(rec.jobs?.['key-ideas']?.lessons);
  return 0;
}

export const proposalCount = (rec: PrepRecord) => (typeof rec.jobs?.open === 'number' ? rec.jobs.open : n(rec.jobs?.['key-ideas']?.open));

export const TRY_FIRST = 3;
export const canTryFirst = (waiting: number) => waiting > TRY_FIRST;

export interface PrepSummary {
  lessons: number;
  noText: number;
  drafts: number;
  hindi: number;
  proposals: number;
}

export function summarise(rec: PrepRecord): PrepSummary {
  const ls = rec.lessons;
  return {
    lessons: ls.length,
    noText: ls.filter(noText).length,
    drafts: ls.filter((l) => ideasDraft(l) || textToCheck(l)).length,
    hindi: ls.filter(hindiToCheck).length,
    proposals: ls.reduce((s, l) => s + openProposals(l), 0),
  };
}

export async function preparationSummary(slug: string): Promise<PrepSummary | null> {
  try {
    return summarise(await loadPrep(slug));
  } catch {
    return null;
  }
}

// --- time per week ---

export const WORDS_A_MINUTE = 150;
const WEEK_TITLE = /^(week|session)\s+\d+/i;

export interface WeekTime {
  title: string;
  reading: number;
  state: 'over' | 'most' | 'fine';
}

export function timePerWeek(rec: PrepRecord): { perWeek: number; weeks: WeekTime[]; heavy: number; sessions: boolean } | null {
  const hours = rec.shape?.hours;
  if (typeof hours !== 'number' || hours <= 0) return null;
  const weeks = groupLessons(rec.lessons).filter((g) => WEEK_TITLE.test(g.section));
  if (!weeks.length) return { perWeek: 0, weeks: [], heavy: 0, sessions: false };
  const perWeek = hours / weeks.length;
  const round1 = (x: number) => Math.round(x * 10) / 10;
  const out = weeks.map((g) => {
    const reading = g.lessons.reduce((s, l) => s + n(l.words), 0) / WORDS_A_MINUTE / 60;
    const state: WeekTime['state'] = reading > perWeek ? 'over' : reading > perWeek / 2 ? 'most' : 'fine';
    return { title: g.section, reading: round1(reading), state };
  });
  const kind = rec.shape?.kind;
  return { perWeek: round1(perWeek), weeks: out, heavy: out.filter((w) => w.state !== 'fine').length, sessions: kind === 'tavrel' || kind === 'ws' };
}

// --- runs ---

export const POLL_MS = 2000;
export const PREP_JOBS = ['key-ideas', 'materials', 'ask'];

export const runDone = (r: Run) => list(r.done).length + list(r.skipped).length + list(r.failed).length;
export const isRunning = (r: Run | null | undefined): r is Run => !!r && r.state === 'running';
/** A running run that is not this screen's (course review, audio scripts, page reading). */
export const otherRun = (r: Run | null | undefined) => isRunning(r) && r.job !== 'key-ideas' && r.job !== 'materials' && r.job !== 'ask';

export function failedWhy(r: Run): string {
  return list<{ title?: string; why?: string }>(r.failed)
    .slice(0, 3)
    .map((f) => `${f.title ?? ''}: ${f.why ?? ''}`)
    .join('; ');
}

/** The screen's run machine: no run, a plan shown, running, ended. */
export type RunState = { at: 'idle' } | { at: 'planned'; plan: Record<string, unknown>; start: Record<string, unknown> } | { at: 'running'; run: Run } | { at: 'ended'; run: Run };

export type RunEvent =
  | { type: 'plan'; plan: Record<string, unknown>; start: Record<string, unknown> }
  | { type: 'cancel' }
  | { type: 'run'; run: Run | null | undefined }
  | { type: 'failed' }
  | { type: 'dismiss' };

export function runStep(s: RunState, e: RunEvent): RunState {
  switch (e.type) {
    case 'plan':
      return s.at === 'running' ? s : { at: 'planned', plan: e.plan, start: e.start };
    case 'cancel':
    case 'failed':
      return s.at === 'planned' ? { at: 'idle' } : s;
    case 'run':
      if (!e.run) return s.at === 'running' ? { at: 'idle' } : s;
      if (e.run.state === 'running') return { at: 'running', run: e.run };
      // a run read from the record that ended long ago shows its result only once it was followed here
      return s.at === 'running' || s.at === 'planned' ? { at: 'ended', run: e.run } : s;
    case 'dismiss':
      return s.at === 'ended' ? { at: 'idle' } : s;
  }
}

export async function postRun(slug: string, body: Record<string, unknown>): Promise<{ plan?: Record<string, unknown>; run?: Run }> {
  return (await api(coursePath(slug, 'runs'), { method: 'POST', body })) ?? {};
}

export async function readRun(slug: string): Promise<Run | null> {
  const a = (await api<{ run?: Run } | null>(coursePath(slug, 'runs'))) ?? null;
  return a?.run ?? null;
}

export async function stopRun(slug: string): Promise<Run | null> {
  const a = (await api<{ run?: Run } | null>(coursePath(slug, 'runs', 'stop'), { method: 'POST', body: {} })) ?? null;
  return a?.run ?? null;
}

/** Server texts as a screen shows them: no leading "Error: ", no trailing status. */
export const shownError = (e: unknown) => errorText(e);

/** mm:ss of a time in seconds (minutes run past 59). */
export function clock(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** A file's size as the forms show it: whole KB (at least 1) below 1 MiB, else MB with one decimal. */
export function sizeText(bytes: number): { key: 'prep.kb' | 'prep.mb'; n: string } {
  if (bytes < 1024 * 1024) return { key: 'prep.kb', n: String(Math.max(1, Math.round(bytes / 1024))) };
  return { key: 'prep.mb', n: (bytes / (1024 * 1024)).toFixed(1) };
}

/** A file's bytes as base64. */
export const fileBase64 = blobBase64;
