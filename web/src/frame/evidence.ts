// The evidence pack's rules: the proof state as the page reads it, the local draft, the checklist before handing in,
// the hand-in body and the picture size. Everything here is plain data, so the page and its tests share it.
import { errorText } from './apiCore';

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const str = (v: unknown, n = 100_000): string => (typeof v === 'string' ? v.slice(0, n) : '');
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

export type MomentKind = 'easel' | 'wall' | 'photo' | 'note' | 'desk';
const KINDS = new Set<MomentKind>(['easel', 'wall', 'photo', 'note', 'desk']);

export interface PackMoment {
  key: string;
  kind: MomentKind;
  title: string;
  date: string;
  line: string;
  dead: boolean;
  image?: string;
}

export type AiDid = 'took' | 'changed' | 'rejected';
export interface AiEntry {
  what: string;
  did: AiDid;
  line: string;
}

export interface Draft {
  pack: Record<string, PackMoment[]>;
  ai: AiEntry[];
  aiIncluded: boolean;
  photosAgreed: boolean;
  witnesses: string[];
  aimap?: Rec;
  decisions?: Rec[];
}

export const TITLE_MAX = 160;
export const LINE_MAX = 400;
export const AI_WHAT_MAX = 200;
export const AI_LINE_MAX = 300;
export const LINE_MIN = 6;

export interface Outcome {
  id: string;
  name: string;
  what: string;
}

export interface Witness {
  id: string;
  name: string;
  state: string;
  relation: string;
  often: string;
  text: string;
}

export interface HandedIn {
  id: string;
  receipt: string;
  at: string;
  sha256: string;
  versions: number;
  withdrawn: boolean;
}

export interface ProofState {
  consent: '' | 'yes' | 'no' | 'withdrawn';
  words: { title: string; lead: string; body: string; fp: string };
  outcomes: Outcome[];
  min: number;
  max: number;
  dead: boolean;
  open: boolean;
  due: string;
  mine: HandedIn | null;
  family: Rec | null;
  myBrief: Rec | null;
  cert: Rec | null;
  a1: Rec | null;
  assurance: Rec | null;
  witnessesOn: boolean;
  witnesses: Witness[];
}

const CONSENTS = new Set(['yes', 'no', 'withdrawn']);
const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const orNull = (v: unknown): Rec | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : null);

export function readProofState(v: unknown): ProofState {
  const r = rec(v);
  const w = rec(r.words);
  const m = orNull(r.mine);
  return {
    consent: typeof r.consent === 'string' && CONSENTS.has(r.consent) ? (r.consent as ProofState['consent']) : '',
    words: { title: str(w.title), lead: str(w.lead), body: str(w.body), fp: str(w.fp) },
    outcomes: list(r.outcomes)
      .map(rec)
      .filter((o) => typeof o.id === 'string' || typeof o.id === 'number')
      .map((o) => ({ id: String(o.id), name: str(o.name), what: str(o.what) })),
    min: num(r.min, 1),
    max: num(r.max, 8),
    dead: r.dead === true,
    open: r.open === true,
    due: str(r.due, 40),
    mine: m
      ? { id: String(m.id ?? ''), receipt: str(m.receipt), at: str(m.at), sha256: str(m.sha256), versions: num(m.versions, 1), withdrawn: m.withdrawn === true }
      : null,
    family: orNull(r.family),
    myBrief: orNull(r.myBrief),
    cert: orNull(r.cert),
    a1: orNull(r.a1),
    assurance: orNull(r.assurance),
    witnessesOn: r.witnessesOn === true,
    witnesses: list(r.witnesses)
      .map(rec)
      .filter((x) => typeof x.id === 'string' || typeof x.id === 'number')
      .map((x) => ({ id: String(x.id), name: str(x.name, 120), state: str(x.state, 40), relation: str(x.relation, 200), often: str(x.often, 200), text: str(x.text, 4000) })),
  };
}

// --- the local draft ---

export const draftKey = (user: string, course: string): string => `kelm-proof-${user}-${course}`;

export const emptyDraft = (): Draft => ({ pack: {}, ai: [], aiIncluded: false, photosAgreed: false, witnesses: [] });

function readMomentRec(v: unknown): PackMoment | null {
  const m = rec(v);
  if (typeof m.key !== 'string' || !m.key || typeof m.kind !== 'string' || !KINDS.has(m.kind as MomentKind)) return null;
  const out: PackMoment = { key: m.key, kind: m.kind as MomentKind, title: str(m.title, TITLE_MAX), date: str(m.date, 10), line: str(m.line, LINE_MAX), dead: m.dead === true };
  if (typeof m.image === 'string' && m.image.startsWith('data:')) out.image = m.image;
  return out;
}

/** The draft as stored, each member bounded; anything unreadable starts empty. */
export function readDraft(text: string | null): Draft {
  let v: unknown;
  try {
    v = JSON.parse(text ?? 'null');
  } catch {
    v = null;
  }
  const r = rec(v);
  const pack: Record<string, PackMoment[]> = {};
  for (const [k, ms] of Object.entries(rec(r.pack))) pack[k] = list(ms).flatMap((m) => readMomentRec(m) ?? []);
  const d: Draft = {
    pack,
    ai: list(r.ai)
      .map(rec)
      .map((e) => ({ what: str(e.what, AI_WHAT_MAX), did: (['took', 'changed', 'rejected'].includes(e.did as string) ? e.did : 'took') as AiDid, line: str(e.line, AI_LINE_MAX) })),
    aiIncluded: r.aiIncluded === true,
    photosAgreed: r.photosAgreed === true,
    witnesses: list(r.witnesses).filter((x): x is string => typeof x === 'string'),
  };
  const aimap = orNull(r.aimap);
  if (aimap && list(aimap.stages).length) d.aimap = aimap;
  if (Array.isArray(r.decisions)) d.decisions = list(r.decisions).flatMap((x) => (orNull(x) ? [x as Rec] : []));
  return d;
}

/**
 * Writes the draft; false when local storage refuses it (too large). The decisions member belongs to the decision
 * trail, which writes it on its own, so the stored one is kept.
 */
export function writeDraft(storage: Storage, key: string, draft: Draft): boolean {
  const stored = readDraft(storage.getItem(key));
  const out: Draft = { ...draft };
  if (!out.aimap || !list(out.aimap.stages).length) delete out.aimap;
  if (stored.decisions) out.decisions = stored.decisions;
  else delete out.decisions;
  try {
    storage.setItem(key, JSON.stringify(out));
    return true;
  } catch {
    return false;
  }
}

/** Every moment key of the pack, whatever its outcome. */
export function packKeys(d: Draft): Set<string> {
  return new Set(Object.values(d.pack).flatMap((ms) => ms.map((m) => m.key)));
}

/** Adds a moment to an outcome unless its key is in the pack already. */
export function addMoment(d: Draft, outcome: string, m: PackMoment): Draft {
  if (packKeys(d).has(m.key)) return d;
  return { ...d, pack: { ...d.pack, [outcome]: [...(d.pack[outcome] ?? []), m] } };
}

export function changeMoment(d: Draft, outcome: string, key: string, change: Partial<PackMoment>): Draft {
  return { ...d, pack: { ...d.pack, [outcome]: (d.pack[outcome] ?? []).map((m) => (m.key === key ? { ...m, ...change } : m)) } };
}

export function removeMoment(d: Draft, outcome: string, key: string): Draft {
  return { ...d, pack: { ...d.pack, [outcome]: (d.pack[outcome] ?? []).filter((m) => m.key !== key) } };
}

// --- the checklist ---

export type CheckId = 'count' | 'lines' | 'dead' | 'photos';
export interface CheckItem {
  id: CheckId;
  met: boolean;
}

/** The list before handing in, in its order; the dead-end and photo items only when they apply. */
export function checklist(state: Pick<ProofState, 'outcomes' | 'min' | 'max' | 'dead'>, d: Draft): CheckItem[] {
  const moments = state.outcomes.flatMap((o) => d.pack[o.id] ?? []);
  const items: CheckItem[] = [
    { id: 'count', met: state.outcomes.length > 0 && state.outcomes.every((o) => ((n) => n >= state.min && n <= state.max)((d.pack[o.id] ?? []).length)) },
    { id: 'lines', met: moments.length > 0 && moments.every((m) => m.line.trim().length >= LINE_MIN) },
  ];
  if (state.dead) items.push({ id: 'dead', met: moments.some((m) => m.dead) });
  if (moments.some((m) => m.kind === 'photo')) items.push({ id: 'photos', met: d.photosAgreed });
  return items;
}

export function canHandIn(state: ProofState, d: Draft): boolean {
  return state.open && checklist(state, d).every((i) => i.met);
}

/** The body of a hand-in: every outcome's moments, and the rest of the draft as it goes to the server. */
export function handInBody(state: Pick<ProofState, 'outcomes'>, d: Draft): { pack: Rec } {
  const outcomes: Record<string, unknown[]> = {};
  for (const o of state.outcomes)
    outcomes[o.id] = (d.pack[o.id] ?? []).map((m) => ({ kind: m.kind, title: m.title, date: m.date, line: m.line, dead: m.dead, image: m.image ?? '' }));
  const pack: Rec = {
    outcomes,
    ai: d.aiIncluded ? d.ai.filter((e) => e.what.trim() !== '') : [],
    aiIncluded: d.aiIncluded,
    photosAgreed: d.photosAgreed,
    witnesses: d.witnesses,
    decisions: d.decisions ?? [],
  };
  if (d.aimap && list(d.aimap.stages).length) pack.aimap = d.aimap;
  return { pack };
}

// --- pictures and words ---

export const PICTURE_LONGEST = 1600;

/** A picture's stored size: at most 1600 on its longer side, never scaled up. */
export function fitSize(width: number, height: number): { width: number; height: number } {
  const longest = Math.max(width, height);
  if (longest <= PICTURE_LONGEST || longest <= 0) return { width, height };
  const k = PICTURE_LONGEST / longest;
  return { width: Math.round(width * k), height: Math.round(height * k) };
}

/** A failure's words, as the page's error line says them. */
export function failureText(e: unknown): string {
  return errorText(e);
}

export { dayKey as dayOf } from './day';

/** The shown fingerprint of a handed-in pack: the first 16 characters of its SHA-256. */
export const fingerprint = (sha: string): string => sha.slice(0, 16);

// --- check-ins and statements as a pack view shows them ---

export interface CheckinSummary {
  n: number;
  studio: number;
  same: { yes: number; unsure: number; no: number };
  talked: { yes: number; partly: number; no: number };
}

const count = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

/**
 * The check-ins of a pack as counts: the server gives the counts ({n, studio, same, talked}) or the held check-ins
 * themselves ({mode, talked, same} each), which are counted here; null when there were none.
 */
export function readCheckinSummary(v: unknown): CheckinSummary | null {
  if (Array.isArray(v)) {
    const held = v.map((x) => (x && typeof x === 'object' ? (x as Rec) : {}));
    if (!held.length) return null;
    const tally = <K extends string>(field: string, keys: readonly K[]) => Object.fromEntries(keys.map((k) => [k, held.filter((h) => h[field] === k).length])) as Record<K, number>;
    return { n: held.length, studio: held.filter((h) => h.mode === 'studio').length, same: tally('same', ['yes', 'unsure', 'no']), talked: tally('talked', ['yes', 'partly', 'no']) };
  }
  if (!v || typeof v !== 'object') return null;
  const a = v as Rec;
  const part = (x: unknown): Rec => (x && typeof x === 'object' ? (x as Rec) : {});
  const s = part(a.same);
  const t = part(a.talked);
  const n = count(a.n);
  return n === 0 ? null : { n, studio: count(a.studio), same: { yes: count(s.yes), unsure: count(s.unsure), no: count(s.no) }, talked: { yes: count(t.yes), partly: count(t.partly), no: count(t.no) } };
}

/** The pack's check-in lines: "the same person each time" only when the teacher was never unsure and never said no. */
export function checkinLines(s: CheckinSummary, say: (key: string, v?: Record<string, unknown>) => string, sayN: (key: string, n: number, v?: Record<string, unknown>) => string): string[] {
  const lines = [sayN('pci.sum', s.n, { n: s.n, studio: s.studio })];
  lines.push(s.same.unsure === 0 && s.same.no === 0 ? say('pci.sameYes') : say('pci.sameNot', { yes: s.same.yes, unsure: s.same.unsure, no: s.same.no }));
  lines.push(say('pci.talkedLine', { yes: s.talked.yes, partly: s.talked.partly, no: s.talked.no }));
  return lines;
}
