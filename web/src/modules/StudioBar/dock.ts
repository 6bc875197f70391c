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
