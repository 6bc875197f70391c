// The room's three views (the front tool alone, the Easel beside it, the Easel large) and the layout kept per
// room under "kelm-desk:<environment>:<slug>".

export type RoomView = 'watch' | 'side' | 'make';

/** Below this width the Easel cannot sit beside a tool: only watch and make are offered. */
export const NARROW_PX = 760;
export const EASEL_WIDTH = { min: 460, max: 1400, initial: 600 };

export interface Desk {
  ratio: number;
  easel: boolean;
  easelWidth: number;
  view: 'make' | 'side';
  last?: string;
  [other: string]: unknown;
}

const record = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** The stored layout with its defaults; an unreadable text gives the defaults. */
export function readDesk(text: string | null): Desk {
  let raw: Record<string, unknown>;
  try {
    raw = record(JSON.parse(text ?? '{}'));
  } catch {
    raw = {};
  }
  const width = typeof raw.easelWidth === 'number' && Number.isFinite(raw.easelWidth) ? raw.easelWidth : EASEL_WIDTH.initial;
  return {
    ...raw,
    ratio: typeof raw.ratio === 'number' && Number.isFinite(raw.ratio) ? raw.ratio : 0.5,
    easel: raw.easel === true,
    easelWidth: Math.min(EASEL_WIDTH.max, Math.max(EASEL_WIDTH.min, width)),
    view: raw.view === 'make' ? 'make' : 'side',
  };
}

export function viewsOffered(narrow: boolean): RoomView[] {
  return narrow ? ['watch', 'make'] : ['watch', 'side', 'make'];
}

/** The view a stored layout shows; on a narrow window the Easel beside a tool becomes the Easel large. */
export function deskView(desk: Desk, narrow: boolean): RoomView {
  if (!desk.easel) return 'watch';
  return narrow || desk.view === 'make' ? 'make' : 'side';
}

export function withView(desk: Desk, view: RoomView): Desk {
  return view === 'watch' ? { ...desk, easel: false } : { ...desk, easel: true, view };
}

/** The Easel key hides a shown Easel, or shows it: large on a narrow window, beside the tool otherwise. */
export function toggleEasel(view: RoomView, narrow: boolean): RoomView {
  if (view !== 'watch') return 'watch';
  return narrow ? 'make' : 'side';
}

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
