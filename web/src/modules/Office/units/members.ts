// The rules of the joining and members screens that are checked on the page: code fields, masked addresses, the
// roles a member's menu offers, who the member dialog lets move where, and what a class list or a list of people
// sends.
import { addressInUnit, daysBetween, invitationProblem, readAddresses, readPeopleList, WORKING_ROLES, type Unit } from './units';

/** A code field keeps digits only, at most six. */
export const codeDigits = (text: string): string => text.replace(/\D/g, '').slice(0, 6);

/** A proven address as the person sees it: the domain only. */
export const maskedAddress = (domain: string): string => `•••@${domain}`;

/** How long a mailed code lasts: the answer's minutes, else 10. */
export function proofMinutes(answer: unknown): number {
  const m = (answer as { minutes?: unknown } | null)?.minutes;
  return typeof m === 'number' && m > 0 ? m : 10;
}

/** The first thing wrong with a head's invitation: the address rule, the unit's domains, then the name. */
export function inviteProblemForHead(f: { email: string; name: string }, unit: Pick<Unit, 'domains'>): { key: string; values?: Record<string, string> } | null {
  return invitationProblem({ ...f, role: 'student' }, unit, 'head');
}

export interface MemberRow {
  id: string;
  name: string;
  role: string;
  state?: string;
  since?: string;
  address?: string | null;
  paused?: { reason?: string; until?: string } | null;
  recheck?: string | null;
  moving?: string | null;
  curator?: boolean;
  me?: boolean;
  maySet?: boolean;
  mayPause?: boolean;
  mayMove?: boolean;
  mayEnd?: boolean;
  mayResume?: boolean;
}

export interface EndedMember {
  id: string;
  name: string;
  role: string;
  until?: string;
  reason?: string;
  graceUntil?: string;
  mayRestore?: boolean;
}

const MENU_ROLES = ['student', 'faculty', 'staff', 'office'] as const;

/** The "Make {role}" entries of a member's menu: only with `maySet`, every menu role but the current one. */
export const roleChoices = (m: Pick<MemberRow, 'role' | 'maySet'>): string[] => (m.maySet ? MENU_ROLES.filter((r) => r !== m.role) : []);

/** Working members first (in the order given), then the students. */
export function membersInOrder<T extends Pick<MemberRow, 'role'>>(list: T[]): { working: T[]; students: T[] } {
  return { working: list.filter((m) => (WORKING_ROLES as readonly string[]).includes(m.role)), students: list.filter((m) => m.role === 'student') };
}

export type MemberAct = 'pause' | 'move' | 'end' | 'resume';

/** What the member dialog offers; every act but resume needs the reason first. */
export function memberActs(m: MemberRow): MemberAct[] {
  const paused = m.state === 'paused' || !!m.paused;
  return [
    ...(m.mayPause && !paused ? (['pause'] as const) : []),
    ...(m.mayMove ? (['move'] as const) : []),
    ...(m.mayEnd ? (['end'] as const) : []),
    ...(m.mayResume && paused ? (['resume'] as const) : []),
  ];
}

/** The body of a member act, or the catalogue key of what stops it before the call. */
export function memberActBody(act: MemberAct, f: { reason: string; until?: string; to?: string }, today: string): { body: Record<string, string> } | { key: string } {
  if (act === 'resume') return { body: {} };
  const reason = f.reason.trim();
  if (!reason) return { key: 'ofc.j.reasonFirst' };
  if (act === 'move') return f.to ? { body: { to: f.to, reason } } : { key: 'ofc.e.bad-move' };
  if (act === 'pause' && f.until) return f.until > today ? { body: { reason, until: f.until } } : { key: 'ofc.e.bad-date' };
  return { body: { reason } };
}

/** A class list: the addresses in the text, only those of the unit's domains sent; the others counted as left out. */
export function classList(text: string, unit: Pick<Unit, 'domains'>): { emails: string[]; leftOut: number } {
  const r = readAddresses(text);
  const emails = r.emails.filter((e) => addressInUnit(e, unit));
  return { emails, leftOut: r.skipped + r.emails.length - emails.length };
}

/** A list of people to invite: the rows with one role, and the lines the page skipped. */
export function inviteList(text: string): { rows: { name: string; email: string }[]; skipped: number } {
  return readPeopleList(text);
}

/** The invitation's chip: open with the days to lapse, taken with the day, else the state. */
export function invitationChip(i: { state: string; until?: string; taken?: string; on?: string }, today: string): { key: string; values?: Record<string, string | number> } {
  if (i.state === 'open') return { key: 'ofc.v.openFor', values: { n: daysBetween(today, i.until ?? today) } };
  if (i.state === 'taken') return { key: 'ofc.v.takenOn', values: { day: i.taken ?? i.on ?? '' } };
  return { key: `ofc.st.${i.state}` };
}
