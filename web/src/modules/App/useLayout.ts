// The frame's layout hooks: the sidebar's mode with its slide, the content rectangle for the core, and the covers
// (peek, page menus, activities) that hide a native view behind its still picture.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke } from '../../platform';
import { navStore } from '../../frame/kit3';
import {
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
  (r) => void invoke('set_content_rect', { ...r }).catch(() => {}),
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
          invoke: (name, args) => invoke(name, args ?? {}),
          view: () => navStore.get().view,
          setStill,
          overlay,
          packageArgs: (v) => ({ id: v.id, trial: v.trial === true, lang: document.documentElement.lang || 'en' }),
        },
        delay,
      ),
    [src, setStill, delay],
  );
}

export const PEEK_RETURN_MS = RETURN_AFTER_MS;
