// Course lists and running courses: the current term, batch descriptions and states, the list's blocks and tags, the
// layout button, finding a course to add, and the running-courses sheet.
import { arr, str, type Json } from '../model';
import { csvJoin } from '../../../frame/exports';

type T = (key: string, vars?: Record<string, unknown>) => string;

export const BATCH_KEY = 'kelm-office.lists.batch';

/** The term these places work on: started, not history, not ended before today, the earliest by start. */
export function currentTerm(terms: Json[], today: string): Json | null {
  const open = terms
    .filter((t) => t.history !== true && str(t.start) !== '' && str(t.start) <= today && (!str(t.end) || str(t.end) >= today))
    .sort((a, b) => str(a.start).localeCompare(str(b.start)));
  return open[0] ?? null;
}

export { batchWords } from '../batch';

const andJoin = (xs: string[], t: T) => (xs.length < 2 ? xs.join('') : `${xs.slice(0, -1).join(', ')}${t('ol.and')}${xs[xs.length - 1]}`);

export function coordWords(names: string[], t: T): string {
  if (!names.length) return t('ol.b.noCoord');
  return t(names.length === 1 ? 'ol.b.coord' : 'ol.b.coords', { names: andJoin(names, t) });
}

/** The batch picker's groups, in their order. */
export function progGroup(prog: string): 'BDes' | 'MDes' | 'PhD' | 'other' {
  if (prog === 'BDes' || prog === 'PhD') return prog;
  if (prog === 'MDes' || prog === 'MDes (Res)') return 'MDes';
  return 'other';
}

/** The line under the list's name: what its state means to the reader. */
export function stateLine(b: Json, mayAgree: boolean): { key: string; vars: Record<string, string> } {
  const ag = (b.agreed ?? {}) as Json;
  const who = str(ag.by);
  const when = str(ag.at);
  const coord = arr<string>(b.coordinators).map(String);
  const state = str(b.state, 'waiting');
  if (mayAgree) {
    if (state === 'agreed') return { key: 'ol.st.c.agreed', vars: { who, when } };
    if (state === 'changed') return { key: 'ol.st.c.changed', vars: { when } };
    if (state === 'reopened') return { key: 'ol.st.c.reopened', vars: { who, when } };
    return { key: 'ol.st.c.waiting', vars: {} };
  }
  if (state === 'agreed') return { key: 'ol.st.o.agreed', vars: { who, when } };
  if (state === 'changed') return { key: 'ol.st.o.changed', vars: { who, when, coord: coord.join(', ') } };
  if (state === 'reopened') return { key: 'ol.st.o.reopened', vars: { who, when } };
  return coord.length ? { key: 'ol.st.o.waiting', vars: { coord: coord.join(', ') } } : { key: 'ol.st.o.none', vars: {} };
}

export interface Block {
  key: string;
  basket: string | null;
  together: boolean;
  rows: Json[];
}

/** Electives by basket name (sorted; no basket last among them), then core and shared. */
export function blocksOf(rows: Json[]): Block[] {
  const electives = new Map<string, Json[]>();
  const core: Json[] = [];
  for (const r of rows) {
    if (str(r.kind) !== 'elective') core.push(r);
    else electives.set(str(r.basket), [...(electives.get(str(r.basket)) ?? []), r]);
  }
  const names = [...electives.keys()].sort((a, b) => (a === '' ? 1 : b === '' ? -1 : a.localeCompare(b)));
  const out: Block[] = names.map((b) => ({ key: `e:${b}`, basket: b || null, together: electives.get(b)!.some((r) => r.runsTogether === true), rows: electives.get(b)! }));
  if (core.length) out.push({ key: 'core', basket: null, together: false, rows: core });
  return out;
}

/** A row's From tag. */
export function fromTag(r: Json): { key: string; c: string } {
  const source = str(r.source);
  if (source === 'catalogue') return { key: 'ol.from.catalogue', c: '' };
  if (source === 'past') return { key: 'ol.from.past', c: '' };
  const nc = (r.newCourse ?? {}) as Json;
  const c = str(nc.committee);
  const state = str(nc.state);
  if (!c) return { key: 'ol.from.toConfirm', c };
  if (state === 'approved') return { key: 'ol.from.approved', c };
  if (state === 'returned') return { key: 'ol.from.returned', c };
  if (state === 'rejected') return { key: 'ol.from.rejected', c };
  return { key: 'ol.from.needs', c };
}

/** Week ranges ("3–6", [3, 6] or {w, we}) as words joined by " and ", or "—". */
export function rangesText(weeks: unknown, t: T): string {
  const parts = arr<unknown>(weeks).map((x) => {
    if (Array.isArray(x) && x.length === 2) return x[0] === x[1] ? String(x[0]) : `${x[0]}–${x[1]}`;
    if (x && typeof x === 'object') {
      const o = x as Json;
      return o.w === o.we ? String(o.w) : `${o.w}–${o.we}`;
    }
    return String(x);
  });
  return parts.length ? parts.join(t('ol.and')) : '—';
}

/** The layout button: its words, whether it may be pressed and the sentence beside it. */
export function layoutState(plan: Json): { key: string; disabled: boolean; note: { key: string; vars: Record<string, unknown> } } {
  const batches = arr<Json>(plan.batches);
  const agreed = typeof plan.agreed === 'number' ? plan.agreed : batches.filter((b) => b.state === 'agreed').length;
  const all = typeof plan.all === 'number' ? plan.all : batches.length;
  const laid = (plan.layout ?? null) as Json | null;
  const when = str(laid?.at);
  if (!laid) {
    const note = { key: 'ol.lay.none', vars: { n: agreed, all } };
    return { key: 'ol.lay.first', disabled: agreed === 0, note };
  }
  const more = batches.filter((b) => b.state === 'agreed' && b.onBoard !== true).length;
  if (!more) return { key: 'ol.lay.more', disabled: true, note: { key: 'ol.lay.done', vars: { when, term: str((plan.term as Json | undefined)?.name) } } };
  return { key: 'ol.lay.more', disabled: false, note: { key: 'ol.lay.since', vars: { when, n: more } } };
}

/** Catalogue courses whose code or title holds the text, in any case; the first 40. */
export function findCourses<C extends { code?: unknown; title?: unknown }>(courses: C[], text: string, limit = 40): C[] {
  const q = text.trim().toLowerCase();
  return courses.filter((c) => !q || str(c.code).toLowerCase().includes(q) || str(c.title).toLowerCase().includes(q)).slice(0, limit);
}

/** What a course already on the list shows instead of Add: "On the list" or "In basket {b}". */
export function onListTag(rows: Json[], code: string): { key: string; b: string } | null {
  const r = rows.find((x) => str(x.code) === code);
  if (!r) return null;
  return str(r.kind) === 'elective' && str(r.basket) ? { key: 'ol.add.inBasket', b: str(r.basket) } : { key: 'ol.add.onList', b: '' };
}

export const BASKET_MAX = 40;
export const TITLE_MAX = 200;
export const CREDITS = [2, 4, 6, 8, 12] as const;

export interface AddForm {
  source: 'catalogue' | 'past' | 'new';
  code: string;
  title: string;
  credits: number;
  kind: 'core' | 'elective';
  basket: string;
  together: boolean;
}

/** The body `planAdd` sends; null while the form cannot be sent. */
export function addBody(batch: string, f: AddForm): Json | null {
  if (f.basket.length > BASKET_MAX) return null;
  const base: Json = { batch, source: f.source, kind: f.kind };
  if (f.source === 'new') {
    const title = f.title.trim();
    if (!title || title.length > TITLE_MAX || !(CREDITS as readonly number[]).includes(f.credits)) return null;
    Object.assign(base, { title, credits: f.credits });
  } else {
    if (!f.code) return null;
    base.code = f.code;
  }
  if (f.kind === 'elective') Object.assign(base, { basket: f.basket.trim(), runsTogether: f.together });
  return base;
}

/** What an added course also did: it is on the board too, or an agreed list went back to its coordinator. */
export function addedLine(answer: unknown, stateBefore: string): string | null {
  const a = (answer ?? {}) as Json;
  if ((a.row as Json | undefined)?.off) return 'ol.add.onBoard';
  const now = str((a.batch as Json | undefined)?.state);
  return now === 'changed' || (!now && stateBefore === 'agreed') ? 'ol.add.againAsked' : null;
}

/** The committee a new course needs: DUGC for a BDes batch, else DPGC. */
export const committeeFor = (prog: string) => (prog === 'BDes' ? 'DUGC' : 'DPGC');

/** Past Spring runs: "26, 25" style terms newest last, with the newest run's weeks and teachers. */
export function pastRuns(course: Json): { terms: string; weeks: unknown; who: string[] } {
  const ran = arr<Json>(course.ran);
  const terms = ran.map((r) => str(r.name).replace(/^Spring /, '')).reverse().join(', ');
  const newest = ran[0];
  return { terms, weeks: newest?.pieces ?? [], who: arr<string>(newest?.fac).map(String) };
}

/** Past courses not on the list: those that ran for this batch first, then by code. */
export function pastOffered(courses: Json[], rows: Json[], batch: string, text: string): Json[] {
  const on = new Set(rows.map((r) => str(r.code)));
  const left = courses.filter((c) => !on.has(str(c.code)));
  const ranHere = (c: Json) => arr<Json>(c.ran).some((r) => arr<string>(r.groups).map(String).includes(batch));
  left.sort((a, b) => Number(ranHere(b)) - Number(ranHere(a)) || str(a.code).localeCompare(str(b.code)));
  return findCourses(left, text);
}

/** The running-courses sheet: header and one row per course, teachers and batches joined by "; ". */
export function runningCsv(rows: Json[], t: T): string {
  const head = ['tt.csv.code', 'tt.csv.course', 'tt.csv.credits', 'tt.csv.teachers', 'ol.csv.batches', 'ol.csv.state'].map((k) => t(k));
  const body = rows.map((r) => [
    str(r.code),
    str(r.title),
    r.credits === null || r.credits === undefined ? '' : String(r.credits),
    arr<string>(r.teachers).map(String).join('; '),
    arr<string>(r.batches).map(String).join('; '),
    t(`ol.rc.state.${str(r.state, 'list')}`),
  ]);
  return csvJoin([head, ...body]);
}

/** "tavrel_running_courses_spring-2027.csv". */
export const runningName = (short: string, termKey: string) => `${short.trim().toLowerCase() || 'office'}_running_courses_${termKey}.csv`;

/** A deadline the dialog may save: a whole date. */
export const fullDate = (d: string) => /^\d{4}-\d{2}-\d{2}$/.test(d) && !Number.isNaN(Date.parse(`${d}T00:00:00Z`));

/** The course lists' deadline field: Save waits for a change and refuses a day before today ("past"). */
export function deadlineSave(value: string, held: string, today: string, saving: boolean): { disabled: boolean; past: boolean } {
  const past = value !== '' && value < today;
  return { disabled: saving || value === held || past || (value !== '' && !fullDate(value)), past };
}

/** The latest of a batch's reminders: a list of moments, one moment or {at}; empty when never reminded. */
export function lastReminded(reminded: unknown): string {
  const at = (x: unknown) => (x && typeof x === 'object' ? str((x as Json).at) : str(x));
  const all = (Array.isArray(reminded) ? reminded : [reminded]).map(at).filter(Boolean);
  return all.sort().at(-1) ?? '';
}

export type SilentControl =
  | { kind: 'none' }
  | { kind: 'note'; note: string }
  | { kind: 'act'; reminded: string; mayRemind: boolean; mayAgreeFor: boolean; why: string };

/**
 * What a batch shows for agreeing on behalf of a silent coordinator: nothing, the "Agreed {note}." line of a list
 * agreed for its coordinator, or the reminder and agree-for actions while the list waits.
 */
export function silentControl(b: Json, gateOpen: boolean): SilentControl {
  const may = (b.may ?? {}) as Json;
  const forNote = str((b.agreed as Json | null | undefined)?.forNote);
  const note: SilentControl = forNote ? { kind: 'note', note: forNote } : { kind: 'none' };
  if (may.agree === true || may.agreeFor === undefined || !gateOpen || str(b.state) === 'agreed') return note;
  return {
    kind: 'act',
    reminded: lastReminded(b.reminded),
    mayRemind: may.remind === true,
    mayAgreeFor: may.agreeFor === true,
    why: typeof may.agreeFor === 'string' ? may.agreeFor : '',
  };
}
