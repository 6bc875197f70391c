// The Library answer as the screens read it: items, shelves and categories, search, and loading it into the shell.
import { whenListsRead } from '../../frame/courseLists';
import { currentLanguage } from '../../i18n/lang';
import { api, getCachedAnswer, putCachedAnswer, toApiError } from '../../frame/apiCore';
import { studioStore } from '../../frame/kit3';

export interface LibPerm {
  id: string;
  text: string;
}

export interface LibItem {
  id: string;
  name: string;
  about: string;
  glyph: string;
  kind: string;
  shelf: string;
  level: string;
  status: string;
  phase: number | null;
  soon: number | null;
  version: string | null;
  app: string;
  href: string;
  offline: boolean;
  ai: boolean;
  forTeachers: boolean;
  licence: string;
  outside: boolean;
  perms: LibPerm[];
  net: string[];
  privacy: string;
  checked: string[];
  parts: string[];
  review: { by: string; at: string; version: string } | null;
  cert: string;
}

export interface Library {
  items: LibItem[];
  pins: string[];
  pinnable: string[];
  reviewer: boolean;
  permWords: Record<string, string>;
  draft: boolean;
  moments: { id: string; name: string; items: string[] }[];
  shelves: { id: string; name: string }[];
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

const NAMED: Record<string, string> = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: '\u00a0',
  hellip: '…',
  mdash: '—',
  ndash: '–',
  lsquo: '‘',
  rsquo: '’',
  ldquo: '“',
  rdquo: '”',
  middot: '·',
  bull: '•',
  copy: '©',
};

/** The about text for display: its character references decoded, nothing else read as markup. */
export function decodeReferences(s: string): string {
  return s.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, ref: string) => {
    if (ref[0] === '#') {
      const code = ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return NAMED[ref.toLowerCase()] ?? whole;
  });
}

export function readItem(v: unknown): LibItem | null {
  const r = rec(v);
  const id = text(r.id);
  if (!id) return null;
  const review = rec(r.review);
  return {
    id,
    name: text(r.name) || id,
    about: decodeReferences(text(r.about)),
    glyph: text(r.glyph),
    kind: text(r.kind),
    shelf: text(r.shelf),
    level: text(r.level),
    status: text(r.status),
    phase: num(r.phase),
    soon: num(r.soon),
    version: r.package ? text(rec(r.package).version) || null : null,
    app: text(r.app),
    href: text(r.href),
    offline: r.offline === true,
    ai: r.ai === true,
    forTeachers: r.for === 'teacher',
    licence: text(r.licence),
    outside: r.outside === true,
    perms: (Array.isArray(r.perms) ? r.perms : []).map(rec).map((p) => ({ id: text(p.id), text: text(p.text) })).filter((p) => p.id),
    net: texts(r.net),
    privacy: text(r.privacy),
    checked: texts(r.checked),
    parts: texts(r.parts),
    review: r.review ? { by: text(review.by), at: text(review.at), version: text(review.version) } : null,
    cert: text(r.cert),
  };
}

export function readLibrary(v: unknown): Library | null {
  const r = rec(v);
  if (!Array.isArray(r.items)) return null;
  const words = rec(r.permWords);
  return {
    items: r.items.map(readItem).filter((i): i is LibItem => i !== null),
    pins: texts(r.pins),
    pinnable: texts(r.pinnable),
    reviewer: r.reviewer === true,
    permWords: Object.fromEntries(Object.entries(words).filter(([, w]) => typeof w === 'string')) as Record<string, string>,
    draft: r.draft === true,
    moments: (Array.isArray(r.moments) ? r.moments : []).map(rec).map((m) => ({ id: text(m.id), name: text(m.name), items: texts(m.items) })),
    shelves: (Array.isArray(r.shelves) ? r.shelves : []).map(rec).map((s) => ({ id: text(s.id), name: text(s.name) })),
  };
}

/** A Library path with the page's language in its query when that is not English. */
export function withLang(path: string): string {
  const lang = currentLanguage();
  if (lang === 'en') return path;
  return `${path}${path.includes('?') ? '&' : '?'}lang=${encodeURIComponent(lang)}`;
}

/** Items whose name and about text, joined and lowered, hold the trimmed lowered query; null for no search. */
export function searchItems(items: LibItem[], query: string): LibItem[] | null {
  const q = query.trim().toLowerCase();
  if (!q) return null;
  return items.filter((i) => `${i.name} ${i.about}`.toLowerCase().includes(q));
}

export const CATEGORIES = ['draw', 'code', 'research', 'teach', 'more'] as const;
export type Category = (typeof CATEGORIES)[number];
const CATEGORY_OF: Record<string, Category> = {
  design: 'draw',
  sketch: 'draw',
  contrast: 'draw',
  kelmhub: 'code',
  pipelines: 'code',
  ai: 'research',
  persona: 'research',
  timetable: 'teach',
  teams: 'teach',
  jury: 'teach',
};
// The course services lead the Material view's courses and never stand among the tools.
const COURSE_SERVICES = ['lessons', 'swayam'];

/** The Tools view: the tools shelf in its categories, in order, each only when it has items. */
export function toolCategories(items: LibItem[]): { category: Category; items: LibItem[] }[] {
  const tools = items.filter((i) => i.shelf === 'tools' && !COURSE_SERVICES.includes(i.id));
  const of = (i: LibItem): Category => CATEGORY_OF[i.id] ?? (i.forTeachers ? 'teach' : 'more');
  return CATEGORIES.map((category) => ({ category, items: tools.filter((i) => of(i) === category) })).filter((c) => c.items.length > 0);
}

/** The Material view: readings, recipes and courses (the course services first), each only when not empty. */
export function materialSections(items: LibItem[]): { section: 'read' | 'recipes' | 'courses'; items: LibItem[] }[] {
  const services = COURSE_SERVICES.map((id) => items.find((i) => i.id === id)).filter((i): i is LibItem => !!i);
  const sections = [
    { section: 'read' as const, items: items.filter((i) => i.shelf === 'material') },
    { section: 'recipes' as const, items: items.filter((i) => i.shelf === 'recipes') },
    { section: 'courses' as const, items: [...services, ...items.filter((i) => i.shelf === 'courses' && !COURSE_SERVICES.includes(i.id))] },
  ];
  return sections.filter((s) => s.items.length > 0);
}

/** A stable hue for an item's tile, from the text "lib-{id}". */
export function tileHue(id: string): number {
  let h = 0;
  for (const ch of `lib-${id}`) h = (h * 31 + ch.codePointAt(0)!) % 360;
  return h;
}

function environmentOf(): string {
  const s = studioStore.get().state;
  return s && typeof s.environment === 'string' ? s.environment : '';
}

/**
 * Loads the Library into the shell's state: an answer marked off leaves no Library and clears the offline copy;
 * an unreachable server falls back to that copy; any other failure becomes the load error.
 */
export async function loadLibrary(call: typeof api = api): Promise<void> {
  const env = environmentOf();
  studioStore.set({ libErr: '' });
  try {
    const answer = await call<unknown>(withLang('/v1/library'));
    if (rec(answer).off === true) {
      studioStore.set({ lib: null, libOff: true });
      if (env && !studioStore.get().sharedPC) putCachedAnswer(env, 'library', null);
      return;
    }
    studioStore.set({ lib: answer, libOff: false });
    if (env && !studioStore.get().sharedPC) putCachedAnswer(env, 'library', answer);
  } catch (e) {
    const err = toApiError(e);
    const copy = env && err.kind === 'offline' ? getCachedAnswer(env, 'library') : null;
    if (copy) studioStore.set({ lib: copy, libOff: false });
    else studioStore.set({ libErr: String(err) });
  }
}

/** The room's tools followed by the new ones, without duplicates; `added` counts the ids the room did not have. */
export function roomWith(room: string[], add: string[]): { tools: string[]; added: number } {
  const tools = [...new Set([...room, ...add])];
  return { tools, added: tools.length - new Set(room).size };
}

/** How a recipe's part reaches a room: a package is pinned to it, a site is in every room, the rest open from here. */
export function partFate(part: LibItem | undefined): 'pinned' | 'everyRoom' | 'fromLibrary' {
  if (part?.version !== null && part?.version !== undefined) return 'pinned';
  return part?.kind === 'site' ? 'everyRoom' : 'fromLibrary';
}

/** The room's tool ids from the room answer. */
export const roomTools = (answer: unknown): string[] => texts(rec(answer).tools);

/** The courses the person teaches, for the room and recipe dialogs. */
export function taughtCourses(courses: unknown): { slug: string; title: string }[] {
  return (Array.isArray(courses) ? courses : [])
    .map(rec)
    .filter((c) => c.teaching === true && typeof c.slug === 'string' && c.slug !== '')
    .map((c) => ({ slug: c.slug as string, title: text(c.title) || (c.slug as string) }));
}

// After sign-in the Library is read once the person's lists are in (or have waited long enough).
whenListsRead(() => void loadLibrary());

/** Reads the Library again when, signed in throughout, the environment or the View-as role changes. */
export function reloadOnChange(load: () => void = () => void loadLibrary()): () => void {
  const now = () => ({ signedIn: studioStore.get().signedIn, env: environmentOf(), viewAs: studioStore.get().viewAs });
  let was = now();
  return studioStore.subscribe(() => {
    const is = now();
    if (was.signedIn && is.signedIn && was.env !== '' && (is.env !== was.env || is.viewAs !== was.viewAs)) load();
    was = is;
  });
}
reloadOnChange();
