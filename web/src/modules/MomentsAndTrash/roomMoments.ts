// The room moments keeper: a course room's moments with their pictures, one timed save per moment, catching, the
// card's verbs, and Trash with restore. The room screens draw it; this holds the data and the saves.
import { translate } from '../../i18n/lang';
import { momentId, type Moment } from '../../frame/moments';
import { MOMENTS_ERRORS } from '../../frame/caught/model';
import { errorText } from '../../frame/apiCore';
import { type MomentKey } from '../../frame/core/caught';

export const SAVE_DELAY_MS = 600;
export type Card = 'mark' | 'keep' | 'ask' | 'share';

export interface Snapshot {
  picture?: string;
  origin: Moment['origin'];
  place: Moment['place'];
  captions: Moment['captions'];
  captionsLang: string;
}

export interface RoomMomentsState {
  list: Moment[];
  pics: Record<string, string>;
  current: string | null;
  last: string | null;
  bar: string | null;
  card: Card | null;
  catching: boolean;
  said: string;
}

/** A room's caught moments in the core, as the client reaches them. */
export interface MomentsCore {
  caughtList: (user: string, room: string) => Promise<unknown>;
  caughtPicture: (key: MomentKey) => Promise<unknown>;
  caughtSave: (key: MomentKey, moment: unknown, picture: string | null) => Promise<unknown>;
  caughtTrash: (key: MomentKey) => Promise<unknown>;
  caughtRestore: (key: MomentKey) => Promise<unknown>;
}

const readList = (v: unknown): Moment[] =>
  (Array.isArray(v) ? v : []).filter((m): m is Moment => !!m && typeof m === 'object' && typeof (m as Moment).id === 'string' && typeof (m as Moment).at === 'number');

function clock(t: number): string {
  const s = Math.max(0, Math.floor(t));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const ss = String(s % 60).padStart(2, '0');
  return h ? `${h}:${String(m).padStart(2, '0')}:${ss}` : `${m}:${ss}`;
}

export function createRoomMoments(opts: { user: string; course: string; courseTitle: string; onError: (text: string) => void; core: MomentsCore; onChange: (s: RoomMomentsState) => void }) {
  const { user, course, courseTitle, onError, core } = opts;
  let state: RoomMomentsState = { list: [], pics: {}, current: null, last: null, bar: null, card: null, catching: false, said: '' };
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const asked = new Set<string>();
  const set = (patch: Partial<RoomMomentsState>) => {
    state = { ...state, ...patch };
    opts.onChange(state);
  };
  const find = (id: string | null) => (id ? state.list.find((m) => m.id === id) : undefined);

  const save = async (id: string) => {
    timers.delete(id);
    const m = find(id);
    if (!m) return;
    try {
      await core.caughtSave({ user, room: course, id }, m, null);
    } catch (e) {
      onError(translate('dock.saveFail', { e: errorText(e, MOMENTS_ERRORS) }));
    }
  };
  const flushNow = (id: string) => {
    const t = timers.get(id);
    if (t === undefined) return Promise.resolve();
    clearTimeout(t);
    return save(id);
  };

  const api = {
    get: () => state,
    async load() {
      try {
        set({ list: readList(await core.caughtList(user, course)) });
      } catch {
        set({ list: [] });
      }
    },
    need(id: string) {
      if (asked.has(id)) return;
      asked.add(id);
      void core.caughtPicture({ user, room: course, id }).then(
        (p) => set({ pics: { ...state.pics, [id]: typeof p === 'string' ? p : '' } }),
        () => { /* the moment shows without its picture */ },
      );
    },
    setCurrent: (id: string | null) => set({ current: id }),
    setBar: (id: string | null) => set({ bar: id }),
    setCard: (card: Card | null) => set({ card }),
    setSaid: (said: string) => set({ said }),
    /** Shows the edit at once and saves it after 600 ms, or at once for a choice. */
    update(m: Moment, now: boolean) {
      set({ list: state.list.map((x) => (x.id === m.id ? m : x)) });
      const t = timers.get(m.id);
      if (t !== undefined) clearTimeout(t);
      timers.set(m.id, setTimeout(() => void save(m.id), now ? 0 : SAVE_DELAY_MS));
    },
    flushNow,
    /** Moves a moment to the Trash as last stored: a waiting edit is dropped. */
    async remove(id: string) {
      const t = timers.get(id);
      if (t !== undefined) clearTimeout(t);
      timers.delete(id);
      await core.caughtTrash({ user, room: course, id });
      const clear = (v: string | null) => (v === id ? null : v);
      set({ list: state.list.filter((m) => m.id !== id), last: clear(state.last), bar: clear(state.bar), current: clear(state.current) });
    },
    async restore(id: string) {
      await core.caughtRestore({ user, room: course, id });
      await api.load();
    },
    async catchNow(snapshot: () => Promise<Snapshot>): Promise<Moment | null> {
      if (state.catching) return null;
      set({ catching: true });
      try {
        const shot = await snapshot();
        const now = Date.now();
        const m: Moment = {
          v: 1,
          id: momentId(now),
          at: now,
          course,
          courseTitle,
          origin: shot.origin,
          place: shot.place,
          captions: shot.captions,
          captionsLang: shot.captionsLang,
          pins: [],
          words: '',
          kind: null,
          guess: '',
          kept: null,
        };
        await core.caughtSave({ user, room: course, id: m.id }, m, shot.picture ?? null);
        asked.add(m.id);
        const said =
          m.origin === 'easel'
            ? translate('dock.caughtEasel')
            : m.origin === 'lesson' && typeof m.place.t === 'number'
              ? translate('dock.caughtLesson', { title: m.place.title, time: clock(m.place.t) })
              : translate('dock.caughtTool', { tool: m.place.title });
        set({ list: [m, ...state.list], pics: { ...state.pics, [m.id]: shot.picture ?? '' }, last: m.id, bar: m.id, said, ...(state.card ? { current: m.id } : {}) });
        return m;
      } catch (e) {
        onError(translate('dock.catchFail', { e: errorText(e, MOMENTS_ERRORS) }));
        return null;
      } finally {
        set({ catching: false });
      }
    },
    async verb(card: Card, snapshot: () => Promise<Snapshot>) {
      if (state.card === card) {
        if (state.current) await flushNow(state.current);
        set({ card: null });
        return;
      }
      let id = state.card && state.current ? state.current : null;
      if (!id) id = find(state.last)?.id ?? (await api.catchNow(snapshot))?.id ?? null;
      if (!id) return;
      set({ bar: null, current: id, card });
    },
    open(id: string, card: Card = 'mark') {
      set({ current: id, card });
    },
    async close() {
      if (state.current) await flushNow(state.current);
      set({ card: null });
    },
    /** Runs every waiting save at once, resolving when they are done; the room awaits it before it leaves. */
    flushAll(): Promise<void> {
      return Promise.all([...timers.keys()].map(flushNow)).then(() => undefined);
    },
    /** Runs every waiting save; the room calls it when it goes away. */
    dispose() {
      void api.flushAll();
    },
  };
  return api;
}
