// The Office's records as the server sends them, and the normalised forms the rest of the Office holds.
import { arr, int, num, obj, parseMoment, str, texts, type Json } from './values';

export const ROLE_ORDER = ['head', 'ttc', 'office', 'coord', 'lead', 'viewer'] as const;
export type OfficeRole = (typeof ROLE_ORDER)[number];

// --- unit slug and term keys ---

let unitSlug = 'tavrel';
const chosenTerm = new Map<string, string>();
const termInUse = new Map<string, string>();
export const DEFAULT_TERM = 'autumn-2026';

export const currentUnit = (): string => unitSlug;
export function setUnit(unit: string): void {
  unitSlug = unit;
}
/** Emptied whenever the front end forgets the signed-in person's data. */
export function forgetTerms(): void {
  chosenTerm.clear();
  termInUse.clear();
}
export function chooseTerm(key: string, unit = unitSlug): void {
  chosenTerm.set(unit, key);
  if (key) termInUse.set(unit, key);
}
export function setTermInUse(key: string, unit = unitSlug): void {
  if (key) termInUse.set(unit, key);
}
export const chosenTermOf = (unit = unitSlug): string => chosenTerm.get(unit) ?? '';
export const termOf = (unit = unitSlug): string => termInUse.get(unit) || DEFAULT_TERM;

/** The chosen term while the unit still lists it, else the term the identity names. */
export function settleTerm(unit: string, listed: string[] | null, named: string): void {
  const chosen = chosenTerm.get(unit);
  const key = chosen && listed?.includes(chosen) ? chosen : named;
  if (key) termInUse.set(unit, key);
}

// --- terms ---

export interface TermEntry {
  key: string;
  name: string;
  start: string;
  end: string;
  source?: unknown;
  started?: unknown;
  history?: unknown;
}

/** The term that holds today, else the latest begun, else the first; history terms never count. */
export function pickTerm(terms: TermEntry[] | null, today: string, own: { key: string; name: string } | null) {
  const live = (terms ?? []).filter((t) => !t.history && t.start && t.end);
  const hit =
    live.find((t) => t.start <= today && today <= t.end) ??
    live.filter((t) => t.start <= today).sort((a, b) => (a.start < b.start ? 1 : -1))[0] ??
    live[0];
  if (hit) return { id: hit.key, name: hit.name };
  return own ? { id: own.key, name: own.name } : { id: '', name: '' };
}

export function normTerms(answer: unknown): TermEntry[] {
  return arr(obj(answer)?.terms)
    .map(obj)
    .filter((t): t is Json => t !== null)
    .map((t) => ({ ...t, key: str(t.key), name: str(t.name), start: str(t.start), end: str(t.end) }));
}

// --- the pack ---

export interface Pack {
  institute: string;
  dept: string;
  short: string;
  term: string;
  head: string;
  weekWord: string;
  prog: Record<string, string>;
  disc: Record<string, string>;
  rooms: Record<string, string>;
  days: Record<string, string>;
  credit: string;
  typical: { studio_module: string; lunch: string; institute_slots_used: Record<string, string> };
}

const textMap = (v: unknown): Record<string, string> => {
  const o = obj(v);
  const out: Record<string, string> = {};
  if (o) for (const [k, x] of Object.entries(o)) if (typeof x === 'string') out[k] = x;
  return out;
};

export function normPack(answer: unknown): Pack {
  const a = obj(answer) ?? {};
  const words = obj(a.words) ?? {};
  const slots = obj(a.slots) ?? {};
  return {
    institute: str(a.institute),
    dept: str(a.name) || str(a.short),
    short: str(a.short),
    term: str(words.term) || 'Semester',
    head: str(words.head) || 'Head',
    weekWord: str(words.week) || 'Week',
    prog: textMap(words.prog),
    disc: textMap(words.disc),
    rooms: textMap(words.rooms),
    days: textMap(a.days),
    credit: str(a.credit_rule),
    typical: {
      studio_module: str(slots.studio_module),
      lunch: str(slots.lunch),
      institute_slots_used: textMap(slots.institute_slots_used),
    },
  };
}

export function packWritten(p: Pack): Json {
  return {
    name: p.dept,
    short: p.short,
    credit_rule: p.credit,
    days: p.days,
    words: { term: p.term, head: p.head, week: p.weekWord, prog: p.prog, disc: p.disc, rooms: p.rooms },
  };
}

// --- identity ---

export interface Delegation {
  to: string;
  from: string;
  until: string;
}

export interface OfficeMe {
  dept: { id: string; short: string };
  term: { id: string; name: string };
  role: OfficeRole | null;
  roles: string[];
  can: Record<string, true | string>;
  programme: { name: string; lanes: string[] } | null;
  coordLanes: string[];
  person: { name: string };
  account: string;
  faculty: string | null;
  delegation: Delegation | null;
  today: string;
  words: Pack;
  claim: Record<string, true | string>;
  turnedOff: Record<string, { role?: string; by?: string; at?: string }>;
  headless: boolean;
  hasLead: boolean;
  coordProgrammes: string[];
  juries?: { juror: boolean; guide: boolean };
}

export interface ClaimInfo {
  dept: { id: string; short: string; head: string };
  claim: Record<string, true | string>;
  programmes: string[];
  faculty: string | null;
  headless: boolean;
}

export type OfficeState = { kind: 'off' } | { kind: 'ok'; me: OfficeMe } | { kind: 'none'; claim: ClaimInfo | null };

const canMap = (v: unknown): Record<string, true | string> => {
  const out: Record<string, true | string> = {};
  for (const [k, x] of Object.entries(obj(v) ?? {})) if (x === true || typeof x === 'string') out[k] = x;
  return out;
};

/** The delegation in force today, else the first listed; kept only when it hands publishing to office or lead. */
export function pickDelegation(list: unknown, today: string): Delegation | null {
  const all = arr(list)
    .map(obj)
    .filter((d): d is Json => d !== null)
    .map((d) => ({ to: str(d.to_role), from: str(d.from), until: str(d.until) }));
  const d = all.find((x) => x.from <= today && today <= x.until) ?? all[0];
  return d && (d.to === 'office' || d.to === 'lead') ? d : null;
}

function personName(a: Json): string | null {
  const p = obj(a.person);
  return p && typeof p.name === 'string' ? p.name : null;
}

export function claimInfo(answer: unknown): ClaimInfo | null {
  const a = obj(answer);
  const dept = obj(a?.dept);
  if (!a || a.off === true || !dept) return null;
  return {
    dept: { id: str(dept.key), short: str(dept.short), head: str(obj(dept.words)?.head) || 'Head' },
    claim: canMap(a.claim),
    programmes: texts(a.coordProgrammes),
    faculty: personName(a),
    headless: a.headless === true,
  };
}

export function officeState(answer: unknown, terms: TermEntry[] | null): OfficeState {
  const a = obj(answer);
  if (!a || a.off === true) return { kind: 'off' };
  const roles = texts(a.roles);
  const dept = obj(a.dept);
  if (roles.length === 0 || !dept) return { kind: 'none', claim: claimInfo(a) };
  const today = str(a.today);
  const role = ROLE_ORDER.find((r) => roles.includes(r)) ?? null;
  const lanes = texts(a.lanes);
  const ownTerm = obj(a.term);
  const juries = obj(a.juries);
  const me: OfficeMe = {
    dept: { id: str(dept.key), short: str(dept.short) },
    term: pickTerm(terms, today, ownTerm ? { key: str(ownTerm.key), name: str(ownTerm.name) } : null),
    role,
    roles,
    can: canMap(a.can),
    programme: role === 'coord' ? { name: texts(a.programmes)[0] ?? '', lanes } : null,
    coordLanes: lanes,
    person: { name: personName(a) ?? '' },
    account: str(a.name),
    faculty: personName(a),
    delegation: pickDelegation(a.delegations, today),
    today,
    words: normPack({ ...dept, credit_rule: dept.credit_rule }),
    claim: canMap(a.claim),
    turnedOff: (obj(a.turnedOff) ?? {}) as OfficeMe['turnedOff'],
    headless: a.headless === true,
    hasLead: a.hasLead === true,
    coordProgrammes: texts(a.coordProgrammes),
  };
  if (juries) me.juries = { juror: juries.juror === true, guide: juries.guide === true };
  return { kind: 'ok', me };
}

// --- calendar ---

export interface Calendar {
  terms: Json[];
  events: { s: string; e: string; title: string; kind: string; to: string | null }[];
  dept: { id: string; title: string; type: string; s: string; e: string; w: unknown; we: unknown; slot: unknown; groups: string[] }[];
  source: { authoritative: string; holidays_gap: string };
}

export function normCalendar(answer: unknown): Calendar {
  const a = obj(answer) ?? {};
  const terms = arr(a.terms)
    .map(obj)
    .filter((t): t is Json => t !== null)
    .slice(0, 1)
    .map((t) => {
      const own = { start: str(t.start), end: str(t.end) };
      const span = (v: unknown) => {
        const o = obj(v);
        return o ? { start: str(o.start, own.start), end: str(o.end, own.end) } : { ...own };
      };
      const out: Json = {
        name: str(t.name),
        start: own.start,
        end: own.end,
        midsem: span(t.midsem),
        endsem: span(t.endsem),
        registration: span(t.registration),
      };
      if (t.vacation_after !== undefined) out.vacation_after = t.vacation_after;
      return out;
    });
  const events = arr(a.events)
    .map(obj)
    .filter((e): e is Json => e !== null)
    .map((e) => ({ s: str(e.s), e: str(e.e), title: str(e.title), kind: str(e.kind), to: typeof e.to === 'string' ? e.to : null }));
  const dept = arr(a.dept)
    .map(obj)
    .filter((e): e is Json => e !== null)
    .map((e, i) => ({
      id: `d${i + 1}`,
      title: str(e.title),
      type: str(e.kind),
      s: str(e.s),
      e: str(e.e),
      w: e.w ?? null,
      we: e.we ?? null,
      slot: e.slot ?? null,
      groups: texts(e.groups),
    }));
  const src = obj(a.source) ?? {};
  return { terms, events, dept, source: { authoritative: str(src.authoritative), holidays_gap: str(src.holidays_gap) } };
}

// --- people, questions ---

export interface Person {
  id: unknown;
  name: string;
  unclear: boolean;
  spellings: string[];
  invite: 'joined' | 'invited' | 'none';
}

export function normPeople(answer: unknown): Person[] {
  const list = Array.isArray(answer) ? answer : arr(obj(answer)?.people);
  return list
    .map(obj)
    .filter((p): p is Json => p !== null)
    .map((p) => ({
      id: p.id ?? null,
      name: str(p.name),
      unclear: p.unclear === true,
      spellings: texts(p.spellings),
      invite: p.invite === 'joined' || p.joined === true ? 'joined' : p.invite === 'invited' || p.invited === true ? 'invited' : 'none',
    }));
}

export interface Question {
  id: string;
  sec: string;
  text: string;
  done: boolean;
}

const rawQuestions = (answer: unknown): Json[] =>
  (Array.isArray(answer) ? answer : arr(obj(answer)?.questions)).map(obj).filter((q): q is Json => q !== null);

export function normQuestions(answer: unknown): Question[] {
  return rawQuestions(answer).map((q) => ({ id: str(q.id), sec: str(q.kind), text: str(q.text), done: q.state !== 'open' }));
}

// --- the board ---

export interface Offering {
  id: string;
  code: string;
  title: string;
  type: string;
  block: string;
  groups: string[];
  fac: string[];
  venues: string[];
  w: number | null;
  we: number | null;
  pieces?: [number, number][];
  slot: string;
  sess?: string[] | null;
  hours: number;
  hpw: number;
  src?: string;
  credit?: { C?: number; [k: string]: unknown } | null;
  weeks?: number;
  course_id?: unknown;
  modules?: { title: string; w: number; we: number; fac: string[] }[];
  teach?: { d0: number; d1: number; fac: string[] }[];
  baskets?: Record<string, { name: string; together: boolean }>;
  hidden?: boolean;
  dropped?: boolean;
  mergedInto?: string;
  mergedFrom?: string[];
  alias?: string[];
  added?: boolean;
  len?: number;
  [k: string]: unknown;
}

export interface Op {
  t: string;
  id?: string;
  reason?: string;
  by?: string;
  at?: string;
  [k: string]: unknown;
}

export interface SheetWeek {
  n: number;
  start: string;
  end: string;
  days: number | null;
  note: string;
  hol: { d: string; t: string }[];
}

export interface Sheet {
  term: { id: string; name: string; start: string; end: string };
  source: string;
  weeks: SheetWeek[];
  groups: { id: string; short: string; prog: string; col: unknown }[];
  offerings: Offering[];
  people: { name: string; unclear: boolean; spellings: string[] }[];
  coordinators: { group: string; name: string; groups?: string[] }[];
  ctx: unknown;
  rooms: string[];
  venues: Record<string, number>;
  deptEvents: unknown[];
  unclear: { id: string; w: string; why: string; choices: unknown[] }[];
  codes: Record<string, never>;
  typical: Pack['typical'];
  marks: { approvals: unknown[]; exams: unknown[] };
}

export interface Board {
  sheet: Sheet;
  published: { ops: Op[]; at: unknown };
  draft?: { key: 'A' | 'B'; ops: Op[]; sent: string | null; back: string | null };
  drafts: { A: number; B: number | null };
  version: string;
  unpublished: boolean;
}

function normOffering(o: Json): Offering {
  const wk = (v: unknown) => int(num(v)) ?? (typeof v === 'number' ? v : null);
  const out: Offering = {
    ...o,
    id: str(o.id),
    code: str(o.code),
    title: str(o.title),
    type: str(o.type),
    block: str(o.block, 'studio_calendar'),
    groups: texts(o.groups),
    fac: texts(o.fac),
    venues: texts(o.venues),
    w: wk(o.w),
    we: wk(o.we),
    slot: str(o.slot, 'studio'),
    hours: num(o.hours) ?? 0,
    hpw: num(o.hpw) ?? 0,
  };
  if (Array.isArray(o.pieces)) out.pieces = (o.pieces as unknown[]).filter((p): p is [number, number] => Array.isArray(p) && p.length === 2);
  else delete out.pieces;
  if (Array.isArray(o.sess)) out.sess = texts(o.sess);
  return out;
}

const NAME_IN_QUOTES = /["“]([^"”]+)["”]/;

const opsOf = (v: unknown): Op[] => arr(v).map(obj).filter((x): x is Op => x !== null && typeof x.t === 'string');

function sentMoment(v: unknown): string | null {
  if (typeof v === 'string' && v) return v;
  const at = obj(v)?.at;
  return typeof at === 'string' && at ? at : null;
}

export interface BoardSources {
  calendar?: Calendar | null;
  people?: Person[] | null;
  questions?: unknown;
  pack?: Pack | null;
}

export function normBoard(answer: unknown, src: BoardSources = {}): Board {
  const a = obj(answer) ?? {};
  const s = obj(a.sheet) ?? {};
  const t = obj(s.term) ?? {};
  const cal = src.calendar?.terms[0];
  const known = new Map((src.people ?? []).map((p) => [p.name, p]));
  const unclear = rawQuestions(src.questions)
    .filter((q) => q.kind === 'Name')
    .map((q) => {
      const id = str(q.id);
      const quoted = NAME_IN_QUOTES.exec(str(q.text));
      return { id, w: quoted ? quoted[1]! : id.replace(/^n_/, ''), why: str(q.text), choices: arr(q.choices) };
    });
  const sheet: Sheet = {
    term: {
      id: str(t.id) || str(t.key),
      name: str(t.name) || str(cal?.name),
      start: str(t.start) || str(cal?.start),
      end: str(t.end) || str(cal?.end),
    },
    source: str(s.source),
    weeks: arr(s.weeks)
      .map(obj)
      .filter((x): x is Json => x !== null)
      .map((x) => ({
        n: num(x.n) ?? 0,
        start: str(x.start),
        end: str(x.end),
        days: num(x.days),
        note: str(x.note),
        hol: arr(x.hol)
          .map(obj)
          .filter((h): h is Json => h !== null)
          .map((h) => ({ d: str(h.d), t: str(h.t) })),
      })),
    groups: arr(s.groups)
      .map(obj)
      .filter((g): g is Json => g !== null)
      .map((g) => ({ id: str(g.id), short: str(g.short) || str(g.id), prog: str(g.prog), col: g.col ?? null })),
    offerings: arr(s.offerings)
      .map(obj)
      .filter((o): o is Json => o !== null)
      .map(normOffering),
    people: arr(s.people)
      .map((p) => (typeof p === 'string' ? p : str(obj(p)?.name)))
      .filter(Boolean)
      .map((name) => {
        const k = known.get(name);
        return k ? { name, unclear: k.unclear, spellings: k.spellings } : { name, unclear: false, spellings: [name] };
      }),
    coordinators: arr(s.coordinators)
      .map(obj)
      .filter((c): c is Json => c !== null)
      .map((c) => ({ group: str(c.group), name: str(c.name), ...(Array.isArray(c.groups) ? { groups: texts(c.groups) } : {}) })),
    ctx: s.ctx ?? null,
    rooms: texts(s.rooms),
    venues: Object.fromEntries(Object.entries(obj(s.venues) ?? {}).filter(([, v]) => typeof v === 'number')) as Record<string, number>,
    deptEvents: src.calendar ? src.calendar.dept : arr(s.deptEvents),
    unclear,
    codes: {},
    typical: src.pack?.typical ?? { studio_module: '', lunch: '', institute_slots_used: {} },
    marks: { approvals: arr(obj(s.marks)?.approvals), exams: arr(obj(s.marks)?.exams) },
  };
  const pub = obj(a.published) ?? {};
  const board: Board = {
    sheet,
    published: { ops: opsOf(pub.ops), at: pub.at ?? null },
    drafts: { A: 0, B: null },
    version: str(a.version),
    unpublished: a.unpublished === true,
  };
  const d = obj(a.draft);
  if (d) {
    board.draft = {
      key: d.key === 'B' ? 'B' : 'A',
      ops: opsOf(d.ops),
      sent: sentMoment(d.sent),
      back: typeof d.back === 'string' ? d.back : null,
    };
  }
  const counts = obj(a.drafts) ?? {};
  board.drafts = {
    A: num(counts.A) ?? (board.draft?.key === 'A' ? board.draft.ops.length : 0),
    B: num(counts.B),
  };
  return board;
}

// --- reasons ---

export const REASONS: Record<string, string> = {
  clash: 'Clash',
  asked: 'Teacher asked',
  room: 'Room',
  holiday: 'Holiday',
  balance: 'Balance load',
  oneclass: 'One class',
  other: 'Other',
};

export const reasonLabel = (r: string): string => REASONS[r] ?? r;

/** A label read back is matched to its code by code or by label in any case; anything else is free text. */
export function reasonCode(label: string): string {
  if (REASONS[label]) return label;
  const low = label.toLowerCase();
  return Object.keys(REASONS).find((k) => REASONS[k]!.toLowerCase() === low) ?? label;
}

// --- requests and notes ---

export interface DeskItem {
  id: string;
  kind: 'request' | 'note';
  to: string;
  from: string;
  text: string;
  about: string | null;
  off: unknown;
  at: unknown;
  done: boolean;
}

export function normRequests(answer: unknown, offerings: Offering[] = []) {
  const a = obj(answer) ?? {};
  const byId = new Map(offerings.map((o) => [o.id, o]));
  const aboutOf = (about: unknown, off: unknown): string | null => {
    if (typeof about === 'string' && about) return about;
    const o = typeof off === 'string' ? byId.get(off) : undefined;
    return o ? `${o.code} ${o.title}` : null;
  };
  const reqs = arr(a.requests).map(obj).filter((r): r is Json => r !== null);
  const notes = arr(a.notes).map(obj).filter((n): n is Json => n !== null);
  const requests: DeskItem[] = [
    ...reqs.map((r) => ({
      id: `r${String(r.id)}`,
      kind: 'request' as const,
      to: 'office',
      from: str(r.from),
      text: str(r.text),
      about: aboutOf(null, r.off),
      off: r.off ?? null,
      at: r.at ?? null,
      done: r.state === 'done' || r.state === 'declined',
    })),
    ...notes
      .filter((n) => n.to !== 'teacher')
      .map((n) => ({
        id: `n${String(n.id)}`,
        kind: 'note' as const,
        to: str(n.to),
        from: str(n.from),
        text: str(n.text),
        about: aboutOf(n.about, n.off),
        off: n.off ?? null,
        at: n.at ?? null,
        done: n.state !== 'open',
      })),
  ];
  const teacherNotes = notes
    .filter((n) => n.to === 'teacher' && n.state === 'open')
    .map((n) => ({ id: `n${String(n.id)}`, to: str(n.name), text: str(n.text), about: aboutOf(n.about, n.off), at: n.at ?? null }));
  return { all: a.all === true, requests, notes: teacherNotes, inbox: arr(a.inbox), asks: a.asks ?? null };
}

/** Reads "r12" / "n7"; anything else is refused before a call is made. */
export function deskId(id: string, kind: 'request' | 'note'): { kind: 'request' | 'note'; n: string } {
  const m = /^([rn])(\d+)$/.exec(id);
  if (!m) throw new Error(`not a ${kind}: ${id}`);
  return { kind: m[1] === 'r' ? 'request' : 'note', n: m[2]! };
}

// --- roles, claims, removals, audit ---

export function normRoles(answer: unknown) {
  const a = obj(answer) ?? {};
  return {
    holders: arr(a.roles),
    programmes: texts(a.programmes),
    people: arr(a.people)
      .map(obj)
      .filter((p): p is Json => p !== null)
      .map((p) => ({ id: p.id ?? null, name: str(p.name) })),
    headless: a.headless === true,
    hasLead: a.hasLead === true,
    matrix: obj(a.matrix) ?? { roles: [], caps: [], cells: {} },
  };
}

export function normClaims(answer: unknown) {
  const a = obj(answer) ?? {};
  return { claims: arr(a.claims), claimable: canMap(a.claimable), programmes: texts(a.programmes), days: a.days ?? null };
}

export function normAudit(answer: unknown) {
  return arr(obj(answer)?.items)
    .map(obj)
    .filter((i): i is Json => i !== null)
    .map((i) => ({ at: i.at ?? null, who: str(i.who), what: str(i.what), ...(i.vars !== undefined ? { vars: i.vars } : {}) }));
}

// --- the catalogue ---

export function normCatalogue(catalogue: unknown, packAnswer: unknown, questions: unknown) {
  const c = obj(catalogue) ?? {};
  const p = obj(packAnswer) ?? {};
  const courses = arr(c.courses).map(obj).filter((x): x is Json => x !== null);
  const byCode: Record<string, { title: string; C: unknown; batch: unknown }> = {};
  for (const x of courses) {
    const code = str(x.code);
    if (code && !byCode[code]) byCode[code] = { title: str(x.title), C: x.C ?? null, batch: x.batch ?? null };
  }
  const progs = arr(p.programmes).map(obj).filter((x): x is Json => x !== null);
  return {
    institute: str(p.institute),
    department: str(p.name) || str(p.short),
    n_codes: Object.keys(byCode).length,
    files: [...new Set(progs.map((x) => str(x.source)).filter(Boolean))].map((file) => ({ file, used: true })),
    conflicts: rawQuestions(questions)
      .filter((q) => q.kind !== 'Data' && q.kind !== 'Name')
      .map((q) => ({ id: str(q.id), kind: str(q.kind), text: str(q.text) })),
    programmes: progs.map((x) => {
      const key = str(x.key);
      const mine = courses.filter((k) => k.prog === key);
      const sems = [...new Set(mine.map((k) => num(k.sem)).filter((n): n is number => n !== null))].sort((m, n) => m - n);
      return {
        id: key,
        label: str(x.label),
        batch: x.batch ?? null,
        total: x.total ?? null,
        rules: x.rules ?? null,
        disciplines: Math.max(1, arr(x.disciplines).filter((d) => str(obj(d)?.code) !== 'common').length),
        baskets: new Set(mine.map((k) => str(k.basket)).filter(Boolean)).size,
        semesters: sems.map((n) => {
          const ofSem = mine.filter((k) => num(k.sem) === n);
          const credits = ofSem.map((k) => num(k.C)).filter((v): v is number => v !== null);
          return { n, stated: null, sum: credits.length ? credits.reduce((s, v) => s + v, 0) : null, codes: ofSem.map((k) => str(k.code)) };
        }),
      };
    }),
    byCode,
  };
}

// --- the term data import ---

const COUNT_KEYS = ['offerings', 'groups', 'people', 'programmes', 'courses', 'events', 'questions', 'coordinators'] as const;

export function normImportDry(answer: unknown) {
  const a = obj(answer);
  const counts = obj(a?.counts);
  if (!a || a.dry !== true || !counts) return null;
  const clashes = obj(a.clashes) ?? {};
  return {
    dry: true as const,
    unit: str(a.unit),
    term: str(a.term),
    termName: str(a.termName) || str(a.term),
    baseHash: a.baseHash ?? null,
    termExists: a.termExists === true,
    same: a.same === true,
    counts: Object.fromEntries(COUNT_KEYS.map((k) => [k, num(counts[k]) ?? 0])) as Record<(typeof COUNT_KEYS)[number], number>,
    clashes: { hard: num(clashes.hard) ?? 0, checks: num(clashes.checks) ?? 0 },
    unclearNames: a.unclearNames ?? [],
  };
}

export { parseMoment };
