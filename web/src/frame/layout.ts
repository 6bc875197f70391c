// The studio's surface and the native child views over it: the sidebar's mode, the content rectangle the core lays
// tool views at, and the peek that floats the sidebar over a tool while a still picture stands in the tool's place.
import type { View } from './kit3';
import type { OpenPackage } from './core/library';

export type SideMode = 'full' | 'hidden';

export const SIDE_KEY = 'kelm-side';
/** Narrower than this the sidebar hides by itself. */
export const NARROW_WIDTH = 1100;
/** Narrower than this the page is in phone layout: the sidebar is only ever a drawer. */
export const PHONE_WIDTH = 700;

export function readSideChoice(storage: Pick<Storage, 'getItem'> | null): SideMode {
  try {
    const v = JSON.parse(storage?.getItem(SIDE_KEY) ?? 'null') as { home?: unknown } | null;
    return v?.home === 'hidden' ? 'hidden' : 'full';
  } catch {
    return 'full';
  }
}

export function storeSideChoice(storage: Pick<Storage, 'setItem'> | null, mode: SideMode): void {
  try {
    storage?.setItem(SIDE_KEY, JSON.stringify({ home: mode }));
  } catch {
    // the choice then lasts for this page only
  }
}

export interface SideState {
  mode: SideMode;
  /** Hidden because the window became narrow, not by the person. */
  auto: boolean;
  phone: boolean;
}

export function initialSide(choice: SideMode, width: number): SideState {
  return sideAtWidth({ mode: choice, auto: false, phone: false }, width);
}

/** The sidebar after the window took this width: narrow hides it; wide again brings back only what width hid. */
export function sideAtWidth(s: SideState, width: number): SideState {
  const phone = width < PHONE_WIDTH;
  if (width < NARROW_WIDTH) return s.mode === 'full' ? { mode: 'hidden', auto: true, phone } : { ...s, phone };
  return s.auto ? { mode: 'full', auto: false, phone } : { ...s, phone };
}

/** The person's own choice always wins over the automatic hiding, and is the one kept. */
export function sideChosen(s: SideState, mode: SideMode): SideState {
  return { mode: s.phone ? 'hidden' : mode, auto: false, phone: s.phone };
}

/** Views with a native view in front: the sidebar changes there at once, with no slide. */
export function coversWithNative(view: View): boolean {
  return view.kind === 'tool' || view.kind === 'pkg' || view.kind === 'room' || view.kind === 'sealed';
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function rectOf(el: Element): Rect {
  const r = el.getBoundingClientRect();
  return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };
}

/** The element a tool view is laid over: the tool slot when the view has one, else the content area. */
export function contentTarget(doc: Document = document): Element | null {
  return doc.querySelector('[data-tool-slot]') ?? doc.getElementById('kelm-main');
}

/**
 * Sends the content rectangle to the core. While the sidebar slides, reports are held back and one follows the
 * slide; the same rectangle twice in a row is sent once.
 */
export function createRectReporter(send: (r: Rect) => void, measure: () => Rect | null) {
  let holding = false;
  let last = '';
  const report = (force = false) => {
    if (holding) return;
    const r = measure();
    if (!r) return;
    const key = JSON.stringify(r);
    if (key === last && !force) return;
    last = key;
    send(r);
  };
  return {
    report,
    hold: () => {
      holding = true;
    },
    release: () => {
      holding = false;
      report(true);
    },
  };
}

/** A still picture from `snapshot_tool` is taken only when it is an image data address. */
export function stillPicture(v: unknown): string | null {
  return typeof v === 'string' && v.startsWith('data:image/') ? v : null;
}

/** The core's views as a cover moves them (the client's `snapshotTool`, `showShell`, `openTool`, `openPackage`). */
export interface CoverCore {
  snapshotTool: (toolId: string) => Promise<unknown>;
  showShell: () => Promise<unknown>;
  openTool: (toolId: string) => Promise<unknown>;
  openPackage: (p: OpenPackage) => Promise<unknown>;
}

export interface CoverDeps {
  core: CoverCore;
  view: () => View;
  setStill: (src: string | null) => void;
  overlay: (src: string, open: boolean) => void;
  packageArgs: (view: View) => OpenPackage;
}

export const RETURN_AFTER_MS = 180;

/**
 * Page content over a native view (the peek, a page menu, an activity): the tool is hidden with its still picture
 * in its place, and shown again when the cover ends, only if the view did not change meanwhile.
 */
export function createCover(src: string, deps: CoverDeps, delay = 0) {
  let under: View | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const same = (a: View | null, b: View) => a !== null && JSON.stringify(a) === JSON.stringify(b);
  return {
    async open(): Promise<void> {
      clearTimeout(timer);
      const v = deps.view();
      if (under && same(under, v)) return;
      under = v;
      if (v.kind === 'tool') {
        const pic = await deps.core.snapshotTool(String(v.id)).catch(() => null);
        if (!same(under, deps.view())) return;
        deps.setStill(stillPicture(pic));
        await deps.core.showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
      } else if (v.kind === 'pkg') {
        await deps.core.showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
      } else if (v.kind === 'room') {
        deps.overlay(src, true);
      }
    },
    close(): void {
      const was = under;
      under = null;
      if (!was) return;
      clearTimeout(timer);
      timer = setTimeout(() => {
        const v = deps.view();
        if (!same(was, v)) {
          deps.setStill(null);
          return;
        }
        if (v.kind === 'tool') void deps.core.openTool(String(v.id)).catch(() => { /* a tool the core cannot show leaves the studio's own view, which the still then uncovers */ }).finally(() => deps.setStill(null));
        else if (v.kind === 'pkg') void deps.core.openPackage(deps.packageArgs(v)).catch(() => { /* a package the core cannot show leaves the studio's own view in front */ });
        else if (v.kind === 'room') deps.overlay(src, false);
      }, delay);
    },
    isOpen: () => under !== null,
  };
}

// --- the sidebar's width, dragged by its edge ---

export const SIDE_WIDTH_KEY = 'kelm-side-w';
export const SIDE_WIDTH_MIN = 200;
export const SIDE_WIDTH_MAX = 360;
export const SIDE_WIDTH_DEFAULT = 224;

export const clampSideWidth = (w: number) => Math.min(SIDE_WIDTH_MAX, Math.max(SIDE_WIDTH_MIN, w));

/** The stored width when it is a number within the allowed range, else the default. */
export function sideWidth(storage: Pick<Storage, 'getItem'> | null): number {
  try {
    const raw = storage?.getItem(SIDE_WIDTH_KEY);
    const w = raw === null || raw === undefined || raw.trim() === '' ? NaN : Number(raw);
    return Number.isFinite(w) && w >= SIDE_WIDTH_MIN && w <= SIDE_WIDTH_MAX ? w : SIDE_WIDTH_DEFAULT;
  } catch {
    return SIDE_WIDTH_DEFAULT;
  }
}

export function storeSideWidth(storage: Pick<Storage, 'setItem'> | null, width: number): void {
  try {
    storage?.setItem(SIDE_WIDTH_KEY, String(Math.round(width)));
  } catch {
    // the width then lasts for this page only
  }
}

/** The sidebar's drawn width: its width in the looks' scale, in whole pixels. */
export const sideOpenPx = (width: number, scale: number) => Math.round(width * scale);

// --- swipes back and forward ---

/** How far a horizontal swipe travels before it moves through the history. */
export const SWIPE_DISTANCE = 120;
/** A swipe that rests this long starts over. */
export const SWIPE_REST_MS = 400;
/** A touch swipe starts this close to the page's left or right edge. */
export const SWIPE_EDGE = 24;

export type SwipeWay = 'back' | 'forward';

/**
 * Horizontal two-finger swipes arrive as wheel events: their travel adds up while they keep coming, and a swipe
 * that went far enough moves once. Mostly vertical scrolling is not a swipe.
 */
export function createWheelSwipe(now: () => number = Date.now) {
  let travel = 0;
  let last = 0;
  let done = false;
  return {
    /** The way the swipe now points (for the arrow), and whether it has gone far enough to move. */
    wheel(dx: number, dy: number): { way: SwipeWay | null; go: boolean } {
      const t = now();
      if (t - last > SWIPE_REST_MS) {
        travel = 0;
        done = false;
      }
      last = t;
      if (Math.abs(dx) <= Math.abs(dy)) return { way: null, go: false };
      travel += dx;
      // Fingers moving right pull the last page back in, as in a browser.
      const way: SwipeWay | null = travel < 0 ? 'back' : travel > 0 ? 'forward' : null;
      if (done || Math.abs(travel) < SWIPE_DISTANCE) return { way, go: false };
      done = true;
      return { way, go: true };
    },
  };
}

/** A touch swipe from the page's left edge goes back, one from its right edge forward. */
export function edgeSwipe(start: { x: number; y: number }, end: { x: number; y: number }, width: number): SwipeWay | null {
  const dx = end.x - start.x;
  if (Math.abs(dx) < SWIPE_DISTANCE || Math.abs(end.y - start.y) > Math.abs(dx) / 2) return null;
  if (start.x <= SWIPE_EDGE && dx > 0) return 'back';
  if (start.x >= width - SWIPE_EDGE && dx < 0) return 'forward';
  return null;
}
