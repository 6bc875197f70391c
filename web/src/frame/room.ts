// Opening a course's room: at a lesson address with a second to play from, or with one of its tools or its Easel and
// a brief beside the work. What the opener asks is recorded before the room shows, and taken by the next room of that
// course that shows.
import { go } from './nav';
import { askRoomStart } from './roomStart';

/** The room's tools that Make opens it with. */
export const ROOM_ASKS = ['easel', 'code', 'camera', 'markup', 'onion', 'ideas', 'timeline', 'side', 'lab'] as const;
export type RoomAskTool = (typeof ROOM_ASKS)[number];

export interface RoomAsk {
  tool: RoomAskTool;
  /** A brief of the course (its wire thing id) to keep beside the work. */
  brief?: string;
}

let asked: { slug: string; ask: RoomAsk } | null = null;

export function askRoomFor(slug: string, ask: RoomAsk): void {
  asked = { slug, ask };
}

/** The request recorded for this course, or null. */
export function roomAskFor(slug: string): RoomAsk | null {
  return asked && asked.slug === slug ? asked.ask : null;
}

/** The room has taken its request (or another room showed). */
export function dropRoomAsk(): void {
  asked = null;
}

/** Opens a course's room, optionally at a lesson address, and with a second there to play from. */
export function openRoom(slug: string, at?: string, startAt?: number): void {
  if (at && startAt !== undefined) askRoomStart(slug, at, startAt);
  go(at ? { kind: 'room', slug, at } : { kind: 'room', slug });
}

/** Opens a course's room with one of its tools, or with its Easel and a brief beside the work. */
export function openRoomWith(slug: string, ask: RoomAsk): void {
  askRoomFor(slug, ask);
  go({ kind: 'room', slug });
}
