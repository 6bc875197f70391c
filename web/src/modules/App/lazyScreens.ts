// Screen modules that nothing drawn at start needs load when first shown, so the shell page's first load stays small.
import { lazy, type ComponentType } from 'react';

export interface Chunk<M> {
  load: () => Promise<M>;
  loaded: () => boolean;
}

export function chunk<M>(load: () => Promise<M>): Chunk<M> {
  let done = false;
  return {
    load: () =>
      load().then((m) => {
        done = true;
        return m;
      }),
    loaded: () => done,
  };
}

/** A component of a chunk, loaded when first drawn (inside a Suspense boundary). */
export function lazyScreen<M, P extends object>(c: Chunk<M>, pick: (m: M) => ComponentType<P>) {
  return lazy(() => c.load().then((m) => ({ default: pick(m) })));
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
      const detail = (e as CustomEvent<unknown>).detail;
      void c.load().then(() => window.dispatchEvent(new CustomEvent(event, { detail })));
    },
    { once: true },
  );
}
