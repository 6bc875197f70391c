// A jury's plan worked out from its panels and students: the running order of a panel's days, an even split of
// students into panels, and the check list. The sample server answers with these, so the screens meet the same
// shapes a course server sends.
import { arr, obj, str, type Json } from '../model';

export const MAX_PANELS = 9;
export const MAX_DAYS = 3;
export const MAX_JURORS = 6;
export const SLOTS = [45, 60, 75] as const;
export const DAY_FROM = '09:30';
export const DAY_TO = '17:30';
/** Lunch begins once a student would run past this; tea comes after every three students. */
const LUNCH_AFTER = 13 * 60 + 30;
const LUNCH_MIN = 60;
const TEA_MIN = 15;
const TEA_EVERY = 3;

export const minutesOf = (t: string): number => {
  const m = /^(\d{1,2}):(\d{2})$/.exec(t.trim());
  return m ? Number(m[1]) * 60 + Number(m[2]) : NaN;
};
export const clockOf = (min: number): string => `${String(Math.floor(min / 60)).padStart(2, '0')}:${String(min % 60).padStart(2, '0')}`;

export interface OrderRow {
  from?: string;
  to?: string;
  name?: string;
  id?: string;
  brk?: 'lunch' | 'tea' | 'pause';
  spill?: boolean;
}
export interface OrderDay {
  day: string;
  rows: OrderRow[];
}

/**
 * A panel's running order: students in their order, spread evenly over the days, each day from `from` to `to` with
 * one lunch hour and tea after every three students; whoever does not fit is kept on the last day as not placed.
 */
export function runningOrder(students: { id: string; name: string }[], days: string[], slot: number, from = DAY_FROM, to = DAY_TO): OrderDay[] {
  if (days.length === 0) return [];
  const out: OrderDay[] = days.map((day) => ({ day, rows: [] }));
  const start = minutesOf(from);
  const end = minutesOf(to);
  let next = 0;
  days.forEach((_, d) => {
    const rows = out[d]!.rows;
    const quota = Math.ceil((students.length - next) / (days.length - d));
    let t = start;
    let lunched = false;
    let since = 0;
    let placed = 0;
    while (placed < quota && next < students.length) {
      if (since === TEA_EVERY) {
        rows.push({ brk: 'tea', from: clockOf(t), to: clockOf(t + TEA_MIN) });
        t += TEA_MIN;
        since = 0;
      }
      if (!lunched && t + slot > LUNCH_AFTER) {
        rows.push({ brk: 'lunch', from: clockOf(t), to: clockOf(t + LUNCH_MIN) });
        t += LUNCH_MIN;
        lunched = true;
        since = 0;
      }
      if (t + slot > end) break;
      const s = students[next++]!;
      rows.push({ id: s.id, name: s.name, from: clockOf(t), to: clockOf(t + slot) });
      t += slot;
      since++;
      placed++;
    }
    // A tea break left dangling at the end of a day is no break.
    while (rows.length > 0 && rows[rows.length - 1]!.brk) rows.pop();
  });
  const last = out[out.length - 1]!.rows;
  for (; next < students.length; next++) last.push({ id: students[next]!.id, name: students[next]!.name, spill: true });
  return out;
}

/** How many students one day of `slot` minutes holds. */
export function dayHolds(slot: number, from = DAY_FROM, to = DAY_TO): number {
  const many = Array.from({ length: 40 }, (_, i) => ({ id: String(i), name: String(i) }));
  return runningOrder(many, ['d'], slot, from, to)[0]!.rows.filter((r) => r.id && !r.spill).length;
}

export interface PlanStudent {
  id: string;
  name: string;
  guide?: string;
  co?: string;
  panel?: number;
}

/** Co-guided students (the same guide and co-guide) go together; everyone else alone. */
function coGroups(students: PlanStudent[]): PlanStudent[][] {
  const groups = new Map<string, PlanStudent[]>();
  for (const s of students) {
    const key = s.co ? `co|${s.guide ?? ''}|${s.co}` : `one|${s.id}`;
    const g = groups.get(key) ?? [];
    g.push(s);
    groups.set(key, g);
  }
  return [...groups.values()];
}

/**
 * Students split evenly into `n` panels: co-guided groups stay together, and (unless guides may sit with their own
 * students) a student goes to a panel none of whose jurors guides them, when such a panel exists.
 */
export function splitPanels(students: PlanStudent[], jurors: string[][], allowGuide = false): Map<string, number> {
  const n = Math.max(1, jurors.length);
  const count = new Array<number>(n).fill(0);
  const out = new Map<string, number>();
  const groups = coGroups(students).sort((a, b) => b.length - a.length);
  for (const g of groups) {
    const guides = new Set(g.flatMap((s) => [s.guide, s.co]).filter((x): x is string => !!x));
    const free = (p: number) => allowGuide || !(jurors[p] ?? []).some((j) => guides.has(j));
    let best = -1;
    for (let p = 0; p < n; p++) if (free(p) && (best < 0 || count[p]! < count[best]!)) best = p;
    if (best < 0) for (let p = 0; p < n; p++) if (best < 0 || count[p]! < count[best]!) best = p;
    for (const s of g) out.set(s.id, best + 1);
    count[best]! += g.length;
  }
  return out;
}

export interface PlanPanel {
  n: number;
  roomKey?: string | null;
  jurors: string[];
  chair?: string | null;
  guests?: { state?: string; accepted?: boolean }[];
}

export interface PlanCheck {
  code: string;
  args: Json;
  ok: boolean;
  wait: boolean;
  hard: boolean;
  fix: Json | null;
}

const check = (code: string, ok: boolean, hard: boolean, args: Json = {}, fix: Json | null = null, wait = false): PlanCheck => ({ code, args, ok, wait, hard, fix });

/** The check list of a plan, in the order a server sends it; `hard` is how many must be fixed before sending. */
export function planChecks(p: { days: string[]; slot: number; students: PlanStudent[]; panels: PlanPanel[]; allowGuide: boolean; busyRooms?: string[] }): { checks: PlanCheck[]; hard: number } {
  const out: PlanCheck[] = [];
  if (p.days.length === 0) out.push(check('no-days', false, true, {}, { id: 'days', kind: 'days', n: 2 }));
  if (p.students.length === 0) out.push(check('no-students', false, true));
  if (p.panels.length === 0) out.push(check('no-panels', false, true));
  const roomless = p.panels.filter((x) => !x.roomKey);
  if (roomless.length > 0) out.push(check('room-none', false, true, { n: roomless.length, panel: roomless[0]!.n }, { id: 'room', kind: 'room', all: roomless.length > 1 }));
  for (const x of p.panels) if (x.jurors.length === 0) out.push(check('no-juror', false, true, { panel: x.n }));
  for (const r of p.busyRooms ?? []) out.push(check('room-booking', false, true, { room: r }, { id: `room-${r}`, kind: 'room', all: false }));
  const rooms = new Map<string, number[]>();
  for (const x of p.panels) if (x.roomKey) rooms.set(x.roomKey, [...(rooms.get(x.roomKey) ?? []), x.n]);
  for (const [room, ns] of rooms) if (ns.length > 1) out.push(check('room-two', false, true, { room, panels: ns.join(', ') }, { id: `room-two-${room}`, kind: 'room', all: false }));
  const seats = new Map<string, number[]>();
  for (const x of p.panels) for (const j of x.jurors) seats.set(j, [...(seats.get(j) ?? []), x.n]);
  for (const [who, ns] of seats) if (ns.length > 1) out.push(check('juror-two', false, true, { who, panels: ns.join(', ') }, { id: `unjuror-${who}`, kind: 'unjuror', who, panel: ns[ns.length - 1] }));
  const panelOf = new Map(p.students.map((s) => [s.id, s.panel ?? 0]));
  const jurorsOf = new Map(p.panels.map((x) => [x.n, new Set(x.jurors)]));
  const guideOn = p.students.filter((s) => [s.guide, s.co].some((g) => g && jurorsOf.get(panelOf.get(s.id)!)?.has(g)));
  const coSplit = coGroups(p.students).filter((g) => new Set(g.map((s) => panelOf.get(s.id))).size > 1);
  const order = p.panels.map((x) => ({ x, days: runningOrder(p.students.filter((s) => s.panel === x.n), p.days, p.slot) }));
  const spill = order.filter((o) => o.days.some((d) => d.rows.some((r) => r.spill)));
  if (spill.length > 0) {
    const fix = p.slot > 45 ? { id: 'slot', kind: 'slot', n: 45 } : p.days.length < MAX_DAYS ? { id: 'days', kind: 'days', n: p.days.length + 1 } : null;
    out.push(check('day-short', false, true, { panel: spill[0]!.x.n, n: spill.length }, fix));
  }
  const withoutGuide = p.students.filter((s) => !s.guide);
  if (withoutGuide.length > 0) out.push(check('guide-none', false, false, { n: withoutGuide.length }));
  if (!p.allowGuide && guideOn.length > 0) out.push(check('guide-on', false, true, { n: guideOn.length, name: guideOn[0]!.name }, { id: 'split', kind: 'split' }));
  if (coSplit.length > 0) out.push(check('co-split', false, true, { n: coSplit.length }, { id: 'split', kind: 'split' }));
  const waiting = p.panels.flatMap((x) => x.guests ?? []).filter((g) => g.state !== 'withdrawn' && !g.accepted);
  if (waiting.length > 0) out.push(check('ext-waiting', false, false, { n: waiting.length }, null, true));
  if (p.days.length > 0 && p.students.length > 0 && spill.length === 0) out.push(check('ok-slots', true, false, { n: p.students.length, days: p.days }));
  if (guideOn.length === 0) out.push(check('ok-guides', true, false));
  else if (p.allowGuide) out.push(check('ok-guides-allowed', true, false, { n: guideOn.length }));
  if (coSplit.length === 0) out.push(check('ok-co', true, false));
  if (p.panels.length > 0 && roomless.length === 0 && [...rooms.values()].every((ns) => ns.length === 1)) out.push(check('ok-rooms', true, false, { n: p.panels.length }));
  if (p.panels.length > 0 && p.panels.every((x) => x.jurors.length > 0) && [...seats.values()].every((ns) => ns.length === 1)) out.push(check('ok-jurors', true, false, { n: seats.size }));
  return { checks: out, hard: out.filter((c) => !c.ok && !c.wait && c.hard).length };
}

/** The plan facts of a jury record as the server answers it. */
export function planOf(answer: Json): Parameters<typeof planChecks>[0] {
  const j = obj(answer.jury) ?? {};
  const panels = arr<Json>(answer.panels);
  return {
    days: arr<string>(j.days).filter((d) => typeof d === 'string' && d !== ''),
    slot: Number(j.slot) || 60,
    allowGuide: j.allowGuide === true,
    panels: panels.map((x) => ({ n: Number(x.n), roomKey: str(x.roomKey) || null, chair: str(x.chair) || null, jurors: arr<Json>(x.jurors).map((y) => str(y.name)), guests: arr<Json>(x.guests).map((g) => ({ state: str(g.state), accepted: g.accepted === true })) })),
    students: panels.flatMap((x) => arr<Json>(x.students).map((s) => ({ id: str(s.id), name: str(s.name), guide: str(s.guide) || undefined, co: str(s.co) || undefined, panel: Number(x.n) }))),
  };
}
