// The studio pages' data and actions: one load of moments, Trash and sets after every change, and the commands of
// keep, take, trash, put back, let go and the sets.
import { translate } from '../../i18n/lang';
import { push } from '../undo';
import { MOMENTS_ERRORS, newNote, readSets, readShown, setsText, storedRecord, NO_SETS, NOTES_ROOM, type MomentSets, type ShownMoment } from './model';
import { caughtLetGo, caughtList, caughtRemove, caughtRestore, caughtSave, caughtSets, caughtSetsSave, caughtTrash, caughtTrashList } from '../core/caught';
import { qoviMoments } from '../core/qovi';
import { errorText } from '../apiCore';

export interface PagesData {
  user: string | null;
  moments: ShownMoment[];
  trash: ShownMoment[];
  sets: MomentSets;
  loaded: boolean;
  status: string;
  error: string;
}

/** Every moment of the person, newest first, with the user name the caught commands take. */
export async function personMoments(): Promise<{ user: string | null; moments: ShownMoment[] }> {
  const q = await qoviMoments();
  const moments = (Array.isArray(q?.moments) ? q.moments : [])
    .map(readShown)
    .filter((m): m is ShownMoment => m !== null)
    .sort((a, b) => b.at - a.at);
  return { user: typeof q?.user === 'string' ? q.user : null, moments };
}

export const EMPTY: PagesData = { user: null, moments: [], trash: [], sets: NO_SETS, loaded: false, status: '', error: '' };

type Set = (fn: (d: PagesData) => PagesData) => void;

export function createPages(set: Set, get: () => PagesData) {
  const fail = (e: unknown) => set((d) => ({ ...d, error: errorText(e, MOMENTS_ERRORS) }));

  async function load(): Promise<void> {
    try {
      const { user, moments } = await personMoments();
      const trashList = await caughtTrashList(user);
      const trash = (Array.isArray(trashList) ? trashList : []).map(readShown).filter((m): m is ShownMoment => m !== null);
      const setsRaw = await caughtSets(user);
      set((d) => ({ ...d, user, moments, trash, sets: readSets(setsRaw, d.sets), loaded: true }));
    } catch (e) {
      set((d) => ({ ...d, moments: [], trash: [], loaded: true, error: errorText(e, MOMENTS_ERRORS) }));
    }
  }

  const saveRecord = (user: string, room: string, record: Record<string, unknown>) =>
    caughtSave({ user, room, id: record.id as string }, record, null);

  /** The stored record of a moment as the room lists it, or null when it is gone. */
  async function stored(user: string, room: string, id: string): Promise<Record<string, unknown> | null> {
    const list = await caughtList(user, room);
    const found = (Array.isArray(list) ? list : []).find((x) => x && typeof x === 'object' && (x as { id?: unknown }).id === id);
    return found && readShown({ room, ...(found as object) }) ? (found as Record<string, unknown>) : null;
  }

  const keptRecord = (m: ShownMoment) => ({ ...storedRecord(m), kept: { at: Date.now(), back: null, pack: false } });

  return {
    load,
    say: (status: string) => set((d) => ({ ...d, status })),
    clearLines: () => set((d) => ({ ...d, status: '', error: '' })),

    async keep(m: ShownMoment): Promise<void> {
      const user = get().user;
      if (!user || m.kept) return;
      try {
        await saveRecord(user, m.room, keptRecord(m));
        set((d) => ({ ...d, status: translate('st.keptNow') }));
        await load();
      } catch (e) {
        fail(e);
      }
    },

    /** Keeps a moment first when needed, then makes it the brief's take; answers what the receipt says. */
    async take(m: ShownMoment, take: (room: string, id: string) => Promise<boolean>) {
      const user = get().user;
      if (!user || m.origin === 'note') return null;
      const keptNow = !m.kept;
      if (keptNow) {
        try {
          await saveRecord(user, m.room, keptRecord(m));
        } catch (e) {
          fail(e);
          return null;
        }
      }
      const brief = await take(m.room, m.id);
      const undo = keptNow
        ? async () => {
            const record = await stored(user, m.room, m.id);
            if (record) await saveRecord(user, m.room, { ...record, kept: null });
            await load();
            return translate('studio7.takeUndone');
          }
        : undefined;
      return { brief, undo };
    },

    async trash(m: ShownMoment, label: string): Promise<void> {
      const user = get().user;
      try {
        await caughtTrash({ user, room: m.room, id: m.id });
        const text = translate('st.trashed', { what: label });
        set((d) => ({ ...d, status: text }));
        await load();
        push(text, async () => {
          await caughtRestore({ user, room: m.room, id: m.id });
          await load();
        });
      } catch (e) {
        fail(e);
      }
    },

    async putBack(m: ShownMoment): Promise<void> {
      try {
        await caughtRestore({ user: get().user, room: m.room, id: m.id });
        set((d) => ({ ...d, status: translate('st.putBackDone') }));
      } catch (e) {
        fail(e);
      }
      await load();
    },

    async letGo(m: ShownMoment): Promise<void> {
      try {
        await caughtLetGo({ user: get().user, room: m.room, id: m.id });
        set((d) => ({ ...d, status: translate('st.letGone') }));
      } catch (e) {
        fail(e);
      }
      await load();
    },

    async allBack(): Promise<void> {
      const { user, trash } = get();
      try {
        for (const m of trash) await caughtRestore({ user, room: m.room, id: m.id });
        set((d) => ({ ...d, status: translate('st.allBackDone') }));
      } catch (e) {
        fail(e);
      }
      await load();
    },

    /** Shows the change at once, then stores the whole sets object; a failure keeps the change on screen. */
    async changeSets(next: MomentSets): Promise<void> {
      set((d) => ({ ...d, sets: next }));
      try {
        await caughtSetsSave(get().user, setsText(next));
      } catch (e) {
        fail(e);
      }
    },

    /** Adds the bar's words under a selected moment's words; null when the moment is gone. */
    async addWords(room: string, id: string, words: string, label: string, added: (old: string, w: string) => string) {
      const user = get().user;
      if (!user) return null;
      const record = await stored(user, room, id);
      if (!record) {
        await load();
        return null;
      }
      await saveRecord(user, room, { ...record, words: added(typeof record.words === 'string' ? record.words : '', words) });
      await load();
      return {
        t: translate('studio7.r.addedTo'),
        s: translate('studio7.r.addedToSub', { what: label }),
        colour: '--ink',
        undo: async () => {
          await saveRecord(user, room, record);
          await load();
          return translate('studio7.r.noteUndone');
        },
      };
    },
  };
}

/** Keeps a words-only note in a room and answers the bar's receipt, whose undo removes it again. */
export async function keepNote(
  user: string | null,
  words: string,
  about: string | null,
  options: { id: string; room?: string; course?: string; courseTitle?: string; title?: string; after?: () => Promise<void> | void },
) {
  if (!user) return null;
  const room = options.room ?? NOTES_ROOM;
  const note = newNote(options.id, Date.now(), words, about, options.course ?? '', options.courseTitle ?? '');
  await caughtSave({ user, room, id: options.id }, note, null);
  await options.after?.();
  return {
    t: options.title ?? translate('studio7.r.noteKept'),
    s: translate('studio7.r.noteKeptSub'),
    colour: '--ink',
    undo: async () => {
      await caughtRemove({ user, room, id: options.id });
      await options.after?.();
      return translate('studio7.r.noteUndone');
    },
  };
}
