// The writes of each page, one after another per key, and skipped when the page was forgotten meanwhile.
export interface PageQueue {
  /** Runs the work once the key's previous work has settled (a failure does not stop it). */
  run<T>(key: string, work: () => Promise<T>): Promise<T>;
  /** The key's generation and forget count, "g:n". */
  stamp(key: string): string;
  /** Takes the stamp now; at its turn, runs the work only when the stamp is unchanged (else answers undefined). */
  unlessForgotten<T>(key: string, work: () => Promise<T>): Promise<T | undefined>;
  forget(key: string): void;
  forgetAll(): void;
  /** Settles once every work queued so far (and meanwhile) has settled. */
  idle(): Promise<void>;
}

export function createPageQueue(): PageQueue {
  const tails = new Map<string, Promise<unknown>>();
  const forgets = new Map<string, number>();
  const running = new Set<Promise<unknown>>();
  let generation = 0;

  const stamp = (key: string) => `${generation}:${forgets.get(key) ?? 0}`;
  const run = <T>(key: string, work: () => Promise<T>): Promise<T> => {
    const before = tails.get(key) ?? Promise.resolve();
    const next = before.then(work, work);
    tails.set(key, next);
    running.add(next);
    const settled = () => {
      running.delete(next);
      if (tails.get(key) === next) tails.delete(key);
    };
    next.then(settled, settled);
    return next;
  };
  return {
    run,
    stamp,
    unlessForgotten: (key, work) => {
      const taken = stamp(key);
      return run(key, () => (stamp(key) === taken ? work() : Promise.resolve(undefined)));
    },
    forget: (key) => void forgets.set(key, (forgets.get(key) ?? 0) + 1),
    forgetAll: () => void (generation += 1),
    idle: async () => {
      while (running.size > 0) await Promise.allSettled([...running]);
    },
  };
}
