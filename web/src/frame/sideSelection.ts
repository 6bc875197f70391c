// Which entry of the sidebar a view belongs to, so the sidebar can show where the person is even on views that have
// no entry of their own (a lesson room, a course page, a brief's album, a thread, a tool).
import type { View } from './kit3';

export type SideEntry =
  | { kind: 'home' }
  | { kind: 'place'; id: string }
  | { kind: 'room' | 'course' | 'album'; id: string }
  | { kind: 'inbox' }
  | { kind: 'qovi' }
  | { kind: 'office'; place: string; unit: string }
  | { kind: 'other' };

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/**
 * The sidebar entry of a view. `albumOf` finds the album (the course) a thread's brief belongs to, when it can.
 */
export function sideSelection(view: View, teaching: boolean, albumOf: (view: View) => string | null = () => null): SideEntry {
  const place = (id: string): SideEntry => ({ kind: 'place', id });
  switch (view.kind) {
    case 'home':
      return { kind: 'home' };
    case 'room':
    case 'course':
      return { kind: view.kind, id: str(view.slug) };
    case 'album':
      return { kind: 'album', id: str(view.thing) || str(view.id) };
    case 'wire': {
      if (view.review !== undefined && view.review !== null && view.review !== false) return place('t-reviews');
      const album = albumOf(view);
      return album ? { kind: 'album', id: album } : { kind: 'inbox' };
    }
    case 'qovi':
      return { kind: 'qovi' };
    case 'place':
      return place(str(view.id));
    case 'studio':
    case 'kelmhub':
    case 'proof':
    case 'aimap':
      return place('studio');
    case 'tool':
      return place('make');
    case 'library':
    case 'pkg':
      return place('learn');
    case 'newcourse':
      return place('t-courses');
    case 'defences':
      return place(teaching ? 't-reviews' : 'live');
    case 'office':
      return { kind: 'office', place: str(view.place), unit: str(view.unit) };
    case 'sealed':
      return { kind: 'office', place: 'rules', unit: '' };
    default:
      return { kind: 'other' };
  }
}

/** Whether a sidebar entry stands for the selection. */
export function isSelected(sel: SideEntry, entry: SideEntry): boolean {
  if (sel.kind !== entry.kind) return false;
  if ('id' in sel && 'id' in entry) return sel.id === entry.id;
  if (sel.kind === 'office' && entry.kind === 'office') return sel.place === entry.place && (!entry.unit || sel.unit === entry.unit);
  return true;
}
