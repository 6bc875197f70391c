// The rules of talks, check-ins, statements and the teacher's course setup, as data in and data out.
import { talkOpen } from '../../frame/proof';

export const FORMATS = ['video', 'audio', 'chat', 'tablet', 'host'] as const;
export type Format = (typeof FORMATS)[number];
export const NEEDS = ['time', 'hindi', 'interpreter', 'slow'] as const;
export const KINDS = ['first', 'again', 'appeal'] as const;
export const LEVELS = ['strong', 'developing', 'beginning'] as const;
export type Level = (typeof LEVELS)[number];

const MIN = 60_000;
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.map(rec) : []);
const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const num = (v: unknown, d = 0): number => (typeof v === 'number' && Number.isFinite(v) ? v : d);

/** Whether a talk (or check-in) may be joined: 15 minutes before its start until 30 minutes after its end. */
export function joinOpen(start: string | number, minutes: number, now: number): boolean {
  const at = typeof start === 'number' ? start : Date.parse(start);
  if (Number.isNaN(at)) return false;
  return talkOpen({ id: '', start: at, minutes, when: '' }, now);
}

/** Before the start: bookings can still be cancelled. */
export const beforeStart = (start: string, now: number): boolean => !Number.isNaN(Date.parse(start)) && now < Date.parse(start);

/** A call id beginning with "c" is a check-in. */
export const isCheckin = (id: string): boolean => id.startsWith('c');

export interface Slot {
  id: string;
  when: string;
  minutes: number;
  start: string;
}
export interface HostRoom {
  id: string;
  name: string;
  start: string;
  end: string;
}

export function readSlots(v: unknown): { slots: Slot[]; rooms: HostRoom[]; kinds: string[]; kind: string } {
  const a = rec(v);
  return {
    slots: list(a.slots).map((s) => ({ id: str(s.id), when: str(s.when), minutes: num(s.minutes), start: str(s.start) })),
    rooms: list(a.rooms).map((r) => ({ id: str(r.id), name: str(r.name ?? r.place), start: str(r.start), end: str(r.end) })),
    kinds: (Array.isArray(a.kinds) ? a.kinds : []).map(str).filter((k) => (KINDS as readonly string[]).includes(k)),
    kind: str(a.kind) || 'first',
  };
}

/** The free times shown: the first 12. */
export const shownSlots = <T>(slots: readonly T[]): T[] => slots.slice(0, 12);

/** Host rooms whose open time covers the whole talk. */
export function coveringRooms(rooms: readonly HostRoom[], slot: Slot | null): HostRoom[] {
  if (!slot) return [];
  const s = Date.parse(slot.start);
  const e = s + slot.minutes * MIN;
  return rooms.filter((r) => Date.parse(r.start) <= s && Date.parse(r.end) >= e);
}

export interface Booking {
  slot: string;
  format: Format | '';
  needs: string[];
  kind: string;
  aiQuestions: boolean;
  room: string;
}

/** A booking can be sent with a time and a way to talk; at a host, only with a room that covers the whole time. */
export function canBook(b: Booking, slots: readonly Slot[], rooms: readonly HostRoom[]): boolean {
  const slot = slots.find((s) => s.id === b.slot) ?? null;
  if (!slot || !b.format) return false;
  if (b.format !== 'host') return true;
  return coveringRooms(rooms, slot).some((r) => r.id === b.room);
}

export function bookingBody(b: Booking): Record<string, unknown> {
  return { slot: b.slot, format: b.format, needs: b.needs, kind: b.kind, aiQuestions: b.aiQuestions, room: b.format === 'host' ? b.room : '' };
}

export interface Talk {
  id: string;
  start: string;
  minutes: number;
  when: string;
  format: string;
  kind: string;
  needs: string[];
  state: string;
  result: { outcomes: { id: string; name: string; met: boolean; level: string }[]; notes: string; assurance: string } | null;
}

export function readTalk(v: unknown): Talk {
  const t = rec(v);
  const r = t.result ? rec(t.result) : null;
  return {
    id: str(t.id),
    start: str(t.start),
    minutes: num(t.minutes),
    when: str(t.when),
    format: str(t.format),
    kind: str(t.kind),
    needs: (Array.isArray(t.needs) ? t.needs : []).map(str),
    state: str(t.state),
    result: r ? { outcomes: list(r.outcomes).map((o) => ({ id: str(o.id), name: str(o.name), met: o.met === true, level: str(o.level) })), notes: str(r.notes), assurance: str(r.assurance) } : null,
  };
}

/** The student's talks as listed: every one but the cancelled. */
export const shownTalks = (talks: unknown): Talk[] => list(talks).map(readTalk).filter((t) => t.state !== 'cancelled');

// --- check-ins ---

export interface StudentCheckins {
  n: number;
  held: { id: string; when: string; mode: string; note: string }[];
  booked: { id: string; when: string; teacher: string; start: string; minutes: number } | null;
  free: { id: string; when: string; teacher: string; minutes: number }[];
}

export function readStudentCheckins(v: unknown): StudentCheckins | null {
  if (!v || typeof v !== 'object') return null;
  const a = rec(v);
  const b = a.booked ? rec(a.booked) : null;
  return {
    n: num(a.n),
    held: list(a.held).map((h) => ({ id: str(h.id), when: str(h.when), mode: str(h.mode), note: str(h.note) })),
    booked: b ? { id: str(b.id), when: str(b.when), teacher: str(b.teacher), start: str(b.start), minutes: num(b.minutes) } : null,
    free: list(a.free).map((f) => ({ id: str(f.id), when: str(f.when), teacher: str(f.teacher), minutes: num(f.minutes) })),
  };
}

/** Free times are offered while none is booked and fewer are held than allowed. */
export const mayBookCheckin = (c: StudentCheckins): boolean => c.n > 0 && !c.booked && c.held.length < c.n;

/** From the second check-in of a student on, the teacher also says whether it was the same person. */
export const needsSamePerson = (heldBefore: number): boolean => heldBefore >= 1;

export interface CheckinRecord {
  talked: string;
  same: string;
  note: string;
}

export function checkinRecordReady(r: CheckinRecord, heldBefore: number): boolean {
  const n = r.note.trim().length;
  return r.talked !== '' && (!needsSamePerson(heldBefore) || r.same !== '') && n >= 10 && n <= 1500;
}

/** Students who may still have a check-in held in the studio. */
export const studioChoices = <T extends { held: number }>(students: readonly T[], n: number): T[] => students.filter((s) => s.held < n);

// The pack's check-in summary is the evidence pack's own: its view shows it.
export { checkinLines, type CheckinSummary } from '../../frame/evidence';

// --- statements ---

// A statement's record is the evidence pack's own.
export type { Witness } from '../../frame/evidence';
import type { Witness } from '../../frame/evidence';

export const readWitnesses = (v: unknown): Witness[] =>
  list(v).map((w) => ({ id: str(w.id), name: str(w.name), state: str(w.state), relation: str(w.relation), often: str(w.often), text: str(w.text) }));

/** At most two people asked or given at a time. */
export const mayAskWitness = (ws: readonly Witness[]): boolean => ws.filter((w) => w.state === 'asked' || w.state === 'given').length < 2;

export const witnessLoginOk = (login: string): boolean => login.trim().length >= 2 && login.trim().length <= 60;

// --- the teacher's setup form ---

export interface Outcome {
  id: string;
  name: string;
  what: string;
}

export interface Setup {
  on: boolean;
  outcomes: Outcome[];
  min: number;
  max: number;
  dead: boolean;
  due: string;
  family: { title: string; brief: string; varies: string; deliverable: string; limits: string };
  checkins: number;
  witnesses: boolean;
  pairs: boolean;
  alongside: boolean;
  practised: boolean;
}

export const OUTCOMES_MAX = 6;
export const FAMILY_LIMITS = { title: 120, brief: 2000, varies: 600, deliverable: 600, limits: 600 } as const;

/** A number field: a non-numeric entry counts as 1, the rest is held within its range. */
export function numberField(text: string | number, lo: number, hi: number): number {
  const n = typeof text === 'number' ? text : Number.parseInt(String(text).trim(), 10);
  const v = Number.isFinite(n) ? Math.trunc(n) : 1;
  return Math.min(hi, Math.max(lo, v));
}

/** The form as the teacher sees it: a course without settings shows 5 and 8, off, a dead end asked for. */
export function readSetup(v: unknown): Setup {
  const a = rec(v);
  const f = rec(a.family);
  const has = (k: string) => a[k] !== undefined && a[k] !== null;
  const outcomes = list(a.outcomes).map((o) => ({ id: str(o.id), name: str(o.name).slice(0, 60), what: str(o.what).slice(0, 240) })).slice(0, OUTCOMES_MAX);
  const on = a.on === true;
  return {
    on,
    outcomes: outcomes.length === 0 && on ? [{ id: '', name: '', what: '' }] : outcomes,
    min: has('min') ? numberField(num(a.min, 1), 1, 8) : 5,
    max: has('max') ? numberField(num(a.max, 1), 1, 12) : 8,
    dead: has('dead') ? a.dead === true : true,
    due: str(a.due),
    family: { title: str(f.title), brief: str(f.brief), varies: str(f.varies), deliverable: str(f.deliverable), limits: str(f.limits) },
    checkins: numberField(num(a.checkins, 0), 0, 6),
    witnesses: a.witnesses === true || a.witnessesOn === true,
    pairs: a.pairs === true,
    alongside: a.alongside === true,
    practised: a.practised === true,
  };
}

/** The student's page counts with 1 and 8 until the teacher saves. */
export function studentBounds(v: unknown): { min: number; max: number } {
  const a = rec(v);
  return { min: typeof a.min === 'number' ? a.min : 1, max: typeof a.max === 'number' ? a.max : 8 };
}

export const mayAddOutcome = (s: Setup): boolean => s.outcomes.length < OUTCOMES_MAX;

export function setupBody(s: Setup): Record<string, unknown> {
  const cut = (t: string, n: number) => t.slice(0, n);
  return {
    on: s.on,
    outcomes: s.outcomes.slice(0, OUTCOMES_MAX).map((o) => ({ id: o.id, name: cut(o.name, 60), what: cut(o.what, 240) })),
    min: numberField(s.min, 1, 8),
    max: numberField(s.max, 1, 12),
    dead: s.dead,
    due: s.due,
    family: {
      title: cut(s.family.title, FAMILY_LIMITS.title),
      brief: cut(s.family.brief, FAMILY_LIMITS.brief),
      varies: cut(s.family.varies, FAMILY_LIMITS.varies),
      deliverable: cut(s.family.deliverable, FAMILY_LIMITS.deliverable),
      limits: cut(s.family.limits, FAMILY_LIMITS.limits),
    },
    checkins: s.checkins,
    witnesses: s.witnesses,
    pairs: s.pairs,
    alongside: s.alongside,
    practised: s.practised,
  };
}

// --- personal briefs ---

export interface Brief {
  student: string;
  name: string;
  state: string;
  place: string;
  why: string;
  text: string;
  checks: string[];
  ai: boolean;
  draftAi: boolean;
}

export function readBriefs(v: unknown): { briefs: Brief[]; checks: string[] } {
  const a = rec(v);
  return {
    briefs: list(a.briefs).map((b) => ({
      student: str(b.student),
      name: str(b.name),
      state: str(b.state) || 'none',
      place: str(b.place),
      why: str(b.why),
      text: str(b.text),
      checks: (Array.isArray(b.checks) ? b.checks : []).map(str),
      ai: b.ai === true,
      draftAi: b.draftAi === true,
    })),
    checks: (Array.isArray(a.checks) ? a.checks : []).map(str),
  };
}

/** The first student whose brief waits, else the first student. */
export const firstBrief = (briefs: readonly Brief[]): string => (briefs.find((b) => b.state === 'waiting') ?? briefs[0])?.student ?? '';

/** Approving needs every check ticked and a text of at least 40 characters. */
export const mayApprove = (text: string, ticked: readonly string[], checks: readonly string[]): boolean => text.trim().length >= 40 && checks.every((c) => ticked.includes(c));

export const toApprove = (briefs: readonly Brief[]): number => briefs.filter((b) => b.state === 'waiting').length;

// --- certificates ---

export interface CertRow {
  student: string;
  name: string;
  issued: string;
  signed: boolean;
  ready: boolean;
  notMet: number;
}

export function readCerts(v: unknown): CertRow[] {
  return list(rec(v).students).map((s) => ({
    student: str(s.student),
    name: str(s.name),
    issued: str(s.issued),
    signed: s.signed === true,
    ready: s.ready === true,
    notMet: list(s.outcomes).filter((o) => o.met !== true).length,
  }));
}

export function certLine(c: CertRow): { key: string; n?: number; date?: string } {
  if (c.issued) return { key: c.signed ? 'pom.c.issuedSigned' : 'pom.c.issuedWaiting', date: c.issued };
  if (c.ready) return { key: 'pom.c.ready' };
  return { key: 'pom.c.notMet', n: c.notMet };
}

export const mayIssue = (rows: readonly CertRow[]): boolean => rows.some((r) => r.ready && !r.issued);

// --- examiners ---

/** "People I may not examine": user names separated by blanks, commas or semicolons. */
export const conflictNames = (text: string): string[] => [...new Set(text.split(/[\s,;]+/).filter((s) => s !== ''))];

export interface PoolRoles {
  inPool: boolean;
  admin: boolean;
  hostStaff: boolean;
}

export type DefenceTab = 'mine' | 'ready' | 'hosts' | 'pool';

/** Tabs by role: My talks (pool), Getting ready (pool or coordinator), Hosts (coordinator or host staff), the pool (coordinator). */
export function defenceTabs(r: PoolRoles): DefenceTab[] {
  const out: DefenceTab[] = [];
  if (r.inPool) out.push('mine');
  if (r.inPool || r.admin) out.push('ready');
  if (r.admin || r.hostStaff) out.push('hosts');
  if (r.admin) out.push('pool');
  return out;
}

export interface Judgement {
  levels: Record<string, string>;
  note: string;
  alone: boolean;
}

/** A judgement can be sent after the start, with a level per outcome, a note of 20 to 3000 characters and, with two examiners on every talk, the second added and the switch on. */
export function mayJudge(j: Judgement, o: { outcomes: readonly string[]; pairs: boolean; examiners: number; start: string; now: number }): boolean {
  const n = j.note.trim().length;
  if (n < 20 || n > 3000) return false;
  if (!o.outcomes.every((id) => !!j.levels[id])) return false;
  if (Number.isNaN(Date.parse(o.start)) || o.now < Date.parse(o.start)) return false;
  if (o.pairs && (o.examiners < 2 || !j.alone)) return false;
  return true;
}

/** Calibration: how far a level is from the anchor. */
export function levelDistance(mine: string, anchor: string): 'same' | 'one' | 'two' {
  const a = LEVELS.indexOf(mine as Level);
  const b = LEVELS.indexOf(anchor as Level);
  const d = a < 0 || b < 0 ? 2 : Math.abs(a - b);
  return d === 0 ? 'same' : d === 1 ? 'one' : 'two';
}

/** A note of 20 to 3000 characters, as the judgement and practice ask. */
export const noteOk = (note: string): boolean => note.trim().length >= 20 && note.trim().length <= 3000;

/** The compact's other entries: a note of at most 1000 characters, at least one language. */
export const compactReady = (note: string, langs: readonly string[]): boolean => note.length <= 1000 && langs.length > 0;

/** A host place's fields: a name of 3 to 120 characters and a town; each other field at most 80. */
export function placeOk(p: { name: string; kind: string; town: string; state: string }): boolean {
  const name = p.name.trim().length;
  return name >= 3 && name <= 120 && p.town.trim() !== '' && p.town.length <= 80 && p.state.length <= 80 && p.kind !== '';
}

/** A time offered: a date and time (local) and a length; the start is sent as ISO time. */
export function offeredStart(local: string): string | null {
  const t = Date.parse(local);
  return Number.isNaN(t) ? null : new Date(t).toISOString();
}

// --- calibration samples and host staff ---

export interface SampleDraft {
  /** The demo pack the sample is made from. */
  pack: string;
  name: string;
  /** Per outcome id: the anchor level and its reason. */
  anchor: Record<string, { level: string; reason: string }>;
}

/** A sample can be made with a demo pack, a name, and an anchor level and a reason for every outcome. */
export function sampleReady(d: SampleDraft, outcomes: readonly string[]): boolean {
  const name = d.name.trim().length;
  return (
    d.pack !== '' &&
    name >= 3 &&
    name <= 120 &&
    outcomes.length > 0 &&
    outcomes.every((o) => (LEVELS as readonly string[]).includes(d.anchor[o]?.level ?? '') && (d.anchor[o]?.reason.trim() ?? '') !== '')
  );
}

/** What making a sample posts: the demo pack, the trimmed name, and the anchor of the pack's outcomes only. */
export function sampleBody(d: SampleDraft, outcomes: readonly string[]): Record<string, unknown> {
  const anchor: Record<string, { level: string; reason: string }> = {};
  for (const o of outcomes) anchor[o] = { level: d.anchor[o]!.level, reason: d.anchor[o]!.reason.trim() };
  return { pack: d.pack, name: d.name.trim(), anchor };
}

/** A host room's length: 30, 40 or 60 minutes, 40 when none is chosen. */
export const ROOM_LENGTHS = [30, 40, 60] as const;

/** A staff member's user name as typed: 2 to 60 characters, no blanks inside. */
export const staffLoginOk = (login: string): boolean => /^\S{2,60}$/.test(login.trim());
