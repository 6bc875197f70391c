// The teacher's private teaching notes as the server keeps them: loading (with a short wait while the search words
// are typed), deleting, the labels of what a note was about, and the text form the data export writes.
export interface TeachingNote {
  id: string;
  at: number;
  about: { kind: string; label: string } | null;
  lesson?: string | null;
  words: string;
}

export interface NotesGroup {
  course?: string | null;
  title?: string | null;
  notes: TeachingNote[];
}

export interface NotesAnswer {
  count: number;
  groups: NotesGroup[];
}

export const SEARCH_WAIT_MS = 250;

/** The course server, as the page's `api()` reaches it. */
type Call = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;

/** The label shown before what a note was about. */
export function aboutKindKey(kind: string): string {
  if (kind === 'brief') return 'tn.k.brief';
  if (kind === 'lesson' || kind === 'watch') return 'tn.k.lesson';
  if (kind === 'live') return 'tn.k.live';
  return 'tn.k.course';
}

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

function readNote(v: unknown): TeachingNote | null {
  const n = rec(v);
  if (typeof n.id !== 'string' || typeof n.words !== 'string') return null;
  const about = rec(n.about);
  return {
    id: n.id,
    at: typeof n.at === 'number' ? n.at : 0,
    about: typeof about.label === 'string' ? { kind: typeof about.kind === 'string' ? about.kind : 'course', label: about.label } : null,
    lesson: typeof n.lesson === 'string' ? n.lesson : null,
    words: n.words,
  };
}

/** The server's answer as the page reads it; what is not a note is left out. */
export function readAnswer(v: unknown): NotesAnswer {
  const a = rec(v);
  const groups = (Array.isArray(a.groups) ? a.groups : []).map((g) => {
    const r = rec(g);
    return {
      course: typeof r.course === 'string' ? r.course : null,
      title: typeof r.title === 'string' ? r.title : null,
      notes: (Array.isArray(r.notes) ? r.notes : []).map(readNote).filter((n): n is TeachingNote => n !== null),
    };
  });
  return { count: typeof a.count === 'number' ? a.count : groups.reduce((n, g) => n + g.notes.length, 0), groups };
}

export function notesPath(words: string): string {
  const q = words.trim();
  return q ? `/v1/teaching-notes?q=${encodeURIComponent(q)}` : '/v1/teaching-notes';
}

export async function loadNotes(call: Call, words = ''): Promise<NotesAnswer> {
  return readAnswer(await call(notesPath(words)));
}

export async function deleteNote(call: Call, id: string): Promise<void> {
  await call(`/v1/teaching-notes/${encodeURIComponent(id)}/delete`, { method: 'POST', body: {} });
}

export interface NotesView {
  words: string;
  answer: NotesAnswer | null;
  failed: boolean;
  /** The text of a delete that did not go through, or empty. */
  deleteFailed: string;
}

/**
 * The page's loads: at once without words, 250 ms after the last change with them; an answer that arrives after the
 * words changed again, or after the page closed, is dropped.
 */
export function createNotesPage(call: Call, changed: (v: NotesView) => void, emit: (name: string) => void) {
  let view: NotesView = { words: '', answer: null, failed: false, deleteFailed: '' };
  let timer: ReturnType<typeof setTimeout> | null = null;
  let ticket = 0;
  let closed = false;
  const set = (patch: Partial<NotesView>) => {
    view = { ...view, ...patch };
    if (!closed) changed(view);
  };

  function load(): void {
    if (timer) clearTimeout(timer);
    timer = null;
    const mine = ++ticket;
    const words = view.words;
    const go = () => {
      loadNotes(call, words).then(
        (answer) => {
          if (!closed && mine === ticket) set({ answer, failed: false });
        },
        () => {
          if (!closed && mine === ticket) set({ failed: true });
        },
      );
    };
    if (words.trim()) timer = setTimeout(go, SEARCH_WAIT_MS);
    else go();
  }

  const onEvent = () => load();
  if (typeof window !== 'undefined') window.addEventListener('kelm-teachnotes', onEvent);

  return {
    view: () => view,
    open: load,
    search(words: string): void {
      if (words === view.words) return;
      set({ words });
      load();
    },
    /** Deletes a confirmed note; a failure is said on the page, and the list is read again either way. */
    async remove(id: string, failureText: (e: unknown) => string): Promise<void> {
      try {
        await deleteNote(call, id);
        set({ deleteFailed: '' });
      } catch (e) {
        set({ deleteFailed: failureText(e) });
      }
      emit('kelm-teachnotes');
    },
    close(): void {
      closed = true;
      if (timer) clearTimeout(timer);
      if (typeof window !== 'undefined') window.removeEventListener('kelm-teachnotes', onEvent);
    },
  };
}

/** A note's time for the export: the locale's full date and time, or ISO 8601 when the locale cannot be used. */
function exportTime(at: number, locale: string): string {
  try {
    return new Date(at).toLocaleString(locale, { dateStyle: 'full', timeStyle: 'short' });
  } catch {
    return new Date(at).toISOString();
  }
}

/** The notes as words, for the export of the person's data. */
export function notesText(answer: NotesAnswer, locale = 'en-IN'): string {
  return answer.groups
    .map((g) => {
      const head = `# ${g.title || '-'}`;
      const notes = g.notes.map((n) => {
        let line = exportTime(n.at, locale);
        if (n.about?.label) line += ` - ${n.about.label}`;
        if (n.lesson) line += ` - ${n.lesson}`;
        return [line, n.words, ''].join('\r\n');
      });
      return [head, ...notes].join('\r\n\r\n');
    })
    .join('\r\n\r\n');
}
