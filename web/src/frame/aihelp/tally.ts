// The arithmetic of the AI map: what the app saw per stage, how that compares with the person's own marks, and the
// record a student lifts into a declaration.

export const WORK_STAGES = ['U', 'I', 'C', 'M', 'T', 'W'] as const;
export const DESIGN_STAGES = ['O', 'L', 'R', 'B', 'K', 'Q'] as const;
export const STAGES: ReadonlySet<string> = new Set<string>([...WORK_STAGES, ...DESIGN_STAGES]);

/** The self-rating scale; each id's name is the message `map13.step.<id>`, its examiner question `map13.q.<step>`. */
export const STEPS = ['none', 'asked', 'suggested', 'comade', 'generated'] as const;

const PLACE_STAGES: Record<string, string> = {
  room: 'U', lecture: 'U', lesson: 'U',
  ideas: 'I', easel: 'I', brief: 'I',
  decision: 'C', trail: 'C',
  make: 'M', take: 'M',
  test: 'T', crit: 'T',
  handin: 'W', description: 'W', writeup: 'W', takenote: 'W',
};

export function stage_of_place(kind: string): string {
  return Object.hasOwn(PLACE_STAGES, kind) ? PLACE_STAGES[kind]! : 'U';
}

export interface HelpTally {
  ask: { n: number; try: number; hint: number; explain: number; tried: number };
  suggest: number;
  draft: { n: number; most: number; some: number; few: number; none: number; unsaved: number };
  image: number;
  start: number;
}

export function emptyTally(): HelpTally {
  return {
    ask: { n: 0, try: 0, hint: 0, explain: 0, tried: 0 },
    suggest: 0,
    draft: { n: 0, most: 0, some: 0, few: 0, none: 0, unsaved: 0 },
    image: 0,
    start: 0,
  };
}

export function showsUse(t: HelpTally): boolean {
  return t.ask.n > 0 || t.suggest > 0 || t.draft.n > 0 || t.image > 0 || t.start > 0;
}

export function showsMade(t: HelpTally): boolean {
  return t.draft.n > 0 || t.image > 0 || t.start > 0;
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : null);

function inWindow(at: unknown, start: number, end: number | undefined): boolean {
  return typeof at === 'number' && !Number.isNaN(at) && at >= start && (end === undefined || at < end);
}

export function tally_help_use(events: unknown, drafts: unknown, course: string, start = 0, end?: number): Record<string, HelpTally> {
  const out: Record<string, HelpTally> = {};
  const of = (stage: unknown): HelpTally | null => {
    if (typeof stage !== 'string') return null;
    if (!Object.hasOwn(out, stage)) out[stage] = emptyTally();
    return out[stage]!;
  };
  for (const fact of Array.isArray(events) ? events : []) {
    const f = rec(fact);
    if (!f || f.course !== course || !inWindow(f.at, start, end)) continue;
    const weight = typeof f.n === 'number' && f.n > 1 ? f.n : 1;
    if (f.kind === 'draft' && f.draft) continue;
    const t = f.kind === 'ask' || f.kind === 'suggest' || f.kind === 'image' || f.kind === 'start' || f.kind === 'draft' ? of(f.stage) : null;
    if (!t) continue;
    switch (f.kind) {
      case 'ask':
        t.ask.n += 1;
        if (f.rung === 'explain') t.ask.explain += 1;
        else if (f.rung === 'hint') t.ask.hint += 1;
        else t.ask.try += 1;
        if (f.tried) t.ask.tried += 1;
        break;
      case 'suggest':
      case 'image':
      case 'start':
        t[f.kind] += weight;
        break;
      case 'draft':
        t.draft.n += weight;
        break;
    }
  }
  for (const draft of Object.values(rec(drafts) ?? {})) {
    const d = rec(draft);
    if (!d || d.course !== course || !inWindow(d.at, start, end)) continue;
    const t = of(d.stage);
    if (!t) continue;
    t.draft.n += 1;
    const c = d.changed;
    if (c === 'most' || c === 'some' || c === 'few' || c === 'none') t.draft[c] += 1;
    else t.draft.unsaved += 1;
  }
  return out;
}

export interface SawLine {
  key: string;
  values: Record<string, number>;
}

export function saw_lines(t: HelpTally): SawLine[] {
  if (!showsUse(t)) return [];
  const lines: SawLine[] = [];
  const { ask, draft } = t;
  if (ask.n > 0) lines.push({ key: 'map13.saw.ask', values: { n: ask.n, explain: ask.explain, hint: ask.hint, try: ask.try, tried: ask.tried } });
  if (t.suggest > 0) lines.push({ key: 'map13.saw.suggest', values: { n: t.suggest } });
  if (t.start > 0) lines.push({ key: 'map13.saw.start', values: { n: t.start } });
  if (t.image > 0) lines.push({ key: 'map13.saw.image', values: { n: t.image } });
  if (draft.n > 0) {
    lines.push({ key: 'map13.saw.draft', values: { n: draft.n, most: draft.most, some: draft.some, few: draft.few, none: draft.none, unsaved: draft.unsaved } });
  }
  return lines;
}

export interface MapStage {
  s: number | null;
  line: string;
  out: boolean;
  at?: number;
}

export const emptyMark = (): MapStage => ({ s: null, line: '', out: false });

export type TalkFlag = 'noneButSeen' | 'madeButLow' | 'unseen';

export function talk_flag(mark: MapStage | null | undefined, t: HelpTally | null | undefined): TalkFlag | null {
  if (!mark || mark.s === null) return null;
  const tally = t ?? emptyTally();
  if (mark.s === 0 && showsUse(tally)) return 'noneButSeen';
  if (mark.s <= 1 && showsMade(tally)) return 'madeButLow';
  if (mark.s >= 2 && !showsUse(tally) && !mark.out) return 'unseen';
  return null;
}

const MAX_COUNT = 9999;
const clampCount = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.min(MAX_COUNT, Math.trunc(v)) : 0);

function clampTally(t: HelpTally | undefined): HelpTally {
  const src = (t ?? emptyTally()) as unknown as Record<string, unknown>;
  const clampGroup = <T extends object>(empty: T, from: unknown): T => {
    const r = rec(from) ?? {};
    return Object.fromEntries(Object.keys(empty).map((k) => [k, clampCount(r[k])])) as T;
  };
  const e = emptyTally();
  return {
    ask: clampGroup(e.ask, src.ask),
    suggest: clampCount(src.suggest),
    draft: clampGroup(e.draft, src.draft),
    image: clampCount(src.image),
    start: clampCount(src.start),
  };
}

export interface LiftedStage {
  id: string;
  s: number;
  line: string;
  out: boolean;
  saw: HelpTally | null;
  talk: boolean;
}

export interface LiftedMap {
  v: 1;
  at: string;
  brief: string;
  stages: LiftedStage[];
  note: string;
  facts: boolean;
}

const LIFT_TEXT = 400;

export function lift_ai_map(
  marks: Record<string, MapStage>,
  tallies: Record<string, HelpTally>,
  chosen: Iterable<string>,
  facts: boolean,
  note: string,
  brief: string,
  at: string,
): LiftedMap {
  const picked = new Set(chosen);
  const stages: LiftedStage[] = [];
  for (const id of WORK_STAGES) {
    const mark = Object.hasOwn(marks, id) ? marks[id] : undefined;
    if (!picked.has(id) || !mark || mark.s === null) continue;
    const tally = Object.hasOwn(tallies, id) ? tallies[id] : undefined;
    stages.push({
      id,
      s: mark.s,
      line: mark.line.trim().slice(0, LIFT_TEXT),
      out: mark.out,
      saw: facts ? clampTally(tally) : null,
      talk: facts ? talk_flag(mark, tally) !== null : false,
    });
  }
  return { v: 1, at, brief, stages, note: note.trim().slice(0, LIFT_TEXT), facts };
}

export function map_key(course: string, brief?: string | null): string {
  return `${course}--${brief ? brief : 'course'}`;
}

export function read_map_marks(map: unknown): Record<string, MapStage> {
  const stages = rec(rec(map)?.stages);
  const marks: Record<string, MapStage> = {};
  if (!stages) return marks;
  for (const [id, value] of Object.entries(stages)) {
    if (value === undefined || value === null) continue;
    const m = rec(value) ?? {};
    const s = typeof m.s === 'number' && m.s >= 0 && m.s <= 4 ? m.s : null;
    const mark: MapStage = { s, line: typeof m.line === 'string' ? m.line : '', out: m.out === true };
    if (typeof m.at === 'number') mark.at = m.at;
    marks[id] = mark;
  }
  return marks;
}
