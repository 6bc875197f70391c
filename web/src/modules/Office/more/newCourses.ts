// New courses' rules: their state words, the meeting line, the meetings offered in the decision dialog and the
// dialog's refusals.
import { arr, num, obj, str, type Json } from '../model';
import { hasContact } from './records';

export const committeeOf = (c: Json): string => (c.meeting ? str(obj(c.meeting)?.committee) : '') || arr(c.committees).map((x) => str(x)).join(' / ');

/** The state words of a new course and their colour. */
export function stateWords(c: Json): { key: string; vars: Record<string, unknown>; colour: 'live' | 'bad' | 'pending' } {
  const vars = { c: committeeOf(c), code: str(c.code) };
  switch (c.state) {
    case 'approved':
      return { key: c.code ? 'om.nc.s.approvedCode' : 'om.nc.s.approved', vars, colour: 'live' };
    case 'not_approved':
      return { key: 'om.nc.notApproved', vars, colour: 'bad' };
    case 'returned':
      return { key: 'om.nc.s.returned', vars, colour: 'pending' };
    default:
      return { key: 'om.nc.s.waiting', vars, colour: 'pending' };
  }
}

/** The meeting line: the deciding meeting, else the first on the agenda not held, else the first on or after today. */
export function meetingLine(c: Json, today: string): { key: string; vars: Record<string, unknown> } {
  const m = obj(c.meeting);
  if (m) return { key: 'om.nc.m.decided', vars: { c: str(m.committee), no: num(m.no) ?? '', day: str(m.day) } };
  const ms = arr(c.meetings).map(obj).filter((x): x is Json => x !== null);
  const next = ms.find((x) => x.onAgenda === true && x.held !== true) ?? ms.find((x) => str(x.day) >= today);
  if (next) return { key: 'om.nc.m.on', vars: { c: str(next.committee), no: num(next.no) ?? '', day: str(next.day) } };
  return { key: 'om.nc.m.none', vars: { c: committeeOf(c) } };
}

/** The committee's meetings in the dialog's order: on the agenda first, then held before future, then latest day first. */
export function meetingsOffered(meetings: Json[], committee: string): Json[] {
  return meetings
    .filter((m) => m.committee === committee)
    .sort((a, b) => Number(b.onAgenda === true) - Number(a.onAgenda === true) || Number(b.held === true) - Number(a.held === true) || str(b.day).localeCompare(str(a.day)));
}

/** The typed meeting number: digits only, six at most. */
export const meetingNumber = (typed: string): string => typed.replace(/\D/g, '').slice(0, 6);

export interface Decision {
  committee: string;
  outcome: '' | 'approved' | 'returned' | 'not_approved';
  meeting: string | null;
  no: string;
  day: string;
  note: string;
}

/** The dialog's first refusal, in order, as a catalogue key; null when it may be recorded. */
export function decisionRefusal(d: Decision, today: string): string | null {
  if (d.committee !== 'DUGC' && d.committee !== 'DPGC') return 'om.nc.d.whichCommittee';
  if (!d.outcome) return 'om.nc.d.whatDecided';
  if (!d.meeting) {
    if (!/^\d{1,6}$/.test(d.no) || !/^\d{4}-\d{2}-\d{2}$/.test(d.day) || !Number.isFinite(Date.parse(d.day))) return 'om.nc.d.pickMeeting';
    if (d.day > today) return 'om.nc.d.notHeld';
  }
  if (d.outcome === 'returned' && !d.note.trim()) return 'om.nc.d.writeNote';
  if (hasContact(d.note)) return 'om.nc.d.noContact';
  return null;
}

/** The body `decide` sends. */
export function decisionBody(d: Decision): Record<string, unknown> {
  return {
    committee: d.committee,
    outcome: d.outcome,
    ...(d.meeting ? { meeting: d.meeting } : { no: Number(d.no), day: d.day }),
    ...(d.note.trim() ? { note: d.note.trim() } : {}),
  };
}

/** The committee decisions on record for a course, oldest first as the server lists them. */
export function decisionRows(c: Json): { vars: Record<string, string>; outcome: string; note: string }[] {
  return arr(c.decisions)
    .map(obj)
    .filter((d): d is Json => d !== null)
    .map((d) => ({
      vars: { c: str(d.committee), no: d.no === undefined || d.no === null ? '' : String(d.no), day: str(d.day), by: str(d.by), at: str(d.at) },
      outcome: str(d.outcome),
      note: str(d.note),
    }));
}

/** Where a course goes: one committee, or either when its batches span both (the server says `confirm`). */
export const goesToKey = (c: Json): string => (c.committee === 'confirm' ? 'os.nc.goesBoth' : 'om.nc.goesTo');

/** The decision dialog's committee sentence: either may decide, or the one committee that does. */
export const committeeSentence = (c: Json): { key: string; vars: Record<string, string> } => {
  const all = arr(c.committees).map((x) => str(x)).filter(Boolean);
  return all.length > 1 ? { key: 'os.nc.d.both', vars: {} } : { key: 'os.nc.d.one', vars: { c: all[0] ?? str(c.committee) } };
};
