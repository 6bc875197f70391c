// The studio bar's crit line: what the crit room says of the first live crit or pin-up, put on the live chip. The crit
// room follows the crit; the App hands the bar its hook before anything draws.
import type { Dock } from './index';

export interface DockCrit {
  course: string;
  id: string | number;
  date: string;
  time: string;
  kind: string;
}

export interface CritLine {
  text: string;
  live: boolean;
  order: { key: string; name: string; state: 'now' | 'done' | 'you' }[];
}

/** The live chip with the crit's line in place of the desk's words; unchanged without a line. */
export function withCritLine(dock: Dock | null, line: CritLine | null): Dock | null {
  if (!dock?.live || !line) return dock;
  return { ...dock, live: { ...dock.live, sub: line.text, now: line.live, order: line.order } };
}

type CritLineHook = (item: DockCrit | null, now: Date) => CritLine | null;

let hook: CritLineHook = () => null;

/** Called once by the App before the bar draws: the hook that follows a crit and answers its line. */
export function provideCritLine(given: CritLineHook): void {
  hook = given;
}

/** Follows the crit of `item` while it is given; answers its line (none until the App has handed the hook). */
export function useCritLine(item: DockCrit | null, now: Date): CritLine | null {
  return hook(item, now);
}
