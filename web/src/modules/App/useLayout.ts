// The frame's layout hooks: the sidebar's mode with its slide, the content rectangle for the core, and the covers
// (peek, page menus, activities) that hide a native view behind its still picture.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { KeyboardEvent as ReactKeyboardEvent, PointerEvent as ReactPointerEvent } from 'react';
import { navHooks, navStore } from '../../frame/kit3';
import { drawingScale } from '../../frame/Looks';
import {
  clampSideWidth,
  createWheelSwipe,
  edgeSwipe,
  sideWidth,
  storeSideWidth,
  type SwipeWay,
  contentTarget,
  coversWithNative,
  createCover,
  createRectReporter,
  initialSide,
  readSideChoice,
  rectOf,
  RETURN_AFTER_MS,
  sideAtWidth,
  sideChosen,
  storeSideChoice,
  type SideMode,
  type SideState,
} from '../../frame/layout';
import { openTool, setContentRect, showShell } from '../../frame/core/shell';
import { snapshotTool } from '../../frame/core/deskPictures';
import { openPackage } from '../../frame/core/library';

const storage = () => (typeof localStorage === 'undefined' ? null : localStorage);
const nextFrames = (fn: () => void) => requestAnimationFrame(() => requestAnimationFrame(fn));

/** The longest transition of the element, in ms (its slide time). */
function transitionMs(el: Element | null): number {
  if (!el) return 0;
  const parse = (s: string) => s.split(',').map((t) => (t.trim().endsWith('ms') ? parseFloat(t) : parseFloat(t) * 1000) || 0);
  const cs = getComputedStyle(el);
  const d = parse(cs.transitionDuration);
  const w = parse(cs.transitionDelay);
  return Math.max(0, ...d.map((x, i) => x + (w[i] ?? 0)));
}

export const reporter = createRectReporter(
  (r) => void setContentRect(r).catch(() => { /* the next layout change reports the rectangle again */ }),
  () => {
    const el = contentTarget();
    return el ? rectOf(el) : null;
  },
);

/** Reports the content rectangle at start, on a change of view kind, on size changes of the slot or content, on resize. */
export function useContentRect(kind: string): void {
  useEffect(() => {
    reporter.report(true);
  }, [kind]);
  useEffect(() => {
    const onResize = () => reporter.report();
    window.addEventListener('resize', onResize);
    let watched: Element[] = [];
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(() => reporter.report()) : null;
    // The slot comes and goes with the view: watch whichever elements are there now.
    const rewatch = () => {
      const now = [document.getElementById('kelm-main'), document.querySelector('[data-tool-slot]')].filter((e): e is Element => !!e);
      if (now.length === watched.length && now.every((e, i) => e === watched[i])) return;
      ro?.disconnect();
      now.forEach((e) => ro?.observe(e));
      watched = now;
      reporter.report();
    };
    const mo = typeof MutationObserver === 'function' ? new MutationObserver(rewatch) : null;
    mo?.observe(document.body, { childList: true, subtree: true });
    rewatch();
    return () => {
      window.removeEventListener('resize', onResize);
      ro?.disconnect();
      mo?.disconnect();
    };
  }, []);
}

export interface SideControl {
  side: SideState;
  leaving: boolean;
  set: (mode: SideMode) => void;
  toggle: () => void;
}

/** The sidebar's mode: the person's choice, hidden on narrow windows, sliding on views without a native view. */
export function useSide(root: () => Element | null): SideControl {
  const [side, setSide] = useState<SideState>(() => initialSide(readSideChoice(storage()), window.innerWidth));
  const [leaving, setLeaving] = useState(false);
  const sliding = useRef(false);
  const queued = useRef<SideMode | null>(null);
  const sideRef = useRef(side);
  sideRef.current = side;

  useEffect(() => {
    const onResize = () => setSide((s) => sideAtWidth(s, window.innerWidth));
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  useEffect(() => {
    window.dispatchEvent(new CustomEvent('kelm-side-mode', { detail: side.mode }));
  }, [side.mode]);

  const set = useCallback(
    (mode: SideMode) => {
      if (sliding.current) {
        queued.current = mode;
        return;
      }
      const now = sideRef.current;
      storeSideChoice(storage(), mode);
      const next = sideChosen(now, mode);
      if (next.mode === now.mode || coversWithNative(navStore.get().view)) {
        setSide(next);
        return;
      }
      sliding.current = true;
      reporter.hold();
      if (next.mode === 'hidden') setLeaving(true);
      else setSide(next);
      setTimeout(() => {
        if (next.mode === 'hidden') {
          setLeaving(false);
          setSide(next);
        }
        nextFrames(() => {
          sliding.current = false;
          reporter.release();
          const q = queued.current;
          queued.current = null;
          if (q && q !== next.mode) set(q);
        });
      }, transitionMs(root()) + 20);
    },
    [root],
  );
  const toggle = useCallback(() => set(sideRef.current.mode === 'full' ? 'hidden' : 'full'), [set]);

  useEffect(() => {
    const onSet = (e: Event) => {
      const d = (e as CustomEvent).detail;
      if (d === 'full' || d === 'hidden') set(d);
    };
    window.addEventListener('kelm-side-set', onSet);
    return () => window.removeEventListener('kelm-side-set', onSet);
  }, [set]);
  return { side, leaving, set, toggle };
}

function overlay(src: string, open: boolean): void {
  window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src, open } }));
}

/** A cover over the native view in front; `still` is the picture shown in a hidden tool view's place. */
export function useCover(src: string, setStill: (s: string | null) => void, delay: number) {
  return useMemo(
    () =>
      createCover(
        src,
        {
          core: { snapshotTool, showShell, openTool, openPackage },
          view: () => navStore.get().view,
          setStill,
          overlay,
          packageArgs: (v) => ({ id: String(v.id), trial: v.trial === true, lang: document.documentElement.lang || 'en' }),
        },
        delay,
      ),
    [src, setStill, delay],
  );
}

export const PEEK_RETURN_MS = RETURN_AFTER_MS;

/** The looks' scale, followed through "kelm-comfort". */
export function useLooksScale(): number {
  const [scale, setScale] = useState(drawingScale);
  useEffect(() => {
    const on = () => setScale(drawingScale());
    window.addEventListener('kelm-comfort', on);
    return () => window.removeEventListener('kelm-comfort', on);
  }, []);
  return scale;
}

export interface SideWidthDrag {
  width: number;
  dragging: boolean;
  /** Pointer handlers of the sidebar's edge. */
  edge: {
    onPointerDown: (e: ReactPointerEvent<HTMLElement>) => void;
    onPointerMove: (e: ReactPointerEvent<HTMLElement>) => void;
    onPointerUp: (e: ReactPointerEvent<HTMLElement>) => void;
    onPointerCancel: (e: ReactPointerEvent<HTMLElement>) => void;
    onKeyDown: (e: ReactKeyboardEvent<HTMLElement>) => void;
  };
}

const KEY_STEP = 8;

/** The sidebar's width: dragging its edge keeps it within range and stores it once, when the drag ends. */
export function useSideWidth(scale: number): SideWidthDrag {
  const [width, setWidth] = useState(() => sideWidth(storage()));
  const [dragging, setDragging] = useState(false);
  const from = useRef<{ x: number; w: number } | null>(null);
  const widthRef = useRef(width);
  widthRef.current = width;
  // The width follows the pointer; the ref holds it at once, since the last move may not have drawn yet when the
  // button comes up, and the release's own place is the width that is kept.
  const follow = (f: { x: number; w: number }, clientX: number) => {
    const w = Math.round(clampSideWidth(f.w + (clientX - f.x) / scale));
    widthRef.current = w;
    setWidth(w);
  };
  const end = (e: ReactPointerEvent<HTMLElement>) => {
    const f = from.current;
    if (!f) return;
    from.current = null;
    if (e.type === 'pointerup') follow(f, e.clientX);
    setDragging(false);
    e.currentTarget.releasePointerCapture?.(e.pointerId);
    storeSideWidth(storage(), widthRef.current);
    reporter.report();
  };
  return {
    width,
    dragging,
    edge: {
      onPointerDown: (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.currentTarget.setPointerCapture?.(e.pointerId);
        from.current = { x: e.clientX, w: widthRef.current };
        setDragging(true);
      },
      onPointerMove: (e) => {
        const f = from.current;
        if (f) follow(f, e.clientX);
      },
      onPointerUp: end,
      onPointerCancel: end,
      onKeyDown: (e) => {
        const step = e.key === 'ArrowRight' ? KEY_STEP : e.key === 'ArrowLeft' ? -KEY_STEP : 0;
        if (!step) return;
        e.preventDefault();
        const w = clampSideWidth(widthRef.current + step);
        widthRef.current = w;
        setWidth(w);
        storeSideWidth(storage(), w);
      },
    },
  };
}

const ARROW_MS = 350;

/**
 * Horizontal two-finger swipes, and on narrow or touch screens a swipe from the page's edge, move back and
 * forward; the arrow shows the way while a swipe runs.
 */
export function useSwipe(narrow: boolean): SwipeWay | null {
  const [arrow, setArrow] = useState<SwipeWay | null>(null);
  useEffect(() => {
    const wheel = createWheelSwipe();
    let hide: ReturnType<typeof setTimeout> | undefined;
    const show = (way: SwipeWay | null) => {
      clearTimeout(hide);
      setArrow(way);
      if (way) hide = setTimeout(() => setArrow(null), ARROW_MS);
    };
    const move = (way: SwipeWay) => navHooks.goHist(way === 'back' ? -1 : 1);
    const onWheel = (e: WheelEvent) => {
      if (e.ctrlKey || scrollsSideways(e.target, e.deltaX)) return;
      const s = wheel.wheel(e.deltaX, e.deltaY);
      if (s.way) show(s.way);
      if (s.go && s.way) move(s.way);
    };
    let touch: { x: number; y: number } | null = null;
    const touchScreen = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
    const onStart = (e: TouchEvent) => {
      const t = e.touches[0];
      touch = (narrow || touchScreen) && e.touches.length === 1 && t ? { x: t.clientX, y: t.clientY } : null;
    };
    const onEnd = (e: TouchEvent) => {
      const t = e.changedTouches[0];
      if (!touch || !t) return;
      const way = edgeSwipe(touch, { x: t.clientX, y: t.clientY }, window.innerWidth);
      touch = null;
      if (way) {
        show(way);
        move(way);
      }
    };
    window.addEventListener('wheel', onWheel, { passive: true });
    window.addEventListener('touchstart', onStart, { passive: true });
    window.addEventListener('touchend', onEnd, { passive: true });
    return () => {
      clearTimeout(hide);
      window.removeEventListener('wheel', onWheel);
      window.removeEventListener('touchstart', onStart);
      window.removeEventListener('touchend', onEnd);
    };
  }, [narrow]);
  return arrow;
}

/** A swipe over something that scrolls sideways itself (a wide table, a canvas) belongs to that element. */
function scrollsSideways(target: EventTarget | null, dx: number): boolean {
  for (let el = target instanceof Element ? target : null; el && el !== document.body; el = el.parentElement) {
    if (el.scrollWidth > el.clientWidth + 1) {
      const o = getComputedStyle(el).overflowX;
      if (o === 'auto' || o === 'scroll') {
        if (dx < 0 ? el.scrollLeft > 0 : el.scrollLeft + el.clientWidth < el.scrollWidth - 1) return true;
      }
    }
    if (el instanceof HTMLCanvasElement) return true;
  }
  return false;
}
