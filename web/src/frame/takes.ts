// A brief's takes and notes, whether a coming crit asks the student to choose takes, and short date lines. Plain
// functions: the brief page and the shell keep the state.

export interface DayText {
  y: number;
  m: number;
  d: number;
  minutes: number | null;
}

/** A take: its key and time in milliseconds; callers keep their own further members. */
export interface Take {
  key: string;
  at: number;
}

export type NumberedTake = Take & { n: number };

/** A note: its time, its words and the take key it names, if any; callers keep their own further members. */
export interface Note {
  at: number;
  text: string;
  take?: string | undefined;
}

const DAY_TEXT = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{1,2}):(\d{2}))?/;

export function parseDayText(text: string): DayText | null {
  const m = DAY_TEXT.exec(text);
  if (!m) return null;
  return { y: Number(m[1]), m: Number(m[2]), d: Number(m[3]), minutes: m[4] === undefined ? null : Number(m[4]) * 60 + Number(m[5]) };
}

/** Calendar days from now's local date to the text's date; negative in the past. */
export function daysUntil(text: string, now: Date): number | null {
  const p = parseDayText(text);
  if (!p) return null;
  const there = Date.UTC(p.y, p.m - 1, p.d);
  const here = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
  return Math.round((there - here) / 86_400_000);
}

export function critTakeMode(due: string, now: Date, takes: number): 'choose' | 'session' {
  if (takes <= 0) return 'session';
  const days = daysUntil(due, now);
  if (days === null || days < 0 || days > 7) return 'session';
  const minutes = parseDayText(due)!.minutes;
  if (days === 0 && minutes !== null && now.getHours() * 60 + now.getMinutes() > minutes) return 'session';
  return 'choose';
}

export function numberTakes<T extends Take>(takes: readonly T[]): (T & { n: number })[] {
  return [...takes].sort((a, b) => a.at - b.at || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)).map((t, i) => ({ ...t, n: i + 1 }));
}

// "take" where a word begins (any case), or the same word in Hindi, Tamil or Telugu, then an optional "#".
const TAKE_WORD = /(?:(?<![\p{L}\p{N}\p{M}])take|टेक|டேக்|టేక్)\s*#?\s*(\d{1,3})(?!\d)/iu;

export function takeNumberInText(text: string): number | null {
  const m = TAKE_WORD.exec(text);
  return m ? Number(m[1]) : null;
}

export function groupNotesByTake<N extends Note>(notes: readonly N[], takes: readonly NumberedTake[]): { on: Map<string, N[]>; general: N[] } {
  const on = new Map<string, N[]>();
  const general: N[] = [];
  const keys = new Set(takes.map((t) => t.key));
  for (const note of [...notes].sort((a, b) => a.at - b.at)) {
    let key: string | undefined = note.take !== undefined && keys.has(note.take) ? note.take : undefined;
    if (key === undefined) {
      const n = takeNumberInText(note.text);
      key = n === null ? undefined : takes.find((t) => t.n === n)?.key;
    }
    if (key === undefined) general.push(note);
    else on.set(key, [...(on.get(key) ?? []), note]);
  }
  return { on, general };
}

export function pickTake(keys: readonly string[], preferred?: string | null, fallback?: string | null): string | null {
  if (preferred != null && keys.includes(preferred)) return preferred;
  if (fallback != null && keys.includes(fallback)) return fallback;
  return keys.length ? keys[keys.length - 1]! : null;
}

const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** A short date: weekday, day and month, and the year only when it is not this year's. */
export function dateLine(date: Date, now: Date, locale?: string): string {
  const otherYear = date.getFullYear() !== now.getFullYear();
  if (locale) return date.toLocaleDateString(locale, { weekday: 'short', day: 'numeric', month: 'short', ...(otherYear ? { year: 'numeric' } : {}) });
  const line = `${WEEKDAYS[date.getDay()]} ${date.getDate()} ${MONTHS[date.getMonth()]}`;
  return otherYear ? `${line} ${date.getFullYear()}` : line;
}

export function timeOfDay(minutes: number): string {
  const h = Math.floor(minutes / 60) % 24;
  const m = minutes % 60;
  return `${h % 12 === 0 ? 12 : h % 12}:${String(m).padStart(2, '0')} ${h < 12 ? 'am' : 'pm'}`;
}

export function whenLine(text: string, now: Date, locale?: string): string | null {
  const p = parseDayText(text);
  if (!p) return null;
  const line = dateLine(new Date(p.y, p.m - 1, p.d), now, locale);
  return p.minutes === null ? line : `${line}, ${timeOfDay(p.minutes)}`;
}

export interface OpenItem {
  slug?: string | null;
  thing?: string | number | null;
  brief?: string | number | null;
}

/** The brief an open item belongs to; none for a course the person teaches. */
export function briefOf(item: OpenItem, teaching: (slug: string) => boolean, isBrief: (slug: string, thing: string | number) => boolean): string | number | null {
  if (!item.slug || item.thing === undefined || item.thing === null || item.thing === '' || teaching(item.slug)) return null;
  if (item.brief !== undefined && item.brief !== null && item.brief !== '') return item.brief;
  return isBrief(item.slug, item.thing) ? item.thing : null;
}
