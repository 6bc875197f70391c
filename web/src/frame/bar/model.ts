// The studio bar's state and operations: contexts, destinations, sending with its checks in order, receipts with
// their timers, Ask answers and find mode. Everything the page offers comes in through BarDeps, so the model runs
// under fake timers in tests.
import { BUILT_IN, destinationsFor, type BarDestination, type Destinations } from './destinations';
import { isClassCode, isOlderCode, readJoin } from './codes';
import { actionRows, clock, rankRows, readLectureTime, type ActionRow, type FindRow } from './find';
import type { OutboxItem } from '../outbox';
import type { ConsentCardWords } from '../ask';
import { dockChips, type Dock, type ScreenChip } from './dock';
import { afterChange } from '../dictation';
import { toApiError } from '../apiCore';

export interface About {
  label: string;
  kind?: string;
  slug?: string;
  ref?: string;
  hue?: string;
  t?: number;
}

const isReceipt = (v: unknown): v is Receipt => !!v && typeof v === 'object' && typeof (v as { t?: unknown }).t === 'string';

export interface Receipt {
  t: string;
  s?: string;
  colour?: string;
  undo?: () => Promise<string>;
  acts?: { text: string; run: () => void }[];
  care?: boolean;
  stay?: boolean;
  wrap?: boolean;
  outId?: string;
  /** The receipt takes the focus when shown (the answer to something the person sent). */
  focus?: boolean;
  sentT?: string;
  sentS?: string;
  n?: number;
  at?: number;
  page?: string;
}

export interface Answer {
  n: number;
  q: string;
  about: About | null;
  slug: string;
  text: string;
  sources: { title: string; address: string }[];
  streaming: boolean;
  assistant?: string;
  lesson?: string;
  error?: string;
  consent?: ConsentCardWords;
  care?: 'acute' | 'distress';
}

type Handler = (words: string, dest: BarDestination, about: About | null) => Promise<Receipt | null | undefined>;

export interface ScreenContext {
  room?: boolean;
  to?: (string | BarDestination)[];
  toDefault?: string;
  toExplicit?: boolean;
  send?: Record<string, Handler>;
  check?: (words: string, dest: BarDestination, about: About | null) => string | null | undefined;
  hint?: (words: string, dest: BarDestination) => string | null | undefined;
  /** Called after a successful send, with where it went (a private destination keeps it to the person). */
  sent?: (what: { to: string; name: string; private: boolean; about: About | null }) => void;
  actions?: ActionRow[];
  catch?: () => void;
  placeholder?: string;
  about?: About;
  course?: string;
  afterAskHome?: boolean;
  chips?: ScreenChip[];
  hideThreads?: string[];
  /** A link offering the screen's about record while nothing is selected. */
  aboutNow?: { label: string; run: () => void };
  /** The timed text of the lecture being watched, found by its words. */
  passages?: Passage[];
  /** The lecture being watched, fetched when an Ask is about it. */
  lesson?: () => Promise<{ title: string; [k: string]: unknown } | null>;
}

/** A line of a lecture's timed text: its words, the lecture's title, its time in seconds and how to go there. */
export interface Passage {
  text: string;
  title: string;
  t: number;
  seek: () => void;
}

export const EXCERPT_MAX = 140;

/** The passage's excerpt: blanks collapsed, whole when short, else cut around the first matched word. */
export function excerpt(text: string, firstWord: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  if (flat.length <= EXCERPT_MAX) return flat;
  const at = Math.max(0, flat.toLowerCase().indexOf(firstWord.toLowerCase()));
  const start = Math.max(0, Math.min(at - Math.floor(EXCERPT_MAX / 3), flat.length - EXCERPT_MAX));
  const cut = flat.slice(start, start + EXCERPT_MAX);
  return `${start > 0 ? '…' : ''}${cut}${start + EXCERPT_MAX < flat.length ? '…' : ''}`;
}

export interface AppContext {
  where: string;
  signedIn: boolean;
  online: boolean;
  user: string | null;
  teaching: boolean;
  beta?: boolean;
  course?: string | null;
  courseTitle?: (slug: string) => string;
  teaches?: (slug: string) => boolean;
  keepNote?: (words: string, about: About | null, mark?: { ai: boolean }) => Promise<Receipt>;
  openSource?: (slug: string, address: string) => void;
  join?: (code: string, check: boolean) => Promise<{ title: string; slug: string; already: boolean }>;
  openCourse?: (slug: string) => void;
  openMoment?: (room: string, id: string, options?: Record<string, unknown>) => void;
  find?: FindRow[];
  lectures?: (course: string, words: string) => Promise<FindRow[]>;
  lectureAt?: (course: string, lecture: number, seconds: number) => FindRow | null;
  dock?: Dock;
}

export interface BarState {
  open: boolean;
  text: string;
  picked: string | null;
  finding: boolean;
  sel: About | null;
  aboutOff: boolean;
  menu: null | 'to' | 'slash';
  mi: number;
  peek: string | null;
  receipt: Receipt | null;
  answer: Answer | null;
  refused: string;
  said: string;
  outbox: boolean;
  firstHint: boolean;
  listening: boolean;
  voiced: boolean;
  lastKey: string | null;
  found: FindRow[];
  looking: boolean;
  moments: FindRow[] | null;
  opener: Element | null;
  decls: { id: number; ctx: ScreenContext }[];
  app: AppContext | null;
  n: number;
  version: number;
}

export interface OutboxApi {
  newOutboxItem: (to: string, toLabel: string, text: string, about: string | null, body: unknown, id?: string, now?: number) => OutboxItem;
  putInOutbox: (item: OutboxItem) => Promise<void>;
  takeFromOutbox: (id: string) => Promise<boolean>;
  outboxItems: () => readonly OutboxItem[];
  onOutboxSent: (fn: (id: string) => void) => () => void;
  onOutboxStopped: (fn: (item: OutboxItem) => void) => () => void;
  hasOutboxRoute: (to: string) => boolean;
}

export interface PlanService {
  /** Reads a plan out of the words, or null. */
  read: (words: string, now: number) => { text: string; day: number; time: string } | null;
  add: (plan: { text: string; day: number; time: string }, key: string) => Promise<string>;
  remove: (id: string) => Promise<void>;
  dayLabel: (day: number, time: string, now: number) => string;
}

export interface BarDeps {
  /** The course server, through the page's `api()`. */
  api: (path: string, options?: { method?: 'GET' | 'POST'; body?: unknown }) => Promise<unknown>;
  /** The person's caught moments across rooms (the client's `qoviMoments`). */
  qoviMoments: () => Promise<unknown>;
  t: (key: string, values?: Record<string, unknown>) => string;
  language: () => { id: string; english: string };
  listJoin: (names: string[]) => string;
  outbox: OutboxApi;
  online: () => boolean;
  /** The online tracker's look at a failure; true when it reads as offline. */
  noteOffline: (e: unknown) => boolean;
  feelings: (words: string) => 'acute' | 'distress' | null;
  recordFact: (stage: string, kind: string, course: string, extras?: Record<string, unknown>) => void;
  emit: (name: string, detail?: unknown) => void;
  storage: () => Storage | null;
  uuid: () => string;
  now: () => number;
  plan: PlanService;
  /** The Ask stream: events are "meta", "delta", "error" and "done". */
  ask: (slug: string, question: Record<string, unknown>, onEvent: (e: Record<string, unknown>) => void) => Promise<void>;
  askStop: () => void;
  /** The panel slot: the answer of the panel that took the question, or null when none did. */
  askPanel: (question: string) => Promise<unknown>;
  /** The page's Ask consent gate: null when the question may go, else the consent card's words. */
  consentGate: () => Promise<ConsentCardWords | null>;
  assistants: (slug: string) => Promise<{ id: string; name: string }[]>;
  askErrorWords: (e: unknown) => string;
  busy: (slug: string | null) => void;
}

const BUILT_IN_ME = BUILT_IN.me!;

export const RECEIPT_MIN_MS = 7000;
export const RECEIPT_MAX_MS = 20_000;
export const RECEIPT_TICK_MS = 1000;
export const OLDER_CODE_WAIT_MS = 400;
export const LECTURE_WAIT_MS = 300;
const SLUG = /^[a-z0-9-]+$/;
const MOMENT_REF = /^([a-z0-9-]+)\/([A-Za-z0-9._-]+)$/;

export function failureText(e: unknown): string {
  return toApiError(e).message;
}

/** The failure as the refusal line shows it. */
export function refusalText(e: unknown, t: BarDeps['t']): string {
  const failure = toApiError(e);
  return failure.kind === 'signed_out' ? t('ask.signedOut') : failure.message;
}

/** The announcement's title and body from what was written (already trimmed). */
export function announceSplit(words: string): { title: string; body: string } {
  const cut = words.indexOf('\n');
  const line = cut < 0 ? words : words.slice(0, cut);
  if (line.length <= 200) return { title: line, body: cut < 0 ? '' : words.slice(cut + 1).trim() };
  const blank = line.lastIndexOf(' ', 196);
  const end = blank > 80 ? blank : 197;
  return { title: line.slice(0, end) + '…', body: words };
}

export function createBar(deps: BarDeps) {
  const { t } = deps;
  let state: BarState = initial();
  const views = new Set<() => void>();
  const writing = new Set<(w: boolean) => void>();
  const teachers = new Map<string, string[] | Promise<string[]>>();
  const codeLookups = new Map<string, 'asking' | { title: string } | null>();
  let receiptTimer: ReturnType<typeof setInterval> | null = null;
  let olderTimer: ReturnType<typeof setTimeout> | null = null;
  let lectureTimer: ReturnType<typeof setTimeout> | null = null;
  let lectureSearch = 0;
  let nextDecl = 0;
  let wasWriting = false;
  let focusedInReceipt = (): boolean => false;
  let focusField = (): void => {};
  let carePanel = false;

  function initial(): BarState {
    return {
      open: false, text: '', picked: null, finding: false, sel: null, aboutOff: false, menu: null, mi: 0, peek: null,
      receipt: null, answer: null, refused: '', said: '', outbox: false, firstHint: false, listening: false, voiced: false,
      lastKey: null, found: [], looking: false,
      moments: null, opener: null, decls: [], app: null, n: 0, version: 0,
    };
  }

  function set(patch: Partial<BarState>): void {
    state = { ...state, ...patch, version: state.version + 1 };
    // Closing the bar or finding stops listening; an empty field holds nothing voiced.
    if (state.listening && (!state.open || state.finding)) state.listening = false;
    if (state.voiced && !state.text.trim()) state.voiced = false;
    const w = !state.finding && state.text.trim() !== '';
    if (w !== wasWriting) {
      wasWriting = w;
      for (const fn of [...writing]) fn(w);
    }
    for (const fn of [...views]) fn();
  }

  function say(text: string): void {
    set({ said: text });
  }

  // --- contexts ---

  function context(): ScreenContext {
    const withRoom = [...state.decls].reverse().find((d) => d.ctx.room);
    return (withRoom ?? state.decls[state.decls.length - 1])?.ctx ?? {};
  }

  function about(): About | null {
    return state.sel ?? (state.aboutOff ? null : (context().about ?? null));
  }

  function course(): string | null {
    return about()?.slug || context().course || state.app?.course || null;
  }

  function teachersOf(slug: string): string[] {
    const known = teachers.get(slug);
    if (Array.isArray(known)) return known;
    if (!known && SLUG.test(slug) && state.app?.signedIn) {
      const asking = (async () => {
        try {
          const wire = (await deps.api(`/v1/wire/${encodeURIComponent(slug)}`)) as Record<string, unknown>;
          const role = typeof wire?.role === 'string' ? wire.role : '';
          if (role === 'teacher' || role === '') return [];
          const list = Array.isArray(wire.teachers) ? (wire.teachers as Record<string, unknown>[]) : [];
          return list
            .filter((x) => x && typeof x.name === 'string' && x.name && x.id !== state.app?.user && x.username !== state.app?.user)
            .map((x) => ({ id: String(x.id ?? x.username ?? ''), name: x.name as string }));
        } catch {
          return [];
        }
      })().then((found) => {
        teacherIds.set(slug, found.map((f) => f.id));
        const names = found.map((f) => f.name);
        teachers.set(slug, names);
        set({});
        return names;
      });
      teachers.set(slug, asking);
    }
    return [];
  }
  const teacherIds = new Map<string, string[]>();

  function destinations(): Destinations {
    const app = state.app;
    const ctx = context();
    if (!app) return { list: [], dest: null, mustChoose: false };
    return destinationsFor(
      {
        place: ctx.room ? 'room' : 'page',
        course: course(),
        hasRoom: !!ctx.room,
        signedIn: app.signedIn,
        teaching: app.teaching,
        beta: !!app.beta,
        teaches: (s) => app.teaches?.(s) ?? false,
        teachers: teachersOf,
        courseTitle: (s) => app.courseTitle?.(s) ?? s,
        listJoin: deps.listJoin,
        hasRoute: deps.outbox.hasOutboxRoute,
        canKeepNote: typeof app.keepNote === 'function',
        handlers: ctx.send ?? {},
        to: ctx.to,
        toDefault: ctx.toDefault,
        toExplicit: ctx.toExplicit,
      },
      state.picked,
      state.finding,
    );
  }

  function displayName(dest: BarDestination): string {
    return dest.name ?? t(dest.label, dest.vars);
  }

  function declare(ctx: ScreenContext): { update: (ctx: ScreenContext) => void; remove: () => void } {
    const id = ++nextDecl;
    set({ decls: [...state.decls, { id, ctx }] });
    return {
      update: (next) => set({ decls: state.decls.map((d) => (d.id === id ? { id, ctx: next } : d)) }),
      remove: () => {
        if (!state.decls.some((d) => d.id === id)) return;
        if (state.answer?.streaming) deps.askStop();
        const decls = state.decls.filter((d) => d.id !== id);
        set({ decls, sel: null, peek: null, menu: null, aboutOff: false, refused: '', answer: null, open: state.text.trim() ? state.open : false });
      },
    };
  }

  function setApp(app: AppContext): void {
    const left = state.app && state.app.where !== app.where;
    if (left && !state.open) set({ app, sel: null, aboutOff: false, peek: null });
    else set({ app });
    if (left && state.receipt && !state.receipt.stay) hideReceipt();
  }

  // --- receipts ---

  function hideReceipt(): void {
    if (receiptTimer) clearInterval(receiptTimer);
    receiptTimer = null;
    if (state.receipt) set({ receipt: null });
  }

  function showReceipt(r: Receipt): void {
    if (receiptTimer) clearInterval(receiptTimer);
    receiptTimer = null;
    const n = state.n + 1;
    const shown: Receipt = { ...r, n, at: deps.now(), page: state.app?.where ?? '' };
    set({ n, receipt: shown, said: [shown.t, shown.s].filter(Boolean).join('. ') });
    if (shown.stay) return;
    const from = deps.now();
    receiptTimer = setInterval(() => {
      if (state.receipt?.n !== n) return;
      const held = deps.now() - from;
      const care = carePanel && shown.care && shown.t === t('sbar.care.notSent');
      const waiting = !!shown.outId || focusedInReceipt();
      if (care || held < RECEIPT_MIN_MS || (held < RECEIPT_MAX_MS && waiting)) return;
      const hadFocus = focusedInReceipt();
      hideReceipt();
      if (hadFocus) focusField();
    }, RECEIPT_TICK_MS);
  }

  function onSent(id: string): void {
    const r = state.receipt;
    if (!r || r.outId !== id) return;
    const next: Receipt = { t: r.sentT ?? r.t, s: r.sentS, colour: r.colour, page: r.page };
    showReceipt(next);
  }

  function onStopped(item: OutboxItem): void {
    showReceipt({
      t: t('sbar5.r.notSent', { to: item.toLabel ?? item.to }),
      s: item.error ?? '',
      care: true,
      acts: [{ text: t('sbar.r.outboxOpen'), run: () => openOutbox() }],
    });
  }

  deps.outbox.onOutboxSent(onSent);
  deps.outbox.onOutboxStopped(onStopped);

  async function runUndo(): Promise<void> {
    const undo = state.receipt?.undo;
    hideReceipt();
    if (!undo) return;
    try {
      showReceipt({ t: await undo() });
    } catch (e) {
      showReceipt({ t: failureText(e) });
    }
  }

  function openOutbox(): void {
    set({ outbox: true });
    deps.emit('kelm-overlay', { src: 'inspector', open: true });
  }

  function closeOutbox(): void {
    set({ outbox: false });
    deps.emit('kelm-overlay', { src: 'inspector', open: false });
  }

  // --- the channels ---

  async function outboxSend(words: string, dest: BarDestination, ab: About | null): Promise<Receipt> {
    const to = dest.via ?? dest.id;
    const slug = course();
    let body: Record<string, unknown>;
    if (dest.id === 'announce') body = { course: slug, ...announceSplit(words) };
    else if (dest.via === 'reply') body = { course: dest.thread!.course, thing: dest.thread!.thing, text: words, about: ab };
    else if (dest.via === 'comment') {
      const pin = dest.pin!;
      body = { course: pin.course, pin: { owner: pin.owner, course: pin.course, id: pin.id }, audience: pin.to, text: words, about: ab };
    } else if (dest.id === 'teacher') body = { course: slug, text: words, about: ab, teachers: (slug && teacherIds.get(slug)) || [] };
    else if ((dest.id === 'crit' || dest.id === 'room') && dest.crit) {
      const crit: Record<string, unknown> = { date: dest.crit.date };
      if (dest.crit.for !== undefined) crit.for = dest.crit.for;
      body = { course: dest.crit.course, crit, text: words, about: ab };
    } else body = { course: slug, text: words, about: ab };
    const name = displayName(dest);
    const item = deps.outbox.newOutboxItem(to, name, words, ab?.label ?? null, body);
    await deps.outbox.putInOutbox(item);
    const online = deps.online();
    const withAbout = ab && dest.via !== 'reply' ? t('sbar.r.with', { about: ab.label }) : '';
    const rest = [t('ft14.r.for', { to: name }), online ? withAbout : t('sbar.r.outboxShort')].filter(Boolean).join(' · ');
    return {
      t: online ? t('ft14.r.leaving') : t('ft14.r.notYet'),
      s: rest,
      colour: dest.audience,
      undo: async () => ((await deps.outbox.takeFromOutbox(item.id)) ? t('sbar.r.undoneSent') : t('sbar.r.tooLate')),
      acts: [{ text: t('sbar.r.outboxOpen'), run: openOutbox }],
      outId: item.id,
      sentT: sentLine(dest, name),
      sentS: withAbout || undefined,
    };
  }

  function sentLine(dest: BarDestination, name: string): string {
    const vars = dest.vars ?? {};
    if (dest.id === 'announce') return t('sbar.r.sentClass');
    if (dest.id === 'teacher') return t('sbar.r.sentTeacher', { name: vars.name ?? name });
    if (dest.id === 'class') return t('sbar.r.onWall');
    if (dest.id === 'forum') return t('sbar5.r.inForum');
    if (dest.via === 'reply') return t('sbar5.r.replied', { name });
    if (dest.via === 'comment') return dest.pin?.to === 'maker' ? t('live8.r.toMaker', { name }) : t('live8.r.onPinup');
    if (dest.id === 'crit') return t('crit10.r.question', { name: dest.crit?.name ?? name });
    if (dest.id === 'room') return t('crit10.r.toRoom');
    return t('sbar.r.sentTo', { to: name });
  }

  async function teachingNote(words: string, ab: About | null): Promise<Receipt | null> {
    const app = state.app;
    if (!app?.user) return null;
    const slug = course();
    const note = {
      id: deps.uuid(),
      at: deps.now(),
      words,
      course: slug,
      courseTitle: slug ? (app.courseTitle?.(slug) ?? slug) : null,
      about: ab ? { label: ab.label, kind: ab.kind, ref: ab.ref } : null,
      lesson: ab && (ab.kind === 'watch' || ab.kind === 'lesson') ? ab.label : null,
    };
    const remove = () => deps.api(`/v1/teaching-notes/${encodeURIComponent(note.id)}/delete`, { method: 'POST', body: {} });
    try {
      await deps.api('/v1/teaching-notes', { method: 'POST', body: note });
    } catch (e) {
      const failure = toApiError(e);
      deps.noteOffline(e);
      const status = failure.kind === 'http' ? (failure.status ?? 0) : 0;
      if (failure.kind === 'signed_out' || (status >= 400 && status <= 499 && ![401, 408, 409, 429].includes(status))) throw e;
      const item = deps.outbox.newOutboxItem('teachme', t('tn.title'), words, ab?.label ?? null, { note }, note.id);
      item.due = item.at ?? deps.now();
      await deps.outbox.putInOutbox(item);
      return {
        t: t('tn.r.later'),
        s: t('tn.r.laterSub'),
        colour: 'self',
        undo: async () => {
          if (!(await deps.outbox.takeFromOutbox(note.id))) {
            await remove().catch(() => { /* the note was sent already; the undo then only takes back what the outbox still held */ });
            deps.emit('kelm-teachnotes');
          }
          return t('tn.r.undone');
        },
      };
    }
    deps.emit('kelm-teachnotes');
    return {
      t: t('tn.r.kept'),
      s: t('tn.r.keptSub'),
      colour: 'self',
      undo: async () => {
        await remove();
        deps.emit('kelm-teachnotes');
        return t('tn.r.undone');
      },
    };
  }

  async function plan(words: string): Promise<Receipt> {
    const now = deps.now();
    const tomorrow = new Date(now);
    tomorrow.setHours(0, 0, 0, 0);
    tomorrow.setDate(tomorrow.getDate() + 1);
    const read = deps.plan.read(words, now) ?? { text: words, day: tomorrow.getTime(), time: '16:00' };
    const id = await deps.plan.add(read, deps.uuid());
    return {
      t: t('sbar.r.planned'),
      s: `${deps.plan.dayLabel(read.day, read.time, now)} · ${read.text}`,
      colour: 'self',
      undo: async () => {
        await deps.plan.remove(id);
        return t('sbar.r.undonePlan');
      },
    };
  }

  // --- joining a class ---

  async function joinFlow(code: string): Promise<void> {
    const app = state.app;
    if (!app?.join) return;
    // The join flow's receipts take the focus, so its buttons are at hand.
    const shown = (r: Receipt) => showReceipt({ ...r, focus: true });
    const opener = (slug: string) => (app.openCourse ? [{ text: t('sbar5.code.open'), run: () => app.openCourse!(slug) }] : []);
    const already = (c: { title: string; slug: string }) =>
      shown({ t: t('code.already', { course: c.title }), s: t('sbar5.code.isIts', { code }), acts: opener(c.slug) });
    try {
      const check = await app.join(code, true);
      if (check.already) return already(check);
      shown({
        t: t('sbar5.code.ask', { course: check.title, code }),
        s: t('sbar5.code.askSub'),
        stay: true,
        acts: [
          {
            text: t('code.join'),
            run: () =>
              void app.join!(code, false).then(
                (joined) =>
                  joined.already ? already(joined) : shown({ t: t('code.joined', { course: joined.title }), acts: opener(joined.slug) }),
                (e: unknown) => refuse(refusalText(e, t)),
              ),
          },
          { text: t('sbar5.code.notNow'), run: () => say(t('sbar5.code.notJoined')) },
        ],
      });
    } catch (e) {
      const failure = toApiError(e);
      if (failure.status === 404 && /class code/i.test(failure.message)) shown({ t: t('mac20.noClass'), s: t('mac20.noClassSub', { code }), care: true });
      else refuse(refusalText(e, t));
    }
  }

  function refuse(text: string): void {
    set({ refused: text, said: text });
  }

  // --- Ask answers (the consent, assistants, stream and error words are the page's shared ask helpers) ---

  async function startAnswer(q: string, ab: About | null, slug: string): Promise<void> {
    const n = state.n + 1;
    if (state.answer?.streaming) deps.askStop();
    const current = () => state.answer?.n === n;
    const update = (patch: Partial<Answer>) => {
      if (current()) set({ answer: { ...state.answer!, ...patch } });
    };
    set({ n, open: true, answer: { n, q, about: ab, slug, text: '', sources: [], streaming: true } });
    const card = await deps.consentGate();
    if (!current()) return;
    if (card) return update({ streaming: false, consent: card });
    try {
      const first = (await deps.assistants(slug))[0];
      if (!first) return update({ streaming: false, error: t('dock.noAssistant') });
      update({ assistant: first.name.split(' · ')[0] });
      // Asked about the lecture being watched: the lesson goes with the question, and its title shows.
      const source = context().lesson;
      let lesson: { title: string; [k: string]: unknown } | null = null;
      if ((ab?.kind === 'watch' || ab?.kind === 'lesson') && source) {
        lesson = await source().catch(() => null);
        if (!current()) return;
        if (lesson?.title) update({ lesson: lesson.title });
      }
      const lang = deps.language();
      const question = lang.id === 'en' ? q : `${q}\n\n(Answer in ${lang.english}.)`;
      deps.busy(slug);
      try {
        const asked: Record<string, unknown> = { assistant: first.id, messages: [{ role: 'user', content: question }] };
        if (lesson) asked.lesson = lesson;
        await deps.ask(slug, asked, (e) => {
          if (!current()) return;
          if (e.type === 'meta' && Array.isArray(e.sources)) update({ sources: e.sources as Answer['sources'] });
          else if (e.type === 'delta' && typeof e.text === 'string') update({ text: state.answer!.text + e.text });
          else if (e.type === 'error') update({ error: String(e.error) });
        });
      } catch (e) {
        update({ error: deps.askErrorWords(e) });
      } finally {
        deps.busy(null);
      }
    } catch (e) {
      update({ error: deps.askErrorWords(e) });
    }
    if (!current()) return;
    update({ streaming: false });
    const a = state.answer!;
    if (a.text && !a.error) {
      const stage = { make: 'M', live: 'T', brief: 'I' }[ab?.kind ?? ''] ?? 'U';
      deps.recordFact(stage, 'ask', slug, { rung: 'explain' });
      say(t('sbar.a.ready'));
    }
  }

  /** The consent card was answered (and sent) there: on yes the same question goes again at once. */
  function consentAnswered(yes: boolean): void {
    const a = state.answer;
    if (!a) return;
    if (yes) void startAnswer(a.q, a.about, a.slug);
    else set({ answer: null });
  }

  /** Whether a finished answer can be kept in the person's moments. */
  function canKeepAnswer(): boolean {
    const a = state.answer;
    const send = context().send;
    return !!a?.text && ((!!send && Object.hasOwn(send, 'me')) || (!state.app?.teaching && !!state.app?.keepNote));
  }

  async function keepAnswer(): Promise<void> {
    const a = state.answer;
    if (!a || !canKeepAnswer()) return;
    const words = `${t('sbar.a.keptFrom', { q: a.q })}\n\n${a.text}`;
    const own = context().send?.me;
    const keep = own ? () => own(words, BUILT_IN_ME, a.about) : () => state.app!.keepNote!(words, a.about, { ai: true });
    try {
      const r = await keep();
      set({ answer: null });
      if (r) showReceipt({ ...r, t: t('sbar.r.keptAnswer') });
    } catch (e) {
      refuse(refusalText(e, t));
    }
  }

  function dismissAnswer(): void {
    if (state.answer?.streaming) deps.askStop();
    set({ answer: null, picked: null });
  }

  // --- sending ---

  async function runHandler(handler: () => Promise<Receipt | null | undefined>, dest: BarDestination): Promise<void> {
    let receipt: Receipt | null | undefined;
    try {
      receipt = await handler();
    } catch (e) {
      refuse(refusalText(e, t));
      return;
    }
    if (!receipt) return;
    try {
      context().sent?.({ to: dest.id, name: displayName(dest), private: !!dest.private, about: about() });
    } catch {
      // the screen's own trouble does not undo a send that went
    }
    const clear: Partial<BarState> = dest.private ? {} : { sel: null, picked: null };
    set({ ...clear, text: '', open: false, refused: '', menu: null });
    showReceipt({ ...receipt, focus: true });
  }

  async function send(): Promise<void> {
    let words = state.text.trim();
    const app = state.app;
    if (!words || !app) return;
    if (state.finding) return sendFind(words);
    const slash = /^\/(\S+)(?:\s+([\s\S]*))?$/.exec(words);
    if (slash) {
      const cmd = slash[1]!.toLowerCase();
      const row = actions().find((a) => a.cmd === cmd);
      if (row?.take && slash[2]?.trim()) {
        set({ text: '', open: false, menu: null });
        row.take(slash[2].trim());
        return;
      }
      if (!row && cmd !== 'join' && cmd !== 'join-class') {
        words = words.replace(/^\/+/, '').trim();
        if (!words) return;
      }
    }
    const { dest, mustChoose } = destinations();
    if (!dest) return;
    if (mustChoose) {
      set({ menu: 'to' });
      say(t('bp.chooseFirst'));
      return;
    }
    const join = readJoin(words);
    if (join.kind === 'alone') return refuse(t('sbar5.code.typeIt'));
    if (join.kind === 'notCode') return refuse(t('sbar5.code.notCode', { typed: join.typed.slice(0, 24) }));
    if (join.kind === 'code' || ((dest.id === 'me' || dest.id === 'teachme') && isClassCode(words))) {
      set({ text: '', refused: '' });
      return joinFlow(join.kind === 'code' ? join.code : words);
    }
    const ab = about();
    if (dest.id === 'ask' || !dest.private) {
      const feel = deps.feelings(words);
      if (feel) {
        carePanel = true;
        set({ text: '', open: true, answer: { n: state.n + 1, q: '', about: ab, slug: '', text: '', sources: [], streaming: false, care: feel } });
        showReceipt({ t: t('sbar.care.notSent'), care: true });
        return;
      }
    }
    const ctx = context();
    if (dest.id !== 'ask' && ctx.check) {
      const no = ctx.check(words, dest, ab);
      if (no) return refuse(no);
    }
    if (dest.id === 'ask') {
      const slug = course();
      if (!slug) return refuse(t('sbar.needCourse'));
      // A panel that answers in its own place (the course's ask panel) takes the question first.
      const handed = await deps.askPanel(words).catch(() => null);
      if (isReceipt(handed)) return void runHandler(async () => handed, dest);
      const moment = ab?.kind === 'moment' ? MOMENT_REF.exec(ab.ref ?? '') : null;
      if (moment && app.openMoment) {
        app.openMoment(moment[1]!, moment[2]!, { ask: words });
        set({ sel: null, text: '' });
        showReceipt({ t: t('fx14.askedInCard'), s: t('fx14.askedInCardSub') });
        return;
      }
      set({ text: '', refused: '', picked: ctx.afterAskHome ? null : state.picked });
      return startAnswer(words, ab, slug);
    }
    const own = ctx.send && Object.hasOwn(ctx.send, dest.id) ? ctx.send[dest.id] : undefined;
    if (own) return runHandler(() => own(words, dest, ab), dest);
    if (dest.id === 'me' && app.keepNote) return runHandler(() => app.keepNote!(words, ab), dest);
    if (dest.id === 'teachme') return runHandler(() => teachingNote(words, ab), dest);
    if (dest.id === 'plan') return runHandler(() => plan(words), dest);
    if (deps.outbox.hasOutboxRoute(dest.via ?? dest.id)) return runHandler(() => outboxSend(words, dest, ab), dest);
  }

  // --- find mode ---

  function actions(): ActionRow[] {
    const ctx = context();
    const rows: ActionRow[] = [];
    if (ctx.catch) rows.push({ cmd: 'catch', label: t('sbar.act.catch'), sub: t('sbar.act.catchSub'), run: ctx.catch });
    rows.push(...(ctx.actions ?? []));
    rows.push({ cmd: 'join', label: t('sbar.act.join'), sub: t('sbar.act.joinSub'), run: () => deps.emit('kelm-want-join') });
    rows.push({ cmd: 'outbox', label: t('sbar.act.outbox'), sub: t('sbar.act.outboxSub'), run: openOutbox });
    rows.push({ cmd: 'find', label: t('sbar.act.find'), sub: t('sbar.act.findSub'), run: () => find() });
    return actionRows(rows, '');
  }

  function slashRows(): ActionRow[] {
    return actionRows(actions(), state.text.replace(/^\//, ''));
  }

  function find(words = ''): void {
    const active = typeof document !== 'undefined' ? document.activeElement : null;
    set({ finding: true, open: true, text: words, peek: null, answer: null, menu: null, mi: 0, opener: active && active !== document.body ? active : null });
    refreshFind();
  }

  function loadMoments(): void {
    if (state.moments !== null || !state.app?.signedIn) return;
    set({ moments: [] });
    deps
      .qoviMoments()
      .then((got) => {
        const list = Array.isArray((got as Record<string, unknown>)?.moments) ? ((got as Record<string, unknown>).moments as Record<string, unknown>[]) : [];
        const rows: FindRow[] = [];
        for (const m of list) {
          if (!m || typeof m.id !== 'string' || typeof m.room !== 'string') continue;
          const place = (m.place ?? {}) as Record<string, unknown>;
          const first = typeof m.words === 'string' ? (m.words.trim().split('\n')[0] ?? '').trim() : '';
          const title = typeof place.title === 'string' ? place.title : '';
          const at = typeof m.at === 'number' ? m.at : 0;
          const day = at ? new Date(at).toLocaleDateString(undefined, { day: 'numeric', month: 'short' }) : '';
          const what = m.kind === 'note' || m.origin === 'note' ? t('studio7.f.noted') : String(m.courseTitle ?? m.room);
          const captions = Array.isArray(m.captions) ? (m.captions as unknown[]).map((c) => String((c as Record<string, unknown>)?.text ?? c)) : [];
          const room = m.room;
          const id = m.id;
          rows.push({ key: `m-${id}`, kind: 'moment', label: first || title, sub: day ? `${what} · ${day}` : what, keys: [title, ...captions], typed: true, run: () => state.app?.openMoment?.(room, id) });
        }
        if (state.moments) set({ moments: rows });
      })
      .catch(() => { /* the bar then offers no moments to jump to; the rest of its list stands */ });
  }

  function refreshFind(): void {
    const words = state.text.trim();
    if (olderTimer) clearTimeout(olderTimer);
    olderTimer = null;
    if (isOlderCode(words) && !codeLookups.has(words)) {
      olderTimer = setTimeout(() => {
        if (state.text.trim() !== words || codeLookups.has(words) || !state.app?.join) return;
        codeLookups.set(words, 'asking');
        state.app.join(words, true).then(
          (c) => {
            codeLookups.set(words, { title: c.title });
            set({});
          },
          () => codeLookups.set(words, null),
        );
      }, OLDER_CODE_WAIT_MS);
    }
    loadMoments();
    if (lectureTimer) clearTimeout(lectureTimer);
    lectureTimer = null;
    const search = ++lectureSearch;
    const slug = course();
    const lectures = state.app?.lectures;
    if (words.length < 3 || !slug || !lectures || readLectureTime(words) || isClassCode(words) || readJoin(words).kind === 'code') {
      set({ found: [], looking: false });
      return;
    }
    set({ looking: true });
    lectureTimer = setTimeout(() => {
      lectures(slug, words).then(
        (rows) => {
          if (search === lectureSearch && state.text.trim() === words) set({ found: rows, looking: false });
        },
        () => {
          if (search === lectureSearch) set({ found: [], looking: false });
        },
      );
    }, LECTURE_WAIT_MS);
  }

  function findRows(): FindRow[] {
    const words = state.text.trim();
    const rows: FindRow[] = [];
    const join = readJoin(words);
    const code = join.kind === 'code' ? join.code : isClassCode(words) ? words : null;
    if (code) rows.push({ key: `code-${code}`, kind: 'code', label: t('sbar.f.join', { code }), sub: t('sbar5.f.joinSub'), typed: true, run: () => void joinFlow(code) });
    const older = codeLookups.get(words);
    if (older && older !== 'asking')
      rows.push({ key: `old-${words}`, kind: 'code', label: t('sbar.f.join', { code: words }), sub: t('fp15.f.oldCode', { course: older.title }), typed: true, run: () => void joinFlow(words) });
    const at = readLectureTime(words);
    const slug = course();
    if (at && slug && state.app?.lectureAt) {
      const row = state.app.lectureAt(slug, at.lecture, at.seconds);
      if (row) rows.push(row);
    }
    const passages = context().passages;
    if (passages && words.length >= 3) {
      const parts = words.toLowerCase().split(/\s+/);
      let shown = 0;
      for (const p of passages) {
        if (shown >= 4) break;
        const low = p.text.toLowerCase();
        if (!parts.every((w) => low.includes(w))) continue;
        shown++;
        rows.push({ key: `pass-${p.t}-${rows.length}`, kind: 'lecture', label: `“${excerpt(p.text, parts[0]!)}”`, sub: t('dock.at', { title: p.title, time: clock(p.t) }), typed: true, run: p.seek });
      }
    }
    const pool = [...(state.app?.find ?? []), ...(state.moments ?? []), ...state.found.map((r) => ({ ...r, keys: [...(r.keys ?? []), words] }))];
    return [...rows, ...rankRows(pool, words, Math.max(0, 8 - rows.length))];
  }

  function sendFind(words: string): void {
    const join = readJoin(words);
    if (join.kind === 'alone') return refuse(t('sbar5.code.typeIt'));
    if (join.kind === 'notCode') return refuse(t('sbar5.code.notCode', { typed: join.typed.slice(0, 24) }));
    if (join.kind === 'code' || isClassCode(words)) {
      set({ text: '', finding: false });
      return void joinFlow(join.kind === 'code' ? join.code : words);
    }
    const row = findRows()[state.mi];
    set({ text: '', finding: false, open: false });
    row?.run();
  }

  // --- operations for other screens ---

  function write(o: { about?: About; to?: string; text?: string } = {}): void {
    set({
      finding: false,
      open: true,
      peek: null,
      answer: null,
      ...(o.about ? { sel: o.about, aboutOff: false } : {}),
      ...(o.to ? { picked: o.to } : {}),
      ...(o.text !== undefined ? { text: o.text } : {}),
    });
  }

  function take(): string {
    const words = state.text.trim() ? state.text : '';
    if (words) set({ text: '', open: false, menu: null });
    return words;
  }

  function reset(): void {
    if (state.answer?.streaming) deps.askStop();
    teachers.clear();
    teacherIds.clear();
    hideReceipt();
    set({
      open: false, text: '', picked: null, finding: false, sel: null, aboutOff: false, menu: null, peek: null, receipt: null,
      answer: null, refused: '', said: '', outbox: false, found: [], moments: null, opener: null,
    });
  }

  function setText(text: string): void {
    // With nowhere to write to, the field finds.
    if (!state.finding && text.trim() && !text.startsWith('/') && state.app?.signedIn && destinations().list.length === 0) return find(text);
    const menu = !state.finding && /^\/\S*$/.test(text) ? 'slash' : state.menu === 'slash' ? null : state.menu;
    if (!state.finding) return set({ text, refused: '', menu, mi: 0 });
    // Find mode redraws once, when the rows are refreshed.
    state = { ...state, text, refused: '', menu, mi: 0 };
    refreshFind();
  }

  /** The field's placeholder, by the first rule that applies. */
  function placeholder(): string {
    const { dest, mustChoose } = destinations();
    if (state.finding || !dest) return t('sbar.ph.find');
    if (mustChoose) return t('sbar.ph.default');
    if (dest.placeholder) return t(dest.placeholder, { name: dest.name ?? '' });
    const ab = about();
    if (dest.id === 'ask') {
      if (!ab) return t('sbar.ph.askAny');
      return t(/^about\b/i.test(ab.label) ? 'sbar.ph.askQuoted' : 'sbar.ph.askAbout', { about: ab.label });
    }
    const own = context().placeholder;
    if (own && !state.sel && !state.picked) return own;
    if (dest.private) return ab ? t('sbar.ph.noteOn', { about: ab.label }) : t('sbar.ph.default');
    const to = displayName(dest);
    return ab ? t('sbar.ph.writeToAbout', { to, about: ab.label }) : t('sbar.ph.writeTo', { to });
  }

  /** Opening the bar shows the first-use hint once per computer (one key for teaching notes, one for the rest). */
  function openWithHint(): void {
    if (state.open || state.finding) return set({ open: true });
    const { dest, mustChoose } = destinations();
    const key = dest?.id === 'teachme' ? 'kelm-bar-audience-hint-teach' : 'kelm-bar-audience-hint';
    let shown = false;
    const storage = deps.storage();
    try {
      if (dest && storage && storage.getItem(key) !== '1' && (mustChoose || dest.audience !== 'ai')) {
        storage.setItem(key, '1');
        shown = true;
      }
    } catch {
      // without storage the hint is simply not shown
    }
    set({ open: true, firstHint: shown });
  }

  /** The line under the field: the refusal, the screen's hint, the plan's reading, then the first-use hint. */
  function hintLine(): { text: string; alert: boolean } {
    if (state.refused) return { text: state.refused, alert: true };
    const { dest, mustChoose } = destinations();
    const words = state.text.trim();
    if (dest && state.open && !state.finding && words) {
      const own = context().hint?.(words, dest);
      if (own) return { text: own, alert: false };
    }
    if (dest?.id === 'plan' && words) {
      const now = deps.now();
      const read = deps.plan.read(words, now);
      const text = read ? t('sbar5.planHint', { when: deps.plan.dayLabel(read.day, read.time, now), title: read.text }) : t('sbar.planDefault');
      return { text, alert: false };
    }
    if (state.firstHint && !state.text && dest) {
      if (mustChoose) return { text: t('bp.hintChoose'), alert: false };
      if (dest.id === 'teachme') return { text: t('tn.hint'), alert: false };
      return { text: t('bp.firstHint', { to: displayName(dest) }), alert: false };
    }
    return { text: '', alert: false };
  }

  function runAction(row: ActionRow): void {
    if (row.why) return say(row.why);
    set({ text: '', menu: null, open: false });
    row.run();
  }

  /** After the bar lost the focus: it closes unless a menu, an answer or words are in it. */
  function closeIfIdle(): void {
    if (!state.open || state.menu || state.answer || state.text.trim()) return;
    set({ open: false, finding: false, firstHint: false });
  }

  // --- voice hints ---

  /** A key pressed in the field; keys with Ctrl, Meta or Alt are not remembered. */
  function keyDown(key: string, mods: { ctrl: boolean; meta: boolean; alt: boolean }): void {
    if (!mods.ctrl && !mods.meta && !mods.alt) state = { ...state, lastKey: key };
  }

  /** A change of the field: typed and pasted changes end listening; dictated ones make the words voiced. */
  function input(text: string, inputType: string): void {
    const { listening, voiced } = afterChange(state, text, inputType, state.lastKey);
    state = { ...state, lastKey: null, listening, voiced: voiced && !state.finding };
    setText(text);
  }

  /** The microphone: stops listening, or opens the bar (with the first-use hint) and listens. */
  function mic(): void {
    if (state.listening) return set({ listening: false });
    openWithHint();
    set({ open: true, listening: true });
  }

  /** Escape: an open menu first (a lone "/" goes with it), then a shown answer, then the bar itself. */
  function escape(): void {
    if (state.listening) return set({ listening: false });
    if (state.menu) return set({ menu: null, text: state.menu === 'slash' && state.text === '/' ? '' : state.text });
    if (state.answer) return dismissAnswer();
    const opener = state.opener;
    set({ open: false, text: '', refused: '', finding: false, opener: null });
    if (opener instanceof HTMLElement) opener.focus();
  }

  return {
    get: () => state,
    placeholder,
    openWithHint,
    chips: () => {
      const ctx = context();
      return dockChips(state.app?.dock, ctx.chips, ctx.hideThreads, !!ctx.room);
    },
    hintLine,
    runAction,
    escape,
    keyDown,
    input,
    mic,
    setFocusField: (fn: () => void) => void (focusField = fn),
    focusField: () => focusField(),
    closeIfIdle,
    subscribe(fn: () => void) {
      views.add(fn);
      return () => void views.delete(fn);
    },
    declare,
    setApp,
    destinations,
    displayName,
    context,
    about,
    course,
    setText,
    send,
    findRows,
    slashRows,
    runUndo,
    consentAnswered,
    canKeepAnswer,
    keepAnswer,
    closeOutbox,
    hideReceipt,
    setFocusCheck: (fn: () => boolean) => void (focusedInReceipt = fn),
    closeCare: () => {
      carePanel = false;
      set({ answer: null });
    },
    patch: set,
    ops: {
      select: (a: About) => set({ sel: a, aboutOff: false, peek: null }),
      unselect: () => set({ sel: null }),
      write,
      ask: (text: string, a?: About) => {
        write({ about: a, to: 'ask', text });
        return send();
      },
      find,
      open: (peek: string) => set({ peek }),
      close: () => set({ peek: null }),
      focus: () => set({ finding: false, open: true, peek: null }),
      onWriting: (fn: (w: boolean) => void) => {
        writing.add(fn);
        return () => void writing.delete(fn);
      },
      dismissAnswer,
      receipt: showReceipt,
      outbox: openOutbox,
      outboxTake: (id: string) => deps.outbox.takeFromOutbox(id),
      take,
      reset,
    },
  };
}

export type Bar = ReturnType<typeof createBar>;
