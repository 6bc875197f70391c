// The inbox's rules: items as the server sends them, what counts as a to-do, course keys, kind labels, avatars, the
// filter chips and search, day groups, the time shown, local seen marks and the list keys.
import { currentLocale, translate } from '../../i18n/lang';
import { translateEventText, translateTitle, translateWord } from '../../frame/wire/translate';

export interface InboxThingRef {
  id: number | string;
  kind: string;
  kindName: string;
  title: string;
}

export interface InboxItem {
  id: string;
  verb: string;
  text: string;
  by: string;
  ts: number | null;
  at: string;
  seen: boolean;
  mine: boolean;
  course: string;
  courseTitle: string;
  label: string;
  url: string;
  thing: InboxThingRef | null;
  ai: boolean;
}

export interface Inbox {
  items: InboxItem[];
  unseen: number;
  guestCourses: { slug: string; title: string; role: string }[];
  digest: boolean;
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const s = (v: unknown) => (typeof v === 'string' ? v : '');

export function readInbox(answer: unknown): Inbox {
  const a = rec(answer);
  const items = (Array.isArray(a.items) ? a.items : []).map(rec).map((r): InboxItem => {
    const t = r.thing ? rec(r.thing) : null;
    return {
      id: typeof r.id === 'number' ? String(r.id) : s(r.id),
      verb: s(r.verb),
      text: s(r.text),
      by: s(r.by),
      ts: typeof r.ts === 'number' && Number.isFinite(r.ts) ? r.ts : null,
      at: s(r.at),
      seen: r.seen === true,
      mine: r.mine === true,
      course: s(r.course),
      courseTitle: s(r.courseTitle),
      label: s(r.label),
      url: s(r.url),
      thing: t && (typeof t.id === 'number' || typeof t.id === 'string') ? { id: t.id, kind: s(t.kind), kindName: s(t.kindName), title: s(t.title) } : null,
      ai: r.ai === true,
    };
  });
  return {
    items,
    unseen: typeof a.unseen === 'number' ? a.unseen : 0,
    guestCourses: (Array.isArray(a.guestCourses) ? a.guestCourses : []).map(rec).map((c) => ({ slug: s(c.slug), title: s(c.title), role: s(c.role) })),
    digest: a.digest === true,
  };
}

const TODO_VERBS = new Set(['handed-in', 'asked', 'ready', 'group-invite']);
export function isTodo(i: InboxItem): boolean {
  if (i.mine) return false;
  return TODO_VERBS.has(i.verb) || (i.verb === 'published' && (i.thing?.kind === 'brief' || i.thing?.kind === 'jury'));
}

const opensApp = (url: string) => url === '/app' || url.startsWith('/app/');
const labelled = (i: InboxItem) => !i.course && !!i.label && (opensApp(i.url) || i.verb.startsWith('tt-') || i.verb.startsWith('mt-'));

export function courseKey(i: InboxItem): string {
  if (i.course) return i.course;
  return labelled(i) ? `@${i.label}` : '';
}

export function courseTitleOf(i: InboxItem): string {
  if (i.courseTitle) return i.courseTitle;
  return labelled(i) ? translateWord(i.label) : translate('wire.community');
}

const VERB_LABELS = new Set(['forum-reply', 'forum-topic', 'message', 'mention', 'group-invite', 'enrolled', 'term-ended', 'term-reopened']);
export function kindLabel(i: InboxItem): string {
  if (i.thing?.kindName) return i.thing.kindName;
  if (VERB_LABELS.has(i.verb)) return translate(`wire.verb.${i.verb}`);
  return translateWord(i.label);
}

export const subjectOf = (i: InboxItem): string => (i.thing?.title ? translateTitle(i.thing.title) : translateEventText(i.text, i.verb));
export const authorOf = (i: InboxItem): string => i.by || translate('mail.platform');

export function avatar(author: string): { letters: string; color: string } {
  const letters = author
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => String.fromCodePoint(w.codePointAt(0)!).toUpperCase())
    .join('');
  let h = 0;
  for (const ch of author) h = (h * 31 + ch.codePointAt(0)!) % 360;
  return { letters, color: `hsl(${h} 40% 36%)` };
}

export const isProof = (i: InboxItem): boolean => /^proof-(a1|cert|result|technical)$/.test(i.verb) && !!i.course;

export type Filter = { kind: 'all' } | { kind: 'unseen' } | { kind: 'todo' } | { kind: 'course'; key: string };

/** The chips offered: All, Unseen, To do when a to-do exists, and one per course key when there are several. */
export function filterChips(items: InboxItem[]): Filter[] {
  const chips: Filter[] = [{ kind: 'all' }, { kind: 'unseen' }];
  if (items.some(isTodo)) chips.push({ kind: 'todo' });
  const keys = [...new Set(items.map(courseKey))];
  if (keys.length > 1) for (const key of keys) chips.push({ kind: 'course', key });
  return chips;
}

/** A precomputed lower-case search text per item, so a keystroke only scans strings. */
export function searchText(i: InboxItem): string {
  return [i.text, authorOf(i), i.thing?.title ?? '', courseTitleOf(i), kindLabel(i)].join('\n').toLowerCase();
}

export function shownItems(items: InboxItem[], filter: Filter, query: string, texts?: Map<InboxItem, string>): InboxItem[] {
  const q = query.trim().toLowerCase();
  return items.filter((i) => {
    if (filter.kind === 'unseen' && i.seen) return false;
    if (filter.kind === 'todo' && !isTodo(i)) return false;
    if (filter.kind === 'course' && courseKey(i) !== filter.key) return false;
    return !q || (texts?.get(i) ?? searchText(i)).includes(q);
  });
}

export type DayGroup = 'today' | 'yesterday' | 'week' | 'earlier';
export const DAY_GROUPS: DayGroup[] = ['today', 'yesterday', 'week', 'earlier'];
const DAY_MS = 86_400_000;

export function dayGroup(ts: number | null, now: Date): DayGroup {
  if (ts === null) return 'earlier';
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const t = ts * 1000;
  if (t >= midnight) return 'today';
  if (t >= midnight - DAY_MS) return 'yesterday';
  if (t >= midnight - 6 * DAY_MS) return 'week';
  return 'earlier';
}

/** Items in day groups, keeping the server's order within each. */
export function groupByDay(items: InboxItem[], now: Date): { group: DayGroup; items: InboxItem[] }[] {
  const out = new Map<DayGroup, InboxItem[]>(DAY_GROUPS.map((g) => [g, []]));
  for (const i of items) out.get(dayGroup(i.ts, now))!.push(i);
  return DAY_GROUPS.map((group) => ({ group, items: out.get(group)! })).filter((g) => g.items.length > 0);
}

// Formatters are made once per locale and style: making one per row is what a long inbox would wait on.
const formatters = new Map<string, Intl.DateTimeFormat>();
function formatter(locale: string, style: 'time' | 'weekday' | 'day'): Intl.DateTimeFormat {
  const key = `${locale}|${style}`;
  let f = formatters.get(key);
  if (!f) {
    const options: Intl.DateTimeFormatOptions =
      style === 'time' ? { hour: '2-digit', minute: '2-digit' } : style === 'weekday' ? { weekday: 'short' } : { day: 'numeric', month: 'short' };
    f = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, f);
  }
  return f;
}

export function timeShown(i: InboxItem, now: Date, locale: string = currentLocale()): string {
  if (i.ts === null) return i.at;
  const g = dayGroup(i.ts, now);
  return formatter(locale, g === 'today' || g === 'yesterday' ? 'time' : g === 'week' ? 'weekday' : 'day').format(i.ts * 1000);
}

const sameThing = (a: InboxItem, b: InboxItem) => !!a.thing && !!b.thing && String(a.thing.id) === String(b.thing.id) && a.course === b.course;

/**
 * Opening an item: it and every item of the same thing become seen locally. Answers the new inbox and, for an
 * unseen item without a thing, the id to mark on the server (a thing's page marks its own thing).
 */
export function openLocally(inbox: Inbox, item: InboxItem): { inbox: Inbox; post: string | null } {
  if (item.seen) return { inbox, post: null };
  const items = inbox.items.map((i) => (i.id === item.id || sameThing(i, item) ? { ...i, seen: true } : i));
  return { inbox: { ...inbox, items, unseen: recount(inbox, items) }, post: item.thing ? null : item.id };
}

/** Sets the seen mark of the given items (after the server took it); the count moves by what changed. */
export function markLocally(inbox: Inbox, ids: Set<string>, seen: boolean): Inbox {
  const items = inbox.items.map((i) => (ids.has(i.id) ? { ...i, seen } : i));
  return { ...inbox, items, unseen: recount(inbox, items) };
}

function recount(before: Inbox, after: InboxItem[]): number {
  const unseen = (l: InboxItem[]) => l.filter((i) => !i.seen).length;
  return Math.max(0, before.unseen + unseen(after) - unseen(before.items));
}

/** The ids a seen change of an item covers: every item of its thing, or the item alone. */
export const idsOf = (inbox: Inbox, item: InboxItem): Set<string> => new Set(inbox.items.filter((i) => i.id === item.id || sameThing(i, item)).map((i) => i.id));

/** The selection after a list key: J/Down the next, K/Up the previous, stopping at the ends; null for other keys. */
export function stepSelection(shown: InboxItem[], selected: string | null, key: string): string | null {
  const at = shown.findIndex((i) => i.id === selected);
  if (key === 'j' || key === 'J' || key === 'ArrowDown') return shown[Math.min(shown.length - 1, at + 1)]?.id ?? null;
  if (key === 'k' || key === 'K' || key === 'ArrowUp') return shown[at < 0 ? 0 : Math.max(0, at - 1)]?.id ?? null;
  return null;
}

export interface InboxCourse {
  slug: string;
  title: string;
  /** "teacher" for a taught course, a guest role, or empty for a course the person learns in. */
  role: string;
  roleName: string;
}

const roleName = (role: string) => (['ta', 'juror', 'alumni', 'lab', 'guest'].includes(role) ? translate(`wire.role.${role}`) : role);

/**
 * The course buttons of the more view (at most 8: courses of the items, then guest courses) and the picker's list of
 * all the person's courses with the guest ones.
 */
export function inboxCourses(items: InboxItem[], guest: Inbox['guestCourses'], mine: unknown): { buttons: InboxCourse[]; all: InboxCourse[] } {
  const all = new Map<string, InboxCourse>();
  for (const c of (Array.isArray(mine) ? mine : []).map(rec)) {
    const slug = s(c.slug);
    if (slug) all.set(slug, { slug, title: s(c.title) || slug, role: c.teaching === true ? 'teacher' : '', roleName: '' });
  }
  for (const g of guest) if (g.slug && !all.has(g.slug)) all.set(g.slug, { slug: g.slug, title: g.title || g.slug, role: g.role, roleName: roleName(g.role) });
  const buttons = new Map<string, InboxCourse>();
  for (const i of items) {
    if (!i.course || buttons.has(i.course)) continue;
    buttons.set(i.course, all.get(i.course) ?? { slug: i.course, title: i.courseTitle || i.course, role: '', roleName: '' });
  }
  for (const g of guest) if (g.slug && !buttons.has(g.slug)) buttons.set(g.slug, all.get(g.slug)!);
  return { buttons: [...buttons.values()].slice(0, 8), all: [...all.values()] };
}

export interface LabJob {
  id: number | string;
  course: string;
  courseTitle: string;
  title: string;
  stateName: string;
  owner: string;
  machine: string;
  material: string;
  quantity: string;
  needed: string;
}

/** The lab's open jobs from GET /v1/wire-lab: a list, or {jobs | items: [...]}; closed and collected jobs are left out. */
export function labJobs(answer: unknown): LabJob[] {
  const a = rec(answer);
  const rows = Array.isArray(answer) ? answer : Array.isArray(a.jobs) ? a.jobs : Array.isArray(a.items) ? a.items : [];
  return rows
    .map(rec)
    .filter((j) => (typeof j.id === 'number' || typeof j.id === 'string') && s(j.course) !== '' && !['closed', 'collected'].includes(s(j.state)))
    .map((j) => {
      const d = rec(j.data);
      const f = (k: string) => s(j[k]) || s(d[k]);
      return { id: j.id as number | string, course: s(j.course), courseTitle: s(j.courseTitle), title: s(j.title), stateName: s(j.stateName) || s(j.state), owner: s(j.owner) || s(j.by), machine: f('machine'), material: f('material'), quantity: f('quantity'), needed: s(j.dueText) || f('due') };
    });
}
