// Where the crit room is opened from: the window event "kelm-crit-room" (Home, Live, the desk, the dock) puts the
// item in the navigation state, where a notice's target may also put it; the routing table then draws the room.
import { navStore } from '../../frame/kit3';
import type { CritItem } from './CritRoomScreen';

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** A crit item from the event's detail or a notice's target; null when it names no course or crit. */
export function readCritItem(v: unknown): CritItem | null {
  if (!v || typeof v !== 'object') return null;
  const d = v as Record<string, unknown>;
  const slug = text(d.slug) || text(d.course);
  const id = text(d.id);
  if (!slug || !id) return null;
  return {
    slug,
    courseTitle: text(d.courseTitle),
    title: text(d.title),
    date: text(d.date),
    time: text(d.time),
    kind: d.kind === 'pinup' ? 'pinup' : 'crit',
    id,
    startNow: d.startNow === true,
  };
}

if (typeof window !== 'undefined') {
  window.addEventListener('kelm-crit-room', (e) => {
    const item = readCritItem((e as CustomEvent).detail);
    if (!item) return;
    navStore.set({ critOpen: item });
    // The room covers the content area from its top.
    document.getElementById('kelm-main')?.scrollTo?.(0, 0);
  });
}
