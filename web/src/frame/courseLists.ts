// The person's courses, the names of their briefs and the inbox, read from the server into the studio store at
// sign-in and after a join (the inbox again on "kelm-inbox"). Home, the places, the palette and the side panel all
// read them from the store, so no screen has to be shown first to fill them.
import { api, READ_AGAIN_MS } from './apiCore';
import { studioStore, type StudioState } from './kit3';

type Read = (path: string) => Promise<unknown>;
type Rec = Record<string, unknown>;

const isRec = (v: unknown): v is Rec => !!v && typeof v === 'object' && !Array.isArray(v);
const recs = (v: unknown): Rec[] => (Array.isArray(v) ? v.filter(isRec) : []);
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

/** The store's courses and course titles from the answer of /v1/courses; courses without a slug are left out. */
export function coursesFields(answer: unknown): Pick<StudioState, 'courses' | 'courseNames'> {
  const courses = recs(isRec(answer) ? answer.courses : null).filter((c) => text(c.slug) !== '');
  const courseNames: Record<string, string> = {};
  for (const c of courses) courseNames[c.slug as string] = text(c.title) || (c.slug as string);
  return { courses, courseNames };
}

/** The store's inbox from the answer of /v1/inbox, with the names of the briefs its items are about. */
export function inboxFields(answer: unknown): Pick<StudioState, 'inbox' | 'inboxErr' | 'briefNames'> {
  const inbox = isRec(answer) ? answer : { items: [] };
  const briefNames: Record<string, string> = {};
  for (const item of recs(inbox.items)) {
    const thing = isRec(item.thing) ? item.thing : null;
    const id = thing && (typeof thing.id === 'number' || typeof thing.id === 'string') ? String(thing.id) : '';
    if (thing?.kind === 'brief' && id && text(thing.title)) briefNames[id] = text(thing.title);
  }
  return { inbox, inboxErr: false, briefNames };
}

// Each load takes a number; an answer is kept only while it is the newest load and the person is still signed in,
// so a slow answer from before a sign-out or a later load never lands.
let newest = 0;
const still = (n: number) => n === newest && studioStore.get().signedIn;

async function readInbox(read: Read, n: number): Promise<void> {
  try {
    const fields = inboxFields(await read('/v1/inbox'));
    if (!still(n)) return;
    const s = studioStore.get();
    studioStore.set({ ...fields, briefNames: { ...s.briefNames, ...fields.briefNames } });
  } catch {
    if (still(n)) studioStore.set({ inboxErr: true });
  }
}

// Reads that wait for the person's lists (the Library) start once the lists are in, or after 4 s at the latest.
export const LISTS_WAIT_MS = 4_000;
const afterLists = new Set<() => void>();
export function whenListsRead(fn: () => void): () => void {
  afterLists.add(fn);
  return () => afterLists.delete(fn);
}

async function readCourses(read: Read, n: number, attempt = 0): Promise<void> {
  try {
    const fields = coursesFields(await read('/v1/courses'));
    if (!still(n)) return;
    studioStore.set({ courses: fields.courses, courseNames: { ...studioStore.get().courseNames, ...fields.courseNames } });
  } catch {
    // the list stays as it was meanwhile, and is read again while this is the newest load; after the last try, the next sign-in or join reads it again
    const pause = READ_AGAIN_MS[attempt];
    if (pause !== undefined && still(n)) setTimeout(() => void (still(n) && readCourses(read, n, attempt + 1)), pause);
  }
}

/** Reads the courses and the inbox. A failed course read leaves the list as it was (null while never read). */
export async function loadCourseLists(read: Read = (p) => api(p)): Promise<void> {
  const n = ++newest;
  const courses = readCourses(read, n);
  const lists = Promise.all([courses, readInbox(read, n)]);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<void>((resolve) => (timer = setTimeout(resolve, LISTS_WAIT_MS)));
  void Promise.race([lists, late]).then(() => {
    clearTimeout(timer);
    if (still(n)) for (const fn of afterLists) fn();
  });
  await lists;
}

/** Reads the inbox again on "kelm-inbox" while signed in; answers the remover. */
export function listenCourseLists(read: Read = (p) => api(p)): () => void {
  const again = () => {
    if (studioStore.get().signedIn) void readInbox(read, newest);
  };
  window.addEventListener('kelm-inbox', again);
  return () => window.removeEventListener('kelm-inbox', again);
}
