// My batch's rules without a page: week lists in words, the rounds and group dialogs' checks, which sections open
// first, the sections' summaries, the rounds table and the board hand-over slot.
import { currentLocale, translate, translateCount } from '../../../i18n/lang';
import { arr, obj, parseMoment, str, type Json } from '../model';

// ---- words ----

/** Runs of consecutive numbers as "1–3, 5, 7–8", in the order given. */
export function weekRuns(ws: number[]): string {
  const runs: string[] = [];
  let i = 0;
  while (i < ws.length) {
    let j = i;
    while (j + 1 < ws.length && ws[j + 1] === ws[j]! + 1) j++;
    runs.push(j > i ? `${ws[i]}–${ws[j]}` : String(ws[i]));
    i = j + 1;
  }
  return runs.join(', ');
}

/** Week ranges [from, to] spread into their weeks. */
export function spreadRanges(pieces: unknown): number[] {
  const out: number[] = [];
  for (const p of arr<unknown>(pieces)) {
    const [a, b] = Array.isArray(p) ? p : [];
    const from = Number(a);
    const to = b === undefined || b === null ? from : Number(b);
    if (!Number.isInteger(from) || !Number.isInteger(to)) continue;
    for (let w = from; w <= to; w++) out.push(w);
  }
  return out;
}

export type Words = { key: string; vars: Record<string, unknown> };
/** Words with a count `n` take the singular form for one. */
export const say = (w: Words): string => (typeof w.vars.n === 'number' ? translateCount(w.key, w.vars.n, w.vars) : translate(w.key, w.vars));

/** A list of week numbers in words: one week, or the runs of several. */
export function weeksWords(ws: number[]): Words {
  return ws.length === 1 ? { key: 'tt.b.week1', vars: { w: ws[0] } } : { key: 'tt.b.weeksN', vars: { w: weekRuns(ws) } };
}

/** YYYY-MM as the month's long name and the year; the raw text when it is not a month. */
export function monthName(ym: string, locale = currentLocale()): string {
  const m = /^(\d{4})-(\d{2})$/.exec(ym);
  if (!m || Number(m[2]) < 1 || Number(m[2]) > 12) return ym;
  return new Intl.DateTimeFormat(locale, { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(Date.UTC(Number(m[1]), Number(m[2]) - 1, 1));
}

/** A day count: none when the credits are not set, else whole or to one decimal. */
export function dayCount(n: unknown): Words {
  if (n === null || n === undefined || typeof n !== 'number' || !Number.isFinite(n)) return { key: 'tt.b.d.noCredit', vars: {} };
  return { key: 'tt.b.d.days', vars: { n: Number.isInteger(n) ? n : Math.round(n * 10) / 10 } };
}

/** A moment as the short date (day and month) of its local day. */
export function shortDay(v: unknown, locale = currentLocale()): string {
  const t = parseMoment(str(v));
  if (!Number.isFinite(t)) return str(v);
  // Server moments carry no zone and are read as UTC (see parseMoment): their day is the UTC day.
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short', timeZone: 'UTC' }).format(t);
}

/** A plain day (YYYY-MM-DD) as its short date. */
export function shortDate(d: string, locale = currentLocale()): string {
  const t = Date.parse(`${d}T00:00:00Z`);
  if (!Number.isFinite(t)) return d;
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short', timeZone: 'UTC' }).format(t);
}

export const datesText = (starts: string, ends: string | null | undefined): string =>
  ends && ends !== starts ? `${shortDate(starts)} – ${shortDate(ends)}` : shortDate(starts);

/** Names joined by the language's "and". */
export const namesText = (names: string[]): string => names.join(translate('tt.and'));

// ---- the term's weeks ----

export interface Week {
  n: number;
  start: string;
  end: string;
  days: number | null;
}

const addDays = (day: string, n: number): string => {
  const t = Date.parse(`${day}T00:00:00Z`);
  return Number.isFinite(t) ? new Date(t + n * 86_400_000).toISOString().slice(0, 10) : day;
};

/** The week that holds a day: the week whose dates hold it, else the first whose start lies at most 6 days before. */
export function weekOf(day: string, weeks: Week[]): number | null {
  const held = weeks.find((w) => w.start <= day && day <= (w.end || addDays(w.start, 6)));
  if (held) return held.n;
  const near = weeks.find((w) => w.start <= day && day <= addDays(w.start, 6));
  return near ? near.n : null;
}

export const weeksOf = (v: unknown): Week[] =>
  arr<Json>(v).map((w) => ({ n: Number(w.n), start: str(w.start), end: str(w.end), days: typeof w.days === 'number' ? w.days : null }));

// ---- the rounds dialog ----

export interface RoundRow {
  kind: 'review' | 'jury';
  n: number;
  starts: string;
  ends: string;
}
export const MAX_REVIEWS = 9;

export function roundRows(rounds: unknown): RoundRow[] {
  const rows = arr<Json>(rounds).map(
    (r): RoundRow => ({ kind: r.kind === 'jury' ? 'jury' : 'review', n: Number(r.n) || 1, starts: str(r.starts), ends: str(r.ends) }),
  );
  return rows.length ? rows : [{ kind: 'review', n: 1, starts: '', ends: '' }];
}

/** Review rounds numbered 1, 2, ... in their order; the jury keeps its place. */
const renumber = (rows: RoundRow[]): RoundRow[] => {
  let n = 0;
  return rows.map((r) => (r.kind === 'review' ? { ...r, n: ++n } : r));
};

export const removeRound = (rows: RoundRow[], i: number): RoundRow[] => renumber(rows.filter((_, k) => k !== i));

const reviews = (rows: RoundRow[]) => rows.filter((r) => r.kind === 'review').length;
export const canAddRound = (rows: RoundRow[]): boolean => reviews(rows) < MAX_REVIEWS;
export const canAddJury = (rows: RoundRow[]): boolean => !rows.some((r) => r.kind === 'jury');

/** A new review round after the review rounds and before the jury. */
export function addRound(rows: RoundRow[]): RoundRow[] {
  if (!canAddRound(rows)) return rows;
  const row: RoundRow = { kind: 'review', n: reviews(rows) + 1, starts: '', ends: '' };
  const jury = rows.findIndex((r) => r.kind === 'jury');
  return jury < 0 ? [...rows, row] : [...rows.slice(0, jury), row, ...rows.slice(jury)];
}

export const addJury = (rows: RoundRow[]): RoundRow[] => (canAddJury(rows) ? [...rows, { kind: 'jury', n: 1, starts: '', ends: '' }] : rows);

/** A row lacking its start, or ending before it starts, cannot be saved. */
export const rowBad = (r: RoundRow): boolean => !r.starts || (!!r.ends && r.ends < r.starts);
export const roundsSavable = (rows: RoundRow[]): boolean => !rows.some(rowBad);

export const roundsBody = (rows: RoundRow[]) =>
  rows.map((r) => ({ kind: r.kind, n: r.kind === 'jury' ? 1 : r.n, starts: r.starts, ends: r.ends || null }));

// ---- the group dialog ----

export type GroupKind = 'panels' | 'coguides';
export const GROUP_RULES: Record<GroupKind, { teachers: [number, number]; students: [number, number]; students0: number }> = {
  panels: { teachers: [3, 5], students: [5, 8], students0: 6 },
  coguides: { teachers: [2, 2], students: [1, 20], students0: 1 },
};

/** What is wrong with a group as typed: the teachers' count and the students' text. */
export function groupProblems(kind: GroupKind, teachers: number, students: string): { teachers: string | null; students: string | null } {
  const r = GROUP_RULES[kind];
  const cog = kind === 'coguides';
  const n = Number(students);
  const badS = students.trim() !== '' && (!/^\d+$/.test(students.trim()) || n < r.students[0] || n > r.students[1]);
  const badT = teachers < r.teachers[0] || teachers > r.teachers[1];
  return { teachers: badT ? (cog ? 'tt.b.g.badTCog' : 'tt.b.g.badT') : null, students: badS ? (cog ? 'tt.b.g.badSCog' : 'tt.b.g.badS') : null };
}

export function groupValid(kind: GroupKind, teachers: number, students: string): boolean {
  const p = groupProblems(kind, teachers, students);
  return !p.teachers && !p.students && students.trim() !== '';
}

/** The people offered: names holding the search (any case), always with those already picked, the first 60. */
export function peopleShown(people: string[], search: string, picked: string[]): string[] {
  const s = search.trim().toLowerCase();
  return people.filter((p) => picked.includes(p) || !s || p.toLowerCase().includes(s)).slice(0, 60);
}

export const boxDisabled = (kind: GroupKind, picked: string[], name: string): boolean =>
  !picked.includes(name) && picked.length >= GROUP_RULES[kind].teachers[1];

// ---- sections ----

export type Section = 'list' | 'visit' | 'clashes' | 'replies' | 'rounds' | 'panels' | 'who';

export const openClashes = (clashes: unknown): Json[] => arr<Json>(clashes).filter((c) => c.accepted !== true && c.hard !== false);

/** Sections open at first: those under Needs you, and the clashes while some are open. */
export function openAtFirst(page: Json): Set<Section> {
  const needs = needsOf(page);
  const open = new Set<Section>(needs);
  if (openClashes(page.clashes).length) open.add('clashes');
  return open;
}

export function needsOf(page: Json): Section[] {
  const n = arr<unknown>(page.needs).map(String);
  return (['list', 'visit'] as const).filter((s) => n.includes(s) || (s === 'visit' && n.includes('days')));
}

export const LIST_TAGS: Record<string, { key: string; tone: Tone }> = {
  waiting: { key: 'tt.ls.st.waiting', tone: 'wait' },
  agreed: { key: 'tt.ls.st.agreed', tone: 'live' },
  changed: { key: 'tt.ls.st.changed', tone: 'wait' },
  reopened: { key: 'tt.ls.st.reopened', tone: 'wait' },
};
export type Tone = 'live' | 'wait' | 'bad' | 'plain' | 'ai';

export function listSummary(list: Json): Words {
  const n = arr(list.rows).length;
  const agreed = obj(list.agreed);
  if (list.state === 'agreed') return { key: 'tt.b.l.agreed', vars: { n, who: str(agreed?.by) || translate('tt.ls.someone'), when: shortDay(agreed?.at) } };
  if (list.state === 'changed') return { key: 'tt.b.l.changed', vars: { n, when: shortDay(agreed?.at) } };
  return list.deadline ? { key: 'tt.b.l.waiting', vars: { n, due: shortDate(str(list.deadline)) } } : { key: 'tt.b.l.waitingNoDue', vars: { n } };
}

/** The tag of a list row: a new course by its committee's decision, else where the course comes from. */
export function rowTag(row: Json): Words {
  const nc = obj(row.newCourse);
  if (row.source === 'new' || nc) {
    return nc?.state === 'approved' ? { key: 'tt.b.l.approved', vars: {} } : { key: 'tt.b.l.waitingCommittee', vars: { c: str(nc?.committee) } };
  }
  return row.source === 'past' ? { key: 'tt.ls.src.past', vars: {} } : { key: 'tt.ls.src.catalogue', vars: {} };
}

export function visitTag(v: Json): { key: string; tone: Tone } | null {
  if (!arr(v.lines).length) return null;
  const state = v.sent ? 'sent' : str(obj(v.check)?.state, 'none');
  if (state === 'sent') return { key: 'tt.vd.st.sent', tone: 'live' };
  if (state === 'checked') return { key: 'tt.vd.st.checked', tone: 'live' };
  if (state === 'again') return { key: 'tt.vd.st.again', tone: 'wait' };
  return { key: 'tt.vd.st.waiting', tone: state === 'none' ? 'plain' : 'wait' };
}

export function clashSummary(clashes: unknown): Words {
  const all = arr<Json>(clashes);
  const open = openClashes(all).length;
  if (open) return { key: 'tt.b.c.line', vars: { n: open } };
  if (all.length && all.every((c) => c.accepted === true)) return { key: 'tt.b.c.lineAccepted', vars: {} };
  return { key: 'tt.b.c.none', vars: {} };
}

export function repliesSummary(r: Json): string {
  if (!r.asked) return translate('tt.b.r.notYet');
  const c = obj(r.counts) ?? {};
  const parts = [translate('tt.b.r.count', { a: Number(c.confirmed ?? 0), n: Number(c.of ?? 0) })];
  if (Number(c.asked)) parts.push(translate('tt.st.l.asked', { n: Number(c.asked) }));
  if (Number(c.notReplied)) parts.push(translate('tt.st.l.notReplied', { n: Number(c.notReplied) }));
  return parts.join(' · ');
}

export function repliesTag(r: Json): { key: string; tone: Tone } {
  if (!r.asked) return { key: 'tt.b.r.notYetChip', tone: 'plain' };
  const c = obj(r.counts) ?? {};
  return Number(c.of) > 0 && Number(c.confirmed) === Number(c.of) ? { key: 'tt.b.r.all', tone: 'live' } : { key: 'tt.b.r.waiting', tone: 'wait' };
}

export const replyTone = (state: string): Tone => (state === 'confirmed' ? 'live' : state === 'notAsked' || state === 'notLinked' ? 'plain' : 'wait');

export function roundsSummary(rounds: unknown): string {
  const rs = arr<Json>(rounds);
  if (!rs.length) return translate('tt.b.p.notSet');
  return rs
    .map((r) =>
      r.kind === 'jury'
        ? translate('tt.b.p.juryShort', { when: datesText(str(r.starts), str(r.ends)) })
        : translate('tt.b.p.roundShort', { n: Number(r.n), when: shortDate(str(r.starts)) }),
    )
    .join(' · ');
}

export function panelsSummary(page: Json): { text: string; set: boolean } {
  const panels = arr<Json>(page.panels);
  const cogs = arr<Json>(page.coguides);
  const parts: string[] = [];
  if (panels.length) parts.push(translateCount('tt.b.g.nPanels', panels.length, { n: panels.length }));
  const cogN = cogs.reduce((s, c) => s + (Number(c.students) || 0), 0);
  if (cogs.length) parts.push(translateCount('tt.b.g.nCog', cogN, { n: cogN }));
  return { text: parts.length ? parts.join(' · ') : translate('tt.b.p.notSet'), set: panels.length > 0 };
}

// ---- the Project rounds place ----

export interface RoundLine {
  batch: string;
  kind: string;
  n: number;
  starts: string;
  ends: string;
}

/** Every round of every batch, by start date, then batch name. */
export function allRoundLines(answer: Json): RoundLine[] {
  const out: RoundLine[] = [];
  for (const b of arr<Json>(answer.batches))
    for (const r of arr<Json>(b.rounds)) out.push({ batch: str(b.name), kind: str(r.kind), n: Number(r.n) || 1, starts: str(r.starts), ends: str(r.ends) });
  return out.sort((a, b) => a.starts.localeCompare(b.starts) || a.batch.localeCompare(b.batch));
}

export const batchesWithout = (answer: Json): string[] =>
  arr<Json>(answer.batches)
    .filter((b) => !arr(b.rounds).length)
    .map((b) => str(b.name));

// ---- the board hand-over ----

export interface HandOver {
  off: string | null;
  term: string;
}
let slot: HandOver | null = null;
export const handOver = (h: HandOver): void => void (slot = h);
/** The slot's content, emptied as it is taken. */
export function takeHandOver(): HandOver | null {
  const h = slot;
  slot = null;
  return h;
}

// ---- the chosen batch ----

export const BATCH_KEY = 'kelm-office.batch.sel';
export function storedBatch(): string {
  try {
    return localStorage.getItem(BATCH_KEY) ?? '';
  } catch {
    return '';
  }
}
export function storeBatch(id: string): void {
  try {
    localStorage.setItem(BATCH_KEY, id);
  } catch {
    // the choice lasts while the page is open
  }
}
/** The stored batch when it is still the caller's, else the first. */
export function chosenBatch(batches: Json[], stored: string): string {
  return batches.some((b) => str(b.id) === stored) ? stored : str(batches[0]?.id);
}

/** The current term: started, not history, not ended at `today`, the earliest by start; else null. */
export function currentTerm(terms: Json[], today: string): string | null {
  const now = terms
    .filter((t) => t.started === true && t.history !== true && (!str(t.end) || str(t.end) >= today))
    .sort((a, b) => str(a.start).localeCompare(str(b.start)));
  return now.length ? str(now[0]!.key) : null;
}
