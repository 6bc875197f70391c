// Reading the crit's caption lines while they are shown: again 1.5 s after a good answer, backing off after
// failures; an answer saying the captions ended clears the lines and stops.
import { captionWait } from './rules';
import { mergeCaptions, type CaptionLine } from './captions';

export class CaptionReader {
  lines: CaptionLine[] = [];
  private failures = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private on = false;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly read: (since: number) => Promise<unknown>) {}

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  }

  start(): void {
    if (this.on) return;
    this.on = true;
    void this.tick();
  }

  stop(): void {
    this.on = false;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private async tick(): Promise<void> {
    this.timer = null;
    try {
      const answer = (await this.read(this.lines.at(-1)?.n ?? 0)) as { lines?: CaptionLine[]; ended?: boolean } | null;
      if (!this.on) return;
      const merged = mergeCaptions(this.lines, answer ?? {});
      this.failures = 0;
      if (merged.lines !== this.lines) {
        this.lines = merged.lines;
        for (const fn of [...this.listeners]) fn();
      }
      if (merged.stop) return this.stop();
    } catch {
      if (!this.on) return;
      this.failures += 1;
    }
    this.timer = setTimeout(() => void this.tick(), captionWait(this.failures));
  }
}
