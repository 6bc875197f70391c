// What Office today reads: what waits for the caller, from the loaded Office and the board model.
import type { DeskItem, Model, OfficeMe, Person } from '../model';

export interface TodayLoaded {
  requests: DeskItem[];
  questions: { done: boolean }[];
  people: Person[];
  cal: { events: { s: string; e: string; title: string; kind: string; to: string | null }[] } | null;
}

/** The delegation in force today, or null. */
export function delegationToday(me: Pick<OfficeMe, 'delegation' | 'today'>) {
  const d = me.delegation;
  return d && d.from <= me.today && me.today <= d.until ? d : null;
}

/** Requests and notes the caller answers: requests for the office and the Head; notes to their own desk. */
export function myRequests(role: string | null, requests: DeskItem[]): DeskItem[] {
  const office = role === 'office';
  const head = role === 'head';
  return requests.filter((r) => {
    if (r.done) return false;
    if (r.kind === 'request') return office || head;
    return (r.to === 'office' && office) || (r.to === 'head' && head);
  });
}

export function todaySummary(me: Pick<OfficeMe, 'role' | 'delegation' | 'today'>, L: TodayLoaded, model: Pick<Model, 'clashes' | 'hard'>) {
  const invites = { none: 0, invited: 0, joined: 0 };
  for (const p of L.people) invites[p.invite] += 1;
  const deadlines = (L.cal?.events ?? [])
    .filter((e) => e.s >= me.today && /deadline|registration|exam/i.test(e.kind))
    .sort((a, b) => a.s.localeCompare(b.s))
    .slice(0, 6);
  return {
    reqs: myRequests(me.role, L.requests),
    qOpen: L.questions.filter((q) => !q.done).length,
    deadlines,
    deleg: delegationToday(me),
    invites,
    hard: model.hard.length,
    checks: model.clashes.length - model.hard.length,
    firstClashes: model.clashes.slice(0, 3),
  };
}

/** The tag of a deadline by its kind. */
export const deadlineTag = (kind: string): string =>
  /exam/i.test(kind) ? 'tt.td.tagExam' : /registration/i.test(kind) ? 'tt.td.tagReg' : 'tt.td.tagDeadline';
