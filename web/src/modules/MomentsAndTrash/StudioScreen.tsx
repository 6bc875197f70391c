// The studio pages as the shell routes them: their moves go through the page's navigation.
import { go } from '../../frame/nav';
import { NOTES_ROOM } from '../../frame/caught/model';
import { StudioMomentPages, type StudioPage } from './StudioMomentPages';

const PAGES: StudioPage[] = ['moments', 'sets', 'trash'];

/** Opens a moment: a note shows the Moments page, any other is handed to its course room, which opens its card. */
export function openMoment(room: string, id: string, options?: Record<string, unknown>): void {
  if (room === NOTES_ROOM) return go({ kind: 'studio', page: 'moments' });
  try {
    sessionStorage.setItem('kelm-open-moment', JSON.stringify({ room, id, options: options ?? {} }));
  } catch {
    // the room then opens without the card
  }
  window.dispatchEvent(new CustomEvent('kelm-open-moment', { detail: { room, id, options: options ?? {} } }));
  go({ kind: 'room', slug: room });
}

/** Without a brief on screen to take it, the course room opens with its Easel beside the lesson. */
export async function takeIntoEasel(room: string): Promise<boolean> {
  const flag = `kelm-room-resume-easel:${room}`;
  window.dispatchEvent(new CustomEvent(flag));
  go({ kind: 'room', slug: room });
  return false;
}

export function StudioScreen({ page }: { page: unknown }) {
  const shown = PAGES.includes(page as StudioPage) ? (page as StudioPage) : 'moments';
  return (
    <StudioMomentPages
      page={shown}
      setPage={(p) => go({ kind: 'studio', page: p })}
      back={() => go({ kind: 'place', id: 'studio' })}
      open={openMoment}
      take={(room) => takeIntoEasel(room)}
    />
  );
}
