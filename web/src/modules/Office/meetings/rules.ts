// The meetings' rules as the screens apply them: the order of to-dos and meetings, what the caller may do in a
// meeting, why the agenda cannot go yet, the agenda's numbering and the words of stages, steps and paper sizes.
// The server keeps the real rules; these only read its answers.
import { arr, obj, str, num, type Json } from '../model';

export type Colour = 'waiting' | 'live' | 'bad' | 'ai' | '';

export const STAGES: Record<string, { key: string; colour: Colour; step: number | null }> = {
  'items-open': { key: 'tt.m.st.open', colour: 'waiting', step: 0 },
  'agenda-being-set': { key: 'tt.m.st.setting', colour: '', step: 1 },
  'agenda-late': { key: 'tt.m.st.late', colour: 'waiting', step: 1 },
  'agenda-sent': { key: 'tt.m.st.sent', colour: 'live', step: 2 },
  today: { key: 'tt.m.st.today', colour: 'live', step: 3 },
  'minutes-drafting': { key: 'tt.m.st.drafting', colour: '', step: 4 },
  'out-for-corrections': { key: 'tt.m.st.out', colour: 'waiting', step: 5 },
  'corrections-closed': { key: 'tt.m.st.closed', colour: '', step: 6 },
  confirmed: { key: 'tt.m.st.record', colour: 'live', step: 7 },
  cancelled: { key: 'tt.m.st.cancelled', colour: 'bad', step: null },
};
export const STEPS = ['open', 'set', 'sent', 'meeting', 'drafted', 'out', 'closed', 'record'] as const;

/** The path's steps with their marks: done before the current one (`sent` only when the agenda really went). */
export function pathSteps(stage: string, agendaSent: boolean): { step: string; done: boolean; now: boolean }[] {
  const at = STAGES[stage]?.step ?? null;
  return STEPS.map((step, i) => ({
    step,
    now: at === i,
    done: at !== null && i < at && (step !== 'sent' || agendaSent),
  }));
}

const WORK = new Set(['action', 'agenda-due', 'minutes-check', 'corrections']);

/** To-dos that ask for work first, then the rest; within each, by date as text. */
export function todoOrder<T extends { kind?: unknown; date?: unknown }>(lines: T[]): T[] {
  const rank = (l: T) => (WORK.has(str(l.kind)) ? 0 : 1);
  return [...lines].sort((a, b) => rank(a) - rank(b) || str(a.date).localeCompare(str(b.date)));
}

/** Confirmed and cancelled meetings last; coming ones (from today) before past ones; coming by day up, past by day down. */
export function meetingOrder<T extends { stage?: unknown; day?: unknown }>(meetings: T[], today: string): T[] {
  const ended = (m: T) => (m.stage === 'confirmed' || m.stage === 'cancelled' ? 1 : 0);
  const coming = (m: T) => (str(m.day) >= today ? 0 : 1);
  return [...meetings].sort((a, b) => {
    const d = ended(a) - ended(b) || coming(a) - coming(b);
    if (d) return d;
    const c = str(a.day).localeCompare(str(b.day));
    return coming(a) === 0 ? c : -c;
  });
}

export interface Perms {
  staff: boolean;
  chair: boolean;
  propose: boolean;
  place: boolean;
  order: boolean;
  change: boolean;
  notes: boolean;
  held: boolean;
  draft: boolean;
  check: boolean;
  out: boolean;
  correct: boolean;
  answer: boolean;
  version: boolean;
  captions: boolean;
  aiSwitch: boolean;
}

/** What the caller may do in a meeting, from their seat, the meeting and the server's today. */
export function perms(answer: Json, today: string): Perms {
  const m = obj(answer.meeting) ?? {};
  const role = obj(answer.role) ?? {};
  const chair = role.chair === true;
  const staff = chair || role.secretary === true;
  const planned = m.state === 'planned';
  const day = str(m.day);
  const begun = !!day && today >= day;
  const sent = !!m.agendaAt;
  const minutes = str(m.minutes, 'none');
  const fixUntil = str(m.fixUntil);
  return {
    staff,
    chair,
    propose: planned && !sent && (answer.itemsOpen === true || staff),
    place: chair && planned && !sent,
    order: staff && planned && !sent,
    change: staff && planned,
    notes: staff && begun && m.state !== 'cancelled' && minutes !== 'out' && minutes !== 'confirmed',
    held: staff && planned && begun,
    draft: staff && m.state === 'held' && (minutes === 'none' || minutes === 'draft'),
    check: staff && minutes === 'draft',
    out: chair && minutes === 'draft',
    correct: minutes === 'out' && !!fixUntil && today <= fixUntil,
    answer: chair && minutes === 'out' && !!fixUntil && today > fixUntil,
    version: chair && minutes === 'confirmed',
    captions: planned && today === day,
    aiSwitch: chair,
  };
}

/** Agenda items: neither proposed, kept nor withdrawn, by their order, numbered from 1. */
export function agendaItems(items: Json[]): (Json & { n: number })[] {
  return items
    .filter((i) => !['proposed', 'kept', 'withdrawn'].includes(str(i.state)))
    .sort((a, b) => (num(a.ord) ?? 0) - (num(b.ord) ?? 0))
    .map((i, k) => ({ ...i, n: k + 1 }));
}
export const proposals = (items: Json[]): Json[] => items.filter((i) => i.state === 'proposed' || i.state === 'kept');

/** Up is refused for the first item and for the one right after a system item; system items never move. */
export function moves(agenda: Json[], index: number): { up: boolean; down: boolean } | null {
  const it = agenda[index];
  if (!it || it.kelm === true) return null;
  const before = agenda[index - 1];
  return { up: index > 0 && before?.kelm !== true, down: index < agenda.length - 1 };
}

/** Why the chair cannot send the agenda yet (the first reason that holds), or null. */
export function sendBlock(answer: Json, today: string): { key: string; vars?: Record<string, unknown> } | null {
  const m = obj(answer.meeting) ?? {};
  if (answer.itemsOpen === true) return { key: 'tt.m.a.sendAfter', vars: { date: str(obj(answer.clock)?.cutoff) } };
  const waiting = arr<Json>(answer.items).filter((i) => i.state === 'proposed').length;
  if (waiting) return { key: waiting === 1 ? 'tt.m.a.answerFirst1' : 'tt.m.a.answerFirst', vars: { n: waiting } };
  if (str(m.day) && today > str(m.day)) return { key: 'tt.m.a.dayPassed' };
  return null;
}

/** 1,048,576 bytes and up in megabytes with one decimal; below in kilobytes, rounded, at least 1. */
export function paperSize(bytes: number): string {
  if (bytes >= 1_048_576) return `${(bytes / 1_048_576).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}
export const PAPER_LIMIT = 8_388_608;

/** A meeting id given to the screen opens that meeting only when it is all digits. */
export const meetingIdOf = (id: unknown): string | null => (typeof id === 'string' && /^\d+$/.test(id) ? id : null);

/** The tab shown first: After once minutes exist or the meeting is held; During from its day while planned. */
export function firstTab(answer: Json, today: string): 'before' | 'during' | 'after' {
  const m = obj(answer.meeting) ?? {};
  if (str(m.minutes, 'none') !== 'none' || m.state === 'held') return 'after';
  if (m.state === 'planned' && str(m.day) && today >= str(m.day)) return 'during';
  return 'before';
}

/** The to-do's words key: late and past-due forms, and the check with nothing to check. */
export function todoKey(l: Json): string {
  switch (str(l.kind)) {
    case 'items':
      return 'tt.m.l.items';
    case 'agenda-due':
      return l.late === true ? 'tt.m.l.agendaLate' : 'tt.m.l.agendaDue';
    case 'agenda':
      return 'tt.m.l.agenda';
    case 'today':
      return 'tt.m.l.today';
    case 'minutes':
      return 'tt.m.l.minutes';
    case 'draft':
      return 'tt.m.l.draft';
    case 'minutes-check':
      return num(l.n) === 0 ? 'tt.m.l.checkNone' : 'tt.m.l.check';
    case 'corrections':
      return 'tt.m.l.corrections';
    default:
      return l.pastDue === true ? 'tt.m.l.actionPast' : 'tt.m.l.action';
  }
}

/** The minutes' tag: the record, out or closed by `fixUntil`, AI lines to check, or ready. */
export function minutesTag(answer: Json, today: string): { key: string; colour: Colour; vars?: Record<string, unknown> } {
  const m = obj(answer.meeting) ?? {};
  const mins = obj(answer.minutes) ?? {};
  const state = str(mins.state) || str(m.minutes);
  if (state === 'confirmed') return { key: 'tt.m.st.record', colour: 'live' };
  if (state === 'out') return str(m.fixUntil) && today > str(m.fixUntil) ? { key: 'tt.m.st.closed', colour: '' } : { key: 'tt.m.st.out', colour: 'waiting' };
  const left = num(mins.aiToCheck) ?? 0;
  return left > 0 ? { key: 'tt.m.toCheck', colour: 'ai', vars: { n: left } } : { key: 'tt.m.ready', colour: 'live' };
}


/** An id from the server (a number or a text) as text; none as empty. */
export const idOf = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
