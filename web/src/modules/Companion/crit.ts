// Feedback (crit) pages: the crits read from the course key dates, the crits remembered (per person, in local
// storage) and cancelled, when a crit is offered, the crit page record, and the questions read back from the course AI about a crit.
import type { ReadMoment } from '../../frame/moments';
import { aboutThePerson, SAFEGUARDS } from '../../frame/safeguards';
import { dataBlock, momentLines } from './questions';
import { ANSWER_MAX, MOMENT_ID, type Question } from './weekPage';
import { addDays, dayText, readDay } from './weeks';

export const CRIT_KEY = /^[a-z0-9](?:[a-z0-9-]{0,60}[a-z0-9])?--[a-z0-9]{4,16}$/;
const COURSE = /^[a-z0-9-]{1,62}$/;
const CRIT_ID = /^[a-z0-9]{4,16}$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const HHMM = /^\d{2}:\d{2}$/;
export const CHOSEN_MAX = 2;
export const QUESTIONS_MAX = 5;
export const REMEMBER_MAX = 40;
export const READY_DAYS = 7;
export const AFTER_DAYS = 28;
export const CANCEL_DAYS = 6;

export interface CritRef {
  key: string;
  id: string;
  course: string;
  courseTitle: string;
  date: string;
  time: string;
  title: string;
}

export interface CritPage {
  v: 1;
  key: string;
  crit: CritRef;
  chosen: string[];
  ask: string;
  feedback: string;
  change: string;
  keep: string;
  questions: Question[];
  aiSeenAt: number | null;
}

export interface CritOffer {
  crit: CritRef;
  ready: boolean;
  after: boolean;
  cancelled?: true;
}

export interface KeyDateEntry {
  kind?: unknown;
  own?: unknown;
  id?: unknown;
  course?: unknown;
  courseTitle?: unknown;
  date?: unknown;
  time?: unknown;
  title?: unknown;
}

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const blank = (s: string) => s.trim() === '';

/** A crit as the key dates or a stored page give it, or null when it breaks the rules. */
export function readCritRef(v: unknown): CritRef | null {
  const r = rec(v);
  if (!r) return null;
  const id = text(r.id);
  const course = text(r.course);
  const date = text(r.date);
  const title = text(r.title).slice(0, 120);
  if (!DATE.test(date) || !COURSE.test(course) || !CRIT_ID.test(id) || blank(title)) return null;
  const key = `${course}--${id}`;
  if (!CRIT_KEY.test(key)) return null;
  const time = text(r.time);
  return { key, id, course, courseTitle: text(r.courseTitle).slice(0, 300), date, time: HHMM.test(time) ? time : '', title };
}

export function critsFromDates(entries: readonly unknown[]): CritRef[] {
  const out: CritRef[] = [];
  for (const e of entries) {
    const r = rec(e);
    if (!r || r.kind !== 'crit' || r.own === true) continue;
    const crit = readCritRef(r);
    if (crit) out.push(crit);
  }
  return out;
}

export function newCritPage(crit: CritRef): CritPage {
  return { v: 1, key: crit.key, crit, chosen: [], ask: '', feedback: '', change: '', keep: '', questions: [], aiSeenAt: null };
}

const momentIds = (v: unknown): string[] => (Array.isArray(v) ? [...new Set(v.filter((x): x is string => typeof x === 'string' && MOMENT_ID.test(x)))] : []);

export function readCritPage(v: unknown): CritPage | null {
  const r = rec(v);
  if (!r) return null;
  const crit = readCritRef(r.crit);
  if (!crit || r.key !== crit.key) return null;
  const questions: Question[] = [];
  for (const q of Array.isArray(r.questions) ? r.questions.slice(0, QUESTIONS_MAX) : []) {
    const o = rec(q);
    if (!o || typeof o.id !== 'string' || typeof o.text !== 'string') continue;
    questions.push({ id: o.id.slice(0, 20), text: o.text.slice(0, 600), refs: momentIds(o.refs) });
  }
  const field = (x: unknown) => text(x).slice(0, ANSWER_MAX);
  return {
    v: 1,
    key: crit.key,
    crit,
    chosen: momentIds(r.chosen).slice(0, CHOSEN_MAX),
    ask: field(r.ask),
    feedback: field(r.feedback),
    change: field(r.change),
    keep: field(r.keep),
    questions,
    aiSeenAt: typeof r.aiSeenAt === 'number' && Number.isFinite(r.aiSeenAt) ? r.aiSeenAt : null,
  };
}

export const critPageHasContent = (p: CritPage): boolean =>
  p.chosen.length > 0 || [p.ask, p.feedback, p.change, p.keep].some((s) => !blank(s)) || p.questions.length > 0 || p.aiSeenAt !== null;

/** A date moved by whole days; an unreadable date stays as it is, so comparisons with it fail safe. */
export function plusDays(date: string, days: number): string {
  const d = readDay(date);
  return d ? dayText(addDays(d, days)) : date;
}

/** Current crits first, then the remembered; the first of each key wins; those still within four weeks, by date. */
export function mergeRememberedCrits(remembered: readonly CritRef[], current: readonly CritRef[], today: string): CritRef[] {
  const byKey = new Map<string, CritRef>();
  for (const c of [...current, ...remembered]) if (!byKey.has(c.key)) byKey.set(c.key, c);
  const kept = [...byKey.values()].filter((c) => plusDays(c.date, AFTER_DAYS) >= today);
  kept.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  return kept.slice(-REMEMBER_MAX);
}

/** Remembered crits gone from the key dates: those cancelled before, and (once the dates loaded) those due within 6 days. */
export function cancelledCrits(remembered: readonly CritRef[], current: readonly CritRef[], today: string, loaded: boolean, before: readonly string[]): string[] {
  const now = new Set(current.map((c) => c.key));
  const gone = remembered.filter((c) => !now.has(c.key));
  const out = new Set(before.filter((k) => gone.some((c) => c.key === k)));
  if (loaded) for (const c of gone) if (c.date >= today && c.date <= plusDays(today, CANCEL_DAYS)) out.add(c.key);
  return [...out];
}

export function critTiming(crit: CritRef, today: string, now: string): { ready: boolean; after: boolean } {
  const ready = today <= crit.date && crit.date <= plusDays(today, READY_DAYS);
  const started = today > crit.date || !crit.time || !HHMM.test(now) || now >= crit.time;
  const after = today >= crit.date && started && plusDays(crit.date, AFTER_DAYS) >= today;
  return { ready, after };
}

export function offeredCrits(crits: readonly CritRef[], pages: readonly CritPage[], today: string, now: string, cancelled: readonly string[]): CritOffer[] {
  const all = new Map<string, CritRef>();
  for (const c of crits) all.set(c.key, c);
  const withContent = new Set<string>();
  for (const p of pages) {
    if (!critPageHasContent(p)) continue;
    withContent.add(p.key);
    if (!all.has(p.key)) all.set(p.key, p.crit);
  }
  const off = new Set(cancelled);
  const offers: CritOffer[] = [];
  for (const crit of all.values()) {
    if (off.has(crit.key)) continue;
    let { ready, after } = critTiming(crit, today, now);
    if (!ready && !after && withContent.has(crit.key)) {
      if (crit.date > today) ready = true;
      else after = true;
    }
    if (ready || after) offers.push({ crit, ready, after });
  }
  const when = (c: CritRef) => `${c.date} ${c.time}`;
  const coming = offers.filter((o) => !o.after).sort((a, b) => (when(a.crit) < when(b.crit) ? -1 : when(a.crit) > when(b.crit) ? 1 : 0));
  const past = offers.filter((o) => o.after).sort((a, b) => (a.crit.date > b.crit.date ? -1 : a.crit.date < b.crit.date ? 1 : 0));
  const gone: CritOffer[] = [...all.values()].filter((c) => off.has(c.key)).map((crit) => ({ crit, ready: false, after: false, cancelled: true }));
  return [...coming, ...past, ...gone];
}

// The crits remembered per person, so a crit taken off the key dates still shows (as cancelled) until it is dismissed.
export interface CritMemory {
  list: CritRef[];
  cancelled: string[];
  dismissed: string[];
}

const memoryKey = (env: string, user: string) => `kelm-qovi-crits:${env}:${user}`;
const strings = (v: unknown) => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

/** The remembered crits and the cancelled and dismissed keys of this person here. */
export function readCritMemory(storage: Storage, env: string, user: string): CritMemory {
  const parse = (s: string | null): unknown => {
    try {
      return s === null ? null : JSON.parse(s);
    } catch {
      return null;
    }
  };
  const list = parse(storage.getItem(memoryKey(env, user)));
  const off = parse(storage.getItem(`${memoryKey(env, user)}:off`));
  const offObj = off && typeof off === 'object' && !Array.isArray(off) ? (off as Record<string, unknown>) : {};
  return {
    list: Array.isArray(list) ? list.map(readCritRef).filter((c): c is CritRef => c !== null) : [],
    cancelled: strings(offObj.cancelled),
    dismissed: strings(offObj.dismissed),
  };
}

export function writeCritMemory(storage: Storage, env: string, user: string, m: CritMemory): void {
  try {
    storage.setItem(memoryKey(env, user), JSON.stringify(m.list));
    storage.setItem(`${memoryKey(env, user)}:off`, JSON.stringify({ cancelled: m.cancelled, dismissed: m.dismissed }));
  } catch {
    // A full or closed storage only costs the memory of crits that left the key dates.
  }
}

/** One refresh of the memory against the crits now coming. */
export function refreshCritMemory(m: CritMemory, coming: readonly CritRef[], today: string, loaded: boolean): CritMemory {
  const now = new Set(coming.map((c) => c.key));
  const dismissed = m.dismissed.filter((k) => !now.has(k)).slice(-80);
  const gone = new Set(dismissed);
  const list = mergeRememberedCrits(m.list, coming, today).filter((c) => !gone.has(c.key));
  return { list, cancelled: cancelledCrits(list, coming, today, loaded, m.cancelled), dismissed };
}

/** Dismissing a cancelled crit drops it for good. */
export function dismissCrit(m: CritMemory, key: string): CritMemory {
  return {
    list: m.list.filter((c) => c.key !== key),
    cancelled: m.cancelled.filter((k) => k !== key),
    dismissed: [...m.dismissed.filter((k) => k !== key), key],
  };
}

/** The shortlist the crit list shows without "all": the first three crits that still stand. */
export const critListShown = (offers: readonly CritOffer[], all: boolean): CritOffer[] => (all ? [...offers] : offers.filter((o) => !o.cancelled).slice(0, 3));

/** Kept moments of the crit's course from before the local midnight that ends the crit's day, oldest first. */
export function critMoments<M extends ReadMoment & { room?: string }>(moments: readonly M[], crit: CritRef): M[] {
  const [y, mo, d] = crit.date.split('-').map(Number);
  const end = new Date(y!, mo! - 1, d! + 1).getTime();
  return moments.filter((m) => m.kept && (m.room === crit.course || m.course === crit.course) && m.at < end).sort((a, b) => a.at - b.at);
}

/** Choosing a moment for the crit: at most two, a second press puts it back. */
export function toggleChosen(chosen: readonly string[], id: string): string[] {
  if (chosen.includes(id)) return chosen.filter((c) => c !== id);
  return chosen.length < CHOSEN_MAX ? [...chosen, id] : [...chosen];
}

const OPENING = /^(?:q\d*[:.)-]|\d+[.)])/i;
const BRACKET = /\s*\[([\d,\s]+)\]\s*([?.])?\s*$/;

/** The answer read as at most three questions; a bracket of numbers names the moments (in the order sent). */
export function parseCritQuestions(answer: string, moments: readonly string[], now: number): Question[] {
  const out: Question[] = [];
  for (const raw of answer.replace(/\r/g, '').split('\n')) {
    if (out.length === 3) break;
    const line = raw.trim();
    const open = OPENING.exec(line);
    if (!open) continue;
    let body = line.slice(open[0].length).replaceAll('**', '');
    const m = BRACKET.exec(body);
    const refs: string[] = [];
    if (m) {
      body = body.slice(0, m.index).trim();
      if (m[2] && !/[?.]$/.test(body)) body += m[2];
      for (const n of m[1]!.split(/[,\s]+/).filter(Boolean).map(Number)) {
        const id = Number.isInteger(n) && n >= 1 && n <= moments.length ? moments[n - 1]! : null;
        if (id && !refs.includes(id)) refs.push(id);
      }
    }
    body = body.trim();
    // A bracket naming no moment sent still leaves a question, only without references.
    if (body.length < 8 || aboutThePerson(body)) continue;
    out.push({ id: `q${now.toString(36)}${out.length}`, text: body.slice(0, 600), refs });
  }
  return out;
}

export interface FoundFeedback {
  id: string;
  by: string;
  kindName: string;
  body: string;
}

/** The feedback and jury notes of others in the course inbox from the crit's day, up to 7 days on, newest first. */
export function feedbackIds(stream: unknown, crit: CritRef): string[] {
  const [y, mo, d] = crit.date.split('-').map(Number);
  const from = new Date(y!, mo! - 1, d!).getTime() / 1000;
  const to = new Date(y!, mo! - 1, d! + 7).getTime() / 1000;
  const items = (Array.isArray(stream) ? stream : []).flatMap((v) => {
    const r = rec(v);
    const thing = rec(r?.thing);
    if (!r || r.mine === true || !thing || (thing.kind !== 'feedback' && thing.kind !== 'jurynote') || typeof thing.id !== 'string') return [];
    return typeof r.ts === 'number' && r.ts >= from && r.ts < to ? [{ id: thing.id, ts: r.ts }] : [];
  });
  items.sort((a, b) => b.ts - a.ts);
  return [...new Set(items.map((i) => i.id))].slice(0, 6);
}

/** Reads the feedback the person got on a crit; a failed item is skipped, a failed listing fails the search. */
export async function findFeedback(gateway: (path: string) => Promise<unknown>, crit: CritRef): Promise<FoundFeedback[]> {
  const course = encodeURIComponent(crit.course);
  const wire = rec(await gateway(`/v1/wire/${course}`));
  const found: FoundFeedback[] = [];
  for (const id of feedbackIds(wire?.stream, crit)) {
    try {
      const item = rec(await gateway(`/v1/wire/${course}/thing/${encodeURIComponent(id)}`));
      if (!item || typeof item.body !== 'string' || blank(item.body)) continue;
      found.push({ id, by: text(item.by), kindName: text(item.kindName), body: item.body.slice(0, ANSWER_MAX) });
    } catch {
      // one unreadable item leaves the others
    }
  }
  return found;
}

export interface CritPromptInput {
  crit: CritRef;
  after: boolean;
  moments: readonly ReadMoment[];
  onSheet: readonly string[];
  ask: string;
  feedback: string;
  change: string;
  keep: string;
  language: string | null;
}

const data = (s: string) => dataBlock([s]);

/** What goes to the course AI about a crit, from the person's own words in data blocks. */
export function critPrompt(p: CritPromptInput): string {
  const title = data(p.crit.title);
  const lines = [p.after ? `I took part in a crit of my design work: ${title}, on ${p.crit.date}.` : `I have a crit of my design work coming: ${title}, on ${p.crit.date}.`];
  if (p.moments.length) lines.push('Moments I kept from my own work in this course, numbered:', ...momentLines(p.moments, p.onSheet));
  if (!blank(p.ask)) lines.push(`What I will ask the class: ${data(p.ask.slice(0, 1500))}`);
  if (p.after) {
    if (!blank(p.feedback)) lines.push(`Feedback I received in the crit: ${data(p.feedback.slice(0, 2000))}`);
    if (!blank(p.change)) lines.push(`What I will change: ${data(p.change.slice(0, 1500))}`);
    if (!blank(p.keep)) lines.push(`What I will keep, despite the feedback, and why: ${data(p.keep.slice(0, 1500))}`);
  }
  lines.push(SAFEGUARDS.prompts.dataRule);
  if (p.onSheet.length) lines.push('The picture is a sheet of the moments I made myself, each numbered as above.');
  lines.push(
    p.after
      ? 'Ask me up to three short questions that help me think about my WORK after this crit: what the feedback points at in the work, and what I could test to decide what to change or keep.'
      : 'Ask me up to three short questions that help me get my WORK ready for this crit: what these moments show of my thinking, and what I most need to learn from the class.',
    'Write each question on its own line, starting with "Q:". If it comes from numbered moments, end it with their numbers in square brackets, like [1, 2].',
    'Never judge the work or me, never praise or criticise, never say how I seem or feel, never count, score or compare me with anyone.',
    'Never write my reflections or answers for me, and never make design decisions for me.',
    'Never agree or disagree with the feedback, and never say what I should change or keep: those are my decisions.',
    'Only the questions: nothing before or after them.',
  );
  if (p.language) lines.push(`Ask in ${p.language}.`);
  return lines.join('\n');
}

/** The side a crit page opens on: after once the crit has begun and is no longer only coming. */
export function critSides(crit: CritRef, today: string, now: string): { switchable: boolean; opensAfter: boolean } {
  const { ready, after } = critTiming(crit, today, now);
  const switchable = crit.date < today || after;
  return { switchable, opensAfter: switchable && (after || !ready) };
}

/** The text the Ask may send as feedback: the bodies found, then the page's own, the non-blank ones. */
export const feedbackText = (found: readonly FoundFeedback[], typed: string): string =>
  [...found.map((f) => f.body), typed].filter((s) => !blank(s)).join('\n\n');
