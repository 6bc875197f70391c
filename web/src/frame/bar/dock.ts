// The dock's chips: what is open now (the lecture watched, the work being made, the live crit) and the screen's own
// chips, and which of them are drawn compact.
export interface DockWatch {
  slug: string;
  title: string;
  sub: string;
  hue?: string;
  playing?: boolean;
  t?: number;
  d?: number;
  address?: string;
  opens?: boolean;
  muted?: boolean;
  next?: { title: string } | null;
}

export interface DockMake {
  slug: string;
  kind: string;
  title: string;
  sub: string;
  hue?: string;
  due?: string;
}

export interface DockLive {
  course: string;
  title: string;
  sub: string;
  hue?: string;
  now?: boolean;
  when?: string;
  order?: { key: string; name: string; state: 'now' | 'done' | 'you' }[];
  others?: { key: string; title: string; when: string }[];
  charrette?: boolean;
}

export interface Dock {
  watch?: DockWatch | null;
  make?: DockMake | null;
  live?: DockLive | null;
  open?: (item: 'watch' | 'make' | 'live') => void;
  play?: () => void;
  pause?: () => void;
  seek?: (seconds: number) => void;
  at?: (seconds: number) => void;
  unmute?: () => void;
  easel?: () => void;
  session?: () => void;
}

export interface ScreenChip {
  key: string;
  title: string;
  sub?: string;
  hue?: string;
  icon?: string;
  on?: boolean;
  open: () => void;
}

export type Chip = { kind: 'dock'; item: 'watch' | 'make' | 'live'; compact: boolean } | { kind: 'screen'; chip: ScreenChip; compact: boolean };

/** The chips in order: dock items (less the hidden ones, and less the lecture in a room), then on the page the screen's. */
export function dockChips(dock: Dock | undefined, screen: ScreenChip[] = [], hide: string[] = [], inRoom = false): Chip[] {
  const items = (['watch', 'make', 'live'] as const).filter((k) => dock?.[k] && !hide.includes(k) && !(inRoom && k === 'watch'));
  const all: Chip[] = [
    ...items.map((item) => ({ kind: 'dock' as const, item, compact: false })),
    ...(inRoom ? [] : screen).map((chip) => ({ kind: 'screen' as const, chip, compact: false })),
  ];
  // More than two chips: all but the first (a dock chip when there is one) are compact.
  if (all.length > 2) all.forEach((c, i) => (c.compact = i > 0));
  return all;
}

const OPS_OF: Record<'watch' | 'make' | 'live', (keyof Dock)[]> = { watch: ['play', 'pause', 'seek', 'at', 'unmute'], make: ['easel', 'session'], live: [] };
const ITEMS = ['watch', 'make', 'live'] as const;

/** Docks from several owners as one: each item comes from the last dock that has it, and each of its operations
 * (opening it too) from the last dock that has both the item and the operation. */
export function mergeDocks(...docks: (Dock | null | undefined)[]): Dock {
  const out: Record<string, unknown> = {};
  const openers: Partial<Record<(typeof ITEMS)[number], Dock>> = {};
  for (const d of docks) {
    if (!d) continue;
    for (const k of ITEMS) {
      if (!d[k]) continue;
      out[k] = d[k];
      for (const op of OPS_OF[k]) if (d[op]) out[op] = d[op];
      if (d.open) openers[k] = d;
    }
  }
  if (Object.keys(openers).length) out.open = (item: (typeof ITEMS)[number]) => openers[item]?.open?.(item);
  return out as Dock;
}
