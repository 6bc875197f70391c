// New-course marks on the board and the exam panel's readings: check sentences, kind words, the batches in order
// and the week a jury starts at.
import { arr, num, obj, str, type Json } from '../model';

/** The mark a block carries while its new course waits for the committee, or null. */
export function newCourseMark(approvals: unknown[], off: string): { key: string; bad: boolean } | null {
  const entry = approvals.map(obj).find((a) => a !== null && a.off === off);
  if (!entry || entry.state === 'approved') return null;
  return entry.state === 'not_approved' ? { key: 'om.nc.notApproved', bad: true } : { key: 'om.nc.awaiting', bad: false };
}

export interface ExamEntry {
  off: string;
  code: string;
  title: string;
  groups: string[];
  w: number | null;
  we: number | null;
  kind: 'endsem' | 'jury' | 'none' | null;
  week: number | null;
  by: string;
  may: boolean;
}

export interface ExamsAnswer {
  may: true | string;
  endsem: { start: string; end: string } | null;
  weeks: { n: number; start: string; inTerm: boolean }[];
  checks: { unset: number; items: Json[] };
  exams: ExamEntry[];
}

const KINDS = ['endsem', 'jury', 'none'] as const;

export function readExams(answer: unknown): ExamsAnswer {
  const a = obj(answer) ?? {};
  const es = obj(a.endsem);
  const checks = obj(a.checks) ?? {};
  return {
    may: a.may === true ? true : typeof a.may === 'string' ? a.may : '',
    endsem: es ? { start: str(es.start), end: str(es.end) } : null,
    weeks: arr(a.weeks)
      .map(obj)
      .filter((w): w is Json => w !== null)
      .map((w) => ({ n: num(w.n) ?? 0, start: str(w.start), inTerm: w.inTerm !== false })),
    checks: { unset: num(checks.unset) ?? 0, items: arr(checks.items).map(obj).filter((i): i is Json => i !== null) },
    exams: arr(a.exams)
      .map(obj)
      .filter((e): e is Json => e !== null)
      .map((e) => ({
        off: str(e.off),
        code: str(e.code),
        title: str(e.title),
        groups: arr(e.groups).map((g) => str(g)).filter(Boolean),
        w: num(e.w),
        we: num(e.we),
        kind: KINDS.find((k) => k === e.kind) ?? null,
        week: num(e.week),
        by: str(e.by),
        may: e.may !== false,
      })),
  };
}

/** The catalogue key and values of one exam check, the week in the unit's words. */
export function examWords(item: Json, wk: (n: number) => string): { key: string; vars: Record<string, unknown> } {
  const week = wk(num(item.week) ?? 0);
  const codes = arr(item.codes).map((c) => str(c)).join(', ');
  switch (item.kind) {
    case 'batch':
      return { key: 'om.ex.batch', vars: { week, batch: str(item.group), codes } };
    case 'teacher':
      return { key: 'om.ex.teacher', vars: { week, who: str(item.who), codes } };
    case 'pool':
      return { key: 'om.ex.pool', vars: { week, n: num(item.n) ?? 0, of: num(item.of) ?? 0, codes } };
    default:
      return { key: 'om.ex.endsem', vars: { week, from: str(item.from), to: str(item.to), codes } };
  }
}

/** How many checks the panel lists: the items, and one more when some courses have no exam set. */
export const checkCount = (a: ExamsAnswer): number => a.checks.items.length + (a.checks.unset > 0 ? 1 : 0);

/** The batches in the panel's order: the board's lanes first, then any other batch named first by an exam. */
export function batchOrder(lanes: string[], exams: ExamEntry[]): string[] {
  const out = [...lanes];
  for (const e of exams) {
    const first = e.groups[0];
    if (first && !out.includes(first)) out.push(first);
  }
  return out.filter((b) => exams.some((e) => e.groups.includes(b)));
}

/** The week a jury starts at: its current week, else the offering's last week, else week 1. */
export const juryStart = (e: ExamEntry): number => e.week ?? e.we ?? 1;

/** An exam kind as words: "Jury in week {w}", "End-sem slot", "No exam" or "Not set". */
export function kindKey(e: Pick<ExamEntry, 'kind' | 'week'>): { key: string; vars: Record<string, unknown> } {
  if (e.kind === 'jury') return { key: 'om.ex.kindJury', vars: { w: e.week ?? '' } };
  return { key: e.kind === 'endsem' ? 'om.ex.kindEndsem' : e.kind === 'none' ? 'om.ex.kindNone' : 'om.ex.kindUnset', vars: {} };
}
