// Screen modules that nothing drawn at start needs load when first shown, so the shell page's first load stays small.
import { createElement, lazy, useState, type ComponentType } from 'react';

export interface Chunk<M> {
  load: () => Promise<M>;
  loaded: () => boolean;
  /** The module once loaded. */
  module: () => M | undefined;
}

export function chunk<M>(load: () => Promise<M>): Chunk<M> {
  let mod: M | undefined;
  let done = false;
  return {
    load: () =>
      load().then((m) => {
        mod = m;
        done = true;
        return m;
      }),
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

/**
 * A chunk whose module answers a page event by itself (installed when it loads): the first such event that comes
 * before the module is loaded loads it and is then sent again, so the module sees it as it would have.
 */
export function loadOnEvent(event: string, c: Chunk<unknown>): void {
  if (typeof window === 'undefined') return;
  window.addEventListener(
    event,
    (e) => {
      if (c.loaded()) return;
      // The module may already be in through another of its importers: it then hears only the event sent again.
      e.stopImmediatePropagation();
      const detail = (e as CustomEvent<unknown>).detail;
      void c.load().then(() => window.dispatchEvent(new CustomEvent(event, { detail })));
    },
    { once: true },
  );
}
