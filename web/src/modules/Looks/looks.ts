// The rules of Looks and pin-ups without the screen: the server's records read defensively, the tracing sheets of an
// open sheet, what counts as new work and what a reply carries, who made what, the bodies the dialogs post, the
// blank-picture check and the error words.
import { translate } from '../../i18n/lang';
import type { ErrorTextOptions } from '../../frame/apiCore';
import { parseScene, stampAuthorship, type Scene, type SheetElement, type SheetFile } from '../../frame/sheet';

export type SheetKind = 'look' | 'pin';

export interface SheetRef {
  owner: string;
  course: string;
  id: string;
}

type R = Record<string, unknown>;
const rec = (v: unknown): R => (v && typeof v === 'object' && !Array.isArray(v) ? (v as R) : {});
const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const time = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && !Number.isNaN(Date.parse(v)) ? Date.parse(v) : 0);

/** The server path of a look or a pin. */
export const sheetPath = (kind: SheetKind, r: SheetRef) =>
  `/v1/${kind === 'look' ? 'looks' : 'pins'}/${encodeURIComponent(r.owner)}/${encodeURIComponent(r.course)}/${encodeURIComponent(r.id)}`;

/** The looks screens' failures: sign in again, start the project first (the server's `needsProject`), or its words. */
export const LOOKS_ERRORS: ErrorTextOptions = { signedOut: 'look.signedOut', codes: { needsProject: 'look.needsProject' } };

// --- the record of a look or a pin ---

export interface Reply {
  by: string;
  name: string;
  at: number;
  elements: SheetElement[];
  files: Record<string, SheetFile>;
  note: string;
}

export interface SheetRecord {
  kind: SheetKind;
  title: string;
  by: string;
  byName: string;
  at: number;
  /** "owner" for the maker; anything else is a person asked (a look) or a teacher (a pin). */
  role: string;
  /** A closed look or an unpinned pin. */
  closed: boolean;
  wall: boolean;
  wallHidden: boolean;
  sheet: string;
  replies: Reply[];
}

export function readRecord(answer: unknown, kind: SheetKind): SheetRecord {
  const a = rec(answer);
  const replies = (Array.isArray(kind === 'look' ? a.replies : a.marks) ? ((kind === 'look' ? a.replies : a.marks) as unknown[]) : []).map(rec).map((r) => ({
    by: str(r.by),
    name: str(r.name) || str(r.by),
    at: time(r.at),
    elements: (Array.isArray(r.elements) ? r.elements : []).filter((e) => !!e && typeof e === 'object') as SheetElement[],
    files: rec(r.files) as Record<string, SheetFile>,
    note: str(r.note),
  }));
  return {
    kind,
    title: kind === 'look' ? str(a.question) : str(a.title),
    by: str(a.by),
    byName: str(a.byName) || str(a.by),
    at: time(a.at),
    role: str(a.role),
    closed: kind === 'look' ? a.closed === true : a.unpinned === true,
    wall: a.wall === true,
    wallHidden: a.wallHidden === true,
    sheet: str(a.sheet),
    replies,
  };
}

export const isMaker = (r: SheetRecord) => r.role === 'owner';

/** Only someone other than the maker draws, and only while the look is open or the pin pinned. */
export const mayDraw = (r: SheetRecord) => !isMaker(r) && !r.closed;

// --- tracing sheets ---

export interface Tracing {
  id: string;
  /** The maker of the sheet's marks (a user name). */
  author: string;
  name: string;
  at: number;
  colour?: string;
  /** Came with the piece. */
  asSent?: boolean;
  /** The person's own sheet, where new drawing goes. */
  mine?: boolean;
  hidden?: boolean;
}

export const MINE = 'mine';

/** The base picture: the locked image without a sheet of its own. */
export const findBase = (elements: readonly SheetElement[]) => elements.find((e) => e.type === 'image' && e.locked === true && typeof e.customData?.layer !== 'string');

export interface OpenSheet {
  scene: Scene;
  sheets: Tracing[];
  /** Ids of every element on the board when it opened. */
  start: Set<string>;
}

/**
 * The board as it opens: the piece's sheets, one sheet per reply ("reply-1" up), and "mine" on top for anyone but the
 * maker while it is open; every element that was there is locked.
 */
export function openSheet(r: SheetRecord, user: string): OpenSheet {
  let scene: Scene;
  try {
    scene = parseScene(r.sheet || '{}');
  } catch {
    scene = parseScene('{}');
  }
  const live = scene.elements.filter((e) => !e.isDeleted);
  const base = findBase(live);
  const listed = Array.isArray(base?.customData?.layers) ? (base!.customData!.layers as unknown[]).map(rec).filter((l) => str(l.id)) : [];
  const sheets: Tracing[] = listed.length
    ? listed.map((l) => ({ id: str(l.id), author: str(l.author) || r.by, name: str(l.name) || str(l.author) || r.byName, at: time(l.at ?? l.made) || r.at, asSent: true, hidden: l.hidden === true }))
    : [{ id: 'l1', author: r.by, name: r.byName, at: r.at, asSent: true }];
  // What came with the piece without a maker of its own is the piece maker's.
  const elements: SheetElement[] = live.map((e) => ({ ...e, locked: true, customData: e.customData?.by === undefined && r.by ? { ...(e.customData ?? {}), by: r.by } : e.customData }));
  const files: Record<string, SheetFile> = { ...scene.files };
  r.replies.forEach((reply, i) => {
    const id = `reply-${i + 1}`;
    const mine = reply.elements.filter((e) => !e.isDeleted);
    const colour = typeof mine[0]?.strokeColor === 'string' ? (mine[0].strokeColor as string) : undefined;
    sheets.push({ id, author: reply.by, name: reply.name, at: reply.at, colour });
    for (const e of mine) elements.push({ ...e, locked: true, customData: { ...(e.customData ?? {}), layer: id, by: e.customData?.by ?? reply.by } });
    Object.assign(files, reply.files);
  });
  if (mayDraw(r)) sheets.push({ id: MINE, author: user, name: translate('looks.you'), at: Date.now(), mine: true });
  const bg = typeof scene.appState.viewBackgroundColor === 'string' ? scene.appState.viewBackgroundColor : '#ffffff';
  return {
    scene: { ...scene, elements, files, appState: { viewBackgroundColor: bg } },
    sheets,
    start: new Set(elements.map((e) => e.id)),
  };
}

/** The sheet an element lies on: its own `layer`, else the piece's first sheet; the base lies on none. */
export const sheetOf = (e: SheetElement, first: string): string => (typeof e.customData?.layer === 'string' ? (e.customData.layer as string) : first);

/** What is new on the board: elements that were not there when it opened and are not deleted. */
export const newWork = (elements: readonly SheetElement[], start: ReadonlySet<string>) => elements.filter((e) => !e.isDeleted && !start.has(e.id));

/** A reply or a teacher's markup: the new elements on "mine" by the person, the trimmed note and the files used. */
export function replyBody(fresh: readonly SheetElement[], note: string, files: Record<string, SheetFile>, user: string, now: number = Date.now()) {
  const elements = fresh.map((e) => ({ ...e, customData: { ...(e.customData ?? {}), layer: MINE, by: user, origin: 'drawn', at: now } }));
  const used: Record<string, SheetFile> = {};
  for (const e of elements) if (typeof e.fileId === 'string' && files[e.fileId]) used[e.fileId] = files[e.fileId]!;
  return { elements, note: note.trim(), files: used };
}

// --- who made what ---

export interface MadeGroup {
  by: string;
  origin: string;
  ids: string[];
  ai: boolean;
  at: number;
}

export const isAi = (by: string) => by.startsWith('ai:');

/** The board's elements by maker and origin: the person's own first, then people, then AIs; most elements first. */
export function whoMadeWhat(elements: readonly SheetElement[], user: string): MadeGroup[] {
  const groups = new Map<string, MadeGroup>();
  const live = elements.filter((x) => !x.isDeleted);
  // The origin is read as stamping would read it; the maker is the element's own, or the person for new work.
  const stamped = stampAuthorship(live.map((e) => ({ ...e, customData: { ...(e.customData ?? {}), by: undefined } })), user);
  live.forEach((e, i) => {
    const origin = str(stamped[i]!.customData?.origin);
    if (origin === 'paper') return;
    const by = str(e.customData?.by) || user;
    const key = `${by}\n${origin}`;
    const g = groups.get(key) ?? { by, origin, ids: [], ai: isAi(by), at: 0 };
    g.ids.push(e.id);
    g.at = Math.max(g.at, time(e.customData?.at));
    groups.set(key, g);
  });
  const rank = (g: MadeGroup) => (g.by === user ? 0 : g.ai ? 2 : 1);
  return [...groups.values()].sort((a, b) => rank(a) - rank(b) || b.ids.length - a.ids.length);
}

/** A maker as people read it: an AI as "AI · " and its name. */
export const makerName = (by: string) => (isAi(by) ? translate('looks.aiBy', { name: by.slice(3) }) : by);

// --- what the dialogs post ---

export interface Prepared {
  picture: string;
  sheet: string;
}

/** A picture as the server takes it: base64 JPEG without the data-address prefix. */
export const bareJpeg = (picture: string) => picture.replace(/^data:image\/jpeg;base64,/, '');

export interface Brief {
  id: string;
  title: string;
}

export interface CharrettePin {
  id: string;
  title: string;
  note?: string;
}

export function lookBody(question: string, p: Prepared, tool: string, source: string | null, asked: readonly string[]) {
  return { question: question.trim(), picture: bareJpeg(p.picture), sheet: p.sheet, tool, source, asked: [...asked] };
}

/** A charrette's pin always goes on the wall and names the charrette, never a brief. */
export function pinBody(title: string, p: Prepared, tool: string, source: string | null, wall: boolean, brief: Brief | null, charrette?: CharrettePin) {
  return {
    title: title.trim(),
    picture: bareJpeg(p.picture),
    sheet: p.sheet,
    tool,
    source,
    wall: charrette ? true : wall,
    ...(charrette ? { charrette: charrette.id } : brief ? { brief } : {}),
  };
}

/** The briefs to choose from: the remembered one first when the course's list lacks it. */
export function briefChoices(answer: unknown, remembered: Brief | null): Brief[] {
  const things = Array.isArray(rec(answer).things) ? (rec(answer).things as unknown[]).map(rec) : [];
  const briefs = things.filter((t) => t.kind === 'brief' && str(t.id)).map((t) => ({ id: str(t.id), title: str(t.title) }));
  return remembered && !briefs.some((b) => b.id === remembered.id) ? [remembered, ...briefs] : briefs;
}

// --- people ---

export interface Person {
  username: string;
  name: string;
}

export interface Mentor extends Person {
  org: string;
  areas: string[];
  bio: string;
}

const people = (v: unknown): Person[] => (Array.isArray(v) ? v.map(rec).filter((p) => str(p.username)).map((p) => ({ username: str(p.username), name: str(p.name) || str(p.username) })) : []);

export function readPeople(answer: unknown): { teachers: Person[]; classmates: Person[] } {
  return { teachers: people(rec(answer).instructors), classmates: people(rec(answer).students) };
}

export function readMentors(answer: unknown): Mentor[] {
  const list = Array.isArray(rec(answer).mentors) ? (rec(answer).mentors as unknown[]).map(rec) : [];
  return list
    .filter((m) => str(m.username))
    .map((m) => ({ username: str(m.username), name: str(m.name) || str(m.username), org: str(m.org), bio: str(m.bio), areas: Array.isArray(m.areas) ? m.areas.map(str).filter(Boolean) : [] }));
}

/** The Areas filter's choices: offered only when the mentors cover more than one area. */
export function mentorAreas(mentors: readonly Mentor[]): string[] {
  const all = [...new Set(mentors.flatMap((m) => m.areas))].sort((a, b) => a.localeCompare(b));
  return all.length > 1 ? all : [];
}

// --- the blank picture ---

/** Fewer than one in 400 pixels differs from the first by more than 36 (red, green and blue differences summed). */
export function blankPixels(rgba: ArrayLike<number>): boolean {
  const n = Math.floor(rgba.length / 4);
  if (n === 0) return true;
  let differ = 0;
  for (let i = 0; i < n; i++) {
    const o = i * 4;
    if (Math.abs(rgba[o]! - rgba[0]!) + Math.abs(rgba[o + 1]! - rgba[1]!) + Math.abs(rgba[o + 2]! - rgba[2]!) > 36) differ++;
  }
  return differ * 400 < n;
}

/** Whether a picture is blank, looked at with its longer side at most 320 pixels; any failure counts as not blank. */
export async function isBlankPicture(dataUrl: string): Promise<boolean> {
  try {
    const img = new Image();
    await new Promise<void>((ok, fail) => {
      img.onload = () => ok();
      img.onerror = () => fail(new Error('unreadable picture'));
      img.src = dataUrl;
    });
    const scale = Math.min(1, 320 / Math.max(img.naturalWidth, img.naturalHeight, 1));
    const w = Math.max(1, Math.round(img.naturalWidth * scale));
    const h = Math.max(1, Math.round(img.naturalHeight * scale));
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    if (!g) return false;
    g.drawImage(img, 0, 0, w, h);
    return blankPixels(g.getImageData(0, 0, w, h).data);
  } catch {
    return false;
  }
}
