// What whoever opens a room asks it to show first (a tool chosen on Make, the Easel with a brief beside the work):
// recorded before the room shows, taken by the next room of that course that shows.
import type { RoomTool } from './panes';
import type { RoomView } from './views';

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

/** A screen the room draws over its stage for a request. */
export type AskedScreen = 'ideas' | 'reel' | 'onion';

/** What the room does on opening for a request. */
export interface AskedOpening {
  /** The view to show; absent keeps the remembered one. */
  view?: RoomView;
  /** The tool to bring to the front. */
  front?: RoomTool;
  screen?: AskedScreen;
  /** Done once the front pane has had time to draw: a picture of it into the Easel, or the markup freeze. */
  later?: 'clip' | 'markup';
  /** The Easel opens its Send to lab dialog. */
  lab?: boolean;
}

/**
 * The room's answer to a request: the Easel alone shows large, the Easel-based tools show it beside the front tool
 * (large on a narrow window), the project tool comes to the front when the room has it, and the screens over the
 * stage open on the room as it is.
 */
export function askedOpening(ask: RoomAsk | null, room: { narrow: boolean; tools: readonly RoomTool[] }): AskedOpening {
  if (!ask) return {};
  const beside: RoomView = room.narrow ? 'make' : 'side';
  switch (ask.tool) {
    case 'easel':
      return { view: ask.brief ? beside : 'make' };
    case 'side':
      return { view: beside, front: 'lessons' };
    case 'camera':
      return { view: beside, later: 'clip' };
    case 'lab':
      return { view: beside, lab: true };
    case 'markup':
      return { later: 'markup' };
    case 'code':
      return room.tools.includes('kelmhub') ? { front: 'kelmhub' } : {};
    case 'ideas':
      return { screen: 'ideas' };
    case 'timeline':
      return { screen: 'reel' };
    case 'onion':
      return { screen: 'onion' };
  }
}
