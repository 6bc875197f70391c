// Rooms and booking on the page: a booking's checks before it is sent, the calendar's grid and lanes, the place
// dialog's list fields and the term timetable file read on the page.

export type PlaceKind = 'room' | 'studio' | 'lab' | 'workshop' | 'auditorium';
export const PLACE_KINDS: readonly PlaceKind[] = ['room', 'studio', 'lab', 'workshop', 'auditorium'];
export const BOOK_KINDS = ['adhoc', 'meeting', 'lab'] as const;

export interface Place {
  slug: string;
  name: string;
  kind: PlaceKind;
  building?: string;
  capacity: number | null;
  features: string[];
  hours?: string;
  state: 'open' | 'closed';
  needsYes?: boolean;
  mayBook?: boolean;
  aliases?: string[];
  approver?: string;
}

export interface Booking {
  id: string;
  place: string;
  placeName?: string;
  from: string;
  to: string;
  title: string;
  kind: string;
  who?: string;
  state: 'asked' | 'confirmed' | 'declined' | 'cancelled' | 'lapsed';
  reason?: string;
  answeredBy?: string;
  mine?: boolean;
  mayAnswer?: boolean;
  mayCancel?: boolean;
}

export const MAX_DAYS_AHEAD = 180;

/** Minutes since midnight of an "HH:MM" text, or null. */
export function minutes(time: string): number | null {
  const m = /^(\d{2}):(\d{2})$/.exec(time);
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h < 24 && min < 60 ? h * 60 + min : null;
}

export const timeText = (mins: number): string => `${String(Math.floor(mins / 60)).padStart(2, '0')}:${String(mins % 60).padStart(2, '0')}`;

/** A place's opening and closing minutes; 08:00 to 21:00 when empty or unreadable. */
export function placeHours(hours: string | undefined): { open: number; close: number } {
  const [a, b] = (hours ?? '').split('-').map((s) => minutes(s.trim()));
  return a != null && b != null && b > a ? { open: a, close: b } : { open: 8 * 60, close: 21 * 60 };
}

export function isIsoDay(day: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return false;
  const d = new Date(`${day}T00:00:00Z`);
  return !Number.isNaN(d.getTime()) && d.toISOString().slice(0, 10) === day;
}

const dayNumber = (day: string) => Date.parse(`${day}T00:00:00Z`) / 86_400_000;

export interface BookingTry {
  day: string;
  from: string;
  to: string;
  title: string;
  place: Pick<Place, 'hours'>;
}

/**
 * The first thing wrong with a booking before it is sent, as a catalogue key with its values, or null.
 * `now` is the local day and time ("YYYY-MM-DD HH:MM").
 */
export function bookingProblem(b: BookingTry, now: string): { key: string; values?: Record<string, string> } | null {
  if (!isIsoDay(b.day)) return { key: 'rms.b.chooseDay' };
  const a = minutes(b.from);
  const z = minutes(b.to);
  if (a === null || z === null || z <= a) return { key: 'rms.b.endAfter' };
  if (z - a < 15 || z - a > 720) return { key: 'rms.b.length' };
  const h = placeHours(b.place.hours);
  if (a < h.open || z > h.close) return { key: 'rms.b.hours', values: { hours: `${timeText(h.open)}–${timeText(h.close)}` } };
  if (`${b.day} ${b.from}` < now.slice(0, 16)) return { key: 'rms.b.past' };
  if (dayNumber(b.day) - dayNumber(now.slice(0, 10)) > MAX_DAYS_AHEAD) return { key: 'rms.x.too-far' };
  if (b.title.trim().length < 3) return { key: 'rms.b.titleNeeded' };
  return null;
}

// --- the calendar ---

export interface CalendarItem {
  id: string;
  from: string; // "YYYY-MM-DD HH:MM"
  to: string;
}

export interface Laid<T> {
  item: T;
  top: number;
  height: number;
  lane: number;
  lanes: number;
}

/** The grid's first and last minute: from the earlier of 08:00 and opening to the later of 21:00 and closing. */
export function gridHours(hours: string | undefined): { start: number; end: number } {
  const h = placeHours(hours);
  return { start: Math.min(8 * 60, h.open), end: Math.max(21 * 60, h.close) };
}

/** One day's blocks: clipped to the grid, grouped where they overlap and given lanes inside each group. */
export function layDay<T extends CalendarItem>(items: T[], day: string, grid: { start: number; end: number }): Laid<T>[] {
  const span = grid.end - grid.start;
  const clipped = items
    .filter((it) => it.from.slice(0, 10) <= day && it.to.slice(0, 10) >= day)
    .map((it) => {
      const a = it.from.slice(0, 10) < day ? grid.start : (minutes(it.from.slice(11, 16)) ?? grid.start);
      const z = it.to.slice(0, 10) > day ? grid.end : (minutes(it.to.slice(11, 16)) ?? grid.end);
      return { item: it, a: Math.max(a, grid.start), z: Math.min(z, grid.end) };
    })
    .filter((c) => c.z > c.a)
    .sort((x, y) => x.a - y.a || y.z - y.a - (x.z - x.a));
  const out: Laid<T>[] = [];
  let group: { item: T; a: number; z: number; lane: number }[] = [];
  let latest = -1;
  const close = () => {
    const lanes = group.reduce((m, g) => Math.max(m, g.lane), -1) + 1;
    for (const g of group) out.push({ item: g.item, top: (g.a - grid.start) / span, height: (g.z - g.a) / span, lane: g.lane, lanes });
    group = [];
  };
  for (const c of clipped) {
    if (group.length && c.a >= latest) close();
    const busy = new Set(group.filter((g) => g.z > c.a).map((g) => g.lane));
    let lane = 0;
    while (busy.has(lane)) lane++;
    group.push({ ...c, lane });
    latest = Math.max(group.length === 1 ? c.z : latest, c.z);
  }
  if (group.length) close();
  return out;
}

/** The days a week view shows: Monday to Sunday around the day. */
export function weekOf(day: string): string[] {
  const d = new Date(`${day}T00:00:00Z`);
  const monday = d.getTime() - ((d.getUTCDay() + 6) % 7) * 86_400_000;
  return Array.from({ length: 7 }, (_, i) => new Date(monday + i * 86_400_000).toISOString().slice(0, 10));
}

export function addDays(day: string, n: number): string {
  return new Date(Date.parse(`${day}T00:00:00Z`) + n * 86_400_000).toISOString().slice(0, 10);
}

// --- the place dialog ---

/** A comma-separated field: parts trimmed, inner blanks collapsed, repeats (any case) dropped, each cut to 60. */
export function listField(text: string, most = 20): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const raw of text.split(',')) {
    const part = raw.trim().replace(/\s+/g, ' ').slice(0, 60);
    if (!part || seen.has(part.toLowerCase())) continue;
    seen.add(part.toLowerCase());
    out.push(part);
    if (out.length === most) break;
  }
  return out;
}

// --- the term's timetable file ---

export interface TimetableRow {
  venue: string;
  day: string;
  from: string;
  to: string;
  start: string;
  end: string;
  code: string;
  title: string;
}

const DAYS = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'];
const dayName = (text: unknown): string | null => {
  const d = String(text ?? '').trim().slice(0, 3).toLowerCase();
  return DAYS.includes(d) ? d : null;
};
const s = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** The rows of a timetable file, or null when it is not one. Teachers are never kept. */
export function readTimetable(text: string): { rows: TimetableRow[]; skipped: number } | null {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  const o = data as Record<string, unknown> | null;
  const list = Array.isArray(data) ? data : Array.isArray(o?.offerings) ? o.offerings : Array.isArray(o?.rows) ? o.rows : null;
  if (!list) return null;
  const rows: TimetableRow[] = [];
  const seen = new Set<string>();
  let skipped = 0;
  for (const raw of list) {
    const e = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
    const base = { start: s(e.start), end: s(e.end), code: s(e.code), title: s(e.title) };
    const made: TimetableRow[] = [];
    const venues = s(e.venue).split('+').map((v) => v.trim()).filter(Boolean);
    if (Array.isArray(e.sessions)) {
      for (const text of e.sessions) {
        const m = /^(\S+)\s+(\d{2}:\d{2})\s*-\s*(\d{2}:\d{2})$/.exec(s(text));
        const day = m ? dayName(m[1]) : null;
        if (m && day) for (const venue of venues) made.push({ ...base, venue, day, from: m[2] ?? '', to: m[3] ?? '' });
      }
    } else {
      const day = dayName(e.day);
      if (day && minutes(s(e.from)) !== null && minutes(s(e.to)) !== null) for (const venue of venues) made.push({ ...base, venue, day, from: s(e.from), to: s(e.to) });
    }
    if (!base.title || !base.start || !base.end || made.length === 0) {
      skipped++;
      continue;
    }
    for (const r of made) {
      const key = JSON.stringify(r);
      if (seen.has(key)) continue;
      seen.add(key);
      rows.push(r);
    }
  }
  return { rows, skipped };
}

const squash = (t: string) => t.toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');

/** The place a venue names (by its name or an alias, ignoring case and everything but letters and digits). */
export function venuePlace(venue: string, places: Pick<Place, 'slug' | 'name' | 'aliases'>[]): string | null {
  const v = squash(venue);
  return places.find((p) => squash(p.name) === v || (p.aliases ?? []).some((a) => squash(a) === v))?.slug ?? null;
}

/** The term a timetable belongs to by default: the latest whose window holds the earliest class start, else the first. */
export function defaultTerm(terms: { key: string; start: string; end: string }[], rows: Pick<TimetableRow, 'start'>[]): string | null {
  const first = rows.map((r) => r.start).sort()[0];
  const fits = first ? terms.filter((t) => addDays(t.start, -14) <= first && addDays(t.end, 60) >= first) : [];
  return (fits[fits.length - 1] ?? terms[0])?.key ?? null;
}

// --- answers read defensively ---

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const at = (day: string, time: unknown): string => {
  const t = s(time);
  return /^\d{2}:\d{2}$/.test(t) && day ? `${day} ${t}` : t;
};

/** A place as the screens use it: hours also from `opens` and `closes`, open unless it says closed. */
export function readPlace(v: unknown): Place {
  const p = rec(v);
  const hours = s(p.hours) || (s(p.opens) && s(p.closes) ? `${s(p.opens)}-${s(p.closes)}` : '');
  return {
    ...(p as object),
    slug: s(p.slug),
    name: s(p.name) || s(p.slug),
    kind: (PLACE_KINDS.includes(p.kind as PlaceKind) ? p.kind : 'room') as PlaceKind,
    capacity: typeof p.capacity === 'number' ? p.capacity : null,
    features: Array.isArray(p.features) ? p.features.map(s).filter(Boolean) : [],
    hours,
    state: p.state === 'closed' ? 'closed' : 'open',
  } as Place;
}

/** A booking or class with its times as "YYYY-MM-DD HH:MM", also when the answer gives a day and bare times. */
export function readBooking<T extends Booking>(v: unknown): T & { type?: string } {
  const b = rec(v);
  const day = s(b.date);
  return {
    ...(b as object),
    id: s(b.id),
    place: s(b.place),
    from: at(day, b.from),
    to: at(day, b.to),
    title: s(b.title),
    kind: s(b.kind),
    state: (s(b.state) || 'confirmed') as Booking['state'],
    ...(b.type === 'class' || b.kind === 'class' ? { type: 'class' } : {}),
  } as T & { type?: string };
}

// --- the places tab ---

export interface PlaceForm {
  name: string;
  kind: PlaceKind;
  building: string;
  capacity: string;
  features: string;
  notes: string;
  approver: string;
  inChargeMember: string;
  lab: string;
  aliases: string;
  opens: string;
  closes: string;
  bookable: string[];
  closed: boolean;
}

/** The place fields to send, or the catalogue key of the first field that is not right. */
export function placeBody(f: PlaceForm): { body: Record<string, unknown> } | { key: string } {
  const name = f.name.trim();
  if (name.length < 2 || name.length > 120) return { key: 'rms.p.nameNeeded' };
  const cap = f.capacity.trim();
  if (cap && !/^\d{1,4}$/.test(cap)) return { key: 'rms.x.place-fields' };
  if (f.notes.length > 600 || f.bookable.length === 0) return { key: 'rms.x.place-fields' };
  const a = minutes(f.opens);
  const z = minutes(f.closes);
  if (a === null || z === null || z <= a) return { key: 'rms.b.endAfter' };
  return {
    body: {
      name,
      kind: f.kind,
      building: f.building.trim(),
      capacity: cap ? Number(cap) : null,
      features: listField(f.features),
      notes: f.notes.trim(),
      ...(f.approver ? { approver: f.approver } : {}),
      inChargeMember: f.inChargeMember || null,
      lab: f.lab || null,
      aliases: listField(f.aliases, 8),
      hours: `${f.opens}-${f.closes}`,
      bookable: f.bookable,
      state: f.closed ? 'closed' : 'open',
    },
  };
}

/** How the timetable's venues fall on the places: the rows of known venues, in how many places, and the unknown. */
export function venueSummary(rows: TimetableRow[], places: Pick<Place, 'slug' | 'name' | 'aliases'>[]): { rows: TimetableRow[]; places: number; unknown: { venue: string; n: number }[] } {
  const known: TimetableRow[] = [];
  const used = new Set<string>();
  const unknown = new Map<string, number>();
  for (const r of rows) {
    const p = venuePlace(r.venue, places);
    if (p) {
      known.push(r);
      used.add(p);
    } else unknown.set(r.venue, (unknown.get(r.venue) ?? 0) + 1);
  }
  return { rows: known, places: used.size, unknown: [...unknown].map(([venue, n]) => ({ venue, n })).sort((x, y) => y.n - x.n || x.venue.localeCompare(y.venue)) };
}
