// The units and rooms calls through the core's gateway, the person record cache and refusals as the person's words.
import { api, errorText, READ_AGAIN_MS, toApiError } from '../../../frame/apiCore';
import { studioStore } from '../../../frame/kit3';
import { currentLanguage, translate } from '../../../i18n/lang';
import type { Booking, Place } from './booking';
import { refusalKey, type Unit, type UnitsMe } from './units';
import { readUnitsMe } from './officeNav';

const seg = (v: string) => encodeURIComponent(v);
export const unitPath = (unit: string, rest = '') => `/v1/units/${seg(unit)}${rest}`;
export const roomsPath = (unit: string, rest = '') => `/v1/rooms/${seg(unit)}${rest}`;

export const get = <T>(path: string) => api<T>(path);
export const post = <T>(path: string, body: unknown = {}) => api<T>(path, { method: 'POST', body });

/** The page language as a query on the paths whose words the server translates. */
export const withLanguageQuery = (path: string): string => (currentLanguage() === 'en' ? path : `${path}${path.includes('?') ? '&' : '?'}lang=${currentLanguage()}`);

/** Query text from the named values, leaving out those undefined, empty or 0. */
export function query(values: Record<string, string | number | undefined>): string {
  const parts = Object.entries(values)
    .filter(([, v]) => v !== undefined && v !== '' && v !== 0)
    .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`);
  return parts.length ? `?${parts.join('&')}` : '';
}

/** A refusal in the person's words: the code's own message when the catalogue has it, else the general text. */
export function refusalText(error: unknown): string {
  const e = toApiError(error);
  if (e.code === 'room-clash') {
    const what = /: (.+)$/.exec(e.message)?.[1];
    return what ? translate('rms.clashWith', { what }) : translate('rms.x.clash');
  }
  const key = refusalKey(e.code);
  if (key) {
    const text = translate(key);
    if (text !== key) return text;
  }
  return errorText(error);
}

// --- the person record, a page-wide cache ---

let me: UnitsMe | null = null;
let loaded = false;
// A load that failed (the server unreachable, the session not yet ready) counts as read for the screens waiting on
// it, but the next screen that needs the record reads it again: otherwise one failure would hide the person's units
// until they sign out.
let failed = false;
let loading: Promise<UnitsMe | null> | null = null;
// The newest load: an older one's answer, or its pending retry, is dropped.
let newest = 0;

export function unitsMe(): { me: UnitsMe | null; loaded: boolean } {
  return { me, loaded };
}

/**
 * Loads the record (again). Every listener hears "kelm-units-me" when it is read. A failed load leaves it null and
 * tells no one (a listener that reads again would ask again at once); it is read again after short pauses while the
 * person stays signed in and no newer load began, and by the next `ensureUnitsMe`: a screen already shown (the You
 * page's mode cards) would otherwise never learn of the person's units.
 */
export function loadUnitsMe(): Promise<UnitsMe | null> {
  return loadAttempt(0);
}

function loadAttempt(attempt: number): Promise<UnitsMe | null> {
  const n = ++newest;
  const load = get<unknown>('/v1/units/me')
    .then((r) => ({ r: readUnitsMe(r), ok: true }), () => ({ r: null, ok: false }))
    .then(({ r, ok }) => {
      if (n !== newest) return r;
      me = r;
      loaded = true;
      failed = !ok;
      loading = null;
      if (ok) window.dispatchEvent(new CustomEvent('kelm-units-me'));
      const pause = READ_AGAIN_MS[attempt];
      if (!ok && pause !== undefined)
        setTimeout(() => void (n === newest && failed && studioStore.get().signedIn && loadAttempt(attempt + 1)), pause);
      return r;
    });
  loading = load;
  return load;
}

/** The record, loading it when no screen has yet, or when the last load failed. */
export function ensureUnitsMe(): Promise<UnitsMe | null> {
  if (loaded && !failed) return Promise.resolve(me);
  return loading ?? loadUnitsMe();
}

/** Drops the record at sign-out. */
export function resetUnitsMe(): void {
  me = null;
  loaded = false;
  failed = false;
  loading = null;
  newest++;
}

// The record is the signed-in person's only: it goes when they sign out.
// View as swaps the person's units for the sample unit's, and back.
let viewAsSeen: string | null = null;
studioStore.subscribe(() => {
  const s = studioStore.get();
  if (!s.signedIn && loaded) resetUnitsMe();
  if (s.viewAs !== viewAsSeen) {
    viewAsSeen = s.viewAs;
    if (loaded && s.signedIn) void loadUnitsMe();
  }
});

// --- the answers the screens read ---

export interface JoinRequest {
  id: string;
  name: string;
  role: string;
  state: 'open' | 'approved' | 'declined' | 'lapsed' | 'withdrawn';
  asked?: string;
  lapses?: string;
  note?: string;
  reason?: string;
  evidence?: { address?: string | null; others?: { unit: string; role: string }[] };
  /** When the request is a move from another unit: the person's yes, and the receiving head's. */
  move?: { person?: 'yes' | 'waiting' | boolean; headYes?: boolean } | null;
  mayAnswer?: boolean;
  mine?: boolean;
}

export interface Invitation {
  id: string;
  name: string;
  domain: string;
  role: string;
  state: 'open' | 'taken' | 'withdrawn' | 'lapsed';
  until?: string;
  mayWithdraw?: boolean;
  by?: string;
  taken?: string;
  on?: string;
}

export interface Member {
  id: string;
  name: string;
  role: string;
  state: string;
  since?: string;
  me?: boolean;
}

export interface RoomsOverview {
  unit: Pick<Unit, 'slug' | 'name'>;
  places: Place[];
  today: string;
  features: string[];
  manage: boolean;
}

export interface RoomsMine {
  mine: Booking[];
  toAnswer: Booking[];
  today: string;
  now: string;
}

export interface FreeAnswer {
  holiday?: string | null;
  free: (Place & { fits?: boolean | 'unknown' })[];
  taken: (Place & { clashes: { with: string; title: string; from: string; to: string }[] })[];
}

export interface CalendarAnswer {
  items: (Booking & { type?: string })[];
  holidays: Record<string, string>;
  notes: { date: string; a: string; b: string }[];
}
