// The command palette's entries and their ranking for what the person typed.
export type EntryKind = 'place' | 'action' | 'tool' | 'course' | 'brief' | 'project' | 'person';

export interface PaletteEntry {
  kind: EntryKind;
  label: string;
  sub?: string;
  words?: string[];
  /** The current room's own actions stay in the room; every other entry leaves the current place. */
  stays?: boolean;
  run: () => void;
}

const fold = (s: string) => s.toLocaleLowerCase().normalize('NFKD').replace(/\p{M}/gu, '');

/** Entries matching every typed word, best first: the label's start, then a word of the label, then anywhere. */
export function rankEntries(entries: PaletteEntry[], query: string): PaletteEntry[] {
  const words = fold(query).split(/\s+/).filter(Boolean);
  if (!words.length) return entries;
  const scored: { e: PaletteEntry; score: number; i: number }[] = [];
  entries.forEach((e, i) => {
    const label = fold(e.label);
    const all = [label, fold(e.sub ?? ''), ...(e.words ?? []).map(fold)].join(' ');
    if (!words.every((w) => all.includes(w))) return;
    const first = words[0]!;
    const score = label.startsWith(first) ? 0 : label.split(/[\s·,./-]+/).some((p) => p.startsWith(first)) ? 1 : 2;
    scored.push({ e, score, i });
  });
  return scored.sort((a, b) => a.score - b.score || a.i - b.i).map((s) => s.e);
}

/** Entries that move to a course, a project or a person bring the shell page forward first. */
export function leavesNativeView(kind: EntryKind): boolean {
  return kind === 'course' || kind === 'project' || kind === 'person';
}

/** Choosing an entry that leaves the current place while a live crit call is open first asks to leave the call. */
export function asksToLeaveCall(entry: PaletteEntry, callOpen: boolean): boolean {
  return callOpen && entry.stays !== true;
}

// The actions of the room in front (versions, Easel, markup, ask), lent to the palette while the room is shown.
let roomActions: PaletteEntry[] = [];
const roomListeners = new Set<() => void>();

/** Lends the room's actions to the palette; answers the function that takes them back. */
export function lendRoomActions(actions: PaletteEntry[]): () => void {
  const mine = actions.map((a): PaletteEntry => ({ ...a, kind: 'action', stays: true }));
  roomActions = mine;
  roomListeners.forEach((f) => f());
  return () => {
    if (roomActions !== mine) return;
    roomActions = [];
    roomListeners.forEach((f) => f());
  };
}

export const currentRoomActions = (): PaletteEntry[] => roomActions;

export function onRoomActions(listener: () => void): () => void {
  roomListeners.add(listener);
  return () => roomListeners.delete(listener);
}

/** What the palette lists besides places and tools: the person's courses with their teachers, briefs and projects. */
export interface PaletteSources {
  /** Course records: `slug`, `title`, and `teachers` as [{name}] or names. */
  courses: unknown[] | null;
  /** Brief id to its name. */
  briefs: Record<string, string>;
  /** Projects as the server lists them: `owner`, `name`, `description`. */
  projects: unknown[] | null;
}

export interface PaletteMoves {
  course: (slug: string) => void;
  brief: (id: string) => void;
  project: (owner: string, name: string) => void;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const records = (v: unknown[] | null) => (v ?? []).filter((x): x is Record<string, unknown> => !!x && typeof x === 'object');

function teacherNames(c: Record<string, unknown>): string[] {
  const list = Array.isArray(c.teachers) ? (c.teachers as unknown[]) : [];
  return list.map((t) => text(typeof t === 'string' ? t : (t as { name?: unknown } | null)?.name)).filter(Boolean);
}

/**
 * Entries for the courses, their teachers by name (one entry a person, leading to their first course and found by
 * every course they teach), the briefs and the projects.
 */
export function sourceEntries(src: PaletteSources, moves: PaletteMoves, teaches: (course: string) => string): PaletteEntry[] {
  const courses: PaletteEntry[] = [];
  const people = new Map<string, { slug: string; titles: string[] }>();
  for (const c of records(src.courses)) {
    const slug = text(c.slug);
    if (!slug) continue;
    const title = text(c.title) || slug;
    courses.push({ kind: 'course', label: title, words: [slug], run: () => moves.course(slug) });
    for (const name of teacherNames(c)) {
      const p = people.get(name);
      if (p) p.titles.push(title);
      else people.set(name, { slug, titles: [title] });
    }
  }
  const persons = [...people].map(
    ([name, p]): PaletteEntry => ({ kind: 'person', label: name, sub: teaches(p.titles[0]!), words: p.titles, run: () => moves.course(p.slug) }),
  );
  const briefs = Object.entries(src.briefs)
    .filter(([id, name]) => id && text(name))
    .map(([id, name]): PaletteEntry => ({ kind: 'brief', label: text(name), run: () => moves.brief(id) }));
  const projects = records(src.projects)
    .filter((p) => text(p.owner) && text(p.name))
    .map((p): PaletteEntry => {
      const owner = text(p.owner);
      const name = text(p.name);
      const about = text(p.description);
      return { kind: 'project', label: name, sub: about || `${owner}/${name}`, words: [owner], run: () => moves.project(owner, name) };
    });
  return [...courses, ...persons, ...briefs, ...projects];
}
