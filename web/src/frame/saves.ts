// The saves that work screens have under way, so that closing the window can wait for them.
const pending = new Set<Promise<unknown>>();

/** Tracks a save until it settles; answers the same promise. */
export function trackSave<T>(save: Promise<T>): Promise<T> {
  pending.add(save);
  const done = () => pending.delete(save);
  save.then(done, done);
  return save;
}

/**
 * Asks every screen to save now ("kelm-before-close"), marks the page slow after 600 ms, and waits until every
 * tracked save has settled or `cap` ms have passed. Never rejects.
 */
export async function flushSaves(cap = 15000): Promise<{ done: boolean; waited: number }> {
  const start = Date.now();
  window.dispatchEvent(new Event('kelm-before-close'));
  const slow = setTimeout(() => document.documentElement.classList.add('kelm-slow'), 600);
  let done = false;
  while (Date.now() - start < cap) {
    if (pending.size === 0) {
      done = true;
      break;
    }
    const left = cap - (Date.now() - start);
    await Promise.race([Promise.allSettled([...pending]), new Promise((r) => setTimeout(r, Math.max(0, left)))]);
  }
  clearTimeout(slow);
  document.documentElement.classList.remove('kelm-slow');
  return { done, waited: Date.now() - start };
}
