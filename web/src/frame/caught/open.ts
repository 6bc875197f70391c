// Opening a caught moment, or a course room's Easel to take work into, from anywhere: through the page's navigation
// and the room's page events.
import { go } from '../nav';
import { NOTES_ROOM } from './model';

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
