// The ideas of a room: the list kept beside the room's Easel, the row of letters the Easel shows, and the three
// changes a person makes to it (branch, choose, bring back). Every save goes through the save tracker.

export interface Idea {
  id: string;
  letter: string;
  made: number; // Unix seconds
  aside: boolean;
}

export interface IdeasState {
  ideas: Idea[];
}

export interface IdeasDeps {
  loadIdeas(user: string, slug: string): Promise<string | null>;
  loadSheet(user: string, room: string): Promise<string | null>;
  saveSheet(user: string, room: string, json: string): Promise<unknown>;
  saveIdeas(user: string, slug: string, json: string): Promise<unknown>;
  removeIdea(user: string, room: string): Promise<unknown>;
  now(): Date;
}

export const EMPTY_SCENE = '{"type":"excalidraw","version":2,"source":"kelm-studio","elements":[],"appState":{},"files":{}}';
export const MAIN = 'main';

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** A missing, unreadable or malformed ideas file is an empty list. */
export function readIdeas(text: string | null | undefined): IdeasState {
  if (typeof text !== 'string') return { ideas: [] };
  try {
    const v: unknown = JSON.parse(text);
    if (!isRecord(v) || !Array.isArray(v.ideas)) return { ideas: [] };
    const ideas = v.ideas
      .filter(isRecord)
      .filter((i) => typeof i.id === 'string' && typeof i.letter === 'string')
      .map((i) => ({ id: i.id as string, letter: i.letter as string, made: typeof i.made === 'number' ? i.made : 0, aside: i.aside === true }));
    return { ideas };
  } catch {
    return { ideas: [] };
  }
}

export async function loadIdeas(deps: IdeasDeps, user: string, slug: string): Promise<IdeasState> {
  return readIdeas(await deps.loadIdeas(user, slug).catch(() => null));
}

/** The list as the file keeps it: compact, members in the file's order. */
export function ideasText(state: IdeasState): string {
  return JSON.stringify({ ideas: state.ideas.map((i) => ({ id: i.id, letter: i.letter, made: i.made, aside: i.aside })) });
}

export const ideaRoom = (slug: string, id: string) => `${slug}--idea-${id}`;
export const sheetRoom = (slug: string, active: string) => (active === MAIN ? slug : ideaRoom(slug, active));
export const live = (state: IdeasState) => state.ideas.filter((i) => !i.aside);
export const setAside = (state: IdeasState) => state.ideas.filter((i) => i.aside);

/** The Easel's row: empty without live ideas, else the main sheet as A and each live idea. */
export function ideaRow(state: IdeasState): { key: string; letter: string }[] {
  const l = live(state);
  if (l.length === 0) return [];
  return [{ key: MAIN, letter: 'A' }, ...l.map((i) => ({ key: i.id, letter: i.letter }))];
}

/** The first of B to Z that no live idea uses; Z when all are. */
export function nextLetter(state: IdeasState): string {
  const used = new Set(['A', ...live(state).map((i) => i.letter)]);
  for (let c = 66; c <= 90; c++) {
    const l = String.fromCharCode(c);
    if (!used.has(l)) return l;
  }
  return 'Z';
}

const p2 = (v: number) => String(v).padStart(2, '0');

/** The letter, the local date and time; "-2", "-3", … when that id is taken. */
export function newIdeaId(letter: string, state: IdeasState, now: Date): string {
  const base = `${letter.toLowerCase()}-${now.getFullYear()}${p2(now.getMonth() + 1)}${p2(now.getDate())}-${p2(now.getHours())}${p2(now.getMinutes())}`;
  const taken = new Set(state.ideas.map((i) => i.id));
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base}-${n}`)) return `${base}-${n}`;
}

const secs = (d: Date) => Math.floor(d.getTime() / 1000);

/** A new idea from the scene shown; answers the new state and the idea to show. */
export async function branchIdea(deps: IdeasDeps, user: string, slug: string, state: IdeasState, sceneText: string): Promise<{ state: IdeasState; active: string }> {
  const now = deps.now();
  const letter = nextLetter(state);
  const record: Idea = { id: newIdeaId(letter, state, now), letter, made: secs(now), aside: false };
  await deps.saveSheet(user, ideaRoom(slug, record.id), sceneText);
  const next = { ideas: [...state.ideas, record] };
  await deps.saveIdeas(user, slug, ideasText(next));
  return { state: next, active: record.id };
}

/** The chosen idea becomes the room's Easel; every other is set aside, the former Easel kept as an idea A. */
export async function chooseIdea(deps: IdeasDeps, user: string, slug: string, state: IdeasState, key: string): Promise<IdeasState> {
  let ideas = state.ideas.map((i) => ({ ...i, aside: true }));
  if (key !== MAIN) {
    const [main, chosen] = await Promise.all([deps.loadSheet(user, slug), deps.loadSheet(user, ideaRoom(slug, key))]);
    const now = deps.now();
    const former: Idea = { id: newIdeaId('a', state, now), letter: 'A', made: secs(now), aside: true };
    await deps.saveSheet(user, ideaRoom(slug, former.id), main ?? EMPTY_SCENE);
    await deps.saveSheet(user, slug, chosen ?? EMPTY_SCENE);
    ideas = [...ideas.filter((i) => i.id !== key), former];
  }
  const next = { ideas };
  await deps.saveIdeas(user, slug, ideasText(next));
  if (key !== MAIN) await deps.removeIdea(user, ideaRoom(slug, key)).catch(() => { /* the idea's own room is left behind; the main room no longer lists it */ });
  return next;
}

/** A set-aside idea back in the row under the next free letter; it becomes the sheet shown. */
export async function bringBack(deps: IdeasDeps, user: string, slug: string, state: IdeasState, id: string): Promise<{ state: IdeasState; active: string }> {
  const letter = nextLetter(state);
  const next = { ideas: state.ideas.map((i) => (i.id === id ? { ...i, aside: false, letter } : i)) };
  await deps.saveIdeas(user, slug, ideasText(next));
  return { state: next, active: id };
}
