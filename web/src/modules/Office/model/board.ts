// The board model: the imported sheet plus an ordered list of changes, evaluated into placed units and clashes.
// Pure functions; the sample server runs the same ones.
import type { Offering, Op, Sheet, SheetWeek } from './model';
import { arr, clone, int, obj, str, texts, uniq, type Json } from './values';

// --- board data ---

export interface Context {
  away: Record<string, number[]>;
  accepted: Record<string, string>;
  acceptedBy?: Record<string, { by: string | null; id: string | null }>;
  pool: number | null;
  poolRooms: string[];
  bookable: string | null;
  midsemAllow: string[] | null;
}

export function readContext(v: unknown): Context | null {
  const o = obj(v);
  if (!o) return null;
  const away: Record<string, number[]> = {};
  for (const e of arr(o.away).map(obj)) {
    if (e && typeof e.name === 'string' && Array.isArray(e.weeks)) {
      away[e.name] = [...(away[e.name] ?? []), ...(e.weeks as unknown[]).filter((w): w is number => int(w) !== null)];
    }
  }
  const accepted: Record<string, string> = {};
  // Who accepted each clash and the entry's id, for the clash card's line and its take-back.
  const acceptedBy: Record<string, { by: string | null; id: string | null }> = {};
  for (const e of arr(o.accepted).map(obj)) {
    if (!e || typeof e.key !== 'string') continue;
    accepted[e.key] = str(e.choice, 'noted');
    acceptedBy[e.key] = { by: typeof e.by === 'string' && e.by ? e.by : null, id: typeof e.id === 'string' && e.id ? e.id : null };
  }
  const pool = int(o.pool);
  return {
    away,
    accepted,
    acceptedBy,
    pool: pool !== null && pool >= 1 ? pool : null,
    poolRooms: texts(o.poolRooms),
    bookable: typeof o.bookable === 'string' && o.bookable ? o.bookable : null,
    midsemAllow: Array.isArray(o.midsemAllow) ? texts(o.midsemAllow) : null,
  };
}

export const DISCIPLINES: Record<string, string> = {
  'Industrial Design': 'ID',
  'Communication Design': 'CD',
  'Interaction Design': 'IxD',
  'Animation Design': 'AN',
  'Mobility and Vehicle Design': 'MVD',
};

export interface BoardData {
  sheet: Sheet;
  groupById: Map<string, Sheet['groups'][number]>;
  offById: Map<string, Offering>;
  lanes: string[];
  names: string[];
  last: number;
  weekByN: Map<number, SheetWeek>;
  coordGroups: Record<string, string[]>;
  coordOf: Record<string, Sheet['coordinators'][number]>;
  baseGroupPairs: Set<string>;
  cx: Context | null;
}


function coordBatches(c: Sheet['coordinators'][number], groups: string[]): string[] {
  if (c.groups) return c.groups;
  const mdes = /^MDes (.+)$/.exec(c.group);
  if (mdes && DISCIPLINES[mdes[1]!]) return groups.filter((g) => g.startsWith('MDes') && g.endsWith(` ${DISCIPLINES[mdes[1]!]}`));
  const bdes = /^BDes (\d+)\D*year/i.exec(c.group);
  if (bdes) {
    const sem = 2 * Number(bdes[1]) - 1;
    const re = new RegExp(`^BDes ${sem}[a-z]{2} Sem`);
    return groups.filter((g) => re.test(g));
  }
  return [];
}

export function boardData(sheet: Sheet): BoardData {
  const groupIds = sheet.groups.map((g) => g.id);
  const coordGroups: Record<string, string[]> = {};
  const coordOf: BoardData['coordOf'] = {};
  for (const c of sheet.coordinators) {
    coordGroups[c.group] = coordBatches(c, groupIds);
    for (const g of coordGroups[c.group]!) coordOf[g] = c;
  }
  const baseGroupPairs = new Set<string>();
  const units = placedUnits(sheet.offerings);
  for (let i = 0; i < units.length; i++) {
    for (let j = i + 1; j < units.length; j++) {
      const a = units[i]!;
      const b = units[j]!;
      if (a.code === b.code || a.w > b.we || b.w > a.we) continue;
      const codes = [a.code, b.code].sort().join('|');
      for (const g of a.groups) if (b.groups.includes(g)) baseGroupPairs.add(`${g}|${codes}`);
    }
  }
  return {
    sheet,
    groupById: new Map(sheet.groups.map((g) => [g.id, g])),
    offById: new Map(sheet.offerings.map((o) => [o.id, o])),
    lanes: groupIds.filter((g) => g !== 'ALL'),
    names: sheet.people.map((p) => p.name),
    last: Math.max(0, ...sheet.weeks.map((w) => w.n)),
    weekByN: new Map(sheet.weeks.map((w) => [w.n, w])),
    coordGroups,
    coordOf,
    baseGroupPairs,
    cx: readContext(sheet.ctx),
  };
}

// --- sessions and ranges ---

export interface Session {
  day: number;
  start: number;
  end: number;
}

const DAYS = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat'];
const SESSION = /^(Mon|Tue|Wed|Thu|Fri|Sat)[a-z]*\s(\d{2}):(\d{2})-(\d{2}):(\d{2})$/i;
const RANGE = /(\d{2}):(\d{2})-(\d{2}):(\d{2})/;
const minutes = (h: string, m: string) => Number(h) * 60 + Number(m);
const dayOf = (d: string) => DAYS.indexOf(d.slice(0, 3).toLowerCase());

const STUDIO_PATTERN: Session[] = ['Mon 09:30-12:30', 'Mon 14:00-17:00', 'Tue 09:30-12:30', 'Tue 14:00-17:00', 'Thu 09:30-12:30', 'Thu 14:00-17:00', 'Fri 14:00-17:00'].map(
  (s) => readSession(s)!,
);

function readSession(text: string): Session | null {
  const m = SESSION.exec(text.trim());
  return m ? { day: dayOf(m[1]!), start: minutes(m[2]!, m[3]!), end: minutes(m[4]!, m[5]!) } : null;
}

export function sessionsOf(o: Pick<Offering, 'sess' | 'slot'>): Session[] {
  if (o.sess && o.sess.length) return o.sess.map(readSession).filter((s): s is Session => s !== null);
  const slot = (o.slot ?? '').trim();
  if (slot === '' || slot === 'studio') return STUDIO_PATTERN;
  const range = RANGE.exec(slot);
  if (!range) return [];
  const s1 = slot.indexOf('S1 ');
  if (s1 >= 0 && slot.indexOf('S2', s1) > s1) {
    const out: Session[] = [];
    for (const part of slot.split(';')) {
      const m = /S\d\s(\S+)\s(\d{2}):(\d{2})-(\d{2}):(\d{2})/.exec(part);
      if (!m) continue;
      for (const d of m[1]!.split('/')) {
        const day = dayOf(d);
        if (day >= 0) out.push({ day, start: minutes(m[2]!, m[3]!), end: minutes(m[4]!, m[5]!) });
      }
    }
    return out;
  }
  const start = minutes(range[1]!, range[2]!);
  const end = minutes(range[3]!, range[4]!);
  return DAYS.slice(0, 5)
    .map((d, day) => ({ d, day }))
    .filter(({ d }) => new RegExp(`\\b${d}`, 'i').test(slot))
    .map(({ day }) => ({ day, start, end }));
}

export const sessionsOverlap = (a: Session[], b: Session[]): boolean =>
  a.some((x) => b.some((y) => x.day === y.day && x.start < y.end && y.start < x.end));

export type Range = [number, number];

export const isPlaced = (o: Offering): boolean => typeof o.w === 'number' && typeof o.we === 'number';
export const rangesOf = (o: Offering): Range[] => (o.pieces?.length ? o.pieces : isPlaced(o) ? [[o.w!, o.we!]] : []);
export const lengthOf = (o: Offering): number => (isPlaced(o) ? o.we! - o.w! + 1 : Math.max(1, o.len ?? 1));
export const isVisible = (o: Offering): boolean => !o.hidden;
export const isStudio = (o: Offering): boolean => o.block === 'studio_calendar';

export function mergeRanges(ranges: Range[]): Range[] {
  const sorted = [...ranges].map((r) => [r[0], r[1]] as Range).sort((a, b) => a[0] - b[0]);
  const out: Range[] = [];
  for (const r of sorted) {
    const prev = out[out.length - 1];
    if (prev && r[0] <= prev[1] + 1) prev[1] = Math.max(prev[1], r[1]);
    else out.push(r);
  }
  return out;
}

const weeksIn = (ranges: Range[]): number[] => uniq(ranges.flatMap(([a, b]) => Array.from({ length: Math.max(0, b - a + 1) }, (_, i) => a + i))).sort((x, y) => x - y);

export interface Part {
  w: number;
  we: number;
  fac: string[];
}

/** Consecutive weeks with the same teachers form one teaching part; a later `teach` entry wins. */
export function teachingParts(o: Offering): Part[] {
  const parts: Part[] = [];
  for (const [a, b] of rangesOf(o)) {
    let cur: Part | null = null;
    for (let wk = a; wk <= b; wk++) {
      const d = wk - (o.w ?? a);
      const entry = [...(o.teach ?? [])].reverse().find((t) => t.d0 <= d && d <= t.d1);
      const fac = entry ? entry.fac : o.fac;
      if (cur && cur.we === wk - 1 && sameList(cur.fac, fac)) cur.we = wk;
      else parts.push((cur = { w: wk, we: wk, fac: [...fac] }));
    }
  }
  return parts;
}

const sameList = (a: string[], b: string[]) => a.length === b.length && a.every((x, i) => x === b[i]);
const sameSet = (a: string[], b: string[]) => a.length === b.length && a.every((x) => b.includes(x));

// --- applying changes ---

type Baskets = NonNullable<Offering['baskets']>;

export function readBaskets(v: unknown): Baskets {
  const out: Baskets = {};
  for (const [g, b] of Object.entries(obj(v) ?? {})) {
    const o = obj(b);
    if (o) out[g] = { name: str(o.name).slice(0, 40), together: o.together === true };
  }
  return out;
}

const replaceName = (list: string[], from: string, to: string) => uniq(list.map((n) => (n === from ? to : n)));

function replaceTeacher(o: Offering, from: string, to: string, modules: boolean): void {
  o.fac = replaceName(o.fac, from, to);
  if (o.teach) for (const t of o.teach) t.fac = replaceName(t.fac, from, to);
  if (modules && o.modules) for (const m of o.modules) m.fac = replaceName(m.fac, from, to);
}

const idsOf = (op: Op, one: string, many: string): string[] => (Array.isArray(op[many]) ? texts(op[many]) : typeof op[one] === 'string' ? [op[one] as string] : []);

function applyMove(byId: Map<string, Offering>, o: Offering, op: Op): void {
  const w = int(op.w);
  const we = int(op.we);
  if (w === null || we === null) return;
  if (Array.isArray(op.mates) && isPlaced(o)) {
    const shift = w - o.w!;
    for (const id of texts(op.mates)) {
      const m = byId.get(id);
      if (!m || m === o || !isPlaced(m)) continue;
      m.w! += shift;
      m.we! += shift;
      if (m.pieces) m.pieces = m.pieces.map(([a, b]) => [a + shift, b + shift]);
    }
  }
  const piece = int(op.piece);
  if (!isPlaced(o)) {
    o.w = w;
    o.we = we;
    delete o.pieces;
  } else if (o.pieces && o.pieces.length > 1 && piece !== null && piece >= 0 && piece < o.pieces.length) {
    const next = mergeRanges(o.pieces.map((r, i) => (i === piece ? [w, we] : r)));
    if (next.length > 1) o.pieces = next;
    else delete o.pieces;
    o.w = next[0]![0];
    o.we = next[next.length - 1]![1];
  } else if (o.pieces && o.pieces.length > 1) {
    const shift = w - o.w!;
    o.pieces = o.pieces.map(([a, b]) => [a + shift, b + shift]);
    o.w = w;
    o.we = we;
  } else {
    o.w = w;
    o.we = we;
  }
}

function applyOne(offs: Offering[], byId: Map<string, Offering>, op: Op): void {
  const get = (v: unknown) => (typeof v === 'string' ? byId.get(v) : undefined);
  switch (op.t) {
    case 'move': {
      const o = get(op.off);
      if (o) applyMove(byId, o, op);
      return;
    }
    case 'exch': {
      const a = get(op.a);
      const b = get(op.b);
      if (!a || !b) return;
      [a.w, a.we, b.w, b.we] = [b.w, b.we, a.w, a.we];
      return;
    }
    case 'merge': {
      const keep = get(op.keep);
      if (!keep) return;
      for (const id of texts(op.drop)) {
        const d = byId.get(id);
        if (!d || d === keep) continue;
        keep.groups = uniq([...keep.groups, ...d.groups]);
        keep.fac = uniq([...keep.fac, ...d.fac]);
        if (isPlaced(d)) {
          keep.w = keep.w === null ? d.w : Math.min(keep.w, d.w!);
          keep.we = keep.we === null ? d.we : Math.max(keep.we, d.we!);
        }
        keep.mergedFrom = [...(keep.mergedFrom ?? []), `${d.code} ${d.title}`];
        keep.alias = uniq([...(keep.alias ?? [keep.code]), ...(d.alias ?? [d.code])]);
        d.hidden = true;
        d.mergedInto = keep.id;
      }
      return;
    }
    case 'swapx': {
      const a = str(op.a);
      const b = str(op.b);
      for (const id of idsOf(op, 'ra', 'ra')) {
        const o = byId.get(id);
        if (o) replaceTeacher(o, a, b, false);
      }
      for (const id of idsOf(op, 'rb', 'rb')) {
        const o = byId.get(id);
        if (o) replaceTeacher(o, b, a, false);
      }
      return;
    }
    case 'swap': {
      for (const id of idsOf(op, 'off', 'offs')) {
        const o = byId.get(id);
        if (o) replaceTeacher(o, str(op.from), str(op.to), true);
      }
      return;
    }
    case 'room': {
      const o = get(op.off);
      if (o) o.venues = [str(op.venue)];
      return;
    }
    case 'add': {
      if (typeof op.join === 'string') {
        const o = byId.get(op.join);
        if (!o) return;
        o.groups = uniq([...o.groups, ...texts(op.groups)]);
        if (op.baskets !== undefined) o.baskets = { ...(o.baskets ?? {}), ...readBaskets(op.baskets) };
        return;
      }
      const id = str(op.off);
      if (!id || byId.has(id)) return;
      const pieces = mergeRanges(arr(op.pieces).filter((p): p is Range => Array.isArray(p) && int(p[0]) !== null && int(p[1]) !== null));
      const o: Offering = {
        id,
        code: str(op.code),
        title: str(op.title),
        type: str(op.type, 'Course') || 'Course',
        block: 'studio_calendar',
        groups: texts(op.groups),
        fac: texts(op.fac),
        venues: texts(op.venues),
        w: pieces.length ? pieces[0]![0] : null,
        we: pieces.length ? pieces[pieces.length - 1]![1] : null,
        slot: 'studio',
        sess: null,
        hours: 0,
        hpw: 0,
        src: 'plan',
        credit: (obj(op.credit) as Offering['credit']) ?? null,
        added: true,
        len: pieces.length ? pieces[pieces.length - 1]![1] - pieces[0]![0] + 1 : Math.max(1, int(op.len) ?? 1),
      };
      if (pieces.length > 1) o.pieces = pieces;
      if (op.baskets !== undefined) o.baskets = readBaskets(op.baskets);
      offs.push(o);
      byId.set(id, o);
      return;
    }
    case 'drop': {
      const o = get(op.off);
      if (!o) return;
      if (Array.isArray(op.groups)) {
        const gone = texts(op.groups);
        o.groups = o.groups.filter((g) => !gone.includes(g));
        if (o.groups.length === 0) Object.assign(o, { hidden: true, dropped: true });
      } else Object.assign(o, { hidden: true, dropped: true });
      return;
    }
    case 'basket': {
      const o = get(op.off);
      if (!o) return;
      o.baskets = { ...(o.baskets ?? {}) };
      for (const g of texts(op.groups)) o.baskets[g] = { name: str(op.name), together: op.together === true };
      return;
    }
    case 'teach': {
      const o = get(op.off);
      if (!o) return;
      const w = int(op.w);
      const we = int(op.we);
      if (w !== null && we !== null && isPlaced(o)) o.teach = [...(o.teach ?? []), { d0: w - o.w!, d1: we - o.w!, fac: texts(op.fac) }];
      else {
        o.fac = texts(op.fac);
        delete o.teach;
      }
      return;
    }
  }
}

/** Applies the changes in order to a deep copy; a change naming an unknown offering is skipped. */
export function applyOps(offerings: Offering[], ops: Op[]): Offering[] {
  const offs = clone(offerings);
  const byId = new Map(offs.map((o) => [o.id, o]));
  for (const op of ops) applyOne(offs, byId, op);
  return offs;
}

// --- placed units and clashes ---

export interface Unit {
  off: string;
  code: string;
  alias: string[];
  type: string;
  groups: string[];
  venues: string[];
  title: string;
  sess: Session[];
  baskets: Baskets;
  mod: number | null;
  part: number | null;
  w: number;
  we: number;
  fac: string[];
}

export const unitKey = (u: Unit): string => `${u.off}${u.mod !== null ? `:${u.mod}` : ''}${u.part !== null ? `#${u.part}` : ''}`;

const splitVenues = (vs: string[]): string[] => uniq(vs.flatMap((v) => v.split('+').map((x) => x.trim())).filter(Boolean));

export function placedUnits(offs: Offering[]): Unit[] {
  const out: Unit[] = [];
  for (const o of offs) {
    if (!isStudio(o) || o.hidden || !isPlaced(o)) continue;
    const base = {
      off: o.id,
      code: o.code,
      alias: o.alias ?? [o.code],
      type: o.type,
      groups: o.groups,
      venues: splitVenues(o.venues),
      sess: sessionsOf(o),
      baskets: o.baskets ?? {},
    };
    if (o.modules?.length) {
      o.modules.forEach((m, i) => out.push({ ...base, title: m.title, mod: i, part: null, w: m.w, we: m.we, fac: m.fac }));
      continue;
    }
    const parts = teachingParts(o);
    parts.forEach((p, i) => out.push({ ...base, title: o.title, mod: null, part: parts.length > 1 ? i : null, w: p.w, we: p.we, fac: p.fac }));
  }
  return out;
}

export interface Clash {
  key: string;
  kind: 'teacher' | 'room' | 'group' | 'check' | 'oneclass' | 'away' | 'midsem' | 'pool' | 'basket';
  hard: boolean;
  a: Unit;
  b: Unit | null;
  teachers: string[];
  rooms: string[];
  groups: string[];
  ws: number[];
  who?: string;
  offs?: string[];
  n?: number;
  of?: number;
  accepted?: string;
}

export const acceptKey = (c: Pick<Clash, 'key' | 'ws'>): string => `${c.key}@${c.ws.join(',')}`;

const inter = <T>(a: T[], b: T[]): T[] => a.filter((x) => b.includes(x));

export function findClashes(units: Unit[], baseGroupPairs: Set<string>): Clash[] {
  const out: Clash[] = [];
  for (let i = 0; i < units.length; i++) {
    const a = units[i]!;
    for (let j = i + 1; j < units.length; j++) {
      const b = units[j]!;
      if (a.off === b.off || (a.code && a.code === b.code) || a.w > b.we || b.w > a.we) continue;
      if (!sessionsOverlap(a.sess, b.sess)) continue;
      const teachers = inter(a.fac, b.fac);
      const rooms = inter(a.venues, b.venues);
      const shared = inter(a.groups, b.groups);
      // Most overlapping pairs share nothing; the key and weeks are built only for a clash.
      if (!teachers.length && !rooms.length && !shared.length) continue;
      const ws: number[] = [];
      for (let wk = Math.max(a.w, b.w); wk <= Math.min(a.we, b.we); wk++) ws.push(wk);
      const key = [unitKey(a), unitKey(b)].sort().join('|');
      if (teachers.length && rooms.length && a.fac.every((t) => teachers.includes(t)) && b.fac.every((t) => teachers.includes(t))) {
        out.push({ key, kind: 'oneclass', hard: false, a, b, teachers, rooms, groups: shared, ws });
        continue;
      }
      const clashes: string[] = [];
      const checks: string[] = [];
      for (const g of shared) {
        const ba = a.baskets[g];
        const bb = b.baskets[g];
        if (ba && bb) {
          if (!(ba.name && ba.name === bb.name && ba.together && bb.together)) clashes.push(g);
          continue;
        }
        const known = a.alias.some((x) => b.alias.some((y) => baseGroupPairs.has(`${g}|${[x, y].sort().join('|')}`)));
        if (known) continue;
        if (a.type.includes('Elective') || b.type.includes('Elective')) checks.push(g);
        else clashes.push(g);
      }
      if (!teachers.length && !rooms.length && !clashes.length && !checks.length) continue;
      const hard = teachers.length > 0 || rooms.length > 0 || clashes.length > 0;
      const kind = teachers.length ? 'teacher' : rooms.length ? 'room' : clashes.length ? 'group' : 'check';
      out.push({ key, kind, hard, a, b, teachers, rooms, groups: [...clashes, ...checks], ws });
    }
  }
  return out;
}

const weekDays = (data: BoardData, wk: number): number | null => data.weekByN.get(wk)?.days ?? null;

export function contextClashes(data: BoardData, offs: Offering[], units: Unit[]): Clash[] {
  const cx = data.cx;
  if (!cx) return [];
  const out: Clash[] = [];
  for (const u of units) {
    for (const name of u.fac) {
      const ws = uniq((cx.away[name] ?? []).filter((wk) => wk >= u.w && wk <= u.we)).sort((x, y) => x - y);
      if (ws.length) out.push({ key: `away|${unitKey(u)}|${name}`, kind: 'away', hard: true, a: u, b: null, teachers: [name], rooms: [], groups: u.groups, ws, who: name });
    }
  }
  if (cx.midsemAllow) {
    for (const u of units) {
      if (cx.midsemAllow.includes(u.code)) continue;
      const ws: number[] = [];
      for (let wk = u.w; wk <= u.we; wk++) if (data.weekByN.has(wk) && weekDays(data, wk) === null) ws.push(wk);
      if (ws.length) out.push({ key: `mid|${unitKey(u)}`, kind: 'midsem', hard: true, a: u, b: null, teachers: u.fac, rooms: u.venues, groups: u.groups, ws });
    }
  }
  if (cx.pool !== null) {
    for (const [wk, { offs: ids, units: us }] of poolUse(data, units)) {
      if (ids.length <= cx.pool) continue;
      out.push({
        key: `pool|${wk}`,
        kind: 'pool',
        hard: true,
        a: us[0]!,
        b: us[1] ?? null,
        teachers: [],
        rooms: [],
        groups: uniq(us.flatMap((u) => u.groups)),
        ws: [wk],
        offs: ids,
        n: ids.length,
        of: cx.pool,
      });
    }
  }
  const seen = new Set<string>();
  const withBaskets = offs.filter((o) => isVisible(o) && isPlaced(o) && isStudio(o) && o.baskets).sort((x, y) => (x.id < y.id ? -1 : x.id > y.id ? 1 : 0));
  const unitOf = (o: Offering) => units.find((u) => u.off === o.id)!;
  for (const o of withBaskets) {
    for (const [g, b] of Object.entries(o.baskets!)) {
      if (!b.together || !b.name || seen.has(`${g}|${b.name}`)) continue;
      seen.add(`${g}|${b.name}`);
      const mates = withBaskets.filter((x) => x.groups.includes(g) && x.baskets![g]?.together && x.baskets![g]?.name === b.name);
      const first = mates[0]!;
      const firstRanges = JSON.stringify(rangesOf(first));
      for (const m of mates.slice(1)) {
        if (JSON.stringify(rangesOf(m)) === firstRanges) continue;
        const ws = weeksIn([...rangesOf(first), ...rangesOf(m)]);
        out.push({ key: `basket|${g}|${b.name}`, kind: 'basket', hard: false, a: unitOf(first), b: unitOf(m), teachers: [], rooms: [], groups: [g], ws });
      }
    }
  }
  return out;
}

/** Per week, the distinct offerings whose units draw on the shared studio pool. */
export function poolUse(data: BoardData, units: Unit[]): Map<number, { offs: string[]; units: Unit[] }> {
  const cx = data.cx;
  const out = new Map<number, { offs: string[]; units: Unit[] }>();
  const usesPool = (u: Unit) => {
    if (cx?.bookable && u.venues.length && u.venues.every((v) => v === cx.bookable)) return false;
    if (!cx?.poolRooms.length || !u.venues.length) return true;
    return u.venues.some((v) => cx.poolRooms.includes(v));
  };
  for (const u of units) {
    if (!usesPool(u)) continue;
    for (let wk = u.w; wk <= u.we; wk++) {
      const e = out.get(wk) ?? { offs: [], units: [] };
      if (!e.offs.includes(u.off)) {
        e.offs.push(u.off);
        e.units.push(u);
      }
      out.set(wk, e);
    }
  }
  return new Map([...out].sort((x, y) => x[0] - y[0]));
}

export interface Model {
  offs: Offering[];
  byId: Map<string, Offering>;
  units: Unit[];
  clashes: Clash[];
  hard: Clash[];
}

export function evaluate(data: BoardData, ops: Op[]): Model {
  const offs = applyOps(data.sheet.offerings, ops);
  const units = placedUnits(offs);
  const clashes = [...findClashes(units, data.baseGroupPairs), ...contextClashes(data, offs, units)];
  const accepted = data.cx?.accepted ?? {};
  for (const c of clashes) {
    const choice = c.hard ? accepted[acceptKey(c)] : undefined;
    if (choice !== undefined) c.accepted = choice;
  }
  return { offs, byId: new Map(offs.map((o) => [o.id, o])), units, clashes, hard: clashes.filter((c) => c.hard && c.accepted === undefined) };
}

// --- one change's effect and the week finder ---

export function namedOffs(op: Op): string[] {
  switch (op.t) {
    case 'merge':
      return [str(op.keep), ...texts(op.drop)].filter(Boolean);
    case 'exch':
      return [str(op.a), str(op.b)].filter(Boolean);
    case 'swapx':
      return [str(op.ra), str(op.rb)].filter(Boolean);
    case 'swap':
      return idsOf(op, 'off', 'offs');
    case 'add':
      return [typeof op.join === 'string' ? op.join : str(op.off)].filter(Boolean);
    case 'move':
      return [str(op.off), ...texts(op.mates)].filter(Boolean);
    default:
      return [str(op.off)].filter(Boolean);
  }
}

const holidaysIn = (data: BoardData, ranges: Range[]) =>
  weeksIn(ranges).flatMap((wk) =>
    (data.weekByN.get(wk)?.hol ?? []).filter((h) => {
      const day = new Date(`${h.d}T00:00:00Z`).getUTCDay();
      return day >= 1 && day <= 5;
    }),
  );

export interface Effect {
  added: Clash[];
  gone: Clash[];
  addedHard: Clash[];
  goneHard: Clash[];
  teachers: string[];
  rooms: string[];
  groups: string[];
  hol: { d: string; t: string; code: string }[];
  mid: boolean;
  days0: number;
  days1: number;
  after: Model;
}

export function opEffect(data: BoardData, before: Op[], op: Op, beforeModel?: Model): Effect {
  const m0 = beforeModel ?? evaluate(data, before);
  const m1 = evaluate(data, [...before, op]);
  const k0 = new Set(m0.clashes.map((c) => c.key));
  const k1 = new Set(m1.clashes.map((c) => c.key));
  const added = m1.clashes.filter((c) => !k0.has(c.key));
  const gone = m0.clashes.filter((c) => !k1.has(c.key));
  const ids = namedOffs(op);
  const named = [...ids.map((id) => m0.byId.get(id)), ...ids.map((id) => m1.byId.get(id))].filter((o): o is Offering => !!o);
  const eff: Effect = {
    added,
    gone,
    addedHard: added.filter((c) => c.hard && c.accepted === undefined),
    goneHard: gone.filter((c) => c.hard && c.accepted === undefined),
    teachers: uniq([...named.flatMap((o) => o.fac), ...(op.t === 'swap' ? [str(op.from), str(op.to)] : []), ...added.flatMap((c) => c.teachers)]),
    rooms: uniq(named.flatMap((o) => splitVenues(o.venues))),
    groups: uniq([...named.flatMap((o) => o.groups), ...added.flatMap((c) => c.groups)]),
    hol: [],
    mid: false,
    days0: 0,
    days1: 0,
    after: m1,
  };
  if (op.t === 'move' || op.t === 'exch' || (op.t === 'add' && typeof op.join !== 'string')) {
    const targets = op.t === 'exch' ? [str(op.a), str(op.b)] : [str(op.off)];
    for (const id of targets) {
      const o0 = m0.byId.get(id);
      const o1 = m1.byId.get(id);
      if (!o1) continue;
      const r0 = o0 ? rangesOf(o0) : [];
      const r1 = rangesOf(o1);
      const old = new Set(holidaysIn(data, r0).map((h) => `${h.t}|${h.d}`));
      eff.hol.push(...holidaysIn(data, r1).filter((h) => !old.has(`${h.t}|${h.d}`)).map((h) => ({ ...h, code: o1.code })));
      const noDays = (ranges: Range[]) => weeksIn(ranges).some((wk) => data.weekByN.has(wk) && weekDays(data, wk) === null);
      if (noDays(r1) && !noDays(r0)) eff.mid = true;
      eff.days0 += weeksIn(r0).reduce((s, wk) => s + (weekDays(data, wk) ?? 0), 0);
      eff.days1 += weeksIn(r1).reduce((s, wk) => s + (weekDays(data, wk) ?? 0), 0);
    }
  }
  return eff;
}

export interface Suggestion {
  op: Op;
  score: number;
  effect: Effect;
}

export function suggestWeeks(data: BoardData, ops: Op[], off: string): Suggestion[] {
  const m0 = evaluate(data, ops);
  const o = m0.byId.get(off);
  if (!o || !isVisible(o) || !isStudio(o) || o.modules?.length) return [];
  const len = lengthOf(o);
  const current = isPlaced(o) ? o.w! : 1;
  const out: Suggestion[] = [];
  for (let s = 1; s + len - 1 <= data.last; s++) {
    if (isPlaced(o) && s === o.w) continue;
    const op: Op = { t: 'move', off, w: s, we: s + len - 1 };
    const effect = opEffect(data, ops, op, m0);
    if (effect.addedHard.length || effect.mid) continue;
    out.push({ op, effect, score: 3 * effect.hol.length + Math.abs(s - current) - 5 * effect.goneHard.length });
  }
  out.sort((a, b) => a.score - b.score);
  if (out.length < 3 && isPlaced(o) && rangesOf(o).length === 1) {
    for (const x of m0.offs) {
      if (x === o || !isVisible(x) || !isStudio(x) || !isPlaced(x) || rangesOf(x).length !== 1) continue;
      if (lengthOf(x) !== len || x.w === o.w || !sameSet(x.groups, o.groups)) continue;
      const op: Op = { t: 'exch', a: off, b: x.id };
      const effect = opEffect(data, ops, op, m0);
      if (effect.addedHard.length || effect.mid) continue;
      out.push({ op, effect, score: 100 + 3 * effect.hol.length });
    }
  }
  return out.slice(0, 3);
}

// --- mates ---

export function basketMates(model: Model, off: string): string[] {
  const o = model.byId.get(off);
  if (!o?.baskets) return [];
  return model.offs
    .filter((x) => x.id !== off && isVisible(x) && isPlaced(x) && isStudio(x))
    .filter((x) => Object.entries(o.baskets!).some(([g, b]) => b.together && b.name && x.baskets?.[g]?.together && x.baskets[g]!.name === b.name))
    .map((x) => x.id)
    .sort();
}

export function oneClassMates(model: Model, a: string, b: string): boolean {
  const x = model.byId.get(a);
  const y = model.byId.get(b);
  const single = (o?: Offering) => !!o && isPlaced(o) && isStudio(o) && rangesOf(o).length === 1;
  if (a === b || !single(x) || !single(y)) return false;
  if (x!.code && x!.code === y!.code) return true;
  return model.clashes.some((c) => c.kind === 'oneclass' && ((c.a.off === a && c.b?.off === b) || (c.a.off === b && c.b?.off === a)));
}

// --- loads ---

const teachesIt = (o: Offering, name: string) =>
  o.fac.includes(name) || (o.modules ?? []).some((m) => m.fac.includes(name)) || (o.teach ?? []).some((t) => t.fac.includes(name));

export function teacherLoad(name: string, model: Model) {
  const offs = model.offs.filter((o) => isVisible(o) && teachesIt(o, name));
  const weeks = new Set<number>();
  let hours = 0;
  const credits = new Map<string, number>();
  const noCredit: string[] = [];
  for (const o of offs) {
    if (o.modules?.length) {
      let taught = 0;
      for (const m of o.modules) {
        if (!m.fac.includes(name)) continue;
        for (let wk = m.w; wk <= m.we; wk++) weeks.add(wk);
        taught += m.we - m.w + 1;
      }
      hours += taught * o.hpw;
    } else {
      if (isStudio(o)) for (const p of teachingParts(o)) if (p.fac.includes(name)) for (let wk = p.w; wk <= p.we; wk++) weeks.add(wk);
      hours += o.hours;
    }
    const c = o.credit?.C;
    if (typeof c === 'number') {
      if (!credits.has(o.code)) credits.set(o.code, c);
    } else if (!noCredit.includes(o.code)) noCredit.push(o.code);
  }
  return {
    offs,
    weeks: [...weeks].sort((a, b) => a - b),
    credits: [...credits.values()].reduce((s, c) => s + c, 0),
    noCredit,
    hours,
    clashes: model.hard.filter((c) => c.teachers.includes(name)),
  };
}

const round2 = (n: number) => Math.round(n * 100) / 100;

export function teacherShare(data: BoardData, model: Model, name: string, hoursPerDay = 6) {
  const weeks = new Set<number>();
  let days = 0;
  let credits = 0;
  const perCode = new Map<string, { weeks: Set<number>; shared: boolean }>();
  const noCredit: string[] = [];
  for (const o of model.offs) {
    if (!isVisible(o) || !isPlaced(o) || !isStudio(o) || o.modules?.length) continue;
    const len = weeksIn(rangesOf(o)).length;
    for (const p of teachingParts(o)) {
      if (!p.fac.includes(name)) continue;
      const c = o.credit?.C;
      if (typeof c !== 'number' && !noCredit.includes(o.code)) noCredit.push(o.code);
      const e = perCode.get(o.code) ?? { weeks: new Set<number>(), shared: false };
      if (p.fac.length > 1) e.shared = true;
      for (let wk = p.w; wk <= p.we; wk++) {
        if (!weeks.has(wk)) {
          weeks.add(wk);
          days += weekDays(data, wk) ?? 0;
        }
        e.weeks.add(wk);
        if (typeof c === 'number') credits += c / len / p.fac.length;
      }
      if (e.weeks.size < len) e.shared = true;
      perCode.set(o.code, e);
    }
  }
  return {
    credits: round2(credits),
    weeks: weeks.size,
    days: round2(days),
    hours: round2(days * hoursPerDay),
    courses: [...perCode].sort((a, b) => (a[0] < b[0] ? -1 : 1)).map(([code, e]) => ({ code, shared: e.shared })),
    noCredit,
  };
}

// --- who is free ---

export function freeIn(data: BoardData, model: Model, wk: number, part: '' | 'afternoons' | 'mornings' = ''): string[] {
  const busy = new Set<string>();
  for (const u of model.units) if (u.w <= wk && wk <= u.we) u.fac.forEach((n) => busy.add(n));
  for (const o of model.offs) {
    if (!isVisible(o) || isStudio(o)) continue;
    const sess = sessionsOf(o);
    const counts =
      part === 'afternoons' ? sess.some((s) => s.end > 14 * 60 && s.start < 17 * 60) : part === 'mornings' ? sess.some((s) => s.start < 12 * 60 + 30) : true;
    if (counts) o.fac.forEach((n) => busy.add(n));
  }
  return data.names.filter((n) => !busy.has(n));
}

export function freeToTeach(data: BoardData, model: Model, off: string, wk: number): string[] {
  const o = model.byId.get(off);
  const busy = new Set<string>();
  for (const u of model.units) if (u.w <= wk && wk <= u.we) u.fac.forEach((n) => busy.add(n));
  return data.names.filter((n) => !busy.has(n) && !o?.fac.includes(n) && !(data.cx?.away[n] ?? []).includes(wk));
}

export function unitsPerWeek(data: BoardData, model: Model): Record<number, number> {
  const out: Record<number, number> = {};
  for (const w of data.sheet.weeks) out[w.n] = model.units.filter((u) => u.w <= w.n && w.n <= u.we).length;
  return out;
}

// --- change lines and removals ---

export interface ChangeLine {
  kind: 'added' | 'dropped' | 'merged' | 'moved' | 'batches' | 'teacher' | 'room';
  off: string;
  code: string;
  title: string;
  reason: string;
  people: string[];
  groups: string[];
  [k: string]: unknown;
}

const teachersOf = (o: Offering) => uniq([...o.fac, ...(o.teach ?? []).flatMap((t) => t.fac), ...(o.modules ?? []).flatMap((m) => m.fac)]);

export function changeLines(data: BoardData, published: Op[], draft: Op[]) {
  const pub = evaluate(data, published);
  const m = evaluate(data, [...published, ...draft]);
  const reasonOf = (id: string): string => {
    for (let i = draft.length - 1; i >= 0; i--) if (namedOffs(draft[i]!).includes(id)) return str(draft[i]!.reason);
    return '';
  };
  const ids = uniq([...data.sheet.offerings.map((o) => o.id), ...m.offs.map((o) => o.id)]);
  const lines: ChangeLine[] = [];
  for (const id of ids) {
    const after = m.byId.get(id);
    if (!after) continue;
    const before = pub.byId.get(id);
    const base = (kind: ChangeLine['kind'], extra: Json, people: string[], groups: string[]): ChangeLine => ({
      kind,
      off: id,
      code: after.code,
      title: after.title,
      reason: reasonOf(id) || (after.mergedInto ? reasonOf(after.mergedInto) : ''),
      people: uniq(people),
      groups: uniq(groups),
      ...extra,
    });
    const rooms = splitVenues(after.venues);
    if (!before) {
      if (!after.hidden) lines.push(base('added', { pieces: rangesOf(after), rooms }, teachersOf(after), after.groups));
      continue;
    }
    if (isVisible(before) && after.hidden) {
      if (after.dropped && !before.dropped) lines.push(base('dropped', {}, teachersOf(before), before.groups));
      continue;
    }
    if (JSON.stringify(before.mergedFrom ?? []) !== JSON.stringify(after.mergedFrom ?? [])) {
      const was = before.mergedFrom ?? [];
      lines.push(base('merged', { with: (after.mergedFrom ?? []).filter((x) => !was.includes(x)), w: after.w, we: after.we, rooms }, teachersOf(after), after.groups));
      continue;
    }
    if (!isVisible(after)) continue;
    const people = uniq([...teachersOf(before), ...teachersOf(after)]);
    const groups = uniq([...before.groups, ...after.groups]);
    const r0 = rangesOf(before);
    const r1 = rangesOf(after);
    if (JSON.stringify(r0) !== JSON.stringify(r1)) {
      const extra: Json = { w: after.w, we: after.we, fw: before.w, fwe: before.we, rooms };
      if (r0.length !== 1 || r1.length !== 1) Object.assign(extra, { pieces: r1, was: r0 });
      lines.push(base('moved', extra, people, groups));
    }
    if (!sameSet(before.groups, after.groups)) lines.push(base('batches', { from: before.groups, to: after.groups }, people, groups));
    if (!sameList(before.fac, after.fac) || JSON.stringify(before.teach ?? []) !== JSON.stringify(after.teach ?? []))
      lines.push(base('teacher', { from: teachersOf(before), to: teachersOf(after) }, people, groups));
    if (!sameList(before.venues, after.venues)) lines.push(base('room', { from: before.venues, to: after.venues }, people, groups));
  }
  const byP: Record<string, ChangeLine[]> = {};
  const byG: Record<string, ChangeLine[]> = {};
  for (const l of lines) {
    for (const p of l.people) (byP[p] ??= []).push(l);
    for (const g of l.groups) (byG[g] ??= []).push(l);
  }
  return { lines, byP, byG, pub, m };
}

export function removalsDue(before: Model, after: Model) {
  const out: { off: string; course_id: unknown; name: string; code: string; title: string }[] = [];
  const seen = new Set<string>();
  for (const o0 of before.offs) {
    const o1 = after.byId.get(o0.id);
    if (o0.course_id === undefined || o0.course_id === null || !o1 || !isVisible(o0) || !isVisible(o1)) continue;
    const course = String(o0.course_id);
    const sameCourse = after.offs.filter((x) => isVisible(x) && x.course_id !== undefined && String(x.course_id) === course);
    for (const name of teachersOf(o0)) {
      if (sameCourse.some((x) => teachersOf(x).includes(name))) continue;
      const k = `${course}|${name}`;
      if (seen.has(k)) continue;
      seen.add(k);
      out.push({ off: o0.id, course_id: o0.course_id, name, code: o1.code, title: o1.title });
    }
  }
  return out;
}

/** The what-if figures of a draft against the published changes. */
export function whatIfSummary(data: BoardData, published: Op[], draft: Op[]) {
  const cl = changeLines(data, published, draft);
  const holidays = new Set<string>();
  for (const l of cl.lines) {
    if (l.kind !== 'moved' && l.kind !== 'added') continue;
    const before = cl.pub.byId.get(l.off);
    const after = cl.m.byId.get(l.off);
    if (!after) continue;
    const old = new Set(holidaysIn(data, before ? rangesOf(before) : []).map((h) => `${h.t}|${h.d}`));
    for (const h of holidaysIn(data, rangesOf(after))) if (!old.has(`${h.t}|${h.d}`)) holidays.add(`${l.off}|${h.d}`);
  }
  return {
    changes: draft.length,
    hard: cl.m.hard.length,
    checks: cl.m.clashes.filter((c) => !c.hard).length,
    persons: Object.keys(cl.byP).length,
    holidays: holidays.size,
  };
}

// --- exams of a lane ---

export interface JuryMark {
  week: number;
  at: number;
  codes: string[];
  offs: string[];
  past: boolean;
}

/** The exams of one batch from the sheet's marks: end-sem and no-exam courses, the unset count and jury marks by week. */
export function laneExams(data: BoardData, model: Model, lane: string) {
  const byOff = new Map<string, { kind: string; week: number | null }>();
  for (const e of data.sheet.marks.exams.map(obj)) {
    if (e && typeof e.off === 'string') byOff.set(e.off, { kind: str(e.kind), week: int(e.week) });
  }
  const offs = model.offs.filter((o) => isVisible(o) && isStudio(o) && o.groups.includes(lane));
  const endsem: string[] = [];
  const none: string[] = [];
  let unset = 0;
  const juries = new Map<number, JuryMark>();
  for (const o of offs) {
    const e = byOff.get(o.id);
    if (!e || !['endsem', 'jury', 'none'].includes(e.kind)) unset++;
    else if (e.kind === 'endsem') endsem.push(o.code);
    else if (e.kind === 'none') none.push(o.code);
    else if (e.week !== null) {
      const m = juries.get(e.week) ?? { week: e.week, at: Math.min(e.week, data.last), codes: [], offs: [], past: e.week > data.last };
      m.codes.push(o.code);
      m.offs.push(o.id);
      juries.set(e.week, m);
    } else unset++;
  }
  return { endsem, none, unset, juries: [...juries.values()].sort((a, b) => a.week - b.week) };
}
