// A start time asked of the room by whoever opens it (the dock's "play from here"): recorded before the room shows,
// taken by the next room that shows.
export interface RoomStart {
  url: string;
  t: number;
  play: boolean;
}

let asked: { slug: string; start: RoomStart } | null = null;

/** Records where the next room of this course starts; whole seconds, never below 0. */
export function askRoomStart(slug: string, url: string, t: number, play = true): void {
  asked = { slug, start: { url, t: Number.isFinite(t) ? Math.max(0, Math.floor(t)) : 0, play } };
}

/** The start recorded for this course, or null. */
export function roomStartFor(slug: string): RoomStart | null {
  return asked && asked.slug === slug ? asked.start : null;
}

/** The room has taken its start (or another room showed): a later room of the course starts as it would. */
export function dropRoomStart(): void {
  asked = null;
}
