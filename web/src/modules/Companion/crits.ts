// Crits the companion offers: taken from the course key dates, remembered per person so a crit taken off the dates
// still shows (as cancelled) until it is dismissed.
import { addDays } from '../../frame/plan';

export interface CritRef {
  key: string;
  id: string;
  course: string;
  courseTitle: string;
  date: string;
  time: string;
  title: string;
}

export interface CritOffer {
  crit: CritRef;
  ready: boolean;
  after: boolean;
  cancelled?: boolean;
}

const COURSE = /^[a-z0-9-]{1,62}$/;
const ID = /^[a-z0-9]{4,16}$/;
const KEY = /^[a-z0-9](?:[a-z0-9-]{0,60}[a-z0-9])?--[a-z0-9]{4,16}$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const TIME = /^\d{2}:\d{2}$/;
const text = (v: unknown) => (typeof v === 'string' ? v : '');

/** One key-date entry (or a stored crit) as a crit, or null when it is none. */
export function readCrit(v: unknown): CritRef | null {
  if (!v || typeof v !== 'object') return null;
  const o = v as Record<string, unknown>;
  const course = text(o.course);
  const id = text(o.id);
  const date = text(o.date);
  if (!DATE.test(date) || !COURSE.test(course) || !ID.test(id)) return null;
  const key = `${course}--${id}`;
  const title = text(o.title).slice(0, 120);
  if (!KEY.test(key) || !title.trim()) return null;
  const time = TIME.test(text(o.time)) ? text(o.time) : '';
  return { key, id, course, courseTitle: text(o.courseTitle).slice(0, 300), date, time, title };
}

/** The crits among the key dates: kind "crit" and not the person's own. */
export function critsFromDates(entries: readonly unknown[]): CritRef[] {
  const out: CritRef[] = [];
  for (const e of entries) {
    const o = e as Record<string, unknown> | null;
    if (!o || typeof o !== 'object' || o.kind !== 'crit' || o.own === true) continue;
    const c = readCrit(o);
    if (c) out.push(c);
  }
  return out;
}

/** Current crits first, then remembered ones; those within 28 days after their date, by date, the last 40. */
export function mergeRememberedCrits(remembered: readonly CritRef[], current: readonly CritRef[], today: string): CritRef[] {
  const seen = new Map<string, CritRef>();
  for (const c of [...current, ...remembered]) if (!seen.has(c.key)) seen.set(c.key, c);
  return [...seen.values()]
    .filter((c) => addDays(c.date, 28) >= today)
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0))
    .slice(-40);
}

/** Keys of remembered crits that left the key dates: those cancelled before, and, once the dates loaded, the coming week's. */
export function cancelledCrits(
  remembered: readonly CritRef[],
  current: readonly CritRef[],
  today: string,
  loaded: boolean,
  before: readonly string[],
): string[] {
  const now = new Set(current.map((c) => c.key));
  const kept = new Set(remembered.map((c) => c.key));
  const out = before.filter((k) => kept.has(k) && !now.has(k));
  if (loaded) {
    const last = addDays(today, 6);
    for (const c of remembered) if (!now.has(c.key) && c.date >= today && c.date <= last && !out.includes(c.key)) out.push(c.key);
  }
  return out;
}

/** Ready within the week before the crit; after from its start for 28 days. */
export function critTiming(crit: CritRef, today: string, now: string): { ready: boolean; after: boolean } {
  const ready = today <= crit.date && crit.date <= addDays(today, 7);
  const started = today > crit.date || !crit.time || !TIME.test(now) || now >= crit.time;
  const after = today >= crit.date && started && addDays(crit.date, 28) >= today;
  return { ready, after };
}

/** The crit list: coming and recent crits (and those with a page written), then the cancelled ones. */
export function offeredCrits(
  crits: readonly CritRef[],
  pages: readonly { crit: CritRef; hasContent: boolean }[],
  today: string,
  now: string,
  cancelled: readonly string[],
): CritOffer[] {
  const all = new Map<string, CritRef>();
  for (const c of crits) all.set(c.key, c);
  const written = new Set<string>();
  for (const p of pages) {
    if (!p.hasContent) continue;
    written.add(p.crit.key);
    if (!all.has(p.crit.key)) all.set(p.crit.key, p.crit);
  }
  const off = new Set(cancelled);
  const live: CritOffer[] = [];
  for (const crit of all.values()) {
    if (off.has(crit.key)) continue;
    let { ready, after } = critTiming(crit, today, now);
    if (!ready && !after && written.has(crit.key)) {
      ready = crit.date > today;
      after = !ready;
    }
    if (ready || after) live.push({ crit, ready, after });
  }
  const when = (c: CritRef) => `${c.date} ${c.time}`;
  const coming = live.filter((o) => !o.after).sort((a, b) => when(a.crit).localeCompare(when(b.crit)));
  const past = live.filter((o) => o.after).sort((a, b) => b.crit.date.localeCompare(a.crit.date));
  const gone = [...all.values()].filter((c) => off.has(c.key)).map((crit) => ({ crit, ready: false, after: false, cancelled: true }));
  return [...coming, ...past, ...gone];
}

export interface CritMemory {
  list: CritRef[];
  cancelled: string[];
  dismissed: string[];
}

const memoryKey = (env: string, user: string) => `kelm-qovi-crits:${env}:${user}`;
const strings = (v: unknown) => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

/** The remembered crits and the cancelled and dismissed keys of this person here. */
export function readCritMemory(storage: Storage, env: string, user: string): CritMemory {
  const parse = (s: string | null): unknown => {
    try {
      return s === null ? null : JSON.parse(s);
    } catch {
      return null;
    }
  };
  const list = parse(storage.getItem(memoryKey(env, user)));
  const off = parse(storage.getItem(`${memoryKey(env, user)}:off`));
  const offObj = off && typeof off === 'object' && !Array.isArray(off) ? (off as Record<string, unknown>) : {};
  return {
    list: Array.isArray(list) ? list.map(readCrit).filter((c): c is CritRef => c !== null) : [],
    cancelled: strings(offObj.cancelled),
    dismissed: strings(offObj.dismissed),
  };
}

export function writeCritMemory(storage: Storage, env: string, user: string, m: CritMemory): void {
  try {
    storage.setItem(memoryKey(env, user), JSON.stringify(m.list));
    storage.setItem(`${memoryKey(env, user)}:off`, JSON.stringify({ cancelled: m.cancelled, dismissed: m.dismissed }));
  } catch {
    // A full or closed storage only costs the memory of crits that left the key dates.
  }
}

/** One refresh of the memory against the crits now coming. */
export function refreshCritMemory(m: CritMemory, coming: readonly CritRef[], today: string, loaded: boolean): CritMemory {
  const now = new Set(coming.map((c) => c.key));
  const dismissed = m.dismissed.filter((k) => !now.has(k)).slice(-80);
  const gone = new Set(dismissed);
  const list = mergeRememberedCrits(m.list, coming, today).filter((c) => !gone.has(c.key));
  return { list, cancelled: cancelledCrits(list, coming, today, loaded, m.cancelled), dismissed };
}

/** Dismissing a cancelled crit drops it for good. */
export function dismissCrit(m: CritMemory, key: string): CritMemory {
  return {
    list: m.list.filter((c) => c.key !== key),
    cancelled: m.cancelled.filter((k) => k !== key),
    dismissed: [...m.dismissed.filter((k) => k !== key), key],
  };
}
