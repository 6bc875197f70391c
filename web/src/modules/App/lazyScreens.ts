// Screen modules that nothing drawn at start needs load when first shown, so the shell page's first load stays small.
import { createElement, lazy, useEffect, useState, type ComponentType } from 'react';
import { reportError } from '../../boot/reporter';

export interface Chunk<M> {
  load: () => Promise<M>;
  loaded: () => boolean;
  /** The module once loaded. */
  module: () => M | undefined;
}

export function chunk<M>(load: () => Promise<M>): Chunk<M> {
  let mod: M | undefined;
  let done = false;
  let under: Promise<M> | null = null;
  return {
    // One load at a time; a failed one is tried again by the next call.
    load: () =>
      (under ??= load().then(
        (m) => {
          mod = m;
          done = true;
          return m;
        },
        (err: unknown) => {
          under = null;
          throw err;
        },
      )),
    loaded: () => done,
    module: () => mod,
  };
}

/**
 * A component of a chunk, loaded when first drawn (inside a Suspense boundary). Once the chunk is in, a new instance is
 * drawn at once: a lazy component that suspends, even for a moment, keeps its fallback up for a while.
 */
export function lazyScreen<M, P extends object>(c: Chunk<M>, pick: (m: M) => ComponentType<P>): ComponentType<P> {
  const Lazy = lazy(() => c.load().then((m) => ({ default: pick(m) })));
  return function Screen(props: P) {
    // Decided once for the instance, so that it never changes from one component to the other while drawn.
    const [ready] = useState(() => c.module());
    return ready ? createElement(pick(ready), props) : createElement(Lazy, props);
  };
}

// How long after its first frame the page is left alone before background loading starts: the frames that follow a
// first drawing (and a person's first hover) stay smooth.
const SETTLE_MS = 150;

/** Runs `fn` once the page has drawn its next frame and then settled; the answer cancels it. */
export function afterDrawing(fn: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(fn, SETTLE_MS);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}

/**
 * A component that is always mounted but shows nothing until something asks for it (an outlet over the page, a side
 * panel): it draws nothing until its chunk is in, and loads the chunk itself only once the page has drawn, so that
 * loading and running it never holds up the first drawing.
 */
export function laterOutlet<M, P extends object>(c: Chunk<M>, pick: (m: M) => ComponentType<P>): ComponentType<P> {
  return function Outlet(props: P) {
    const [mod, setMod] = useState(() => c.module());
    useEffect(() => {
      if (mod) return;
      let live = true;
      const cancel = afterDrawing(() => {
        c.load().then(
          (m) => {
            if (live) setMod(() => m);
          },
          // A screen whose script cannot be loaded stays empty; the failure goes to the error log.
          (e: unknown) => reportError('page', e),
        );
      });
      return () => {
        live = false;
        cancel();
      };
    }, [mod]);
    return mod ? createElement(pick(mod), props) : null;
  };
}

/**
 * A chunk whose module answers a page event by itself (installed when it loads): the events that come before the
 * module is loaded load it and are then sent again, in order, so the module sees them as it would have. A second
 * request made while the module loads (another course opened at once) is not lost.
 */
export function loadOnEvent(event: string, c: Chunk<unknown>): void {
  if (typeof window === 'undefined') return;
  let held: unknown[] = [];
  const hold = (e: Event) => {
    // The module may already be in through another of its importers: it hears the event itself.
    if (c.loaded()) return;
    e.stopImmediatePropagation();
    held.push((e as CustomEvent<unknown>).detail);
    if (held.length > 1) return;
    c.load().then(
      () => {
        window.removeEventListener(event, hold);
        const sent = held;
        held = [];
        for (const detail of sent) window.dispatchEvent(new CustomEvent(event, { detail }));
      },
      // A failed load is tried again by the next event.
      () => {
        held = [];
      },
    );
  };
  window.addEventListener(event, hold);
}
