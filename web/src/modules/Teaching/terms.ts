// Semesters and teaching weeks, worked out in the page from the server's terms or the built-in calendar, and where
// each taught course belongs (its set semester, or the one holding most of its key dates).
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { dayKey } from '../../frame/day';

export interface Term {
  key: string;
  name: string;
  start: string;
  end: string;
  source?: 'estimate';
}

export interface ServerWeek {
  name: string;
  week: number;
  of: number;
}

export interface TermCourse {
  slug: string;
  title?: string;
  status?: string;
  seed?: boolean;
  teaching?: boolean;
  term?: { key?: unknown } | null;
  termFrom?: string;
  progFrom?: string;
  programme?: { key?: unknown } | null;
  students?: number;
  [field: string]: unknown;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const DAY_MS = 86_400_000;

export const BUILT_IN_TERMS: readonly Term[] = [
  { key: 'autumn-2026', name: 'Autumn 2026', start: '2026-07-27', end: '2026-11-06' },
  { key: 'spring-2027', name: 'Spring 2027', start: '2027-01-04', end: '2027-04-16' },
  { key: 'summer-2027', name: 'Summer 2027', start: '2027-05-21', end: '2027-07-13' },
];

const SEASONS = [
  { season: 'spring', name: 'Spring', start: '01-04', end: '04-16' },
  { season: 'summer', name: 'Summer', start: '05-21', end: '07-13' },
  { season: 'autumn', name: 'Autumn', start: '07-27', end: '11-06' },
] as const;

export const PROGRAMMES = ['bdes', 'mdes', 'mdes-research', 'dual', 'phd', 'minor', 'elective'] as const;

/** Whole days between two YYYY-MM-DD dates, counted on the calendar (no clock changes). */
export function dayNumber(date: string): number {
  const [y, m, d] = date.split('-').map(Number);
  return Math.round(Date.UTC(y!, m! - 1, d!) / DAY_MS);
}

export function shiftDate(date: string, days: number): string {
  return new Date((dayNumber(date) + days) * DAY_MS).toISOString().slice(0, 10);
}

// --- the server's terms, kept from the course list until sign-out ---

let serverTerms: Term[] | null = null;

/** The terms of a course-list answer that pass; null when none does (the built-in list is used then). */
export function readServerTerms(value: unknown): Term[] | null {
  if (!Array.isArray(value)) return null;
  const ok = value.filter(
    (t): t is Term =>
      !!t && typeof t === 'object' && typeof t.key === 'string' && typeof t.name === 'string' && typeof t.start === 'string' && DATE.test(t.start) && typeof t.end === 'string' && DATE.test(t.end),
  );
  return ok.length ? ok.map((t) => ({ key: t.key, name: t.name, start: t.start, end: t.end, ...(t.source === 'estimate' ? { source: 'estimate' as const } : {}) })) : null;
}

export function setServerTerms(value: unknown): void {
  serverTerms = readServerTerms(value);
}

export function forgetTerms(): void {
  serverTerms = null;
  courseTermCache.clear();
}

/** The terms for today: the known ones completed with estimates three years back and two ahead, by start. */
export function termList(today: string, known: readonly Term[] = serverTerms ?? BUILT_IN_TERMS): Term[] {
  const list = [...known];
  const keys = new Set(list.map((t) => t.key));
  const year = Number(today.slice(0, 4));
  for (let y = year - 3; y <= year + 2; y++) {
    for (const s of SEASONS) {
      const key = `${s.season}-${y}`;
      if (keys.has(key)) continue;
      keys.add(key);
      list.push({ key, name: `${s.name} ${y}`, start: `${y}-${s.start}`, end: `${y}-${s.end}`, source: 'estimate' });
    }
  }
  return list.sort((a, b) => (a.start < b.start ? -1 : a.start > b.start ? 1 : 0));
}

/** The term a date belongs to; a term begins for the app two weeks before its first day. */
export function termOf(date: string, terms: readonly Term[]): Term | null {
  const day = dayNumber(date);
  let found = -1;
  terms.forEach((t, i) => {
    if (dayNumber(t.start) - 14 <= day) found = i;
  });
  if (found < 0) return null;
  const t = terms[found]!;
  if (found === terms.length - 1 && day - dayNumber(t.end) > 120) return null;
  return t;
}

export interface TermsNow {
  current: Term | null;
  next: Term | null;
  /** The next term's courses are shown as getting ready (8 weeks before its start). */
  nextOpen: boolean;
  /** Whole weeks, rounded up, until the next term begins. */
  weeksToNext: number | null;
}

export function termsNow(today: string, terms: readonly Term[]): TermsNow {
  const current = termOf(today, terms);
  const at = current ? terms.indexOf(current) : -1;
  const next = current ? (terms[at + 1] ?? null) : (terms.find((t) => t.start > today) ?? null);
  const days = next ? dayNumber(next.start) - dayNumber(today) : null;
  return { current, next, nextOpen: days !== null && days <= 56, weeksToNext: days === null ? null : Math.max(0, Math.ceil(days / 7)) };
}

/** The teaching week of a date in a term, from its start to three days after its end; null outside. */
export function weekOf(date: string, term: Pick<Term, 'start' | 'end'>): number | null {
  const day = dayNumber(date);
  const start = dayNumber(term.start);
  if (day < start || day > dayNumber(term.end) + 3) return null;
  return Math.floor((day - start) / 7) + 1;
}

export const weeksIn = (term: Pick<Term, 'start' | 'end'>): number => weekOf(term.end, term) ?? 0;

/** The week to show for a week the server reports: held to the term's length when the term is known by name. */
export function shownWeek(server: ServerWeek, today: string, terms: readonly Term[]): { week: number; of: number } {
  const term = terms.find((t) => t.name === server.name);
  if (!term) return { week: server.week, of: server.of };
  const of = weeksIn(term);
  const computed = weekOf(today, term);
  return { week: Math.min(computed ?? server.week, of), of };
}

// --- the term of a course ---

const courseTermCache = new Map<string, string | null>();

/** The term holding most of the dates (earlier terms win ties); null when none falls in a term. */
export function termOfDates(dates: readonly string[], terms: readonly Term[]): Term | null {
  const counts = new Map<Term, number>();
  for (const d of dates) {
    if (!DATE.test(d.slice(0, 10))) continue;
    const t = termOf(d.slice(0, 10), terms);
    if (t) counts.set(t, (counts.get(t) ?? 0) + 1);
  }
  let best: Term | null = null;
  for (const t of terms) if ((counts.get(t) ?? 0) > (best ? counts.get(best)! : 0)) best = t;
  return best;
}

/** A course's own term key: the key, null when set to none, undefined when the server gives nothing. */
export function ownTermKey(course: TermCourse): string | null | undefined {
  if (course.term === null) return null;
  const key = course.term?.key;
  return typeof key === 'string' ? key : undefined;
}

/** The term key of a course as far as is known without fetching. */
export function courseTermKey(course: TermCourse): string | null {
  const own = ownTermKey(course);
  if (own !== undefined) return own;
  if (course.seed) return null;
  return courseTermCache.get(course.slug) ?? null;
}

/** Fetches the key dates of courses without a set term, 16 at a time, and keeps the term they point to. */
export async function placeByDates(courses: readonly TermCourse[], today: string, read: (path: string) => Promise<unknown> = (p) => api(p)): Promise<void> {
  const terms = termList(today);
  const todo = courses.filter((c) => ownTermKey(c) === undefined && !c.seed && !courseTermCache.has(c.slug));
  for (let i = 0; i < todo.length; i += 16) {
    await Promise.all(
      todo.slice(i, i + 16).map(async (c) => {
        try {
          const reply = (await read(`/v1/courses/${encodeURIComponent(c.slug)}/dates`)) as { dates?: { date?: unknown }[] } | null;
          const dates = (Array.isArray(reply?.dates) ? reply.dates : []).map((d) => d?.date).filter((d): d is string => typeof d === 'string');
          courseTermCache.set(c.slug, termOfDates(dates, terms)?.key ?? null);
        } catch {
          courseTermCache.set(c.slug, null);
        }
      }),
    );
  }
}

export type Group = 'now' | 'next' | 'unset' | 'archive';

/** The view a course's term puts it in. */
export function groupOf(key: string | null, today: string, terms: readonly Term[]): Group {
  if (key === null) return 'unset';
  const now = termsNow(today, terms);
  if (now.current?.key === key) return 'now';
  const term = terms.find((t) => t.key === key) ?? termFromKey(key);
  if (term && term.start > today) return 'next';
  if (!now.current && term && term.end >= today) return 'now';
  return 'archive';
}

/** A term named only by its key: season dates from the estimate table. */
function termFromKey(key: string): Term | null {
  const m = /^(spring|summer|autumn)-(\d{4})$/.exec(key);
  if (!m) return null;
  const s = SEASONS.find((x) => x.season === m[1])!;
  return { key, name: `${s.name} ${m[2]}`, start: `${m[2]}-${s.start}`, end: `${m[2]}-${s.end}`, source: 'estimate' };
}

/** Display of a term key: the known term's name, else its season with a capital and the year. */
export function termName(key: string | null, terms: readonly Term[]): string {
  if (key === null) return translate('terms.none');
  const known = terms.find((t) => t.key === key);
  if (known) return known.name;
  const m = /^([a-z]+)-(\d{4})$/.exec(key);
  return m ? `${m[1]![0]!.toUpperCase()}${m[1]!.slice(1)} ${m[2]}` : key;
}

/** A course's title, or its slug when it has none. */
export const courseTitle = (c: TermCourse): string => (typeof c.title === 'string' && c.title ? c.title : c.slug);

export function programmeKey(course: TermCourse): string | null {
  const key = course.programme?.key;
  return typeof key === 'string' && key ? key : null;
}

export function programmeName(key: string | null): string {
  if (key === null) return translate('terms.noProg');
  return (PROGRAMMES as readonly string[]).includes(key) ? translate(`terms.p.${key}`) : key;
}

/** The programmes of the courses with their counts: the known order first, unknown keys after, alphabetically. */
export function programmeList(courses: readonly TermCourse[]): { key: string; n: number }[] {
  const counts = new Map<string, number>();
  for (const c of courses) {
    const k = programmeKey(c);
    if (k) counts.set(k, (counts.get(k) ?? 0) + 1);
  }
  const rank = (k: string) => {
    const i = (PROGRAMMES as readonly string[]).indexOf(k);
    return i < 0 ? PROGRAMMES.length : i;
  };
  return [...counts].sort(([a], [b]) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0)).map(([key, n]) => ({ key, n }));
}

/** Semester choices of the setting page: terms starting from two years back to one ahead, plus the course's own. */
export function termChoices(today: string, terms: readonly Term[], own: string | null): Term[] {
  const from = shiftDate(today, -730);
  const to = shiftDate(today, 365);
  const out = terms.filter((t) => t.start >= from && t.start <= to);
  if (own && !out.some((t) => t.key === own)) out.push(terms.find((t) => t.key === own) ?? termFromKey(own) ?? { key: own, name: own, start: '', end: '' });
  return out;
}

/** Saves a course's semester and programme (null for automatic); answers an error text, or null when kept. */
export async function saveCourseTerm(slug: string, term: string | null, programme: string | null): Promise<string | null> {
  try {
    await api(`/v1/courses/${encodeURIComponent(slug)}/term`, { method: 'POST', body: { term, programme } });
    return null;
  } catch (e) {
    // A server without the term's route (or without the course) cannot keep it.
    return errorText(e, { codes: { 'no-route': 'terms.cantKeep', '404': 'terms.cantKeep' } });
  }
}

export const todayKey = (now: Date = new Date()): string => dayKey(now);

/** The hint under a select of the setting page: the current value and where it came from. */
export function fromHint(value: string, from: string | undefined): string {
  const source = from && ['set', 'dates', 'papers', 'ended', 'catalogue', 'app'].includes(from) ? `terms.from.${from}` : 'terms.from.none';
  return translate('terms.hint', { value, from: translate(source) });
}

/** The semester select's options: automatic first, then the choices (estimated ones marked). */
export function termOptions(today: string, terms: readonly Term[], own: string | null): { value: string; label: string }[] {
  return [
    { value: '', label: translate('terms.autoOpt') },
    ...termChoices(today, terms, own).map((t) => ({ value: t.key, label: t.source === 'estimate' ? `${t.name} (${translate('terms.estimate')})` : t.name })),
  ];
}

export function programmeOptions(): { value: string; label: string }[] {
  return [{ value: '', label: translate('terms.autoOpt') }, ...PROGRAMMES.map((p) => ({ value: p, label: programmeName(p) }))];
}
