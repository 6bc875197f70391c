// Room files ("kelm-room"): reading one that a person chose, the titles of its sheets, and saving the open room
// as one through the core.
export interface RoomFile {
  format: 'kelm-room';
  version: number;
  course: { slug: string; title?: string };
  owner?: string;
  exported?: string;
  project?: string | null;
  sheets?: Record<string, unknown>;
  pictures?: Record<string, unknown>;
  shelf?: unknown;
  [more: string]: unknown;
}

export const NOT_A_ROOM_FILE = 'That is not a Kelm Studio room file.';
export const NEWER_ROOM_FILE = 'That room file is from a newer Kelm Studio; update the app to open it.';

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** The parsed file, or the reason it cannot be opened (the parser's own message for text that is not JSON). */
export function readRoomFile(text: string): { file: RoomFile } | { error: string } {
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
  if (!isRecord(v) || v.format !== 'kelm-room' || typeof v.version !== 'number' || !isRecord(v.course) || typeof v.course.slug !== 'string' || !v.course.slug) {
    return { error: NOT_A_ROOM_FILE };
  }
  if (v.version > 1) return { error: NEWER_ROOM_FILE };
  return { file: v as RoomFile };
}

/** The gallery title of a sheet: its catalogue key and values, or the name itself. */
export function sheetTitle(name: string): { key: string; values?: Record<string, string> } | { text: string } {
  if (name === 'easel') return { key: 'rf.easel' };
  if (name.startsWith('idea-')) return { key: 'rf.idea', values: { l: (name.split('-')[1] ?? '').toUpperCase() } };
  if (name.startsWith('mark-')) return { key: 'rf.marked', values: { tool: name.slice(5) } };
  return { text: name };
}

/** The Desk pictures worth showing: values that are data addresses of images. */
export function roomPictures(file: RoomFile): [string, string][] {
  if (!isRecord(file.pictures)) return [];
  return Object.entries(file.pictures).filter((e): e is [string, string] => typeof e[1] === 'string' && e[1].startsWith('data:image/'));
}

/** "Use this Easel in my room" is offered only inside the file's own room, when the file has an Easel. */
export function mayUseHere(file: RoomFile, target: { user: string; room: string } | null | undefined): boolean {
  return !!target && target.room === file.course.slug && isRecord(file.sheets) && 'easel' in file.sheets;
}

export interface SaveRoomArgs {
  user: string;
  room: string;
  title: string;
  project: string | null;
}

/** Saves the open room as one file; answers the file's path. */
export async function saveRoomFile(roomExport: (a: SaveRoomArgs) => Promise<unknown>, a: SaveRoomArgs): Promise<string> {
  return String(await roomExport(a));
}

// A room file's shelf is cited as the precedent shelf cites it.
export { citationLine } from '../../Shelf';
