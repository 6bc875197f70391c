// How a new course is offered and which weeks of its starting point fit: the shape's hours, the weeks kept by role,
// the outcomes kept or lost, and the body that makes the course.
export type ShapeKind = 'sem' | 'half' | 'tavrel' | 'nptel' | 'ws';
export type Role = 'core' | 'extend' | 'deep';

export const SEM_WEEKS = 14;
export const TAVREL_HOURS_PER_CREDIT = 14;
export const NPTEL_VIDEO_HOURS = 2.5;
export const DEFAULT_HOURS_A_WEEK = 9;
export const WORKSHOP_SESSION_HOURS = 3;
export const SEM_PATTERNS: readonly [number, number, number][] = [
  [2, 0, 2],
  [1, 0, 2],
  [2, 0, 0],
  [0, 0, 2],
];
const ROLE_ORDER: Record<Role, number> = { core: 0, extend: 1, deep: 2 };
export const ROLES: readonly Role[] = ['core', 'extend', 'deep'];

export interface SourceWeek {
  n: number;
  title?: string;
  lessons?: number;
}
export interface Source {
  id: string;
  slug?: string;
  title: string;
  kind: string;
  status?: string;
  hoursPerWeek?: number;
  weeks: SourceWeek[];
  outcomes?: { id: string; text: string }[];
}
export interface WeekDetail {
  n: number;
  outcomes?: string[];
  main?: string[];
}

export interface Shape {
  kind: ShapeKind;
  L: number;
  T: number;
  P: number;
  credits: 2 | 4 | 6;
  weeks: 4 | 8 | 12;
  days: 1 | 3;
}
export const DEFAULT_SHAPE: Shape = { kind: 'sem', L: 2, T: 0, P: 2, credits: 2, weeks: 8, days: 1 };

/** What a shape holds: its credits, week slots, hours a kept week counts, total hours, and the label's values. */
export interface ShapeValues {
  c: number | null;
  slots: number | null;
  unit: number | null;
  budget: number;
  /** Days of a Tavrel module (four full days a week). */
  days: number | null;
  labelKey: string;
  label: Record<string, number | string>;
  formulaKey: string;
  formula: Record<string, number | string>;
}

export const sourceHours = (s: Pick<Source, 'hoursPerWeek'> | null | undefined): number =>
  s && typeof s.hoursPerWeek === 'number' && s.hoursPerWeek > 0 ? s.hoursPerWeek : DEFAULT_HOURS_A_WEEK;

const clampLtp = (v: number) => Math.max(0, Math.min(8, Math.round(v)));

export function shapeValues(shape: Shape, source: Pick<Source, 'hoursPerWeek'> | null): ShapeValues {
  const [L, T, P] = [clampLtp(shape.L), clampLtp(shape.T), clampLtp(shape.P)];
  switch (shape.kind) {
    case 'sem': {
      const c = 2 * (L + T) + P;
      const h = c * SEM_WEEKS;
      return { c, slots: SEM_WEEKS, unit: c, budget: h, days: null, labelKey: 'nc.lblSem', label: { c }, formulaKey: 'nc.fSem', formula: { L, T, P, c, w: SEM_WEEKS, h } };
    }
    case 'half': {
      const c = L + T + 0.5 * P;
      const h = c * SEM_WEEKS;
      return { c, slots: 7, unit: 2 * c, budget: h, days: null, labelKey: 'nc.lblHalf', label: { c }, formulaKey: 'nc.fHalf', formula: { L, T, P, c, a: 2 * c, w: 7, h } };
    }
    case 'tavrel': {
      const c = shape.credits;
      const h = c * TAVREL_HOURS_PER_CREDIT;
      const weeks = c / 2;
      const days = 4 * weeks;
      const d = Math.round(h / days);
      return { c, slots: null, unit: null, budget: h, days, labelKey: 'nc.lblTavrel', label: { c, span: weeks }, formulaKey: 'nc.fTavrel', formula: { c, per: TAVREL_HOURS_PER_CREDIT, h, span: weeks, d } };
    }
    case 'nptel': {
      const w = shape.weeks;
      const v = NPTEL_VIDEO_HOURS * w;
      return { c: null, slots: w, unit: null, budget: w * sourceHours(source), days: null, labelKey: 'nc.lblNptel', label: { w, v }, formulaKey: 'nc.fNptel', formula: { w, v } };
    }
    case 'ws': {
      const d = shape.days;
      const h = d === 3 ? 18 : 6;
      return { c: null, slots: null, unit: WORKSHOP_SESSION_HOURS, budget: h, days: null, labelKey: 'nc.lblWs', label: { d, h }, formulaKey: 'nc.fWs', formula: { d, h } };
    }
  }
}

/** A blank start: empty weeks numbered from 1, as many as the shape holds. */
export function blankSource(v: ShapeValues): Source {
  const n = v.slots ?? v.days ?? Math.max(1, Math.round(v.budget / (v.unit ?? DEFAULT_HOURS_A_WEEK)));
  const hoursPerWeek = v.unit ?? (v.days ? v.budget / v.days : DEFAULT_HOURS_A_WEEK);
  return { id: 'blank', title: '', kind: 'blank', hoursPerWeek, weeks: Array.from({ length: n }, (_, i) => ({ n: i + 1, title: '', lessons: 0 })) };
}

export function fitsOf(v: ShapeValues, source: Source): number {
  if (v.slots !== null) return v.slots;
  return Math.max(0, Math.floor(v.budget / Math.max(1, v.unit ?? sourceHours(source))));
}

export function roleOf(source: Source, index: number, chosen: Readonly<Record<number, Role>>, fits: number): Role {
  const n = source.weeks[index]?.n;
  const own = n !== undefined ? chosen[n] : undefined;
  return own ?? (index < fits ? 'core' : 'extend');
}

export const nextRole = (r: Role): Role => (r === 'core' ? 'extend' : r === 'extend' ? 'deep' : 'core');

export interface Fit {
  fits: number;
  roles: Role[];
  /** Week numbers kept, in the source's order. */
  kept: number[];
  used: number;
  byRole: Record<Role, number>;
  free: number;
  coreAllKept: boolean;
}

export function fitWeeks(v: ShapeValues, source: Source, chosen: Readonly<Record<number, Role>>): Fit {
  const fits = fitsOf(v, source);
  const roles = source.weeks.map((_, i) => roleOf(source, i, chosen, fits));
  const order = source.weeks.map((w, i) => ({ w, role: roles[i]! })).sort((a, b) => ROLE_ORDER[a.role] - ROLE_ORDER[b.role] || a.w.n - b.w.n);
  const step = v.unit ?? sourceHours(source);
  const keptSet = new Set<number>();
  const byRole: Record<Role, number> = { core: 0, extend: 0, deep: 0 };
  let used = 0;
  for (const { w, role } of order) {
    const keep = v.slots !== null ? keptSet.size < v.slots : used + step <= v.budget;
    if (!keep) continue;
    keptSet.add(w.n);
    used += step;
    byRole[role] += step;
  }
  const kept = source.weeks.filter((w) => keptSet.has(w.n)).map((w) => w.n);
  const coreAllKept = source.weeks.every((w, i) => roles[i] !== 'core' || keptSet.has(w.n));
  return { fits, roles, kept, used, byRole, free: v.budget - used, coreAllKept };
}

/** The meter's bars in per cent (one decimal) of the larger of the budget and the hours used. */
export function meter(v: ShapeValues, fit: Fit): { core: number; extend: number; deep: number; free: number; mark: number; freeHours: number } {
  const scale = Math.max(v.budget, fit.used, 1);
  const pc = (h: number) => Math.round((Math.max(0, h) / scale) * 1000) / 10;
  const freeHours = fit.free < 1 ? 0 : fit.free;
  return { core: pc(fit.byRole.core), extend: pc(fit.byRole.extend), deep: pc(fit.byRole.deep), free: pc(freeHours), mark: pc(v.budget), freeHours };
}

export interface Flag {
  key: string;
  values?: Record<string, number | string>;
  ok?: boolean;
}

export function shapeFlags(shape: Shape, v: ShapeValues, source: Source, fit: Fit, blank: boolean): Flag[] {
  const flags: Flag[] = [];
  if (!fit.coreAllKept) flags.push({ key: 'nc.flagCore' });
  const hpw = sourceHours(source);
  if (!blank && (v.slots !== null || shape.kind === 'ws') && v.unit !== null && v.unit < hpw) flags.push({ key: 'nc.flagTrim', values: { s: Math.round(hpw), h: v.unit } });
  if (v.budget <= 0) flags.push({ key: 'nc.flagEmpty' });
  if (!flags.length) flags.push(fit.free >= 1 ? { key: 'nc.flagOkRoom', values: { h: fit.free }, ok: true } : { key: 'nc.flagOkFull', ok: true });
  return flags;
}

const naturalCompare = (a: string, b: string) => a.localeCompare(b, 'en', { numeric: true });

export interface OutcomeFate {
  kept: string[];
  touched: string[];
  out: string[];
}

export function outcomeFate(source: Source, details: readonly WeekDetail[], kept: readonly number[]): OutcomeFate {
  const ids = new Set<string>((source.outcomes ?? []).map((o) => o.id));
  for (const d of details) for (const id of [...(d.outcomes ?? []), ...(d.main ?? [])]) ids.add(id);
  const keptSet = new Set(kept);
  const fate: OutcomeFate = { kept: [], touched: [], out: [] };
  for (const id of [...ids].sort(naturalCompare)) {
    const built = details.some((d) => keptSet.has(d.n) && (d.outcomes ?? []).includes(id));
    const mains = details.filter((d) => (d.main ?? []).includes(id));
    if (!built) fate.out.push(id);
    else if (mains.length && !mains.some((d) => keptSet.has(d.n))) fate.touched.push(id);
    else fate.kept.push(id);
  }
  return fate;
}

export const canContinue = (v: ShapeValues, fit: Fit) => fit.kept.length > 0 && v.budget > 0;
export const canMake = (v: ShapeValues, fit: Fit, title: string, making: boolean) => !making && title.trim().length >= 3 && canContinue(v, fit);

/** The body of POST /v1/courses/new. */
export function makeBody(args: { source: Source; blank: boolean; title: string; shape: Shape; values: ShapeValues; fit: Fit; label: string; chosen: Readonly<Record<number, Role>>; leaveOut: boolean; lost: readonly string[] }) {
  const { shape, values: v } = args;
  const body: Record<string, unknown> = { kind: shape.kind };
  if (shape.kind === 'sem' || shape.kind === 'half') Object.assign(body, { L: shape.L, T: shape.T, P: shape.P });
  if (shape.kind !== 'nptel' && shape.kind !== 'ws') body.credits = v.c;
  if (shape.kind === 'nptel') body.weeks = shape.weeks;
  else if (v.slots !== null) body.weeks = v.slots;
  if (shape.kind === 'ws') body.days = shape.days;
  body.hours = v.budget;
  body.label = args.label;
  body.roles = Object.fromEntries(Object.entries(args.chosen).map(([n, r]) => [n, r]));
  body.outcomesLeftOut = args.leaveOut ? [...args.lost] : [];
  return { source: args.blank ? 'blank' : args.source.id, title: args.title.trim(), weeks: [...args.fit.kept], shape: body };
}

export const TITLE_MAX = 120;
export const TITLE_FORM_LIMIT = 50;

/** The start list: AI seeds (marked "seed"), then the person's own courses, then their NPTEL courses. */
export function startList(answer: unknown): Source[] {
  const rec = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const read = (v: unknown, kind: string | null): Source[] =>
    Array.isArray(v)
      ? v
          .filter((s): s is Record<string, unknown> => !!s && typeof s === 'object' && (typeof s.id === 'string' || typeof s.id === 'number'))
          .map((s) => ({
            ...(s as unknown as Source),
            id: String(s.id),
            title: typeof s.title === 'string' ? s.title : '',
            kind: kind ?? (typeof s.kind === 'string' ? s.kind : ''),
            weeks: Array.isArray(s.weeks) ? (s.weeks as SourceWeek[]).filter((w) => w && typeof w.n === 'number') : [],
          }))
      : [];
  return [...read(rec.seeds, 'seed'), ...read(rec.mine, 'mine'), ...read(rec.nptel, 'nptel')];
}

export type StartKind = 'mine' | 'nptel' | 'seed' | 'blank' | 'moodle';

export function defaultStartKind(start: string, chosen: Source | null, list: readonly Source[]): StartKind {
  if (start === 'blank' || start === 'moodle') return start;
  // A start asked for by name holds while the creator has something of that kind.
  if ((start === 'mine' || start === 'nptel' || start === 'seed') && list.some((s) => s.kind === start) && (!chosen || chosen.kind === start)) return start;
  if (chosen && (chosen.kind === 'mine' || chosen.kind === 'nptel' || chosen.kind === 'seed')) return chosen.kind;
  for (const k of ['mine', 'nptel', 'seed'] as const) if (list.some((s) => s.kind === k)) return k;
  return 'blank';
}

/** "{w} weeks · about {h} hours" values of an item. */
export const itemHours = (s: Source) => ({ w: s.weeks.length, h: Math.round(s.weeks.length * sourceHours(s)) });
