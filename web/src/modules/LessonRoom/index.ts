// The lesson room: a course's tools as panes, lesson control, Up next, and the dock of caught moments.
import { go } from '../../frame/nav';
import { askRoomStart } from './start';
import { askRoomFor, type RoomAsk } from './request';

export { LessonRoom, type LessonRoomProps } from './LessonRoom';
export { NowCard } from './NowCard';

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

// Other parts of the page ask for a room by event, as they ask for the lessons tool.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-room', (e) => {
    const d = (e as CustomEvent<{ slug?: unknown; url?: unknown }>).detail;
    if (d && typeof d.slug === 'string') openRoom(d.slug, typeof d.url === 'string' ? d.url : undefined);
  });
}
export { momentId, type Moment } from './moments';
// The lecture video's address, for the video gate of the course pages.
export { playerAddress } from './player';
export { type RoomStart } from './start';
export { ROOM_ASKS, type RoomAsk, type RoomAskTool } from './request';
export { loadProof, readProof, talkOpen, type ProofState, type ProofTalk } from './proof';
