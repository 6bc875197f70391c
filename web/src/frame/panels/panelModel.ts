// How every panel of the page sits: a fixed policy per kind, a small state machine per open panel, side widths,
// and a per-person memory of how each panel was left. Pure functions; the store below keeps them per page.

export const PANEL_KINDS = [
  'lecture',
  'easel',
  'brief',
  'crit',
  'wall',
  'handin',
  'drafts',
  'sealed',
  'tool',
  'timetable',
  'thread',
  'inspector',
  'context',
  'ask',
  'aside',
  'walk',
] as const;
export type PanelKind = (typeof PANEL_KINDS)[number];

export type PanelState = 'closed' | 'side' | 'wide' | 'full' | 'window';
type OpenState = 'side' | 'wide' | 'full';
export type FullRule = 'may' | 'no' | 'only' | 'always' | 'page';

export interface PanelPolicy {
  opens: OpenState;
  wide: boolean;
  full: FullRule;
  window: boolean;
  remembers: { state: boolean; width: boolean };
  auto: boolean;
  fixed?: number;
}

const policy = (opens: OpenState, wide: boolean, full: FullRule, window: boolean, state: boolean, width: boolean, auto: boolean, fixed?: number): PanelPolicy => ({
  opens,
  wide,
  full,
  window,
  remembers: { state, width },
  auto,
  ...(fixed ? { fixed } : {}),
});

export const POLICIES: Record<PanelKind, PanelPolicy> = {
  lecture: policy('side', true, 'may', true, true, true, true),
  easel: policy('wide', true, 'may', true, true, false, true),
  brief: policy('side', true, 'no', false, false, true, true),
  crit: policy('wide', true, 'may', true, true, false, true),
  wall: policy('full', false, 'only', true, false, false, false),
  handin: policy('side', true, 'may', true, true, false, true),
  drafts: policy('side', true, 'no', false, false, true, true),
  sealed: policy('wide', true, 'may', true, true, false, false),
  tool: policy('full', false, 'always', true, false, false, false),
  timetable: policy('full', false, 'page', true, false, false, false),
  thread: policy('side', false, 'no', false, false, false, true),
  inspector: policy('side', false, 'no', false, false, false, false, 360),
  context: policy('side', false, 'no', false, false, false, false, 360),
  ask: policy('side', false, 'no', false, false, false, false, 340),
  aside: policy('side', false, 'no', false, false, false, false, 340),
  walk: policy('full', false, 'may', false, true, true, false),
};

export const NARROW = 1100;
export const LEAST_WIDTH = 320;
const MOST_WIDTH = 820;
const KEPT_FOR_PAGE = 480;
const SIDE_SHARE = 0.44;
export const WIDE_COLUMN = 420;

export interface PanelModel {
  state: PanelState;
  back: PanelState;
  width: number | null;
  closedByMe: boolean;
  first: boolean;
}

export interface PanelMemory {
  state?: 'side' | 'wide' | 'full' | 'closed';
  width?: number;
  closedByMe?: true;
}

export interface PanelEnv {
  viewport: number;
  sidebar: number;
  canWindow: boolean;
}

export const DEFAULT_ENV: PanelEnv = { viewport: 1280, sidebar: 0, canWindow: false };

export type PanelAction =
  | { t: 'open' | 'auto'; to?: PanelState }
  | { t: 'close' | 'toggle' | 'wider' | 'full' | 'window' | 'windowClosed' | 'esc' | 'resetWidth' }
  | { t: 'resize'; width: number }
  | { t: 'resizeBy'; by: number }
  | { t: 'setState'; to: PanelState };

export function isPanelKind(v: string): v is PanelKind {
  return (PANEL_KINDS as readonly string[]).includes(v);
}

/** The kind a slot ("kind" or "kind:scope") belongs to, when it is a known one. */
export function slotKind(slot: string): PanelKind | null {
  const kind = slot.split(':', 1)[0]!;
  return isPanelKind(kind) ? kind : null;
}

export function panelSlot(kind: PanelKind, scope?: string | null): string {
  return scope ? `${kind}:${scope}` : kind;
}

export const isFullOnly = (kind: PanelKind) => ['only', 'always', 'page'].includes(POLICIES[kind].full);
export const isFullFirst = (kind: PanelKind) => POLICIES[kind].opens === 'full' && POLICIES[kind].full === 'may';

const available = (env: PanelEnv) => Math.max(0, env.viewport - env.sidebar);
export const greatestWidth = (env: PanelEnv) => Math.max(LEAST_WIDTH, Math.min(MOST_WIDTH, available(env) - KEPT_FOR_PAGE));
export const clampWidth = (env: PanelEnv, w: number) => Math.round(Math.max(LEAST_WIDTH, Math.min(greatestWidth(env), w)));
export const defaultWidth = (env: PanelEnv) => clampWidth(env, SIDE_SHARE * available(env));

export type ShownMode = 'closed' | 'sheet' | 'side' | 'wide' | 'full' | 'window';

export function shownMode(model: PanelModel, env: PanelEnv): ShownMode {
  if (model.state === 'closed') return 'closed';
  if ((model.state === 'side' || model.state === 'wide') && env.viewport < NARROW) return 'sheet';
  return model.state;
}

export function panelWidth(kind: PanelKind, model: PanelModel, env: PanelEnv): number {
  const fixed = POLICIES[kind].fixed;
  if (fixed) return fixed;
  return model.width !== null ? clampWidth(env, model.width) : defaultWidth(env);
}

export function panelColumn(kind: PanelKind, model: PanelModel, env: PanelEnv): number {
  const mode = shownMode(model, env);
  return mode === 'side' ? panelWidth(kind, model, env) : mode === 'wide' ? WIDE_COLUMN : 0;
}

export interface PanelControls {
  close: boolean;
  window: boolean;
  full: boolean;
  wider: boolean;
}

export function panelControls(kind: PanelKind, model: PanelModel, env: PanelEnv): PanelControls {
  const p = POLICIES[kind];
  const s = model.state;
  if (s === 'closed') return { close: false, window: false, full: false, wider: false };
  return {
    close: p.full !== 'always' && p.full !== 'page',
    window: p.window && env.canWindow && s !== 'window',
    full: p.full === 'may' && s !== 'window',
    wider: p.wide && env.viewport >= NARROW && (s === 'side' || s === 'wide'),
  };
}

export function isAllowed(kind: PanelKind, state: PanelState): state is OpenState {
  const p = POLICIES[kind];
  if (state === 'wide') return p.wide;
  if (state === 'full') return p.full !== 'no';
  if (state === 'side') return !isFullOnly(kind);
  return false;
}

export function openState(kind: PanelKind, memory: PanelMemory): OpenState {
  const p = POLICIES[kind];
  const m = memory.state;
  if (p.remembers.state && m && m !== 'closed' && (m !== 'full' || isFullFirst(kind)) && isAllowed(kind, m)) return m;
  return p.opens;
}

export function backOf(kind: PanelKind, state: PanelState): PanelState {
  if (state !== 'full') return state;
  return POLICIES[kind].wide && POLICIES[kind].opens === 'wide' ? 'wide' : 'side';
}

export function closedModel(kind: PanelKind, memory: PanelMemory): PanelModel {
  return {
    state: 'closed',
    back: backOf(kind, openState(kind, memory)),
    width: POLICIES[kind].remembers.width && memory.width !== undefined ? memory.width : null,
    closedByMe: memory.closedByMe === true,
    first: false,
  };
}

function opened(kind: PanelKind, model: PanelModel, state: OpenState, mayBeFirst: boolean): PanelModel {
  return { ...model, state, back: backOf(kind, state), closedByMe: false, first: mayBeFirst && model.state === 'closed' && isFullFirst(kind) && state === 'full' };
}

export function enterPanel(kind: PanelKind, memory: PanelMemory, explicit: boolean, to: PanelState | undefined, env: PanelEnv): PanelModel {
  const p = POLICIES[kind];
  const closed = closedModel(kind, memory);
  let model = closed;
  const staysClosed = !explicit && (!p.auto || memory.closedByMe === true || (p.remembers.state && memory.state === 'closed'));
  if (!staysClosed) model = opened(kind, closed, openState(kind, memory), true);
  if (to && model.state !== 'closed') model = reducePanel(kind, model, { t: 'setState', to }, env, memory);
  if (!explicit && shownMode(model, env) === 'sheet') return closed;
  return explicit ? { ...model, closedByMe: false } : model;
}

const same = (a: PanelModel, b: PanelModel) => a.state === b.state && a.back === b.back && a.width === b.width && a.closedByMe === b.closedByMe && a.first === b.first;

/** Applies one action; an action that changes nothing gives back the model it was given. */
export function reducePanel(kind: PanelKind, model: PanelModel, action: PanelAction, env: PanelEnv, memory: PanelMemory): PanelModel {
  const next = step(kind, model, action, env, memory);
  return same(next, model) ? model : next;
}

function step(kind: PanelKind, m: PanelModel, a: PanelAction, env: PanelEnv, memory: PanelMemory): PanelModel {
  const p = POLICIES[kind];
  const s = m.state;
  const keep = { ...m, first: false };
  switch (a.t) {
    case 'open':
      return opened(kind, m, a.to && isAllowed(kind, a.to) ? a.to : openState(kind, memory), true);
    case 'auto':
      if (!p.auto || s !== 'closed' || m.closedByMe) return m;
      return opened(kind, m, a.to && isAllowed(kind, a.to) ? a.to : openState(kind, memory), false);
    case 'close':
      if (s === 'closed' || p.full === 'always' || p.full === 'page') return m;
      return { ...m, state: 'closed', closedByMe: true };
    case 'toggle':
      return step(kind, m, { t: s === 'closed' ? 'open' : 'close' }, env, memory);
    case 'wider':
      if (!p.wide || env.viewport < NARROW || (s !== 'side' && s !== 'wide')) return m;
      return { ...m, state: s === 'side' ? 'wide' : 'side', back: s === 'side' ? 'wide' : 'side' };
    case 'full':
      if (p.full === 'no' || isFullOnly(kind)) return m;
      if (s === 'full') return { ...keep, state: m.back };
      if (s === 'side' || s === 'wide') return { ...keep, state: 'full', back: s };
      if (s === 'closed') return { ...m, state: 'full', closedByMe: false, first: isFullFirst(kind) };
      return keep;
    case 'window':
      if (!p.window || !env.canWindow || s === 'window') return m;
      return { ...m, state: 'window', back: s === 'side' || s === 'wide' ? s : m.back };
    case 'windowClosed':
      // A kind that is always filled has no side state to return to.
      return s === 'window' ? { ...m, state: isAllowed(kind, m.back) ? m.back : p.opens } : m;
    case 'esc':
      if (p.full === 'page') return m;
      if (shownMode(m, env) === 'sheet') return p.full === 'always' ? keep : { ...keep, state: 'closed' };
      // A kind that can never be closed (the tool) stays, as it does for every other way of closing it.
      if (s === 'full') return isFullOnly(kind) || m.first ? (p.full === 'always' ? keep : { ...keep, state: 'closed' }) : { ...keep, state: m.back };
      if (s === 'wide') return { ...keep, state: 'side', back: 'side' };
      if (s === 'side') return { ...keep, state: 'closed' };
      return keep;
    case 'resize':
      if (s !== 'side' || p.fixed || !Number.isFinite(a.width)) return m;
      return { ...m, width: clampWidth(env, a.width) };
    case 'resizeBy':
      return step(kind, m, { t: 'resize', width: panelWidth(kind, m, env) + a.by }, env, memory);
    case 'resetWidth':
      return { ...m, width: null };
    case 'setState':
      if (a.to === 'closed') return step(kind, m, { t: 'close' }, env, memory);
      if (!isAllowed(kind, a.to)) return m;
      return opened(kind, m, a.to, true);
  }
}

/** What the memory keeps of a slot after a change, or none when nothing is worth keeping. */
export function memoryAfter(kind: PanelKind, m: PanelModel, old: PanelMemory): PanelMemory | null {
  const p = POLICIES[kind];
  const out: PanelMemory = {};
  if (isFullFirst(kind)) {
    const pick = (s: PanelState | undefined) => (s === 'full' || s === 'side' ? s : undefined);
    const state = pick(m.state) ?? pick(old.state);
    if (state) out.state = state;
  } else if (p.remembers.state) {
    const s = m.state;
    out.state = (s === 'closed' ? (m.closedByMe ? 'closed' : m.back) : s === 'full' || s === 'window' ? m.back : s) as PanelMemory['state'];
    if ((out.state as PanelState) === 'window') delete out.state;
  } else if (old.state) out.state = old.state;
  if (p.remembers.width) {
    const width = m.width ?? old.width;
    if (width !== undefined && width !== null) out.width = width;
  }
  if (m.closedByMe) out.closedByMe = true;
  return Object.keys(out).length ? out : null;
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** Reads a stored memory; anything not of the known form reads as empty, entry by entry. */
export function readMemory(value: unknown): Record<string, PanelMemory> {
  const out: Record<string, PanelMemory> = {};
  if (!isRecord(value) || value.v !== 1 || !isRecord(value.kinds)) return out;
  for (const [slot, entry] of Object.entries(value.kinds)) {
    const kind = slotKind(slot);
    if (!kind || !isRecord(entry)) continue;
    const m: PanelMemory = {};
    const s = entry.state;
    if (s === 'side' || s === 'closed' || (s === 'wide' && POLICIES[kind].wide) || (s === 'full' && isFullFirst(kind))) m.state = s;
    const w = entry.width;
    if (typeof w === 'number' && Number.isFinite(w) && w >= LEAST_WIDTH && w <= MOST_WIDTH) m.width = Math.round(w);
    if (entry.closedByMe === true) m.closedByMe = true;
    if (Object.keys(m).length) out[slot] = m;
  }
  return out;
}

export const sameMemory = (a: PanelMemory | null | undefined, b: PanelMemory | null | undefined) =>
  (a?.state ?? null) === (b?.state ?? null) && (a?.width ?? null) === (b?.width ?? null) && (a?.closedByMe ?? false) === (b?.closedByMe ?? false);
