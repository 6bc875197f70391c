// The live crit room's rules: the crit's address, how often its state is asked for and how answers merge, what the
// room shows at a moment, which actions may be sent, the call ticket's check and the order of the call's tiles.
import { eventState, type EventState } from '../../frame/desk';
import { type CodeTable } from '../../frame/apiCore';

export type Phase = 'later' | 'ready' | 'running' | 'ended';
export type Capability = 'teach' | 'staff' | 'jury' | 'hand';

export interface OrderEntry {
  id: number | string;
  name: string;
  login?: string;
  me?: boolean;
  now?: boolean;
  done?: boolean;
  waits?: number;
}

export interface CritState {
  v: number;
  start: number;
  end: number;
  endedAt?: number | null;
  notesUntil?: number | null;
  phase: Phase;
  at: number;
  order: OrderEntry[];
  held?: boolean;
  hand?: boolean;
  hands?: { id: number | string; name: string }[];
  can?: Capability[];
  questions?: { id: string; for: number | string; text: string; name: string; mine?: boolean; aside?: boolean }[];
  room?: { id: string; name: string; text: string; mine?: boolean }[];
  notes?: { id: string; for: number | string; forName: string; text: string; sent?: boolean }[];
  notesWaiting?: number;
  notesFor?: number;
  notesSent?: boolean;
  now: number;
}

/** A crit's address on the course server, or null when the item has no live room. */
export function critAddress(slug: string, id: string): string | null {
  if (!/^[a-z0-9-]+$/.test(slug) || !/^[a-z0-9]{4,16}$/.test(id)) return null;
  return `/v1/crit/${slug}/${id}`;
}

/** Session timing of a crit item at a moment (later, soon, now, ended, or day for an item without a time). */
export const critTiming = (item: { date: string; time: string; kind: string }, now: Date): EventState => eventState(item, now);

const SECOND = 1000;

/** How long to wait before asking for the crit's state again. */
export function pollWait(where: 'room' | 'dock', visible: boolean, phase: Phase | null, failures: number): number {
  const live = phase === 'ready' || phase === 'running';
  const base = where === 'room' ? (visible ? (live ? 1.5 : 10) : 15) * SECOND : (visible && live ? 15 : 60) * SECOND;
  if (failures <= 0) return base;
  return Math.max(base, Math.min(30 * SECOND, 1.5 * SECOND * 2 ** Math.min(failures, 5)));
}

/** The held state after an answer: a "same" answer refreshes the clock, a stale one is ignored, anything else replaces. */
export function mergeCrit(held: CritState | null, answer: unknown): CritState | null {
  if (!answer || typeof answer !== 'object') return held;
  const a = answer as Record<string, unknown>;
  if (a.same === true) return held && a.v === held.v && typeof a.now === 'number' ? { ...held, now: a.now } : held;
  if (!Array.isArray(a.order) || typeof a.v !== 'number') return held;
  if (held && a.v < held.v && a.start === held.start) return held;
  return a as unknown as CritState;
}

/** A failure that means the crit no longer exists: polling stops and the item loses its live room. */
export const critGone = (error: string): boolean => error.startsWith('[crit-none]');

/** Whether the connection reads as reconnecting at `now` (milliseconds). */
export function reconnecting(where: 'room' | 'dock', failures: number, lastGood: number | null, now: number): boolean {
  const limit = (where === 'room' ? 6 : 45) * SECOND;
  if (lastGood === null) return failures > 0;
  const age = now - lastGood;
  return (failures > 0 && age > limit) || age > 3 * limit;
}

export type RoomState = 'reconnecting' | 'loading' | 'ended' | 'ready' | 'later' | 'running';

/** What the room is at a moment (`nowSec` in seconds since the epoch). */
export function roomState(o: { live: boolean; reconnecting: boolean; state: CritState | null; nowSec: number; timing: EventState }): RoomState {
  if (!o.live) return o.timing === 'ended' ? 'ended' : o.timing === 'now' ? 'ready' : 'later';
  if (o.reconnecting) return 'reconnecting';
  const s = o.state;
  if (!s) return 'loading';
  if (s.phase === 'ended' || o.nowSec > s.end) return 'ended';
  if (s.phase === 'later' && o.nowSec > s.start) return 'ready';
  return s.phase;
}

export const ACTION_NEEDS: Record<string, Capability | null> = {
  start: 'teach',
  next: 'teach',
  hold: 'teach',
  move: 'teach',
  end: 'teach',
  'send-notes': 'teach',
  say: 'staff',
  unsay: 'staff',
  aside: 'staff',
  lower: 'staff',
  note: 'jury',
  unnote: 'jury',
  hand: 'hand',
  ask: null,
  unask: null,
};

const NOTES_DAYS = 14 * 86_400;

/** The last moment (seconds) jury notes may be written or sent. */
export const notesUntil = (s: CritState): number => s.notesUntil ?? (s.endedAt ?? s.end) + NOTES_DAYS;

/** Whether an action may be sent now. */
export function maySend(action: string, o: { live: boolean; room: RoomState; state: CritState | null; nowSec: number }): boolean {
  if (!o.live || o.room === 'reconnecting' || o.room === 'loading' || o.room === 'later' || !o.state) return false;
  if (!(action in ACTION_NEEDS)) return false;
  const need = ACTION_NEEDS[action];
  if (need && !(o.state.can ?? []).includes(need)) return false;
  if (o.room === 'ended') return (action === 'note' || action === 'unnote' || action === 'send-notes') && o.nowSec <= notesUntil(o.state);
  if (action === 'send-notes') return false;
  if (action === 'start') return o.room === 'ready';
  if (['next', 'hold', 'move', 'say', 'unsay'].includes(action)) return o.room === 'running';
  return true;
}

/** Why a jury note cannot be written now, as a catalogue key, or null when it can. */
export function noteRefusal(o: { chosen: boolean; live: boolean; room: RoomState; state: CritState | null; nowSec: number }): string | null {
  if (!o.chosen) return 'crit10.chooseFirst';
  if (!o.live || o.room === 'reconnecting' || o.room === 'loading' || !o.state) return 'fp15.crit.noteWait';
  if (maySend('note', o)) return null;
  return o.room === 'ended' && o.nowSec > notesUntil(o.state) ? 'fp15.crit.noteLate' : 'fp15.crit.noteNo';
}

/** A place in the order: an English ordinal (1st, 2nd, 3rd, 11th, 21st), the plain number in other languages. */
export function ordinal(n: number, lang: string): string {
  if (lang !== 'en') return String(n);
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  return `${n}${['th', 'st', 'nd', 'rd'][n % 10] ?? 'th'}`;
}

/** The running order a teacher starts with: each owner of pinned wall pieces once, by their earliest pin. */
export function startOrder(pins: { owner: string; at: number }[]): string[] {
  const first = new Map<string, number>();
  for (const p of pins) if (p.owner && (!first.has(p.owner) || p.at < first.get(p.owner)!)) first.set(p.owner, p.at);
  return [...first].sort((a, b) => a[1] - b[1]).map(([owner]) => owner);
}

// --- the call ---

export type Part = 'teacher' | 'jury' | 'presenter' | 'speaker' | 'listener';
const PARTS: Part[] = ['presenter', 'teacher', 'jury', 'speaker', 'listener'];

export interface Ticket {
  url: string;
  token: string;
  room: string;
  identity: string;
  name: string;
  part: Part;
  sends: string[];
  expires: number | null;
  presenter: string;
  order: { identity: string; id: string }[];
  floor: string[];
  captions: boolean;
  iceServers: unknown[];
}

/** The media services a ticket may name when the deployment names none. */
export const DEFAULT_MEDIA_SERVICES = ['ws://127.0.0.1:7880'];

const strOf = (v: unknown) => (typeof v === 'string' ? v : '');
const trimSlash = (u: string) => u.replace(/\/+$/, '');

/** A call ticket read from the server's answer, or null when it is refused. */
export function readTicket(v: unknown, allowed: readonly string[] = DEFAULT_MEDIA_SERVICES): Ticket | null {
  if (!v || typeof v !== 'object') return null;
  const t = v as Record<string, unknown>;
  const url = trimSlash(strOf(t.url));
  if (!strOf(t.token) || !strOf(t.identity) || !allowed.map(trimSlash).includes(url)) return null;
  const list = (x: unknown) => (Array.isArray(x) ? x.filter((s): s is string => typeof s === 'string') : []);
  return {
    url,
    token: strOf(t.token),
    room: strOf(t.room),
    identity: strOf(t.identity),
    name: strOf(t.name),
    part: PARTS.includes(t.part as Part) ? (t.part as Part) : 'listener',
    sends: list(t.sends).filter((s) => ['camera', 'microphone', 'screen_share', 'screen_share_audio'].includes(s)),
    expires: typeof t.expires === 'number' ? t.expires : null,
    presenter: strOf(t.presenter),
    order: (Array.isArray(t.order) ? t.order : [])
      .filter((o): o is Record<string, unknown> => !!o && typeof o === 'object')
      .map((o) => ({ identity: strOf(o.identity), id: String(o.id ?? '') })),
    floor: (Array.isArray(t.floor) ? t.floor : []).map(String),
    captions: t.captions === true,
    iceServers: Array.isArray(t.iceServers) ? t.iceServers : [],
  };
}

/** What a failed ticket request shows, by its status; a call the server does not offer (503) is no error at all. */
export const TICKET_ERRORS: CodeTable = { '409': 'call10.err.notLive', '429': 'call10.err.many' };

export interface Participant {
  identity: string;
  name: string;
  part: Part;
  sending: boolean;
  microphone?: boolean;
  camera?: boolean;
  screen?: boolean;
}

/** The crit id of a call identity, from the ticket's order; empty when the order does not name it. */
export const critIdOf = (ticket: Pick<Ticket, 'order'>, identity: string): string => ticket.order.find((o) => o.identity === identity)?.id ?? '';

/** Whether a person of the crit (by crit id) may speak now. */
export const hasFloor = (floor: readonly string[], who: string | number): boolean => floor.includes(String(who));

/** The floor as the server answers a change of it, or null when the answer carries none. */
export function readFloor(answer: unknown): string[] | null {
  const f = answer && typeof answer === 'object' ? (answer as { floor?: unknown }).floor : null;
  return Array.isArray(f) ? f.map(String) : null;
}

export type Stage = { show: 'screen' | 'camera'; identity: string } | { show: 'piece' };

/** What the stage shows: a shared screen first, else the presenter's camera when their piece is not on the wall. */
export function stageShows(people: Participant[], presenter: string, pieceOnWall: boolean): Stage {
  const sharing = people.find((p) => p.screen);
  if (sharing) return { show: 'screen', identity: sharing.identity };
  const on = people.find((p) => p.identity === presenter && p.camera);
  return on && !pieceOnWall ? { show: 'camera', identity: on.identity } : { show: 'piece' };
}

/** The presenter of the call: the participant whose part is presenter, else the ticket's. */
export const callPresenter = (people: Participant[], ticket: Pick<Ticket, 'presenter'>): string => people.find((p) => p.part === 'presenter')?.identity ?? ticket.presenter;

/** The call's tiles: the presenter, everyone who is not a listener and everyone sending, in the room's order. */
export function tiles(people: Participant[], ticket: Pick<Ticket, 'presenter' | 'order'>): Participant[] {
  const presenter = callPresenter(people, ticket);
  const place = (id: string) => {
    const i = ticket.order.findIndex((o) => o.identity === id);
    return i < 0 ? Number.MAX_SAFE_INTEGER : i;
  };
  return people
    .filter((p) => p.identity === presenter || p.part !== 'listener' || p.sending)
    .sort(
      (a, b) =>
        Number(b.identity === presenter) - Number(a.identity === presenter) ||
        PARTS.indexOf(a.part) - PARTS.indexOf(b.part) ||
        place(a.identity) - place(b.identity) ||
        a.name.localeCompare(b.name),
    );
}

/** Everyone in the call: the tiles' people in their order, then the listeners by name. */
export function everyoneInCall(people: Participant[], ticket: Pick<Ticket, 'presenter' | 'order'>): Participant[] {
  const shown = tiles(people, ticket);
  return [...shown, ...people.filter((p) => !shown.includes(p)).sort((a, b) => a.name.localeCompare(b.name))];
}

/** The wait before reading captions again: 1.5 s after a good answer, doubling per failure up to 12 s. */
export const captionWait = (failures: number): number => 1.5 * SECOND * 2 ** Math.min(Math.max(failures, 0), 3);

/** The studio bar's line for a crit, as a catalogue key with its values, or null while it is later. */
export function dockLine(room: RoomState, s: CritState | null): { key: string; n?: number; live: boolean } | null {
  if (room === 'reconnecting') return { key: 'crit10.reconnecting', live: false };
  if (room === 'ended') return { key: s?.can?.includes('teach') && (s.notesWaiting ?? 0) > 0 ? 'crit10.dk.notesWait' : 'crit10.dk.ended', live: false };
  if (room === 'ready') return { key: 'crit10.dk.open', live: true };
  if (room !== 'running' || !s) return null;
  if (s.held) return { key: 'crit10.dk.held', live: false };
  const mine = s.order.findIndex((o) => o.me);
  if (mine >= 0 && mine === s.at) return { key: 'crit10.dk.yourTurn', live: true };
  if (mine > s.at && s.at >= 0) return { key: 'crit10.dk.liveYou', n: mine - s.at, live: true };
  return { key: 'crit10.dk.live', live: true };
}
