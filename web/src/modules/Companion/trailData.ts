// One brief's decision trail while its screens are open: the pages of the course read from this computer, the
// sharing choices, the server's view of the trail, saving and the sync that tells the server what is shared.
import { apiPath } from '../../frame/outbox/routes';
import { errorText, type ApiOptions } from '../../frame/apiCore';
import type { QoviStore } from './companion';
import {
  newTrailPage,
  prefsKey,
  readDecision,
  readTrailPage,
  readTrailPrefs,
  syncPosts,
  type PoolTopic,
  type SyncState,
  type TermBand,
  type TrailDecision,
  type TrailPage,
  type TrailPrefs,
} from './trail';

export type Api = (path: string, options?: ApiOptions) => Promise<unknown>;

export interface TeacherStudent {
  id: string;
  name: string;
  shared: boolean;
  sure: boolean;
  decisions: TrailDecision[];
  term: TermBand[] | null;
}
export interface TrailServerView {
  role: 'student' | 'teacher';
  teachers: string[];
  shared: { n: number } | null;
  students: TeacherStudent[];
  size: number;
  pool: { students: number; topics: PoolTopic[] };
}

export interface TrailState {
  loaded: boolean;
  page: TrailPage;
  pages: TrailPage[];
  prefs: TrailPrefs;
  view: TrailServerView | null;
  last: SyncState;
  syncErr: string | null;
  /** Why the pages on this computer could not be read; while set, nothing is stored over them. */
  readErr: string | null;
}

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const count = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.floor(v) : 0);


/** A shared decision as a teacher reads it: the trail's own decision rules, with its date turned back into a time. */
function readSharedDecision(v: unknown): TrailDecision | null {
  const r = rec(v);
  if (!r) return null;
  const at = typeof r.date === 'string' ? new Date(`${r.date}T12:00:00`).getTime() : NaN;
  const prompt = typeof r.prompt === 'string' ? { key: '', label: r.prompt } : null;
  // How sure is absent when the student did not share it; the reader needs a level, the view hides it.
  return readDecision({ ...r, at: Number.isFinite(at) ? at : 0, sure: r.sure ?? 2, prompt });
}

export function readServerView(v: unknown): TrailServerView | null {
  const r = rec(v);
  if (!r) return null;
  const teachers = Array.isArray(r.teachers) ? r.teachers.filter((t): t is string => typeof t === 'string') : [];
  const s = rec(r.shared);
  const pool = rec(r.pool);
  const students = (Array.isArray(r.students) ? r.students : []).flatMap((x): TeacherStudent[] => {
    const st = rec(x);
    if (!st || (typeof st.id !== 'string' && typeof st.id !== 'number')) return [];
    const term = Array.isArray(st.term)
      ? st.term.flatMap((b): TermBand[] => {
          const band = rec(b);
          const sure = band?.sure;
          if (!band || (sure !== 1 && sure !== 2 && sure !== 3)) return [];
          return [{ sure, n: count(band.n), as: count(band.as), partly: count(band.partly), other: count(band.other), done: count(band.done), open: count(band.open) }];
        })
      : null;
    return [
      {
        id: String(st.id),
        name: typeof st.name === 'string' ? st.name : String(st.id),
        shared: st.shared === true,
        sure: st.sure === true,
        decisions: (Array.isArray(st.decisions) ? st.decisions : []).map(readSharedDecision).filter((d): d is TrailDecision => d !== null),
        term,
      },
    ];
  });
  const topics = (Array.isArray(pool?.topics) ? pool.topics : []).flatMap((t): PoolTopic[] => {
    const x = rec(t);
    return x && typeof x.topic === 'string' ? [{ topic: x.topic, n: count(x.n), other: count(x.other) }] : [];
  });
  return {
    role: r.role === 'teacher' ? 'teacher' : 'student',
    teachers,
    shared: s ? { n: count(s.n) } : null,
    students,
    size: count(r.size),
    pool: { students: count(pool?.students), topics },
  };
}

export interface TrailSession {
  get(): TrailState;
  subscribe(fn: () => void): () => void;
  load(): Promise<void>;
  /** Stores the page and syncs; the error text of a failed store, else null. */
  savePage(page: TrailPage): Promise<string | null>;
  savePrefs(prefs: TrailPrefs): Promise<string | null>;
  stopElsewhere(): Promise<void>;
}

export function createTrailSession(deps: { store: QoviStore; api: Api; course: string; brief: number; title: string; teacher: boolean; uuid?: () => string }): TrailSession {
  const uuid = deps.uuid ?? (() => crypto.randomUUID());
  const fresh = newTrailPage(deps.course, deps.brief, deps.title);
  let state: TrailState = { loaded: false, page: fresh, pages: [], prefs: readTrailPrefs(null, deps.course), view: null, last: { trail: false, pool: false, term: false }, syncErr: null, readErr: null };
  const listeners = new Set<() => void>();
  const set = (patch: Partial<TrailState>) => {
    state = { ...state, ...patch };
    for (const l of [...listeners]) l();
  };
  const base = apiPath('courses', deps.course, 'dtrail');
  const post = (path: string, body: unknown) => deps.api(`${base}/${path}`, { method: 'POST', body, key: `dt-${uuid()}` });

  async function sync(page: TrailPage): Promise<void> {
    let view = state.view;
    try {
      for (const p of syncPosts(page, state.prefs, state.pages, state.last)) {
        const answer = await post(p.path, p.body);
        if (p.path !== 'term') view = readServerView(answer) ?? view;
      }
      set({ last: { trail: page.share.trail, pool: state.prefs.pool, term: state.prefs.shareTerm }, view, syncErr: null });
    } catch (e) {
      set({ view, syncErr: errorText(e) });
    }
  }

  async function store(key: string, record: unknown): Promise<string | null> {
    // A trail that could not be read may hold decisions this screen never saw: storing a page would replace them.
    if (state.readErr !== null) return state.readErr;
    try {
      await deps.store.qoviItemSave('trail', key, record);
      return null;
    } catch (e) {
      return errorText(e);
    }
  }

  return {
    get: () => state,
    subscribe(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    async load() {
      const viewRead = deps
        .api(`${base}?brief=${encodeURIComponent(String(deps.brief))}`)
        .then(readServerView)
        .catch(() => null);
      let pages: TrailPage[] = [];
      let prefs = readTrailPrefs(null, deps.course);
      let readErr: string | null = null;
      if (!deps.teacher) {
        try {
          const listed = await deps.store.qoviItems('trail');
          const all = Array.isArray(listed) ? listed : [];
          pages = all.map(readTrailPage).filter((p): p is TrailPage => p !== null && p.course === deps.course);
          prefs = readTrailPrefs(all.find((x) => rec(x)?.key === prefsKey(deps.course)), deps.course);
        } catch (e) {
          readErr = errorText(e);
        }
      }
      const page = pages.find((p) => p.brief === deps.brief) ?? fresh;
      // The trail is drawn from this computer at once; the server's view joins it when it comes.
      set({ page, pages, prefs, readErr, last: { trail: page.share.trail, pool: prefs.pool, term: prefs.shareTerm }, loaded: !deps.teacher });
      const view = await viewRead;
      set({ view: state.view ?? view, loaded: true });
    },
    async savePage(page) {
      const next = deps.title.trim() ? { ...page, title: deps.title.trim().slice(0, 200) } : page;
      const err = await store(next.key, next);
      if (err) return err;
      set({ page: next, pages: [...state.pages.filter((p) => p.key !== next.key), next] });
      await sync(next);
      return null;
    },
    async savePrefs(prefs) {
      const err = await store(prefs.key, prefs);
      if (err) return err;
      set({ prefs });
      await sync(state.page);
      return null;
    },
    async stopElsewhere() {
      try {
        set({ view: readServerView(await post('share', { brief: deps.brief, off: true })) ?? state.view, syncErr: null });
      } catch (e) {
        set({ syncErr: errorText(e) });
      }
    },
  };
}
