// An embedded player asked to seek while playing sometimes stops at the target instead of playing on: 2,500 ms
// later the room looks again, and a player standing still within a second of the target (or silent since) is sent
// one second earlier, which starts it again.
export const SEEK_CHECK_MS = 2500;

export interface Report {
  t: number;
  playing: boolean;
  /** When the player reported it (ms). */
  at: number;
}

/** The time to seek to again, or null when the player went on as asked. */
export function seekAgain(target: number, seekAt: number, last: Report | null): number | null {
  const silent = !last || last.at <= seekAt;
  if (silent || (!last.playing && Math.abs(last.t - target) <= 1)) return Math.max(0, target - 1);
  return null;
}

/** Checks a seek made while playing once, 2,500 ms later; returns the cancel. */
export function checkSeek(target: number, wasPlaying: boolean, now: () => number, last: () => Report | null, seekTo: (t: number) => void): () => void {
  if (!wasPlaying) return () => {};
  const seekAt = now();
  const timer = setTimeout(() => {
    const again = seekAgain(target, seekAt, last());
    if (again !== null) seekTo(again);
  }, SEEK_CHECK_MS);
  return () => clearTimeout(timer);
}
