// The companion screen's pages in memory and their way to the store: loading, the change step with its timed
// saves, the flush on leaving, forgetting a week, deleting everything, and the pages as a text file.
import { readMoment, type ReadMoment } from '../../frame/moments';
import { track_save } from '../../frame/saves';
import { exportsCore, saveCompanionFile, type ExportsCore } from '../../frame/exports';
import { qoviForgetAll, qoviForgetWeek, qoviItemForget, qoviItemSave, qoviItems, qoviMoments, qoviPages, qoviSave } from '../../frame/core/qovi';
import { createPageQueue } from './pageQueue';
import { critPageHasContent, newCritPage, readCritPage, type CritPage, type CritRef } from './crit';
import { newStoryPage, readStoryPage, storyFileName, storyHasContent, type StoryPage } from './story';
import { fitWeekPage, newWeekPage, pageHasContent, pageLines, readWeekPage, type LineKind, type TalkTurn, type WeekPage } from './weekPage';
import { errorText, type ErrorTextOptions } from '../../frame/apiCore';


export interface CompanionMoment extends ReadMoment {
  room: string;
}

export interface CompanionState {
  loaded: boolean;
  env: string;
  user: string;
  moments: CompanionMoment[];
  pages: Record<string, WeekPage>;
  talks: Record<string, TalkTurn[]>;
  crits: Record<string, unknown>;
  stories: Record<string, unknown>;
  status: string;
  error: { key: string; e: string } | null;
}

export const TYPING_MS = 600;

/** {e} of the companion's error lines: the front end's own faults read as one calm sentence. */
export const COMPANION_ERRORS: ErrorTextOptions = { program: 'fx.cantLoad' };

export function readCompanionMoments(v: unknown, taught: readonly string[] = []): CompanionMoment[] {
  const list = v && typeof v === 'object' && Array.isArray((v as Record<string, unknown>).moments) ? ((v as Record<string, unknown>).moments as unknown[]) : [];
  return list.flatMap((raw): CompanionMoment[] => {
    const room = raw && typeof raw === 'object' ? (raw as Record<string, unknown>).room : undefined;
    const m = readMoment(raw);
    if (!m || typeof room !== 'string' || taught.includes(room)) return [];
    return [{ ...m, room }];
  });
}

/** Stored pages keyed by their own week; a later element of the same week wins. */
export function keyPages(list: unknown): Record<string, WeekPage> {
  const out: Record<string, WeekPage> = {};
  for (const v of Array.isArray(list) ? list : []) {
    const p = readWeekPage(v);
    if (p) out[p.week] = p;
  }
  return out;
}

const keyedItems = (list: unknown): Record<string, unknown> => {
  const out: Record<string, unknown> = {};
  for (const v of Array.isArray(list) ? list : []) {
    const key = v && typeof v === 'object' ? (v as Record<string, unknown>).key : undefined;
    if (typeof key === 'string') out[key] = v;
  }
  return out;
};

const two = (n: number) => String(n).padStart(2, '0');

/** "qovi-2026-03-07-090503.txt" for a local time. */
export function pagesFileName(at: Date, prefix = 'qovi-', ext = '.txt'): string {
  const date = `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
  return `${prefix}${date}-${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}${ext}`;
}

export const KIND_KEYS: Record<LineKind, string> = {
  line: 'studio7.yourWords',
  tried: 'qovi.p.tried',
  surprised: 'qovi.p.surprised',
  next: 'qovi.p.next',
  now: 'qovi.backNow',
  pack: 'qovi.packLine',
  talk: 'qovi.talkMine',
};

const CRIT_FIELDS = [
  ['ask', 'crit.askClass'],
  ['change', 'crit.change'],
  ['keep', 'crit.keep'],
] as const;

/** The person's own lines, week by week, then what they wrote on their crit pages, oldest crit first; CR LF. */
export function pagesText(pages: Record<string, WeekPage>, t: (key: string) => string, weekLabel: (week: string) => string, crits: readonly unknown[] = []): string {
  const lines = [t('qovi.fileTitle'), t('qovi.fileNote'), ''];
  for (const week of Object.keys(pages).sort()) {
    const entries = pageLines(pages[week]!);
    if (!entries.length) continue;
    lines.push(`${weekLabel(week)} (${week})`);
    for (const e of entries) lines.push(`  ${t(KIND_KEYS[e.kind])}: ${e.text}`);
    lines.push('');
  }
  const order = (a: CritPage, b: CritPage) => a.crit.date.localeCompare(b.crit.date) || a.crit.time.localeCompare(b.crit.time) || a.key.localeCompare(b.key);
  const written = crits
    .map(readCritPage)
    .filter((p): p is CritPage => p !== null && CRIT_FIELDS.some(([f]) => p[f].trim() !== ''))
    .sort(order);
  for (const p of written) {
    lines.push(`${p.crit.title} · ${p.crit.courseTitle} (${p.crit.date})`);
    for (const [f, key] of CRIT_FIELDS) if (p[f].trim() !== '') lines.push(`  ${t(key)}: ${p[f]}`);
    lines.push('');
  }
  return lines.join('\r\n');
}

/** The core's companion pages and export folders, as the client reaches them. */
export interface CompanionCore extends ExportsCore {
  qoviMoments: () => Promise<unknown>;
  qoviPages: () => Promise<unknown>;
  qoviItems: (kind: string) => Promise<unknown>;
  qoviItemSave: (kind: string, key: string, item: unknown) => Promise<unknown>;
  qoviItemForget: (kind: string, key: string) => Promise<unknown>;
  qoviSave: (week: string, page: unknown) => Promise<unknown>;
  qoviForgetWeek: (week: string) => Promise<unknown>;
  qoviForgetAll: () => Promise<unknown>;
}

/** The kept items of one kind: what the growing page, the teaching pages and the trails keep. */
export type QoviStore = Pick<CompanionCore, 'qoviItems' | 'qoviItemSave' | 'qoviItemForget'>;

/** The companion's core, as the page's client reaches it. */
export const companionClient: CompanionCore = { ...exportsCore, qoviMoments, qoviPages, qoviItems, qoviItemSave, qoviItemForget, qoviSave, qoviForgetWeek, qoviForgetAll };

export interface CompanionDeps {
  core: CompanionCore;
  set: (s: CompanionState) => void;
  confirm: (text: string, ok: string) => Promise<boolean>;
  t: (key: string, values?: Record<string, unknown>) => string;
  taught?: readonly string[];
}

export function createCompanion(deps: CompanionDeps) {
  const { core, t } = deps;
  const queue = createPageQueue();
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const touched = new Set<string>();
  let state: CompanionState = { loaded: false, env: '', user: '', moments: [], pages: {}, talks: {}, crits: {}, stories: {}, status: '', error: null };
  const put = (change: Partial<CompanionState>) => {
    state = { ...state, ...change };
    deps.set(state);
  };
  const fail = (key: string, e: unknown) => put({ error: { key, e: errorText(e, COMPANION_ERRORS) } });

  async function load(): Promise<void> {
    put({ error: null });
    try {
      const m = (await core.qoviMoments()) as Record<string, unknown> | null;
      put({ env: String(m?.env ?? ''), user: String(m?.user ?? ''), moments: readCompanionMoments(m, deps.taught), loaded: true });
      const stored = keyPages(await core.qoviPages());
      const [crits, stories] = await Promise.all([core.qoviItems('crit'), core.qoviItems('story')]);
      const pages = { ...stored };
      for (const week of touched) {
        if (state.pages[week]) pages[week] = state.pages[week];
        else delete pages[week];
      }
      put({ pages, crits: { ...keyedItems(crits), ...state.crits }, stories: { ...keyedItems(stories), ...state.stories } });
    } catch (e) {
      put({ loaded: true, moments: state.loaded ? state.moments : [] });
      fail('qovi.loadFail', e);
    }
  }

  // Crit pages and stories are queued and timed under "crit:<key>" and "story:<key>".
  const itemOf = (queueKey: string): { kind: 'crit' | 'story'; key: string } | null => {
    const m = /^(crit|story):(.+)$/.exec(queueKey);
    return m ? { kind: m[1] as 'crit' | 'story', key: m[2]! } : null;
  };

  async function saveItem(kind: 'crit' | 'story', key: string): Promise<void> {
    const page = kind === 'crit' ? readCritPage(state.crits[key]) : readStoryPage(state.stories[key]);
    if (!page) return;
    const content = kind === 'crit' ? critPageHasContent(page as CritPage) : storyHasContent(page as StoryPage);
    try {
      if (content) await core.qoviItemSave(kind, key, page);
      else await core.qoviItemForget(kind, key);
    } catch (e) {
      fail('qovi.saveFail', e);
    }
  }

  async function save(week: string): Promise<void> {
    const item = itemOf(week);
    if (item) return saveItem(item.kind, item.key);
    const page = state.pages[week];
    if (!page) return;
    try {
      if (!pageHasContent(page)) {
        await core.qoviForgetWeek(week);
        return;
      }
      const fitted = fitWeekPage(page);
      if (fitted.dropped) {
        put({ pages: { ...state.pages, [week]: fitted.page }, status: t('qovi.talkTrimmed', { n: fitted.page.talk.length }) });
      }
      await core.qoviSave(week, fitted.page);
    } catch (e) {
      fail('qovi.saveFail', e);
    }
  }

  function fire(week: string): Promise<unknown> {
    const timer = timers.get(week);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(week);
    return track_save(queue.unlessForgotten(week, () => save(week)));
  }

  /** Changes a week's page in memory at once; it is saved after `delay` ms of quiet. */
  function change(week: string, edit: (p: WeekPage) => WeekPage, delay = 0): void {
    const page = edit(state.pages[week] ?? newWeekPage(week));
    touched.add(week);
    put({ pages: { ...state.pages, [week]: page } });
    const timer = timers.get(week);
    if (timer !== undefined) clearTimeout(timer);
    timers.set(
      week,
      setTimeout(() => void fire(week), delay),
    );
  }

  /** Changes a crit page in memory at once (a missing one starts new); it is saved after `delay` ms of quiet. */
  function changeCrit(crit: CritRef, edit: (p: CritPage) => CritPage, delay = TYPING_MS): void {
    const page = edit(readCritPage(state.crits[crit.key]) ?? newCritPage(crit));
    put({ crits: { ...state.crits, [crit.key]: page } });
    schedule(`crit:${crit.key}`, delay);
  }

  /** Changes a room's story markup in memory; it is saved at once. */
  function changeStory(room: string, edit: (p: StoryPage) => StoryPage): void {
    const page = edit(readStoryPage(state.stories[room]) ?? newStoryPage(room));
    put({ stories: { ...state.stories, [room]: page } });
    schedule(`story:${room}`, 0);
  }

  function schedule(queueKey: string, delay: number): void {
    const timer = timers.get(queueKey);
    if (timer !== undefined) clearTimeout(timer);
    timers.set(
      queueKey,
      setTimeout(() => void fire(queueKey), delay),
    );
  }

  /** Forgets a crit page or a story after the person confirms; its queued saves are skipped. */
  async function forgetItem(kind: 'crit' | 'story', key: string): Promise<boolean> {
    const [ask, ok, done] = kind === 'crit' ? ['crit.forgetAsk', 'crit.forget', 'crit.forgot'] : ['story.forgetAsk', 'story.forget', 'story.forgot'];
    if (!(await deps.confirm(t(ask!), t(ok!)))) return false;
    const queueKey = `${kind}:${key}`;
    const timer = timers.get(queueKey);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(queueKey);
    queue.forget(queueKey);
    const field = kind === 'crit' ? 'crits' : 'stories';
    const rest = { ...state[field] };
    delete rest[key];
    put({ [field]: rest });
    try {
      await queue.run(queueKey, () => core.qoviItemForget(kind, key));
      put({ status: t(done!) });
    } catch (e) {
      fail('qovi.saveFail', e);
    }
    return true;
  }

  /** Saves a story file; answers the status text for the story view, or null when declined or failed. */
  async function saveStoryFile(html: string, room: string, now = new Date()): Promise<string | null> {
    try {
      const path = await savePagesFile(storyFileName(room, now), html);
      return path === null ? null : t('qovi.fileSaved', { where: path });
    } catch (e) {
      fail('qovi.fileFail', e);
      return null;
    }
  }

  /** Starts every pending save now (leaving, or the window closing). */
  function flush(): Promise<unknown> {
    return Promise.allSettled([...timers.keys()].map((week) => fire(week)));
  }

  function setTalk(week: string, talk: TalkTurn[]): void {
    put({ talks: { ...state.talks, [week]: talk.slice(-40) } });
  }

  async function forgetWeek(week: string): Promise<boolean> {
    if (!(await deps.confirm(t('qovi.forgetWeekAsk'), t('qovi.forgetWeek')))) return false;
    const timer = timers.get(week);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(week);
    queue.forget(week);
    touched.add(week);
    const pages = { ...state.pages };
    delete pages[week];
    put({ pages, talks: { ...state.talks, [week]: [] } });
    try {
      await queue.run(week, () => core.qoviForgetWeek(week));
      put({ status: t('qovi.forgotWeek') });
    } catch (e) {
      fail('qovi.saveFail', e);
    }
    return true;
  }

  async function deleteAll(): Promise<boolean> {
    if (!(await deps.confirm(t('qovi.deleteAllAsk'), t('qovi.deleteAll')))) return false;
    for (const timer of timers.values()) clearTimeout(timer);
    timers.clear();
    queue.forgetAll();
    for (const week of Object.keys(state.pages)) touched.add(week);
    put({ pages: {}, talks: {}, crits: {}, stories: {} });
    await queue.idle();
    try {
      await core.qoviForgetAll();
      put({ status: t('qovi.deletedAll') });
    } catch (e) {
      fail('qovi.saveFail', e);
    }
    return true;
  }

  const savePagesFile = (name: string, text: string) => saveCompanionFile({ core, confirm: deps.confirm, t }, name, text);

  async function saveFile(weekLabel: (week: string) => string, now = new Date()): Promise<void> {
    put({ status: '' });
    try {
      const path = await savePagesFile(pagesFileName(now), pagesText(state.pages, t, weekLabel, Object.values(state.crits)));
      if (path !== null) put({ status: t('qovi.fileSaved', { where: path }) });
    } catch (e) {
      fail('qovi.fileFail', e);
    }
  }

  return {
    get state() {
      return state;
    },
    load,
    change,
    flush,
    setTalk,
    forgetWeek,
    deleteAll,
    saveFile,
    changeCrit,
    changeStory,
    forgetItem,
    saveStoryFile,
    stamp: (week: string) => queue.stamp(week),
    clearError: () => put({ error: null }),
    setStatus: (status: string) => put({ status }),
  };
}

export type Companion = ReturnType<typeof createCompanion>;
