// How the juries screens read the server's answers: check statuses and their order, fixes, the six steps, which
// invitation a guest is due, hand-in words, the live day's actions, and changes to the panels.
import { translate, translateCount } from '../../../i18n/lang';
import { arr, dateText, obj, str, type Json } from '../model';
import { MAX_DAYS, MAX_JURORS, MAX_PANELS } from './plan';

export type Tone = 'bad' | 'wait' | 'live' | '';

/** Words with a count, in their singular form for one. */
export const tn = (key: string, n: unknown, values: Record<string, unknown> = {}): string => translateCount(key, Number(n) || 0, { n, ...values });

/** Times without a leading zero on the hour: 09:30 as 9:30. */
export const timeText = (t: unknown): string => str(t).replace(/^0(\d:)/, '$1');

/** "2026-09-14 17:00" as its date, a comma and the time. */
export function dueText(due: unknown): string {
  const [d = '', t = ''] = str(due).split(' ');
  return d ? (t ? `${dateText(d)}, ${timeText(t.slice(0, 5))}` : dateText(d)) : '—';
}

// --- checks ---

export type CheckStatus = 'fix' | 'note' | 'wait' | 'done';
const STATUS_ORDER: Record<CheckStatus, number> = { fix: 0, note: 1, wait: 2, done: 3 };
const CHECK_WORDS: Record<string, string> = {
  'no-days': 'noDays',
  'no-students': 'noStudents',
  'no-panels': 'noPanels',
  'room-none': 'roomNone',
  'no-juror': 'noJuror',
  'room-class': 'roomClass',
  'room-booking': 'roomBooking',
  'juror-busy': 'jurorBusy',
  'day-short': 'dayShort',
  'room-two': 'roomTwo',
  'juror-two': 'jurorTwo',
  'student-two': 'studentTwo',
  'guide-on': 'guideOn',
  'co-split': 'coSplit',
  'guide-none': 'guideNone',
  'ext-waiting': 'extWaiting',
  'ok-slots': 'okSlots',
  'ok-one-slot': 'okOneSlot',
  'ok-guides': 'okGuides',
  'ok-guides-allowed': 'okGuidesAllowed',
  'ok-co': 'okCo',
  'ok-rooms': 'okRooms',
  'ok-jurors': 'okJurors',
};
/** The checks whose failure keeps the panels section from being done. */
export const PANEL_CHECKS = ['guide-on', 'co-split', 'no-juror', 'juror-two'];

export const checkStatus = (c: Json): CheckStatus => (c.ok ? 'done' : c.wait ? 'wait' : c.hard ? 'fix' : 'note');
/** Fix, note, wait, done; the server's order within each. */
export const sortChecks = (checks: Json[]): Json[] => checks.map((c, i) => ({ c, i })).sort((a, b) => STATUS_ORDER[checkStatus(a.c)] - STATUS_ORDER[checkStatus(b.c)] || a.i - b.i).map((x) => x.c);
export const checkKey = (code: unknown): string => `tt.j.ck.${CHECK_WORDS[str(code)] ?? 'other'}`;
export const statusTone = (s: CheckStatus): Tone => (s === 'fix' ? 'bad' : s === 'done' ? 'live' : 'wait');

/** A check's arguments as words: a list is its dates (short weekday and date) joined by "and". */
export function checkArgs(args: unknown): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(obj(args) ?? {})) out[k] = Array.isArray(v) ? v.map((d) => dateText(String(d), true)).join(translate('tt.j.and')) : v;
  return out;
}
export const checkWords = (c: Json): string => translate(checkKey(c.code), checkArgs(c.args));

export function fixWords(fix: Json): string {
  switch (str(fix.kind)) {
    case 'room':
      return translate(fix.all ? 'tt.j.fix.roomAll' : 'tt.j.fix.room', { room: str(fix.room) });
    case 'pause':
      return translate('tt.j.fix.pause', { panel: fix.panel, what: str(fix.what), day: fix.day ? dateText(str(fix.day), true) : '' });
    case 'slot':
      return translate('tt.j.fix.slot', { n: fix.n ?? 45 });
    case 'days':
      return translate('tt.j.fix.days', { n: fix.n ?? 2 });
    case 'unjuror':
      return translate('tt.j.fix.unjuror', { who: str(fix.who), panel: fix.panel });
    default:
      return translate('tt.j.fix.split');
  }
}

// --- the jury's steps and flow ---

export const STEPS = ['plan', 'send', 'handins', 'share', 'days', 'release'] as const;
export type Step = (typeof STEPS)[number];

export function stepsDone(a: Json): Record<Step, boolean> {
  const j = obj(a.jury) ?? {};
  const panels = arr<Json>(a.panels);
  const sent = !!j.sentAt || (str(j.state) !== '' && str(j.state) !== 'planning');
  const due = str(j.due).slice(0, 10);
  return {
    plan: sent,
    send: sent,
    handins: sent && !!due && str(j.today) >= due,
    share: panels.some((p) => !!p.shared),
    days: j.ended === true,
    release: panels.length > 0 && panels.every((p) => !!p.released),
  };
}
export const flowTone = (flow: unknown): Tone => (flow === 'planning' || flow === 'held' ? 'wait' : flow === 'closed' ? '' : 'live');

export type JuryTab = 'plan' | 'handins' | 'days' | 'after';
export function firstTab(j: Json): JuryTab {
  if (str(j.state) === 'planning' || !str(j.state)) return 'plan';
  if (j.ended === true) return 'after';
  if (arr<string>(j.days).includes(str(j.today))) return 'days';
  return 'handins';
}

// --- guests ---

export type Again = 'none' | 'open' | 'mail' | 'mailOpen';
/** Which invitation-again a guest is due: reopening a paused sign-in, a new mail while they have not accepted. */
export function againDue(guest: Json, juryState: unknown): Again {
  if (guest.state === 'withdrawn') return 'none';
  const waiting = juryState === 'sent' && guest.accepted !== true;
  if (guest.paused) return waiting ? 'mailOpen' : 'open';
  return waiting ? 'mail' : 'none';
}
export const liveGuests = (panel: Json): Json[] => arr<Json>(panel.guests).filter((g) => g.state !== 'withdrawn');

// --- hand-ins ---

export function handinWords(h: unknown): { t: string; tone: Tone } {
  const x = obj(h);
  const state = str(x?.state);
  const at = x?.at ? momentShort(str(x.at)) : '';
  if (!x || state === 'open' || !state) return { t: translate('tt.j.h.open'), tone: '' };
  if (state === 'missing') return { t: translate('tt.j.h.missing'), tone: 'wait' };
  if (state === 'late') {
    const n = Number(x.lateMin) || 0;
    return { t: n >= 60 ? translateCount('tt.j.h.lateH', Math.round(n / 60), { at, h: Math.round(n / 60) }) : translateCount('tt.j.h.lateM', n, { at, n }), tone: 'wait' };
  }
  return { t: translate('tt.j.h.in', { at }), tone: 'live' };
}
/** A server moment as its date and time to the minute. */
export function momentShort(v: string): string {
  const [d = '', t = ''] = v.split(/[ T]/);
  return t ? `${dateText(d)}, ${timeText(t.slice(0, 5))}` : dateText(d);
}

// --- the live day ---

/** The actions a panel's day offers the one who runs it, by phase. */
export function dayActions(phase: unknown, cur: unknown, left: boolean): string[] {
  const has = cur !== null && cur !== undefined && cur !== '';
  switch (phase) {
    case 'ready':
      return left ? ['start'] : [];
    case 'held':
      return ['go'];
    case 'running':
      if (has) return ['hold', 'next', 'later', 'absent'];
      return left ? ['start'] : ['end'];
    default:
      return [];
  }
}
/** Whether students remain to present: the next one, or someone still planned. */
export const studentsLeft = (day: Json): boolean => (day.next !== null && day.next !== undefined && day.next !== '') || arr<Json>(day.rows).some((r) => r.id !== undefined && (r.state === 'planned' || r.state === 'next'));
/** The day screen reads itself again only while its panel sits today and the day is not over. */
export const refreshes = (day: Json): boolean => day.today === true && day.phase !== 'done';
export const REFRESH_MS = 20_000;

// --- changing the plan ---

export const mayAddDay = (days: string[]) => days.length < MAX_DAYS;
export const mayDropDay = (days: string[]) => days.length > 1;
export const mayKeepDays = (days: string[]) => days.length > 0 && days.every((d) => d.trim() !== '');
export const mayAddPanel = (panels: unknown[]) => panels.length < MAX_PANELS;
export const mayDropPanel = (panels: unknown[]) => panels.length > 1;

export interface PanelBody {
  jurors: string[];
  chair: string | null;
  roomKey: string | null;
}
/** Every panel as the server takes it back: jurors' names, chair and room. */
export const panelsBody = (panels: Json[]): PanelBody[] =>
  panels.map((p) => ({ jurors: arr<Json>(p.jurors).map((j) => str(j.name)), chair: str(p.chair) || null, roomKey: str(p.roomKey) || null }));

/** The people who may still join a panel: none once it has six jurors. */
export function jurorChoices(panel: Json, people: Json[]): string[] {
  const on = arr<Json>(panel.jurors).map((j) => str(j.name));
  if (on.length >= MAX_JURORS) return [];
  return people.map((p) => str(p.name)).filter((n) => n && !on.includes(n));
}
/** A juror added; the first one on a panel without a chair becomes its chair. */
export function withJuror(body: PanelBody[], i: number, name: string): PanelBody[] {
  return body.map((p, k) => (k === i ? { ...p, jurors: [...p.jurors, name], chair: p.chair ?? name } : p));
}
export function withoutJuror(body: PanelBody[], i: number, name: string): PanelBody[] {
  return body.map((p, k) => (k === i ? { ...p, jurors: p.jurors.filter((j) => j !== name), chair: p.chair === name ? null : p.chair } : p));
}
export const withChair = (body: PanelBody[], i: number, name: string): PanelBody[] => body.map((p, k) => (k === i ? { ...p, chair: name } : p));
export const withRoom = (body: PanelBody[], i: number, roomKey: string | null): PanelBody[] => body.map((p, k) => (k === i ? { ...p, roomKey } : p));
export const withPanel = (body: PanelBody[]): PanelBody[] => (mayAddPanel(body) ? [...body, { jurors: [], chair: null, roomKey: null }] : body);
export const withoutLastPanel = (body: PanelBody[]): PanelBody[] => (mayDropPanel(body) ? body.slice(0, -1) : body);

// --- the student's own jury ---

/** The caller's juries as a student of `course` (a jury naming another course is left out; one naming none stays). */
export function studentJuries(mine: unknown, course: string): Json[] {
  return arr<Json>(obj(mine)?.asStudent).filter((j) => {
    const c = obj(j.course);
    const slug = c ? str(c.slug) : str(j.course);
    return !slug || slug === course;
  });
}
