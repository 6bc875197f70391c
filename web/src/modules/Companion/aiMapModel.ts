// The AI map screens' state as plain data: the brief a page opens on, a stage's mark as the person changes it, the
// words beside what the app saw, the lift panel's choices (`liftReducer`) and the teachers' design map
// (`designReducer`), with the course's maps and the design maps as the server gives them.
import { read_map_marks, WORK_STAGES, type MapStage, type SawLine } from '../../frame/aihelp';
import { LINE_MAX } from './aimap';

/** The brief a map page opens on: the one asked for, else the first. */
export function firstBrief(briefs: readonly { course: string; brief: number }[], open: { course: string; brief: number } | null | undefined): number {
  return Math.max(0, briefs.findIndex((b) => b.course === open?.course && b.brief === open?.brief));
}

/** A mark changed by the person, stamped with when; clearing the rating clears its line and outside flag too. */
export function changedMark(m: MapStage, patch: Partial<MapStage>, now: number): MapStage {
  return { ...m, ...patch, at: now };
}

export const CLEARED: Partial<MapStage> = { s: null, line: '', out: false };

/** One word beside a saw line: a key and its values, counted (`translateCount`) when `count` is set. */
export interface SawChange {
  key: string;
  values: Record<string, number | undefined>;
  count?: number;
}

const DRAFT_CHANGES = ['most', 'some', 'few', 'none', 'unsaved'] as const;
const ASK_KINDS = ['explain', 'hint', 'try', 'tried'] as const;

/** What is said after a saw line: how much drafts were changed, or which kinds of asking were used. */
export function sawChanges(l: SawLine): SawChange[] {
  const n = l.values.n ?? 0;
  if (l.key === 'map13.saw.draft')
    return DRAFT_CHANGES.filter((c) => (l.values[c] ?? 0) > 0).map((c) => (n === 1 ? { key: `map13.ch1.${c}`, values: {} } : { key: `map13.ch.${c}`, values: { n: l.values[c] } }));
  if (l.key === 'map13.saw.ask') return ASK_KINDS.filter((c) => (l.values[c] ?? 0) > 0).map((c) => ({ key: `map13.saw.${c}`, values: { n: l.values[c] }, count: l.values[c]! }));
  return [];
}

/** The course's maps for the lift panel: newest first. */
export function courseMaps(maps: Record<string, unknown>, course: string): { key: string; part: string; at: number }[] {
  return Object.entries(maps)
    .filter(([k]) => k.startsWith(`${course}--`))
    .map(([key, v]) => {
      const at = v && typeof v === 'object' ? (v as Record<string, unknown>).at : undefined;
      return { key, part: key.slice(course.length + 2), at: typeof at === 'number' && Number.isFinite(at) ? at : 0 };
    })
    .sort((a, b) => b.at - a.at);
}

/** The lift panel's choices: the map chosen, the stages ticked, whether the app's facts go with them, a note. */
export interface LiftState {
  pick: string | null;
  ticked: string[];
  facts: boolean;
  note: string;
}

export const LIFT_START: LiftState = { pick: null, ticked: [], facts: true, note: '' };

export type LiftAction =
  | { kind: 'pick'; key: string }
  | { kind: 'tick'; stage: string; on: boolean }
  | { kind: 'all'; stages: string[] }
  | { kind: 'clear' }
  | { kind: 'facts'; on: boolean }
  | { kind: 'note'; text: string };

export function liftReducer(s: LiftState, a: LiftAction): LiftState {
  switch (a.kind) {
    case 'pick':
      // Another map's stages are not this one's: the ticks go.
      return { ...s, pick: a.key, ticked: [] };
    case 'tick':
      return { ...s, ticked: a.on ? [...s.ticked, a.stage] : s.ticked.filter((x) => x !== a.stage) };
    case 'all':
      return { ...s, ticked: [...a.stages] };
    case 'clear':
      return { ...s, ticked: [] };
    case 'facts':
      return { ...s, facts: a.on };
    case 'note':
      return { ...s, note: a.text.slice(0, LINE_MAX) };
  }
}

/** The work stages the person has rated on a map: the only ones that may be lifted. */
export function ratedStages(marks: Record<string, MapStage | undefined>): string[] {
  return WORK_STAGES.filter((st) => marks[st] && marks[st]!.s !== null);
}

export interface DesignMap {
  mine: boolean;
  who: string;
  show: boolean;
  stages: Record<string, MapStage>;
}

export function readDesignMaps(v: unknown): { maps: DesignMap[]; canEdit: boolean } {
  const r = v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  const maps = (Array.isArray(r.maps) ? r.maps : []).flatMap((x): DesignMap[] => {
    const m = x && typeof x === 'object' ? (x as Record<string, unknown>) : null;
    if (!m) return [];
    return [{ mine: m.mine === true, who: typeof m.who === 'string' ? m.who : '', show: m.show === true, stages: read_map_marks(m) }];
  });
  return { maps, canEdit: r.canEdit !== false };
}

/** The stages a teacher posts: part letter to self-rating, line and outside flag, without times. */
export function designStages(marks: Record<string, MapStage>): Record<string, { s: number | null; line: string; out: boolean }> {
  const out: Record<string, { s: number | null; line: string; out: boolean }> = {};
  for (const [k, m] of Object.entries(marks)) out[k] = { s: m.s, line: m.line.slice(0, LINE_MAX), out: m.out };
  return out;
}

/** The teachers' design map: every teacher's maps, the person's own marks, sharing with students, and saving. */
export interface DesignState {
  state: { maps: DesignMap[]; canEdit: boolean } | null;
  marks: Record<string, MapStage>;
  show: boolean;
  unsaved: boolean;
  saving: boolean;
  status: string | null;
  open: string | null;
}

export const DESIGN_START: DesignState = { state: null, marks: {}, show: false, unsaved: false, saving: false, status: null, open: null };

export type DesignAction =
  | { kind: 'took'; answer: unknown }
  | { kind: 'loadFailed'; status: string }
  | { kind: 'mark'; stage: string; mark: MapStage }
  | { kind: 'open'; stage: string | null }
  | { kind: 'show'; on: boolean }
  | { kind: 'saving' }
  | { kind: 'saved'; answer: unknown; status: string }
  | { kind: 'saveFailed'; status: string };

/** The design maps as the server gave them, with the person's own marks and sharing taken from theirs. */
function took(s: DesignState, answer: unknown): DesignState {
  const next = readDesignMaps(answer);
  const mine = next.maps.find((m) => m.mine);
  return { ...s, state: next, marks: mine?.stages ?? {}, show: mine?.show ?? false };
}

export function designReducer(s: DesignState, a: DesignAction): DesignState {
  switch (a.kind) {
    case 'took':
      return took(s, a.answer);
    case 'loadFailed':
      // Nothing read: the person starts a map of their own.
      return { ...s, status: a.status, state: { maps: [], canEdit: true } };
    case 'mark':
      return { ...s, marks: { ...s.marks, [a.stage]: a.mark }, unsaved: true };
    case 'open':
      return { ...s, open: a.stage };
    case 'show':
      return { ...s, show: a.on };
    case 'saving':
      return { ...s, saving: true };
    case 'saved':
      return { ...took(s, a.answer), unsaved: false, status: a.status, saving: false };
    case 'saveFailed':
      // The marks stay unsaved, to be saved again.
      return { ...s, status: a.status, saving: false };
  }
}
