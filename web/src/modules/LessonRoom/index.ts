// The lesson room: a course's tools as panes, lesson control, Up next, and the dock of caught moments.
import { openRoom } from '../../frame/room';

export { LessonRoom, type LessonRoomProps } from './LessonRoom';
export { NowCard } from './NowCard';

// Other parts of the page ask for a room by event, as they ask for the lessons tool.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-room', (e) => {
    const d = (e as CustomEvent<{ slug?: unknown; url?: unknown }>).detail;
    if (d && typeof d.slug === 'string') openRoom(d.slug, typeof d.url === 'string' ? d.url : undefined);
  });
}
