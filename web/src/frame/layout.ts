// The studio's surface and the native child views over it: the sidebar's mode, the content rectangle the core lays
// tool views at, and the peek that floats the sidebar over a tool while a still picture stands in the tool's place.
import type { View } from './kit3';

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

export interface CoverDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>;
  view: () => View;
  setStill: (src: string | null) => void;
  overlay: (src: string, open: boolean) => void;
  packageArgs: (view: View) => Record<string, unknown>;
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
        const pic = await deps.invoke('snapshot_tool', { toolId: v.id }).catch(() => null);
        if (!same(under, deps.view())) return;
        deps.setStill(stillPicture(pic));
        await deps.invoke('show_shell').catch(() => {});
      } else if (v.kind === 'pkg') {
        await deps.invoke('show_shell').catch(() => {});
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
        if (v.kind === 'tool') void deps.invoke('open_tool', { toolId: v.id }).catch(() => {}).finally(() => deps.setStill(null));
        else if (v.kind === 'pkg') void deps.invoke('open_package', deps.packageArgs(v)).catch(() => {});
        else if (v.kind === 'room') deps.overlay(src, false);
      }, delay);
    },
    isOpen: () => under !== null,
  };
}
