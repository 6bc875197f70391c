// Sending speech pieces for captions and keeping the caption lines read back.
import { bytesBase64 } from '../../frame/base64';
import { wav } from './segmenter';

export interface CaptionLine {
  n: number;
  text: string;
  at: number;
  by: string;
}

export const KEEP_LINES = 300;

/** The lines after a read: `ended` clears them, a lower number than held starts the list again, at most 300 kept. */
export function mergeCaptions(held: CaptionLine[], answer: { lines?: CaptionLine[]; ended?: boolean }): { lines: CaptionLine[]; stop: boolean } {
  if (answer.ended) return { lines: [], stop: true };
  const fresh = (answer.lines ?? []).filter((l) => typeof l?.n === 'number');
  const last = held.at(-1)?.n ?? 0;
  const base = fresh.length && fresh[0]!.n < last ? [] : held;
  const seen = new Set(base.map((l) => l.n));
  return { lines: [...base, ...fresh.filter((l) => !seen.has(l.n))].slice(-KEEP_LINES), stop: false };
}

export type Post = (body: { audio: string; format: 'wav'; lang: string }) => Promise<void>;

/** An error from `Post` carries the HTTP status, or none for a network failure. */
export class UploadError extends Error {
  constructor(
    message: string,
    readonly status: number | null,
  ) {
    super(message);
  }
}

/** Sends pieces, two at a time at most; a 429 pauses sending for 30 s, some failures drop a piece, others stop. */
export class CaptionSender {
  private inFlight = 0;
  private queue: Int16Array[] = [];
  private pausedUntil = 0;
  stopped: string | null = null;
  /** Told once when a failure stops the sending. */
  onStop: ((why: string) => void) | null = null;

  constructor(
    private readonly post: Post,
    private readonly lang: () => string,
    private readonly now: () => number = Date.now,
    private readonly later: (fn: () => void, ms: number) => void = (fn, ms) => void setTimeout(fn, ms),
  ) {}

  send(piece: Int16Array): void {
    if (this.stopped) return;
    this.queue.push(piece);
    this.pump();
  }

  get busy(): number {
    return this.inFlight;
  }

  private pump(): void {
    if (this.stopped) return;
    const wait = this.pausedUntil - this.now();
    if (wait > 0) return this.later(() => this.pump(), wait);
    while (this.inFlight < 2 && this.queue.length) {
      const piece = this.queue.shift()!;
      this.inFlight++;
      this.post({ audio: bytesBase64(wav(piece)), format: 'wav', lang: this.lang() })
        .catch((e: unknown) => {
          const status = e instanceof UploadError ? e.status : null;
          if (status === 429) {
            this.pausedUntil = this.now() + 30_000;
            this.queue.unshift(piece);
          } else if (status === null || status === 400 || status === 502 || status === 503) {
            // dropped: captions of that moment are lost, the call goes on
          } else if (!this.stopped) {
            this.stopped = e instanceof Error ? e.message : String(e);
            this.queue = [];
            this.onStop?.(this.stopped);
          }
        })
        .finally(() => {
          this.inFlight--;
          this.pump();
        });
    }
  }
}
