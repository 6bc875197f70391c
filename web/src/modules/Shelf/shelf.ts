// The precedent shelf as data: items and the stored shelf, the reuse class read from a licence text, citation lines,
// and the save that keeps every change on this computer and then in the person's course project.
import { errorKey, type CodeTable } from '../../frame/apiCore';

export type Reuse = 'free' | 'share' | 'nc' | 'nd' | 'unknown';
export type Kind = 'link' | 'image' | 'paper';

export interface ShelfItem {
  url: string;
  kind: Kind;
  title: string;
  author: string;
  site: string;
  year: string;
  licence: string;
  licenceUrl: string;
  reuse: Reuse;
  note: string;
  added: string;
}

export interface StoredShelf {
  items: ShelfItem[];
  pushed: boolean;
}

const KINDS: readonly Kind[] = ['link', 'image', 'paper'];
const REUSES: readonly Reuse[] = ['free', 'share', 'nc', 'nd', 'unknown'];

// "Word": bounded by the ends of the text or by anything but an ASCII letter or digit.
const word = (w: string) => new RegExp(`(^|[^A-Z0-9])${w}($|[^A-Z0-9])`);
const RULES: [RegExp[], string[], Reuse][] = [
  [[word('ND')], ['NO DERIV', 'NODERIV'], 'nd'],
  [[word('NC')], ['NON COMMERCIAL', 'NONCOMMERCIAL'], 'nc'],
  [[word('SA')], ['SHARE ALIKE', 'SHAREALIKE'], 'share'],
  [[word('PD'), word('MIT'), word('BSD'), /CC BY($|[^A-Z0-9])/], ['CC0', 'PUBLIC DOMAIN', 'ATTRIBUTION', 'APACHE'], 'free'],
];

/** What a licence text allows, by the first rule that matches. */
export function reuseClass(licence: string): Reuse {
  const text = licence.toUpperCase().replace(/[-_]/g, ' ');
  if (!text.trim()) return 'unknown';
  for (const [words, parts, reuse] of RULES) if (words.some((w) => w.test(text)) || parts.some((p) => text.includes(p))) return reuse;
  return 'unknown';
}

export const nowIso = (now: number = Date.now()) => new Date(now).toISOString();

/** An item with nothing known but its address. */
export function blankItem(url: string, now?: number): ShelfItem {
  return { url, kind: 'link', title: '', author: '', site: '', year: '', licence: '', licenceUrl: '', reuse: 'unknown', note: '', added: nowIso(now) };
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

/** The item being edited after a lookup answered. */
export function itemFromMeta(meta: unknown, typed: string, now?: number): ShelfItem {
  const m = meta && typeof meta === 'object' ? (meta as Record<string, unknown>) : {};
  const kind = KINDS.includes(m.kind as Kind) ? (m.kind as Kind) : 'link';
  const item: ShelfItem = {
    ...blankItem(text(m.url) || typed, now),
    kind,
    title: text(m.title),
    author: text(m.author),
    site: text(m.site),
    year: text(m.year),
    licence: text(m.licence),
    licenceUrl: text(m.licenceUrl),
  };
  return { ...item, reuse: reuseClass(item.licence) };
}

/** An item read back from the store, each key in its place. */
function readItem(v: unknown): ShelfItem {
  const r = v && typeof v === 'object' ? (v as Record<string, unknown>) : {};
  return {
    url: text(r.url),
    kind: KINDS.includes(r.kind as Kind) ? (r.kind as Kind) : 'link',
    title: text(r.title),
    author: text(r.author),
    site: text(r.site),
    year: text(r.year),
    licence: text(r.licence),
    licenceUrl: text(r.licenceUrl),
    reuse: REUSES.includes(r.reuse as Reuse) ? (r.reuse as Reuse) : reuseClass(text(r.licence)),
    note: text(r.note),
    added: text(r.added),
  };
}

/** What `shelf_load` answered: null is a room never saved, an empty list that counts as pushed. */
export function readStoredShelf(answer: unknown): StoredShelf {
  if (answer === null || answer === undefined) return { items: [], pushed: true };
  const v: unknown = typeof answer === 'string' ? JSON.parse(answer) : answer;
  const r = v && typeof v === 'object' ? (v as Record<string, unknown>) : {};
  return { items: Array.isArray(r.items) ? r.items.map(readItem) : [], pushed: r.pushed === true };
}

/** The stored text: compact JSON, `items` then `pushed`, each item's keys in the record's order. */
export const storedText = (items: readonly ShelfItem[], pushed: boolean) => JSON.stringify({ items: items.map(readItem), pushed });

/** One citation line of an item. */
export function citationLine(item: unknown, words: { licence: string; unknown: string }): string {
  const i = readItem(item);
  let line = '';
  if (i.author) line += i.author + (i.year ? ` (${i.year})` : '') + '. ';
  line += i.title || i.url;
  if (i.site) line += `. ${i.site}`;
  return `${line}. ${i.url}. ${words.licence}: ${i.licence || words.unknown}.`;
}

/** The list line under an item's title: author, year and site, then the licence. */
export function detailLine(item: ShelfItem, words: { noAuthor: string; unknown: string }): string {
  const known = [item.author, item.year, item.site].filter(Boolean).join(' · ');
  return `${known || words.noAuthor} · ${item.licence || words.unknown}`;
}

export const BADGE_LOOK: Record<Reuse, 'live' | 'dev' | 'teach'> = { free: 'live', share: 'live', unknown: 'dev', nc: 'teach', nd: 'teach' };

/** A push the server refused because the course's project is not started keeps the list here only. */
export const SHELF_PUSH_ERRORS: CodeTable = { needsProject: 'shelf.local' };

export interface SaveDeps {
  /** The shelf's stored text on this computer (the client's `shelfSave`). */
  shelfSave: (user: string, room: string, shelf: string) => Promise<unknown>;
  /** The course server, through the page's `api()`. */
  api: (path: string, options: { method: 'POST'; body: unknown }) => Promise<unknown>;
  /** The page's tracker of unfinished writes: closing the window waits for what it holds. */
  track<T>(p: Promise<T>): Promise<T>;
  say(message: { key: string; values?: Record<string, unknown>; error: boolean } | { text: string; error: true }): void;
}

const failText = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** Keeps one list on this computer, then sends it to the course project and marks it pushed when that worked. */
export async function saveShelf(deps: SaveDeps, user: string, room: string, items: readonly ShelfItem[]): Promise<void> {
  const local = (pushed: boolean) => deps.track(deps.shelfSave(user, room, storedText(items, pushed)));
  try {
    await local(false);
  } catch (e) {
    deps.say({ text: failText(e), error: true });
  }
  try {
    await deps.api(`/v1/courses/${room}/shelf`, { method: 'POST', body: { items: items.map(readItem) } });
    await local(true);
    deps.say({ key: 'shelf.kept', error: false });
  } catch (e) {
    deps.say({ key: errorKey(e, SHELF_PUSH_ERRORS) ?? 'shelf.later', error: true });
  }
}

/** Runs saves strictly one after another, in the order they were asked for. */
export function saveQueue() {
  let tail: Promise<void> = Promise.resolve();
  return (run: () => Promise<void>): Promise<void> => {
    tail = tail.then(run, run);
    return tail;
  };
}
