// Notes typed in the studio bar for one thing on a screen, held until the screen sends them, each with an undo.
/**
 * Notes a screen needs from a person (why a script is approved, why a finding is declined), typed in the studio bar
 * and held here per key until the screen's own button sends one. Every hold gives back its own undo, which puts the
 * earlier note back while the note is still the one it held (a later note is not thrown away by an older undo).
 */
export function createNoteHolder<K = number>() {
  const notes = new Map<K, string>();
  const views = new Set<() => void>();
  let version = 0;
  const changed = () => {
    version++;
    for (const fn of [...views]) fn();
  };
  return {
    get: (key: K) => notes.get(key) ?? '',
    version: () => version,
    subscribe(fn: () => void) {
      views.add(fn);
      return () => void views.delete(fn);
    },
    /**
     * Holds a note; the answer takes it back ("undone") unless another note has been held since ("newer") or the note
     * has already gone with the screen's button ("gone").
     */
    hold(key: K, text: string): () => 'undone' | 'newer' | 'gone' {
      const before = notes.get(key);
      const held = text.trim();
      notes.set(key, held);
      changed();
      return () => {
        if (!notes.has(key)) return 'gone';
        if (notes.get(key) !== held) return 'newer';
        if (before === undefined) notes.delete(key);
        else notes.set(key, before);
        changed();
        return 'undone';
      };
    },
    drop(key: K) {
      if (notes.delete(key)) changed();
    },
  };
}

export type NoteHolder<K = number> = ReturnType<typeof createNoteHolder<K>>;

/** Words a screen gives for its held notes' receipt and undo, already in the page language. */
export interface HeldNoteWords {
  kept: string;
  undone: string;
  newer: string;
  gone: string;
}

/**
 * Holds the words sent from the studio bar as the note of the key the bar's subject names when it is one of `keys`,
 * else of the first, and answers the bar's receipt with its undo.
 */
function holdFromBar<K>(notes: NoteHolder<K>, keys: readonly K[], asked: K | undefined, words: string, say: HeldNoteWords) {
  const key = asked !== undefined && keys.includes(asked) ? asked : keys[0]!;
  const undo = notes.hold(key, words);
  const said = words.trim();
  return {
    t: say.kept,
    s: said.length > 80 ? `${said.slice(0, 79)}…` : said,
    colour: 'self' as const,
    undo: async () => ({ undone: say.undone, newer: say.newer, gone: say.gone })[undo()],
  };
}

/** What the bar's subject says of itself: its kind and the thing it names. */
interface Subject {
  kind?: string;
  ref?: string;
}

/**
 * The studio bar's context of a screen whose notes wait here: while some `keys` may take a note, the bar writes to
 * `to` (and to oneself and Ask), and what is sent there is held for the key `askedOf` reads from the bar's subject.
 */
export function heldNotesContext<K, D extends { id: string }>(course: string, to: D, notes: NoteHolder<K>, keys: readonly K[], askedOf: (about: Subject | null | undefined) => K | undefined, say: () => HeldNoteWords) {
  if (!keys.length) return { course };
  return {
    course,
    to: [to, 'me', 'ask'] as (D | string)[],
    toDefault: to.id,
    send: { [to.id]: async (words: string, _to: unknown, about?: Subject | null) => holdFromBar(notes, keys, askedOf(about), words, say()) },
  };
}
