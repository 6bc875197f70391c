// The decision trail of one brief: its records as stored on this computer, the add form's checks, the comparison
// matrix's ranges, the term picture, what is sent to the teachers and to the evidence pack, and the class-pattern rule.
import { dayText, localDay } from './weeks';

export const TOPICS = ['material', 'form', 'making', 'use', 'place', 'finish', 'other'] as const;
export const OUTCOMES = ['as', 'partly', 'other', 'open'] as const;
export type Topic = (typeof TOPICS)[number];
export type Outcome = (typeof OUTCOMES)[number];
export type Sure = 1 | 2 | 3;

export const DECISIONS_MAX = 60;
export const OPTS_MAX = 8;
export const ROWS_MAX = 10;
export const LINKS_MAX = 12;
export const GROUP_MIN = 8;
const PREFS_SUFFIX = '--term';

export interface TrailOption {
  t: string;
  ai?: true;
}
export interface TrailCriterion {
  name: string;
  w: Sure;
  s: number[];
  u: boolean[];
  ai?: true;
}
export interface TrailLink {
  kind: 'take' | 'note' | 'reading' | 'moment';
  key: string;
  label: string;
}
export interface TrailDecision {
  id: string;
  at: number;
  topic: Topic;
  q: string;
  opts: TrailOption[];
  choice: number;
  why: string;
  sure: Sure;
  pct: number | null;
  crit: string[];
  mx: TrailCriterion[] | null;
  out: { o: Outcome; at: number; line: string } | null;
  links: TrailLink[];
  prompt: { key: string; label: string } | null;
  aiq: string | null;
  qovi: { q: string; text: string; at: number } | null;
}
export interface TrailPage {
  v: 1;
  key: string;
  course: string;
  brief: number;
  title: string;
  decisions: TrailDecision[];
  share: { trail: boolean; sure: boolean };
}
export interface TrailPrefs {
  v: 1;
  key: string;
  course: string;
  shareTerm: boolean;
  pool: boolean;
}
export interface TermBand {
  sure: Sure;
  n: number;
  as: number;
  partly: number;
  other: number;
  done: number;
  open: number;
}

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const trimmed = (v: unknown, n: number): string => (typeof v === 'string' ? v.trim().slice(0, n) : '');
const cut = (v: unknown, n: number): string => (typeof v === 'string' ? v.slice(0, n) : '');
const isSure = (v: unknown): v is Sure => v === 1 || v === 2 || v === 3;
const LINK_KINDS = new Set(['take', 'note', 'reading', 'moment']);

export const trailKey = (course: string, brief: number): string => `${course}--${brief}`;
export const prefsKey = (course: string): string => `${course}${PREFS_SUFFIX}`;

export function newTrailPage(course: string, brief: number, title: string): TrailPage {
  return { v: 1, key: trailKey(course, brief), course, brief, title: title.trim().slice(0, 200), decisions: [], share: { trail: false, sure: false } };
}

export function newDecisionId(now = Date.now(), random = Math.random): string {
  let tail = '';
  for (let i = 0; i < 4; i += 1) tail += Math.floor(random() * 36).toString(36);
  return `d${now.toString(36)}${tail}`.slice(0, 40);
}

/** Any stored per-cent from 50 to 100 rounded to the nearest 5; anything else null. */
export function readPct(v: unknown): number | null {
  return finite(v) && v >= 50 && v <= 100 ? Math.min(100, Math.max(50, Math.round(v / 5) * 5)) : null;
}

function readRow(v: unknown, options: number): TrailCriterion | null {
  const r = rec(v);
  const name = r ? trimmed(r.name, 120) : '';
  if (!r || !name) return null;
  const s = Array.from({ length: options }, (_, i) => {
    const x = Array.isArray(r.s) ? r.s[i] : undefined;
    return x === 1 || x === 2 || x === 3 ? x : 0;
  });
  const u = Array.from({ length: options }, (_, i) => Array.isArray(r.u) && r.u[i] === true);
  return { name, w: isSure(r.w) ? r.w : 2, s, u, ...(r.ai === true ? { ai: true as const } : {}) };
}

export function readDecision(v: unknown): TrailDecision | null {
  const r = rec(v);
  if (!r || typeof r.id !== 'string') return null;
  const q = trimmed(r.q, 300);
  const opts = (Array.isArray(r.opts) ? r.opts : []).flatMap((o): TrailOption[] => {
    const x = rec(o);
    const t = x ? trimmed(x.t, 200) : '';
    return t ? [{ t, ...(x!.ai === true ? { ai: true as const } : {}) }] : [];
  }).slice(0, OPTS_MAX);
  const choice = r.choice;
  if (!q || opts.length < 2 || !Number.isInteger(choice) || (choice as number) < 0 || (choice as number) >= opts.length || !isSure(r.sure)) return null;
  const mxRows = Array.isArray(r.mx) ? r.mx.map((x) => readRow(x, opts.length)).filter((x): x is TrailCriterion => x !== null).slice(0, ROWS_MAX) : [];
  const o = rec(r.out);
  const out = o && (OUTCOMES as readonly unknown[]).includes(o.o) ? { o: o.o as Outcome, at: finite(o.at) ? o.at : 0, line: trimmed(o.line, 300) } : null;
  const links = (Array.isArray(r.links) ? r.links : []).flatMap((l): TrailLink[] => {
    const x = rec(l);
    return x && LINK_KINDS.has(x.kind as string) ? [{ kind: x.kind as TrailLink['kind'], key: cut(x.key, 200), label: cut(x.label, 160) }] : [];
  }).slice(0, LINKS_MAX);
  const p = rec(r.prompt);
  const qv = rec(r.qovi);
  return {
    id: r.id.slice(0, 40),
    at: finite(r.at) ? r.at : 0,
    topic: (TOPICS as readonly unknown[]).includes(r.topic) ? (r.topic as Topic) : 'other',
    q,
    opts,
    choice: choice as number,
    why: trimmed(r.why, 600),
    sure: r.sure,
    pct: readPct(r.pct),
    crit: (Array.isArray(r.crit) ? r.crit : []).map((c) => trimmed(c, 120)).filter(Boolean).slice(0, ROWS_MAX),
    mx: mxRows.length ? mxRows : null,
    out,
    links,
    prompt: p ? { key: cut(p.key, 200), label: cut(p.label, 160) } : null,
    aiq: typeof r.aiq === 'string' ? r.aiq.slice(0, 300) : null,
    qovi: qv ? { q: cut(qv.q, 300), text: cut(qv.text, 2000), at: finite(qv.at) ? qv.at : 0 } : null,
  };
}

export function readTrailPage(v: unknown): TrailPage | null {
  const r = rec(v);
  if (!r || typeof r.course !== 'string' || !finite(r.brief) || r.key !== trailKey(r.course, r.brief)) return null;
  const decisions = (Array.isArray(r.decisions) ? r.decisions : []).map(readDecision).filter((d): d is TrailDecision => d !== null).slice(0, DECISIONS_MAX);
  const s = rec(r.share);
  const trail = s?.trail === true;
  return { v: 1, key: r.key, course: r.course, brief: r.brief, title: trimmed(r.title, 200), decisions, share: { trail, sure: trail && s?.sure === true } };
}

export function readTrailPrefs(v: unknown, course: string): TrailPrefs {
  const r = rec(v);
  const ok = r?.key === prefsKey(course);
  return { v: 1, key: prefsKey(course), course, shareTerm: ok && r!.shareTerm === true, pool: ok && r!.pool === true };
}

/** Appends a decision, dropping the oldest beyond 60. */
export const appendDecision = (page: TrailPage, d: TrailDecision): TrailPage => ({ ...page, decisions: [...page.decisions, d].slice(-DECISIONS_MAX) });

// The add form.

/** The options after adding a typed one, or null when refused (empty, full, or the same text in any case). */
export function addOption(opts: readonly TrailOption[], text: string, ai = false): TrailOption[] | null {
  const t = text.trim().slice(0, 200);
  if (!t || opts.length >= OPTS_MAX || opts.some((o) => o.t.toLowerCase() === t.toLowerCase())) return null;
  return [...opts, ai ? { t, ai: true } : { t }];
}

/** The choice after removing option i: it stays on the same option, or clears when that option goes. */
export function choiceAfterRemoving(choice: number | null, i: number): number | null {
  if (choice === null || choice === i) return null;
  return choice > i ? choice - 1 : choice;
}

export const sliderPct = (v: number): number => Math.min(100, Math.max(50, Math.round(v / 5) * 5));

export interface AddForm {
  q: string;
  opts: TrailOption[];
  choice: number | null;
  sure: Sure | null;
}
export type FormNeed = 'q' | 'opts' | 'choice' | 'sure';

/** The first thing the form still needs, in the order the page asks for them. */
export function formNeed(f: AddForm): FormNeed | null {
  if (!f.q.trim()) return 'q';
  if (f.opts.length < 2) return 'opts';
  if (f.choice === null || f.choice < 0 || f.choice >= f.opts.length) return 'choice';
  if (!f.sure) return 'sure';
  return null;
}

// The comparison matrix.

/** The rows to start from: the kept matrix aligned to the options, else the criteria at weight 2, unscored. */
export function startMatrix(d: TrailDecision): TrailCriterion[] {
  if (d.mx) return d.mx.map((r) => readRow(r, d.opts.length)).filter((r): r is TrailCriterion => r !== null);
  return d.crit.map((name) => ({ name, w: 2, s: d.opts.map(() => 0), u: d.opts.map(() => false) }));
}

export function addRow(rows: readonly TrailCriterion[], name: string, options: number, ai = false): TrailCriterion[] | null {
  const n = name.trim().slice(0, 120);
  if (!n || rows.length >= ROWS_MAX || rows.some((r) => r.name.toLowerCase() === n.toLowerCase())) return null;
  return [...rows, { name: n, w: 2, s: Array(options).fill(0), u: Array(options).fill(false), ...(ai ? { ai: true as const } : {}) }];
}

export interface OptionRange {
  lo: number;
  mid: number;
  hi: number;
}

export function optionRanges(rows: readonly TrailCriterion[], options: number): OptionRange[] {
  return Array.from({ length: options }, (_, i) => {
    let lo = 0;
    let mid = 0;
    let hi = 0;
    for (const r of rows) {
      const t = r.s[i] ?? 0;
      if (t === 0) {
        lo += r.w;
        mid += 2 * r.w;
        hi += 3 * r.w;
        continue;
      }
      const unsure = r.u[i] === true;
      mid += r.w * t;
      lo += r.w * (unsure ? Math.max(1, t - 1) : t);
      hi += r.w * (unsure ? Math.min(3, t + 1) : t);
    }
    return { lo, mid, hi };
  });
}

export function matrixScale(rows: readonly TrailCriterion[]): { min: number; max: number } {
  const min = rows.reduce((a, r) => a + r.w, 0);
  return { min, max: 3 * min };
}

/** A value's place on the bar, in per cent. */
export const barPlace = (value: number, min: number, max: number): number => (max === min ? 50 : ((value - min) / (max - min)) * 100);

/** The leader (greatest middle, first on a tie) and the others whose high end reaches its low end. */
export function matrixVerdict(ranges: readonly OptionRange[]): { top: number; overlap: number[] } {
  let top = 0;
  ranges.forEach((r, i) => {
    if (r.mid > ranges[top]!.mid) top = i;
  });
  const overlap = ranges.flatMap((r, i) => (i !== top && ranges[top] && r.hi >= ranges[top]!.lo ? [i] : []));
  return { top, overlap };
}

export const hasUnscored = (rows: readonly TrailCriterion[]): boolean => rows.some((r) => r.s.some((s) => s === 0));

/** What "Keep with the decision" stores. */
export function keepMatrix(d: TrailDecision, rows: readonly TrailCriterion[]): TrailDecision {
  const raised = rows.find((r) => r.ai)?.name;
  return { ...d, mx: rows.length ? rows.map((r) => ({ ...r, s: [...r.s], u: [...r.u] })) : null, crit: rows.map((r) => r.name), aiq: raised ?? d.aiq ?? null };
}

// What happened and the term picture.

export const isWaiting = (d: TrailDecision): boolean => d.out === null || d.out.o === 'open';

export function termBands(decisions: readonly TrailDecision[]): TermBand[] {
  return ([3, 2, 1] as Sure[]).map((sure) => {
    const at = decisions.filter((d) => d.sure === sure);
    const count = (o: Outcome) => at.filter((d) => d.out?.o === o).length;
    const as = count('as');
    const partly = count('partly');
    const other = count('other');
    const done = as + partly + other;
    return { sure, n: at.length, as, partly, other, done, open: at.length - done };
  });
}

/** The decision the companion asks about: very sure, told "the other way", not yet answered, told last. */
export function companionAsks(decisions: readonly TrailDecision[]): TrailDecision | null {
  let best: TrailDecision | null = null;
  for (const d of decisions) {
    if (d.sure !== 3 || d.out?.o !== 'other' || d.qovi) continue;
    if (!best || d.out.at >= best.out!.at) best = d;
  }
  return best;
}

// What leaves this computer.

/** The local calendar date of a time as YYYY-MM-DD. */
export const localDate = (ms: number): string => dayText(localDay(new Date(ms)));

const optsOut = (opts: readonly TrailOption[]) => opts.map((o) => (o.ai ? { t: o.t, ai: true as const } : { t: o.t }));
const outOut = (d: TrailDecision) => (d.out ? { o: d.out.o, line: d.out.line } : null);

/** What every copy that leaves the trail carries, in this order. */
const copyHead = (d: TrailDecision) => ({ id: d.id, date: localDate(d.at), topic: d.topic, q: d.q, opts: optsOut(d.opts), choice: d.choice, why: d.why });

export function sharedDecision(d: TrailDecision, withSure: boolean): Record<string, unknown> {
  return {
    ...copyHead(d),
    ...(withSure ? { sure: d.sure, ...(d.pct !== null ? { pct: d.pct } : {}) } : {}),
    out: outOut(d),
    links: d.links.filter((l) => l.kind !== 'moment').map((l) => ({ kind: l.kind, label: l.label })),
    ...(d.prompt ? { prompt: d.prompt.label } : {}),
    ...(d.aiq !== null ? { aiq: d.aiq } : {}),
  };
}

export function liftedDecision(d: TrailDecision, withSure: boolean, now: number): Record<string, unknown> {
  return { ...copyHead(d), ...(withSure ? { sure: d.sure } : {}), out: outOut(d), lifted: new Date(now).toISOString() };
}

/** The draft's decisions with fresh copies replacing earlier ones of the same ids, at the end. */
export function liftInto(draft: readonly Record<string, unknown>[], copies: readonly Record<string, unknown>[]): Record<string, unknown>[] {
  const ids = new Set(copies.map((c) => c.id));
  return [...draft.filter((c) => !ids.has(c.id)), ...copies];
}

export interface SyncState {
  trail: boolean;
  pool: boolean;
  term: boolean;
}
export interface SyncPost {
  path: 'share' | 'pool' | 'term';
  body: Record<string, unknown>;
}

/** The posts that tell the server what is shared now, given what it was told last time. */
export function syncPosts(page: TrailPage, prefs: TrailPrefs, coursePages: readonly TrailPage[], last: SyncState): SyncPost[] {
  const posts: SyncPost[] = [];
  if (page.share.trail) {
    posts.push({ path: 'share', body: { brief: page.brief, title: page.title, sure: page.share.sure, decisions: page.decisions.map((d) => sharedDecision(d, page.share.sure)) } });
  } else if (last.trail) posts.push({ path: 'share', body: { brief: page.brief, off: true } });
  const pool = prefs.pool && prefs.course === page.course;
  if (pool) posts.push({ path: 'pool', body: { brief: page.brief, items: page.decisions.map((d) => ({ topic: d.topic, o: d.out?.o ?? null })) } });
  else if (last.pool) posts.push({ path: 'pool', body: { brief: page.brief, off: true } });
  if (prefs.shareTerm) {
    const all = coursePages.filter((p) => p.course === page.course && p.key !== page.key).flatMap((p) => p.decisions);
    posts.push({ path: 'term', body: { bands: termBands([...all, ...page.decisions]) } });
  } else if (last.term) posts.push({ path: 'term', body: { off: true } });
  return posts;
}

// The teachers' class patterns.

export interface PoolTopic {
  topic: string;
  n: number;
  other: number;
}

/** The class patterns to draw: nothing below the group size; the "other way" bar only for topics of that size. */
export function classPatterns(pool: { students: number; topics: readonly PoolTopic[] }): { topic: Topic; n: number; other: number | null }[] | null {
  if (pool.students < GROUP_MIN) return null;
  return TOPICS.flatMap((topic) => {
    const t = pool.topics.find((x) => x.topic === topic);
    return t && t.n > 0 ? [{ topic, n: t.n, other: t.n >= GROUP_MIN ? t.other : null }] : [];
  });
}

// The AI's proposals.

/** The first usable line of an answer: bullets, numbers, bold marks, quotes and one final full stop taken off. */
export function proposalLine(answer: string): string | null {
  for (const raw of answer.replace(/\r/g, '').split('\n')) {
    let s = raw.trim().replace(/^(?:[-*•]|\d+[.)])\s*/, '').replaceAll('**', '').trim();
    s = s.replace(/^["'\u2018\u2019\u201c\u201d]+/, '').replace(/["'\u2018\u2019\u201c\u201d]+$/, '').replace(/\.$/, '').trim().slice(0, 120);
    if (s) return s;
  }
  return null;
}
