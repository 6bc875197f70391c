// Message catalogues, the language loader and the translation functions every screen uses.
import { macKeys } from '../platform';
import { EN } from './en';
import { S5_EN } from './s5';
import { JURY_EN } from './jury';
// Decision trail and AI map
import { TRAIL_MAP_EN } from './trailMap';
// Versions screen and Kelmhub project pages
import { VER_EN } from './versions';
import { GH_EN } from './projects';
// Evidence pack and portfolio
import { EVIDENCE_EN } from './evidence';
import { PORTFOLIO_EN } from './portfolio';
// Precedent shelf, exports and lab
import { SHELF_EN } from './shelf';
// Live crit room, class wall and studio walk
import { CRM_EN } from './critRoom';
// Class activities and phone capture
import { ACT_EN } from './activities';
import { PHC_EN } from './phoneCapture';
// Vector mode and the Markup screen
import { VECTOR_EN } from './vector';
import { MARKUP_EN } from './markup';
// Looks and pin-ups
import { LOOKS_EN } from './looks';
// Course site pages, My consents and views not shown
import { SITE_EN } from './sitePages';

export type LanguageId = 'en' | 'hi' | 'ta' | 'te';
export type Values = Record<string, unknown>;

interface Language {
  id: LanguageId;
  native: string;
  english: string;
  offered: boolean;
  locale: string;
}

export const LANGUAGES: readonly Language[] = [
  { id: 'en', native: 'English', english: 'English', offered: true, locale: 'en-IN' },
  { id: 'hi', native: 'हिन्दी', english: 'Hindi', offered: true, locale: 'hi-IN' },
  { id: 'ta', native: 'தமிழ்', english: 'Tamil', offered: false, locale: 'ta-IN' },
  { id: 'te', native: 'తెలుగు', english: 'Telugu', offered: false, locale: 'te-IN' },
];

// English words loaded at start: the frame, Home and every part not given to a screen family below.
export const CATALOGUES: Record<LanguageId, Record<string, string>> = {
  en: { ...EN, ...S5_EN, ...JURY_EN, ...TRAIL_MAP_EN, ...VER_EN, ...GH_EN, ...EVIDENCE_EN, ...PORTFOLIO_EN, ...SHELF_EN, ...CRM_EN, ...ACT_EN, ...PHC_EN, ...VECTOR_EN, ...MARKUP_EN, ...LOOKS_EN, ...SITE_EN },
  hi: {},
  ta: {},
  te: {},
};

type Part = () => Promise<object>;

// English parts that load with their screen family instead of at start, one line each: `name: () => import('./name')`.
// A family's screens wait for its words (web/MODULES.md says which modules load which family); every `*_EN` table
// of a part joins the English catalogue. The other languages keep all their parts in their own loaders.
export const FAMILY_PARTS = {
  // The Office page, its unit places and the screens around the board (timetable, meetings, juries, batches)
  office: {
    tt: () => import('./tt'),
    officeUnits: () => import('./officeUnits'),
    officeMore: () => import('./officeMore'),
    officeBatch: () => import('./officeBatch'),
    meetings: () => import('./meetings'),
    juries: () => import('./juries'),
    officeLists: () => import('./officeLists'),
    officeSetup: () => import('./officeSetup'),
  },
  // Course preparation and the new-course wizard
  coursePrep: {
    coursePrep: () => import('./coursePrep'),
  },
  // Proof-of-making talks, the evidence pack and the wire's Reviews
  proof: {
    proofTalks: () => import('./proofTalks'),
  },
} satisfies Record<string, Record<string, Part>>;

export type WordFamily = keyof typeof FAMILY_PARTS;

const families = new Map<WordFamily, Promise<void>>();
const familiesIn = new Set<WordFamily>();

export function wordsLoaded(family: WordFamily): boolean {
  return familiesIn.has(family);
}

/**
 * Loads a family's English words into the catalogue (once); never rejects. A failed load shows the keys' English
 * fallbacks as keys until a later call loads them.
 */
export function loadWords(family: WordFamily): Promise<void> {
  const under = families.get(family);
  if (under) return under;
  const parts: Part[] = Object.values(FAMILY_PARTS[family]);
  const p = Promise.all(parts.map((part) => part())).then(
    (modules) => {
      for (const m of modules) {
        for (const [name, table] of Object.entries(m)) if (name.endsWith('_EN')) Object.assign(CATALOGUES.en, table);
      }
      familiesIn.add(family);
      notify();
    },
    () => {
      families.delete(family);
    },
  );
  families.set(family, p);
  return p;
}

/** Every family's words (tests, and anything that must see the whole catalogue). */
export function loadAllWords(): Promise<void> {
  return Promise.all((Object.keys(FAMILY_PARTS) as WordFamily[]).map(loadWords)).then(() => undefined);
}

type Tables = [Record<string, string>, Record<string, string>, Record<string, string>];
type Loader = () => Promise<Tables>;

// Each language is three modules loaded together: main, Office, frame; a later one wins on a shared key.
const LOADERS: Record<Exclude<LanguageId, 'en'>, Loader> = {
  hi: () => Promise.all([import('./i18n-hi').then((m) => m.HI), import('./office/hi').then((m) => m.TT_HI), import('./frame/hi').then((m) => m.FR_HI)]),
  ta: () => Promise.all([import('./i18n-ta').then((m) => m.TA), import('./office/ta').then((m) => m.TT_TA), import('./frame/ta').then((m) => m.FR_TA)]),
  te: () => Promise.all([import('./i18n-te').then((m) => m.TE), import('./office/te').then((m) => m.TT_TE), import('./frame/te').then((m) => m.FR_TE)]),
};

let current: LanguageId = 'en';
const subscribers = new Set<() => void>();
const loading = new Map<LanguageId, Promise<void>>();

function notify(): void {
  for (const s of [...subscribers]) {
    try {
      s();
    } catch {
      // one subscriber's failure must not keep the others from redrawing
    }
  }
}

export function isLanguage(v: unknown): v is LanguageId {
  return v === 'en' || v === 'hi' || v === 'ta' || v === 'te';
}

export function currentLanguage(): LanguageId {
  return current;
}

export function onLanguageChange(fn: () => void): () => void {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

/** Test seam: replaces a language's loader (a failing one, or a fixed table). */
export function setLoaderForTest(id: Exclude<LanguageId, 'en'>, loader: Loader): void {
  LOADERS[id] = loader;
}

export function loadLanguage(id: LanguageId): Promise<void> {
  if (id === 'en' || Object.keys(CATALOGUES[id]).length > 0) return Promise.resolve();
  const under = loading.get(id);
  if (under) return under;
  const p = LOADERS[id]()
    .then(([main, office, frame]) => {
      CATALOGUES[id] = { ...main, ...office, ...frame };
      if (current === id) notify();
    })
    .catch(() => {
      // the language shows English until a later load succeeds
    })
    .finally(() => loading.delete(id));
  loading.set(id, p);
  return p;
}

export function setLanguage(id: LanguageId): void {
  const changed = id !== current;
  current = id;
  if (typeof document !== 'undefined') document.documentElement.lang = id;
  void loadLanguage(id);
  if (changed) notify();
}

function fill(text: string, values?: Values): string {
  if (!values) return text;
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (_, name: string) => {
    const v = values[name];
    return v === undefined || v === null ? '' : String(v);
  });
}

export function translate(key: string, values?: Values): string {
  const own = CATALOGUES[current][key];
  let text: string;
  if (own) text = own;
  else if (key in CATALOGUES.en) text = CATALOGUES.en[key]!;
  else text = key;
  return macKeys(fill(text, values));
}

export function translateCount(key: string, count: number, values?: Values): string {
  const single = key + '1';
  const table = CATALOGUES[current];
  if (count === 1 && single in CATALOGUES.en && (single in table || !(key in table))) {
    return translate(single, values);
  }
  return translate(key, values);
}

export interface LanguageOption {
  id: LanguageId;
  name: string;
  english: string;
  keys: string;
}

export function languageOptions(all: boolean): LanguageOption[] {
  return LANGUAGES.filter((l) => all || l.offered).map((l) => {
    const name = l.offered ? l.native : translate('set.lang.preview', { name: l.native });
    return { id: l.id, name, english: l.english, keys: `language languages ${l.english} ${l.native} ${l.id}` };
  });
}

export function browserLanguage(text: string = typeof navigator !== 'undefined' ? navigator.language : ''): LanguageId {
  const t = text.toLowerCase();
  for (const l of LANGUAGES) {
    if (l.id === 'en' || !l.offered) continue;
    if (t === l.id || t.startsWith(l.id + '-') || t.startsWith(l.id + '_')) return l.id;
  }
  return 'en';
}

export function withLanguage(address: string): string {
  if (current === 'en') return address;
  return address + (address.includes('?') ? '&' : '?') + `lang=${current}`;
}

export function currentLocale(): string {
  return LANGUAGES.find((l) => l.id === current)?.locale ?? 'en-IN';
}

export function speechLanguage(): string {
  return current === 'hi' ? 'hi-IN' : current === 'ta' ? 'ta-IN' : 'en';
}

const LATIN_DAY_PERIOD = /(^|[^a-z])(am|pm|a\.m\.|p\.m\.)(?![a-z])/i;

export function timeText(date: Date, language: LanguageId = current): string {
  const p2 = (v: number) => String(v).padStart(2, '0');
  try {
    if (language === 'en') return date.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
    const locale = LANGUAGES.find((l) => l.id === language)?.locale ?? 'en-IN';
    const text = new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: '2-digit', dayPeriod: 'short' }).format(date);
    if (!LATIN_DAY_PERIOD.test(text)) return text;
  } catch {
    // fall through to the 24-hour form
  }
  return `${p2(date.getHours())}:${p2(date.getMinutes())}`;
}

const KINDS = new Set(['notice', 'brief', 'jury', 'labjob', 'approval', 'handin', 'feedback', 'jurynote', 'assessment', 'message']);
const STATES = new Set(['draft', 'open', 'waiting', 'accepted', 'ready', 'closed', 'declined', 'approved', 'returned']);

export function kindWord(kind: string, fallback: string): string {
  return KINDS.has(kind) ? translate(`mac20.k.${kind}`) : fallback;
}
export function stateWord(state: string, fallback: string): string {
  return STATES.has(state) ? translate(`mac20.st.${state}`) : fallback;
}
export function toolName(id: string, fallback: string): string {
  return `tool.${id}` in CATALOGUES.en ? translate(`tool.${id}`) : fallback;
}
export function toolAbout(id: string, fallback: string): string {
  return `tool.${id}.about` in CATALOGUES.en ? translate(`tool.${id}.about`) : fallback;
}
