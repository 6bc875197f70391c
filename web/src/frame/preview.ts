// The teacher's student preview of one course room: the course is read as its students see it, and the guard
// refuses what would send or save work. It never survives a reload.
import { setCorePreview } from '../platform';
import { createStore, onPersonReset, useStore } from './kit3';
import { translate } from '../i18n/lang';

export interface PreviewState {
  /** The course being previewed, or empty. */
  slug: string;
  /** The course as the room shows it: the student view while the preview is on. */
  course: Record<string, unknown> | null;
  note: string;
  error: string;
}

export type ReadCourse = (slug: string) => Promise<unknown>;

const initial: PreviewState = { slug: '', course: null, note: '', error: '' };

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string') return (e as { message: string }).message;
  return String(e);
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export function createPreview(read: ReadCourse) {
  const store = createStore<PreviewState>({ ...initial });
  // Each start or end takes a new number; an answer that arrives for an older one is dropped.
  let turn = 0;

  async function start(slug: string): Promise<void> {
    const mine = ++turn;
    setCorePreview(slug);
    store.set({ slug, error: '', note: '' });
    try {
      const answer = await read(slug);
      if (mine !== turn) return;
      if (isRecord(answer) && answer.preview === true) {
        store.set({ course: answer });
        return;
      }
      setCorePreview('');
      store.set({ slug: '', note: translate('pv.refused') });
    } catch (e) {
      if (mine !== turn) return;
      setCorePreview('');
      store.set({ slug: '', error: translate('err.room', { e: errorText(e) }) });
    }
  }

  async function end(): Promise<void> {
    const { slug } = store.get();
    if (!slug) return;
    const mine = ++turn;
    setCorePreview('');
    store.set({ slug: '', note: '', error: '' });
    try {
      const answer = await read(slug);
      if (mine === turn && !store.get().slug && isRecord(answer)) store.set({ course: answer });
    } catch (e) {
      if (mine === turn) store.set({ error: translate('err.room', { e: errorText(e) }) });
    }
  }

  onPersonReset(() => {
    turn++;
    setCorePreview('');
    store.set({ ...initial });
  });

  return { store, start, end, on: () => store.get().slug !== '' };
}

export type Preview = ReturnType<typeof createPreview>;

export const usePreview = <S>(p: Preview, sel: (s: PreviewState) => S) => useStore(p.store, sel);
