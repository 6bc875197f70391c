// The moments pages' model: shown moments, their state, labels, the filters and day groups, and the sets object.
import { translate } from '../../i18n/lang';
import { type ErrorTextOptions } from '../apiCore';

export const NOTES_ROOM = '_notes';
export const WORDS_MAX = 2000;

export interface ShownMoment {
  id: string;
  at: number;
  room: string;
  course: string;
  courseTitle: string;
  origin: string;
  place: { tool?: string; title?: string; url?: string; t?: number | null };
  pins: unknown[];
  words: string;
  kind: string | null;
  kept: { at: number; back: string | null; pack: boolean } | null;
  shared?: { to?: string } | null;
  trashed?: number;
  [field: string]: unknown;
}

export type MomentState = 'noted' | 'kept' | 'marked' | 'caught';

const str = (v: unknown, max: number) => (typeof v === 'string' ? [...v].slice(0, max).join('') : '');

/** A stored moment as the screens show it, or null when it is not a moment or has no room. */
export function readShown(v: unknown): ShownMoment | null {
  if (!v || typeof v !== 'object') return null;
  const o = v as Record<string, unknown>;
  if (typeof o.id !== 'string' || !o.id || typeof o.at !== 'number' || !Number.isFinite(o.at) || typeof o.room !== 'string') return null;
  const place = o.place && typeof o.place === 'object' ? (o.place as Record<string, unknown>) : {};
  const kept = o.kept && typeof o.kept === 'object' ? (o.kept as ShownMoment['kept']) : null;
  const m: ShownMoment = {
    ...o,
    id: o.id,
    at: o.at,
    room: o.room,
    course: str(o.course, 200),
    courseTitle: str(o.courseTitle, 300),
    origin: str(o.origin, 20),
    place: { tool: str(place.tool, 100), title: str(place.title, 300), url: str(place.url, 2000), t: typeof place.t === 'number' ? place.t : null },
    pins: Array.isArray(o.pins) ? o.pins : [],
    words: str(o.words, WORDS_MAX),
    kind: typeof o.kind === 'string' ? o.kind : null,
    kept,
    shared: o.shared && typeof o.shared === 'object' ? (o.shared as { to?: string }) : null,
  };
  if (typeof o.trashed === 'number') m.trashed = o.trashed;
  else delete m.trashed;
  return m;
}

/** Takes the room and reader off a shown moment, giving the record as it is stored. */
export function storedRecord(m: ShownMoment): Record<string, unknown> {
  const { room: _room, trashed: _trashed, ...rest } = m;
  return rest;
}

export function momentState(m: ShownMoment): MomentState {
  if (m.origin === 'note') return 'noted';
  if (m.kept) return 'kept';
  if (m.pins.length || m.words.trim() || m.kind) return 'marked';
  return 'caught';
}

export const STATE_LABEL: Record<MomentState, string> = { noted: 'studio7.f.noted', kept: 'st.f.kept', marked: 'st.f.marked', caught: 'st.f.caught' };

/** "Lecture 3: Joints" becomes "Lecture 3 · Joints". */
export function tidy(title: string): string {
  return title.replace(/^(Lecture\s*\d+)\s*[:\-–]\s*/, '$1 · ');
}

export function firstLine(words: string, max: number): string {
  return [...(words.trim().split('\n')[0] ?? '')].slice(0, max).join('');
}

export function momentLabel(m: ShownMoment): string {
  return firstLine(m.words, 90) || tidy(m.place.title ?? '') || m.courseTitle;
}

export function rowTitle(m: ShownMoment): string {
  return m.origin === 'note' ? momentLabel(m) : tidy(m.place.title ?? '') || m.courseTitle;
}

export function aboutRecord(m: ShownMoment) {
  return { label: momentLabel(m), kind: 'moment', ref: `${m.room}/${m.id}`, slug: m.room === NOTES_ROOM ? undefined : m.room };
}

export type Filter = 'all' | MomentState;

/** The filter choices: Noted only when a note exists. */
export function filterOptions(list: ShownMoment[]): Filter[] {
  const out: Filter[] = ['all', 'caught', 'marked', 'kept'];
  if (list.some((m) => m.origin === 'note')) out.push('noted');
  return out;
}

/** The course choice: offered only with moments from two rooms or more; rooms named by their moments' title. */
export function roomOptions(list: ShownMoment[]): { room: string; label: string }[] {
  const rooms = new Map<string, string>();
  for (const m of list) if (!rooms.has(m.room) || (!rooms.get(m.room) && m.courseTitle)) rooms.set(m.room, m.courseTitle);
  if (rooms.size < 2) return [];
  return [...rooms].map(([room, title]) => ({ room, label: room === NOTES_ROOM ? translate('studio7.notesPill') : title || room }));
}

export function applyFilters(list: ShownMoment[], filter: Filter, room: string | null): ShownMoment[] {
  return list.filter((m) => (filter === 'all' || momentState(m) === filter) && (!room || m.room === room));
}

export type Group = 'today' | 'yesterday' | 'week' | 'earlier';
export const GROUP_LABEL: Record<Group, string> = { today: 'st.g.today', yesterday: 'st.g.yesterday', week: 'st.g.week', earlier: 'st.g.earlier' };

/** Groups by the local day of `at`, keeping the order within each group. */
export function dayGroups(list: ShownMoment[], now: number): { group: Group; moments: ShownMoment[] }[] {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  const m0 = midnight.getTime();
  const of = (at: number): Group => (at >= m0 ? 'today' : at >= m0 - 86_400_000 ? 'yesterday' : at >= m0 - 518_400_000 ? 'week' : 'earlier');
  const groups: { group: Group; moments: ShownMoment[] }[] = [];
  for (const g of ['today', 'yesterday', 'week', 'earlier'] as Group[]) {
    const moments = list.filter((m) => of(m.at) === g);
    if (moments.length) groups.push({ group: g, moments });
  }
  return groups;
}

// --- sets ---

export interface MomentRef {
  room: string;
  id: string;
}
export interface MomentSet {
  id: string;
  name: string;
  items: MomentRef[];
}
export interface MomentSets {
  v: 1;
  sets: MomentSet[];
}

export const NO_SETS: MomentSets = { v: 1, sets: [] };

/** Reads the stored sets; anything but an object with a list of sets leaves the sets as they were. */
export function readSets(text: unknown, before: MomentSets): MomentSets {
  if (typeof text !== 'string') return before;
  try {
    const o = JSON.parse(text) as unknown;
    if (o && typeof o === 'object' && !Array.isArray(o) && Array.isArray((o as { sets?: unknown }).sets)) return { v: 1, sets: (o as MomentSets).sets };
  } catch {
    // not JSON: the sets stay as they were
  }
  return before;
}

export const setsText = (s: MomentSets) => JSON.stringify({ v: 1, sets: s.sets });

export function newSet(name: string, now: number): MomentSet {
  return { id: `s${now.toString(36)}`, name: name.trim(), items: [] };
}

export const inSet = (set: MomentSet, m: MomentRef) => Array.isArray(set.items) && set.items.some((r) => r?.room === m.room && r?.id === m.id);

export function toggleInSet(sets: MomentSets, setId: string, m: MomentRef): MomentSets {
  return {
    v: 1,
    sets: sets.sets.map((s) =>
      s.id !== setId ? s : inSet(s, m) ? { ...s, items: s.items.filter((r) => !(r.room === m.room && r.id === m.id)) } : { ...s, items: [...(s.items ?? []), { room: m.room, id: m.id }] },
    ),
  };
}

/** The shown moments a set names, in the set's order. */
export function setMoments(set: MomentSet, shown: ShownMoment[]): ShownMoment[] {
  const out: ShownMoment[] = [];
  for (const r of Array.isArray(set.items) ? set.items : []) {
    const m = shown.find((x) => x.room === r?.room && x.id === r?.id);
    if (m) out.push(m);
  }
  return out;
}

/** The words added to a moment from the studio bar, under what was there. */
export function addedWords(old: string, added: string): string {
  const before = old.trim();
  const text = before ? `${before}\n${added.trim()}` : added.trim();
  return [...text].slice(0, WORDS_MAX).join('');
}

/** The moments' error line: the failure's text, or the page's own words for a program error. */
export const MOMENTS_ERRORS: ErrorTextOptions = { program: 'fx.cantLoad' };

/** The new-note builder: a words-only moment, its about text as its place title. */
export function newNote(id: string, now: number, words: string, about: string | null, course = '', courseTitle = ''): Record<string, unknown> {
  return {
    v: 1,
    id,
    at: now,
    course,
    courseTitle,
    origin: 'note',
    place: { tool: '', title: about ?? '', url: '', t: null },
    captions: [],
    captionsLang: '',
    pins: [],
    words: [...words].slice(0, WORDS_MAX).join(''),
    kind: null,
    guess: '',
    kept: null,
  };
}
