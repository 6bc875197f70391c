// What whoever opens a room asks it to show first (a tool chosen on Make, the Easel with a brief beside the work):
// recorded before the room shows, taken by the next room of that course that shows.
import type { RoomTool } from './panes';
import type { RoomView } from './views';

export { ROOM_ASKS, askRoomFor, roomAskFor, dropRoomAsk, type RoomAsk, type RoomAskTool } from '../../frame/room';
import type { RoomAsk } from '../../frame/room';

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
