// The navigation and studio stores that every screen of a page shares, with the history and back-link rules.
import { useSyncExternalStore, useCallback, useRef } from 'react';
import { translate } from '../../i18n/lang';
import { onPersonReset } from './localKeys';
import { sliceCodePoints } from '../../platform/text';

export interface Store<T extends object> {
  get(): T;
  set(change: Partial<T> | ((s: T) => Partial<T>)): void;
  subscribe(listener: () => void): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(change) {
      const part = typeof change === 'function' ? change(state) : change;
      const keys = Object.keys(part) as (keyof T)[];
      if (!keys.some((k) => !Object.is(state[k], part[k]))) return;
      state = { ...state, ...part };
      for (const l of [...listeners]) {
        try {
          l();
        } catch {
          // a failing listener is skipped
        }
      }
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useStore<T extends object, S>(store: Store<T>, selector: (s: T) => S): S {
  const sel = useRef(selector);
  sel.current = selector;
  const get = useCallback(() => sel.current(store.get()), [store]);
  return useSyncExternalStore(store.subscribe, get, get);
}

/** Every kind of view the studio window shows; the App's route table has a row for each. */
export const VIEW_KINDS = [
  'home', 'signin', 'office', 'officeunits', 'you', 'page', 'wire', 'library', 'qovi', 'place', 'album', 'aimap', 'studio', 'course',
  'proof', 'defences', 'newcourse', 'room', 'sealed', 'tool', 'pkg', 'kelmhub', 'calendar', 'plan', 'coursepage', 'portfolio',
] as const;
export type ViewKind = (typeof VIEW_KINDS)[number];

/** The pages of the You menu. */
export type YouPage =
  | 'you' | 'about' | 'accounts' | 'join' | 'heads' | 'signups' | 'computer' | 'consents' | 'display' | 'errors' | 'keys' | 'mydata'
  | 'notices' | 'report' | 'servers' | 'studio';

/** A view as the navigation holds it (history, the last view, recents read it back). */
export interface View {
  kind: string;
  opening?: unknown;
  [field: string]: unknown;
}

// The views whose fields are typed where one is opened: a field their screens do not read is refused.
interface Typed {
  wire: { kind: 'wire'; slug?: string; thing?: number | string; page?: boolean; take?: string; thread?: unknown };
  you: { kind: 'you'; page?: YouPage };
}
type Loose = { [K in Exclude<ViewKind, keyof Typed>]: { kind: K; [field: string]: unknown } };

/** A view to open, by its kind; `opening` is the scroll and state a view is opened again with. */
export type ViewTo = { [K in ViewKind]: (K extends keyof Typed ? Typed[K] : Loose[Exclude<K, keyof Typed>]) & { opening?: unknown } }[ViewKind];

export interface Hist {
  back: View[];
  fwd: View[];
}

function readJson(key: string): unknown {
  try {
    const v = localStorage.getItem(key);
    return v === null ? null : (JSON.parse(v) as unknown);
  } catch {
    return null;
  }
}

function initialOpenCourse(): string | null {
  try {
    return localStorage.getItem('kelm-course') || null;
  } catch {
    return null;
  }
}

function initialPanelPrefs(): { order: string[]; hidden: string[] } {
  const v = readJson('kelm-panel') as { order?: unknown; hidden?: unknown } | null;
  if (v && Array.isArray(v.order) && Array.isArray(v.hidden)) return { order: v.order as string[], hidden: v.hidden as string[] };
  return { order: [], hidden: [] };
}

export interface NavState {
  view: View;
  error: string;
  hist: Hist;
  openCourse: string | null;
  panelPrefs: { order: string[]; hidden: string[] };
  roomState: unknown;
  critOpen: unknown;
  sheet: unknown;
  pkgErr: unknown;
  walkingT: unknown;
  wallingT: unknown;
  playing: unknown;
}

export const navStore = createStore<NavState>({
  view: { kind: 'home' },
  error: '',
  hist: { back: [], fwd: [] },
  openCourse: initialOpenCourse(),
  panelPrefs: initialPanelPrefs(),
  roomState: null,
  critOpen: null,
  sheet: null,
  pkgErr: null,
  walkingT: null,
  wallingT: null,
  playing: null,
});

navStore.subscribe(
  (() => {
    let last = navStore.get().openCourse;
    return () => {
      const now = navStore.get().openCourse;
      if (now === last) return;
      last = now;
      try {
        if (now) localStorage.setItem('kelm-course', now);
        else localStorage.removeItem('kelm-course');
      } catch {
        // storage failures are ignored
      }
    };
  })(),
);

export const navFlags = { skip: false, teachMode: false, officeMode: false, histTo: null as View | null, change: 'same', urlDone: false, replaceNext: false };
export const navHooks = { goHist: (_direction: number): void => {} };

export const useNav = <S>(sel: (s: NavState) => S) => useStore(navStore, sel);
export const setView = (view: View) => navStore.set({ view });
export const setError = (error: string) => navStore.set({ error });
export const navSetter =
  <K extends keyof NavState>(field: K) =>
  (value: NavState[K]) =>
    navStore.set({ [field]: value } as unknown as Partial<NavState>);

export interface StudioState {
  state: Record<string, unknown> | null;
  signedIn: boolean;
  toolsSignedOut: boolean;
  signingOut: boolean;
  myName: string | null;
  myUser: string | null;
  staff: boolean;
  examiner: boolean;
  viewAs: string | null;
  sharedPC: boolean;
  aiStaffOnly: boolean;
  presenceWho: string;
  lang: string;
  sketchOn: boolean;
  courses: unknown[] | null;
  rooms: Record<string, unknown>;
  sideProjects: unknown;
  consent: unknown;
  lib: unknown;
  libErr: string;
  libOff: boolean;
  desk: unknown;
  inbox: unknown;
  deskErr: boolean;
  inboxErr: boolean;
  myThings: unknown;
  nowWatch: unknown;
  nowMake: unknown;
  nowSlot: string;
  nowLesson: unknown;
  nowLoaded: unknown;
  briefNames: Record<string, string>;
  courseNames: Record<string, string>;
}

const PERSON_FIELDS = {
  signedIn: false,
  toolsSignedOut: false,
  signingOut: false,
  myName: null,
  myUser: null,
  staff: false,
  examiner: false,
  viewAs: null,
  aiStaffOnly: false,
  presenceWho: '',
  courses: null,
  rooms: {},
  sideProjects: null,
  consent: null,
  lib: null,
  desk: null,
  inbox: null,
  deskErr: false,
  inboxErr: false,
  myThings: null,
  nowWatch: null,
  nowMake: null,
  nowLesson: null,
  briefNames: {},
  courseNames: {},
} satisfies Partial<StudioState>;

export const studioStore = createStore<StudioState>({
  state: null,
  ...PERSON_FIELDS,
  sharedPC: false,
  lang: 'en',
  sketchOn: true,
  libErr: '',
  libOff: false,
  nowSlot: 'watch',
  nowLoaded: null,
});

/** Fields to set when the core's studio state arrives. */
export function fromStudioState(state: Record<string, unknown>, lang: string): Partial<StudioState> {
  return { state, lang, sketchOn: state.sketchbook !== false, sharedPC: state.shared === true };
}
export const signedOutFields = (): Partial<StudioState> => ({ ...PERSON_FIELDS, rooms: {}, briefNames: {}, courseNames: {} });
export const leftEnvironmentFields = (): Partial<StudioState> => ({ signedIn: false, courses: null });

export const useStudio = <S>(sel: (s: StudioState) => S) => useStore(studioStore, sel);
export const studioSetter =
  <K extends keyof StudioState>(field: K) =>
  (value: StudioState[K]) =>
    studioStore.set({ [field]: value } as unknown as Partial<StudioState>);

export function personKey(): string | null {
  const s = studioStore.get();
  const env = s.state && typeof s.state.environment === 'string' ? s.state.environment : '';
  return s.signedIn && s.myName ? `${env}:${s.myName}` : null;
}

onPersonReset(() => studioStore.set({ aiStaffOnly: false, presenceWho: '' }));

// --- views and history ---

function withoutOpening(v: View): View {
  const { opening: _o, ...rest } = v;
  return rest as View;
}

export function sameView(a: View | null | undefined, b: View | null | undefined): boolean {
  if (!a || !b || a.kind !== b.kind) return false;
  if (a.kind === 'pkg') return a.id === b.id && !!a.trial === !!b.trial;
  return JSON.stringify(withoutOpening(a)) === JSON.stringify(withoutOpening(b));
}

function sortedDeep(v: unknown): unknown {
  if (Array.isArray(v)) return v.map(sortedDeep);
  if (v && typeof v === 'object') {
    const out: Record<string, unknown> = {};
    for (const k of Object.keys(v).sort()) out[k] = sortedDeep((v as Record<string, unknown>)[k]);
    return out;
  }
  return v;
}

export function canonicalView(v: View): string {
  return JSON.stringify(sortedDeep(withoutOpening(v)));
}

export function sameOrEqualView(a: View | null | undefined, b: View | null | undefined): boolean {
  if (!a || !b) return false;
  return canonicalView(a) === canonicalView(b) || sameView(a, b);
}

export function recordMove(hist: Hist, from: View, to: View, skip: boolean): { hist: Hist; skip: boolean; kind: 'same' | 'move' | 'step' } {
  if (JSON.stringify(from) === JSON.stringify(to)) return { hist, skip, kind: 'same' };
  if (from.kind === 'signin' || sameView(from, to)) return { hist, skip, kind: 'same' };
  if (skip) return { hist, skip: false, kind: 'move' };
  return { hist: { back: [...hist.back.slice(-49), withoutOpening(from)], fwd: [] }, skip, kind: 'step' };
}

export function stepHistory(hist: Hist, direction: -1 | 1, current: View, n = 1): { step: View | undefined; hist: Hist } {
  let back = [...hist.back];
  let fwd = [...hist.fwd];
  let cur = current;
  let step: View | undefined;
  for (let i = 0; i < Math.max(1, n); i++) {
    const from = direction < 0 ? back : fwd;
    while (from.length) {
      const last = from[from.length - 1]!;
      if (last.kind === 'signin' || sameView(last, cur)) from.pop();
      else break;
    }
    const next = from.pop();
    if (!next) break;
    (direction < 0 ? fwd : back).push(withoutOpening(cur));
    cur = next;
    step = next;
  }
  if (direction < 0) back = back.slice();
  else fwd = fwd.slice();
  return { step, hist: { back, fwd } };
}

export interface BackOffer {
  label: string;
  to?: View;
  onClick?: () => void;
  before?: () => Promise<boolean>;
}

export interface BackTarget {
  label: string;
  how: 'parent' | 'back';
  room?: boolean;
  up?: string;
}

export function backTarget(hist: Hist, view: View, back: BackOffer | undefined, labelOf: (v: View) => string): BackTarget | undefined {
  const step = stepHistory(hist, -1, view).step;
  if (back && !back.to) return { label: back.label, how: 'parent' };
  if (!back && view.kind === 'room') return undefined;
  if (!step) return back ? { label: back.label, how: 'parent' } : undefined;
  const isRoom = step.kind === 'room';
  if (back) {
    if (sameOrEqualView(step, back.to)) return isRoom ? { label: labelOf(step), how: 'back', room: true } : { label: back.label, how: 'back' };
    if (!isRoom && labelOf(step) === labelOf(view)) return { label: back.label, how: 'parent' };
    return { label: labelOf(step), how: 'back', ...(isRoom ? { room: true } : {}), up: back.label };
  }
  return isRoom ? { label: labelOf(step), how: 'back', room: true } : undefined;
}

// --- titles and scroll positions of views that were left ---

const memory = new Map<string, { title: string; scroll: number }>();
onPersonReset(() => memory.clear());

export function rememberView(view: View, title: string, scroll: number): void {
  const key = canonicalView(view);
  const prev = memory.get(key);
  memory.delete(key);
  memory.set(key, { title: title || prev?.title || '', scroll });
  while (memory.size > 120) {
    const first = memory.keys().next().value;
    if (first === undefined) break;
    memory.delete(first);
  }
}

export function savedScroll(view: View): number {
  return memory.get(canonicalView(view))?.scroll ?? 0;
}

export function rememberedTitle(view: View): string | undefined {
  return memory.get(canonicalView(view))?.title || undefined;
}

const PLACE_KEYS: Record<string, string> = {
  learn: 'pl.learn',
  live: 'pl.live',
  't-live': 'pl.live',
  studio: 'pl.studio',
  make: 'pl.make',
  board: 'nb.title',
  't-today': 'pl.today',
  't-classes': 'pl.classes',
  't-courses': 'pl.courses',
  't-reviews': 'pl.reviews',
};
const YOU_KEYS: Record<string, string> = {
  you: 'you.title',
  display: 'set.s.display',
  studio: 'set.s.studio',
  computer: 'set.s.computer',
  keys: 'keys.title',
  consents: 'cs.mine',
  mydata: 'yp.myData',
  report: 'beta.report',
  about: 'yp.about',
  notices: 'ntc.title',
  errors: 'res.errors',
  accounts: 'ofc.p.accounts',
  join: 'ofc.p.join',
  heads: 'ofc.h.title',
  signups: 'su.title',
  servers: 'srv.title',
};
const OFFICE_KEYS: Record<string, string> = {
  today: 'ofc.p.today',
  agency: 'ag.place',
  batch: 'onav.p.batch',
  timetable: 'tt.p.board',
  calendar: 'tt.p.calendar',
  rooms: 'ofc.p.rooms',
  load: 'onav.p.load',
  people: 'onav.p.people',
  projects: 'ofc.p.projects',
  rules: 'onav.p.rules',
  setup: 'onav.p.setup',
};
const PAGE_KEYS: Record<string, string> = {
  catalog: 'wp1.catTitle',
  shop: 'wp1.courseTitle',
  lesson: 'wp1.lessonTitle',
  invite: 'wp1.invite',
  witness: 'wp1.witnessTitle',
  offer: 'wp1.offerTitle',
  offers: 'wp1.offersTitle',
  bug: 'wp1.bugTitle',
  bugs: 'wp1.bugsTitle',
  report: 'wp1.reportTitle',
  reports: 'wp1.reportsTitle',
  testers: 'wp1.testersTitle',
  verify: 'wp1.verifyTitle',
  folio: 'wp1.folioTitle',
};
const STUDIO_KEYS: Record<string, string> = { moments: 'st.p.moments', sets: 'st.p.sets', trash: 'st.p.trash' };

const str = (v: unknown) => (typeof v === 'string' && v.trim() ? v : undefined);

function courseTitle(slug: unknown): string | undefined {
  if (typeof slug !== 'string') return undefined;
  const s = studioStore.get();
  const room = s.rooms[slug] as { title?: unknown } | undefined;
  const fromCourses = Array.isArray(s.courses)
    ? (s.courses.find((c) => (c as { slug?: unknown }).slug === slug) as { title?: unknown } | undefined)
    : undefined;
  return str(room?.title) ?? str(fromCourses?.title) ?? str(s.courseNames[slug]);
}

function toolTitle(id: unknown): string | undefined {
  const s = studioStore.get().state;
  const envs = Array.isArray(s?.environments) ? (s.environments as Record<string, unknown>[]) : [];
  const env = envs.find((e) => e.id === s?.environment);
  const tools = Array.isArray(env?.tools) ? (env.tools as Record<string, unknown>[]) : [];
  return str(tools.find((t) => t.id === id)?.name);
}

/**
 * A view's own name from what the view or the studio holds (the title it was opened with, a course's or brief's
 * title), never a catalogue text; undefined when none is known.
 */
export function viewName(view: View): string | undefined {
  const own = str(view.title);
  if (own) return own;
  switch (view.kind) {
    case 'room':
    case 'course':
    case 'proof':
      return courseTitle(view.slug);
    case 'album':
      return str(studioStore.get().briefNames[String(view.thing ?? '')]) ?? courseTitle(view.slug);
    case 'place':
      return courseTitle(((view.at ?? {}) as { slug?: unknown }).slug);
    default:
      return undefined;
  }
}

export function viewLabel(view: View): string {
  const t = (k: string | undefined) => translate(k ?? 'side.home');
  const s = studioStore.get();
  switch (view.kind) {
    case 'home':
      return t('side.home');
    case 'signin':
      return t('home.signin');
    case 'place': {
      const at = (view.at ?? {}) as { slug?: unknown; page?: unknown };
      if (at.page === 'notes') return t('tn.title');
      if (at.page === 'timetable') return t('tt.t.mineTitle');
      return courseTitle(at.slug) ?? t(PLACE_KEYS[String(view.id)]);
    }
    case 'you':
      return t(YOU_KEYS[String(view.page)]);
    case 'office':
      return t(OFFICE_KEYS[String(view.place)]);
    case 'page': {
      const p = (view.page ?? {}) as { id?: unknown; slug?: unknown };
      if (p.id === 'shop') return courseTitle(p.slug) ?? t('wp1.courseTitle');
      return t(PAGE_KEYS[String(p.id)]);
    }
    case 'studio':
      return t(STUDIO_KEYS[String(view.page)] ?? 'pl.studio');
    case 'wire':
      return t('wire.inbox');
    case 'defences':
      return t('pot.defences');
    case 'qovi':
      return t('qovi.title');
    case 'aimap':
      return t('map13.title');
    case 'newcourse':
      return t('nc.title');
    case 'library': {
      const lib = s.lib as { items?: { id?: unknown; name?: unknown }[] } | null;
      return str(lib?.items?.find((i) => i.id === view.item)?.name) ?? t('lib.title');
    }
    case 'pkg':
      return str(view.name) ?? t('lib.title');
    case 'tool':
      return toolTitle(view.id) ?? t('pl.libTool');
    case 'room':
    case 'course':
    case 'proof':
      return courseTitle(view.slug) ?? t('wp1.courseTitle');
    case 'album': {
      const thing = String(view.thing ?? '');
      return str(s.briefNames[thing]) ?? courseTitle(view.slug) ?? t('fr.k.brief');
    }
    case 'kelmhub':
      return str((view.project as { name?: unknown } | undefined)?.name) ?? t('kh.projects');
    case 'sealed':
      return str(view.name) ?? t('fr.k.sealed');
    default:
      return t('side.home');
  }
}

export function backLabel(view: View | undefined): string {
  if (!view) return translate('nav.lastPlace');
  if (view.kind !== 'room' && view.kind !== 'home') {
    const title = rememberedTitle(view);
    if (title) return title;
  }
  return viewLabel(view) || translate('nav.lastPlace');
}

export function currentLabel(): string {
  return viewLabel(navStore.get().view);
}

export function windowTitle(label: string): string {
  return label.trim() ? translate('r1.tab', { place: label }) : 'Kelm Studio';
}

export function modeHome(teaching: boolean, office: boolean): View {
  if (office) return { kind: 'office', place: 'today' };
  if (teaching) return { kind: 'place', id: 't-today' };
  return { kind: 'home' };
}

export function homeFor(teaching: boolean, view: View, office: boolean): View | undefined {
  return view.kind === 'home' && (teaching || office) ? modeHome(teaching, office) : undefined;
}

const BACK_WORDS = ['nav.back', 'look.back', 'ca.back'];

export function useBack(back: BackOffer | undefined): { label: string; aria: string; run: () => void; up?: { label: string; run: () => void } } | undefined {
  const hist = useNav((s) => s.hist);
  const view = useNav((s) => s.view);
  if (!back && view.kind !== 'room' && hist.back.length === 0) return undefined;
  let offer = back;
  if (offer && (offer.label.toLowerCase() === 'back' || BACK_WORDS.some((k) => translate(k) === offer!.label))) {
    offer = { ...offer, label: backLabel(offer.to ?? view) };
  }
  const target = backTarget(hist, view, offer, viewLabel);
  if (!target) return undefined;
  const guarded = (fn: () => void) => () => {
    if (!offer?.before) return fn();
    offer.before().then((ok) => ok && fn(), () => { /* a check before going back that fails keeps the person where they are */ });
  };
  if (target.how === 'parent') return { label: target.label, aria: target.label, run: guarded(() => offer?.onClick?.()) };
  const label = target.room ? translate('nav.backToRoom', { room: target.label }) : target.label;
  const aria = target.room ? label : translate('nav.backTo', { place: target.label });
  const result: { label: string; aria: string; run: () => void; up?: { label: string; run: () => void } } = {
    label,
    aria,
    run: guarded(() => navHooks.goHist(-1)),
  };
  if (target.up) result.up = { label: translate('nav.inParent', { place: target.up }), run: () => offer?.onClick?.() };
  return result;
}

// --- scroll restore ---

let stopRestore: (() => void) | null = null;

function scrollContainer(): Element {
  const content = document.querySelector('.content');
  if (content && content.scrollHeight - content.clientHeight > 1) return content;
  const doc = document.scrollingElement;
  if (doc && doc.scrollHeight - doc.clientHeight > 1) return doc;
  return content ?? doc ?? document.documentElement;
}

export function restoreScroll(position: number): void {
  stopRestore?.();
  stopRestore = null;
  const box = scrollContainer();
  if (position <= 0) {
    box.scrollTop = 0;
    return;
  }
  const start = performance.now();
  let lastHeight = box.scrollHeight;
  let lastChange = start;
  let frame = 0;
  const stopEvents = ['wheel', 'pointerdown', 'keydown', 'touchstart'];
  const stop = () => {
    cancelAnimationFrame(frame);
    for (const e of stopEvents) window.removeEventListener(e, stop, true);
    if (stopRestore === stop) stopRestore = null;
  };
  for (const e of stopEvents) window.addEventListener(e, stop, true);
  const tick = (now: number) => {
    if (box.scrollHeight !== lastHeight) {
      lastHeight = box.scrollHeight;
      lastChange = now;
    }
    const target = Math.min(position, box.scrollHeight - box.clientHeight);
    if (Math.abs(box.scrollTop - target) > 1) box.scrollTop = target;
    const reached = Math.abs(box.scrollTop - position) <= 1;
    if ((reached && now - lastChange >= 600) || now - start >= 2500) return stop();
    frame = requestAnimationFrame(tick);
  };
  frame = requestAnimationFrame(tick);
  stopRestore = stop;
}

export function pageTitleText(): string {
  const h = document.querySelector('.content h1:not([data-greeting]), .v3-title:not([data-greeting]), .page-title:not([data-greeting])');
  return sliceCodePoints((h?.textContent ?? '').replace(/\s+/g, ' ').trim(), 80);
}

export function currentScroll(): number {
  return scrollContainer().scrollTop;
}
