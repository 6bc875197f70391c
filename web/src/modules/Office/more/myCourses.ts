// A teacher's own courses for a term: which terms are offered, the lede, each card's state tag and actions, and
// the receipts whose Undo lasts until the server's window ends.
import { arr, num, obj, str, type Json } from '../model';

export interface MyCourse {
  id: string;
  code: string;
  title: string;
  batches: string[];
  with: string[];
  room: string;
  weeks: number[];
  start: string;
  end: string;
  days: number | null;
  state: 'notyet' | 'confirm' | 'confirmed' | 'asked' | 'answered' | 'away';
  due: string;
  awayWeeks: number[];
  weekNotes: { n: number; days: number | null; hol: string }[];
  answer: { at: string; reply: string } | null;
  ask: { id: unknown } | null;
  forYou: boolean;
}
export interface MyWeek {
  n: number;
  start: string;
  days: number | null;
}
export interface Mine {
  linked: boolean;
  courses: MyCourse[];
  weeks: MyWeek[];
  away: number[];
}

/** A server id as text: ids come as numbers or strings. */
export const idOf = (v: unknown): string => (typeof v === 'string' || typeof v === 'number' ? String(v) : '');

const STATES = ['notyet', 'confirm', 'confirmed', 'asked', 'answered', 'away'] as const;
const nums = (v: unknown) => arr(v).map(num).filter((n): n is number => n !== null);
const texts = (v: unknown) => arr(v).map((x) => str(x)).filter(Boolean);

export function readMine(answer: unknown): Mine {
  const a = obj(answer) ?? {};
  const courses = arr(a.courses)
    .map(obj)
    .filter((c): c is Json => c !== null)
    .map((c): MyCourse => {
      const state = STATES.find((s) => s === c.state) ?? 'notyet';
      const answerRec = obj(c.answer);
      const ask = obj(c.ask);
      return {
        id: idOf(c.id),
        code: str(c.code),
        title: str(c.title),
        batches: texts(c.batches),
        with: texts(c.with),
        room: str(c.room),
        weeks: nums(c.weeks),
        start: str(c.start),
        end: str(c.end),
        days: num(c.days),
        state,
        due: str(c.due),
        awayWeeks: nums(c.awayWeeks),
        weekNotes: arr(c.weekNotes)
          .map(obj)
          .filter((n): n is Json => n !== null)
          .map((n) => ({ n: num(n.n) ?? 0, days: num(n.days), hol: str(n.hol) })),
        answer: answerRec ? { at: str(answerRec.at), reply: str(answerRec.reply) } : null,
        ask: ask ? { id: ask.id } : null,
        forYou: obj(c.confirmed)?.forYou === true,
      };
    });
  const weeks = arr(a.weeks)
    .map(obj)
    .filter((w): w is Json => w !== null)
    .map((w) => ({ n: num(w.n) ?? 0, start: str(w.start), days: w.days === null ? null : num(w.days) }));
  return { linked: a.linked !== false, courses, weeks, away: nums(a.away) };
}

/** The unit's terms a teacher can still be asked about: not history, not ended before today, by start, three at most. */
export function termsOffered(terms: Json[], today: string): Json[] {
  return terms
    .filter((t) => t.history !== true && (!str(t.end) || str(t.end) >= today))
    .sort((a, b) => str(a.start).localeCompare(str(b.start)))
    .slice(0, 3);
}

/** The term shown first: the first with an asked course, else the first with courses, else the term in use. */
export function firstTerm(offered: { key: string; mine: Mine | null }[], inUse: string): string {
  const asked = offered.find((t) => t.mine?.courses.some((c) => c.state !== 'notyet'));
  const any = offered.find((t) => (t.mine?.courses.length ?? 0) > 0);
  return asked?.key ?? any?.key ?? inUse;
}

const toConfirm = (c: MyCourse) => c.state === 'confirm' || c.state === 'answered';

/** The lede's catalogue key and values. */
export function ledeOf(courses: MyCourse[]): { key: string; vars: Record<string, unknown> } {
  const asked = courses.filter((c) => c.state !== 'notyet');
  if (asked.length === 0) return { key: 'om.my.ledeNotAsked', vars: {} };
  const open = courses.filter(toConfirm);
  if (open.length > 0) {
    const due = open.map((c) => c.due).filter(Boolean).sort()[0];
    return { key: due ? 'om.my.ledeDue' : 'om.my.ledeOpen', vars: { n: open.length, all: asked.length, date: due ?? '' } };
  }
  if (asked.every((c) => c.state === 'confirmed')) return { key: 'om.my.ledeAll', vars: {} };
  return { key: 'om.my.lede', vars: {} };
}

/** The card's state tag: "Writing a request" while the bar writes about a course still open to it. */
export function tagOf(c: MyCourse, writing: boolean): { key: string; vars: Record<string, unknown> } {
  if (writing && (toConfirm(c) || c.state === 'notyet')) return { key: 'om.my.tag.writing', vars: {} };
  return { key: `om.my.tag.${c.state}`, vars: { w: c.awayWeeks.join(', ') } };
}

/** The card's actions: confirm and ask while open, ask once confirmed, withdraw while an ask waits. */
export function actionsOf(c: MyCourse, receiptOpen: boolean): ('confirm' | 'ask' | 'withdraw')[] {
  if (receiptOpen) return [];
  if (toConfirm(c)) return ['confirm', 'ask'];
  if (c.state === 'confirmed') return ['ask'];
  if (c.state === 'asked' && c.ask) return ['withdraw'];
  return [];
}

export interface Receipt {
  text: string;
  undo: string | null;
  until: number;
}

/** Receipts still inside their window, and when the page must wake to drop the next one (null: never). */
export function liveReceipts(all: Record<string, Receipt>, now: number): { live: Record<string, Receipt>; wakeIn: number | null } {
  const live = Object.fromEntries(Object.entries(all).filter(([, r]) => r.until > now));
  const next = Math.min(...Object.values(live).map((r) => r.until));
  return { live, wakeIn: Number.isFinite(next) ? Math.max(50, next - now + 30) : null };
}

/** The away weeks after pressing week `n`. */
export const toggledAway = (away: number[], n: number): number[] =>
  (away.includes(n) ? away.filter((w) => w !== n) : [...away, n]).sort((a, b) => a - b);
