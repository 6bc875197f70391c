// The room's keys for its three views (the front tool alone, the Easel beside it, the Easel large). The kept
// arrangement and the views it offers are the desk's (frame/desk/arrangement).
import type { EaselView } from '../../frame/desk/arrangement';
import type { PanelState } from '../../frame/panels';

export type RoomView = EaselView;

/** Below this width the Easel cannot sit beside a tool: only watch and make are offered. */
export const NARROW_PX = 760;
type Keyish = Pick<KeyboardEvent, 'key' | 'code' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'>;

/** Alt+1, Alt+2 and Alt+3 choose watch, side and make. */
export function viewForKey(e: Keyish): RoomView | null {
  if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return null;
  const digit = /^Digit([123])$/.exec(e.code)?.[1] ?? (/^[123]$/.test(e.key) ? e.key : null);
  return digit === '1' ? 'watch' : digit === '2' ? 'side' : digit === '3' ? 'make' : null;
}

/** Ctrl+Option+E on macOS, Alt+E elsewhere. */
export function isEaselKey(e: Keyish, mac: boolean): boolean {
  const isE = e.code === 'KeyE' || e.key.toLowerCase() === 'e';
  if (!isE || !e.altKey || e.metaKey || e.shiftKey) return false;
  return mac ? e.ctrlKey : !e.ctrlKey;
}

/**
 * The view the room shows for its Easel panel's state: closed is watch, filling the work area is make, and beside the
 * stage (wider, or away in a window of its own with its notice beside the stage) is side. Before the room has entered
 * the panel, the view it opened with.
 */
export function viewOfEasel(state: PanelState | null | undefined, opened: RoomView): RoomView {
  if (!state) return opened;
  return state === 'closed' ? 'watch' : state === 'full' ? 'make' : 'side';
}
