// Cuts microphone speech (16 kHz mono, 16-bit) into pieces of 4 to 7 seconds at pauses, for machine captions.
// It follows the loudness of 10 ms frames: a speech level that rises fast and falls slowly, a noise floor that falls
// at once and rises slowly, and a frame is quiet when it is well under the speech level and near the floor.

export const RATE = 16_000;
export const FRAME = 160; // 10 ms
const SECOND_FRAMES = 100;
const MIN_RUN = 22; // 220 ms of quiet makes a pause
const KEEP_LEAD = 11;
const MIN_PIECE_RMS = 60;

export function rms(samples: Int16Array | number[]): number {
  if (!samples.length) return 0;
  let sum = 0;
  for (let i = 0; i < samples.length; i++) sum += samples[i]! * samples[i]!;
  return Math.sqrt(sum / samples.length);
}

export class Segmenter {
  private frames: Int16Array[] = [];
  private quiet: boolean[] = [];
  private rmsOf: number[] = [];
  private level = 0;
  private noise: number | null = null;
  private rest = new Int16Array(FRAME);
  private restLen = 0;
  private quietHeld = 0;
  private trailing = 0;

  /** `emit` receives each piece worth sending (louder than a murmur). */
  constructor(private readonly emit: (piece: Int16Array) => void) {}

  /** Feeds samples of any length; frames are cut from them in order. */
  push(samples: Int16Array | number[]): void {
    for (let i = 0; i < samples.length; i++) {
      this.rest[this.restLen++] = samples[i]!;
      if (this.restLen === FRAME) {
        this.frame(this.rest);
        this.rest = new Int16Array(FRAME);
        this.restLen = 0;
      }
    }
  }

  /** Sends what is held when it is at least a second long. */
  stop(): void {
    if (this.frames.length >= SECOND_FRAMES) this.send(this.frames.length);
    this.drop(this.frames.length);
    this.restLen = 0;
  }

  /** Seconds of sound held now. */
  get held(): number {
    return this.frames.length / SECOND_FRAMES;
  }

  private frame(f: Int16Array): void {
    const r = rms(f);
    this.level = r > this.level ? this.level + (r - this.level) / 2 : this.level * 0.998;
    this.noise = this.noise === null || r < this.noise ? r : this.noise + 0.0005 * (r - this.noise);
    const threshold = Math.max(30, Math.min(this.level / 3, Math.max(this.level * 0.1, this.noise * 2)));
    const quiet = r < threshold;
    this.frames.push(f);
    this.quiet.push(quiet);
    this.rmsOf.push(r);
    if (quiet) this.quietHeld++;
    this.trailing = quiet ? this.trailing + 1 : 0;
    this.cut();
  }

  private cut(): void {
    const n = this.frames.length;
    if (n >= SECOND_FRAMES && this.quietHeld === n) {
      this.drop(n - KEEP_LEAD);
      return;
    }
    const trailing = this.trailing;
    if (n >= 4 * SECOND_FRAMES && trailing >= MIN_RUN) {
      this.send(n - trailing + Math.floor(trailing / 2));
      return;
    }
    if (n >= 7 * SECOND_FRAMES) this.send(this.longCut());
  }

  /** Where a 7-second hold is cut: the middle of its longest pause after 1.5 s, else of its quietest 100 ms lately. */
  private longCut(): number {
    const n = this.frames.length;
    let best: [number, number] | null = null;
    for (let i = 150; i < n; ) {
      if (!this.quiet[i]) {
        i++;
        continue;
      }
      let j = i;
      while (j < n && this.quiet[j]) j++;
      if (j - i >= MIN_RUN && (!best || j - i >= best[1] - best[0])) best = [i, j];
      i = j;
    }
    if (best) return best[0] + Math.floor((best[1] - best[0]) / 2);
    let at = n - 150;
    let low = Infinity;
    for (let i = Math.max(0, n - 150); i + 10 <= n; i++) {
      let sum = 0;
      for (let k = i; k < i + 10; k++) sum += this.rmsOf[k]! * this.rmsOf[k]!;
      if (sum <= low) {
        low = sum;
        at = i;
      }
    }
    return at + 5;
  }

  private send(frames: number): void {
    const piece = new Int16Array(frames * FRAME);
    for (let i = 0; i < frames; i++) piece.set(this.frames[i]!, i * FRAME);
    this.drop(frames);
    if (rms(piece) >= MIN_PIECE_RMS) this.emit(piece);
  }

  private drop(frames: number): void {
    this.frames = this.frames.slice(frames);
    this.quiet = this.quiet.slice(frames);
    this.rmsOf = this.rmsOf.slice(frames);
    this.quietHeld = this.quiet.reduce((k, q) => k + (q ? 1 : 0), 0);
    this.trailing = Math.min(this.trailing, this.quiet.length);
  }
}

/** A WAV file (PCM, mono, 16-bit) of the samples. */
export function wav(samples: Int16Array, rate = RATE): Uint8Array {
  const out = new Uint8Array(44 + samples.length * 2);
  const v = new DataView(out.buffer);
  const text = (at: number, s: string) => [...s].forEach((ch, i) => v.setUint8(at + i, ch.charCodeAt(0)));
  text(0, 'RIFF');
  v.setUint32(4, 36 + samples.length * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, 1, true);
  v.setUint32(24, rate, true);
  v.setUint32(28, rate * 2, true);
  v.setUint16(32, 2, true);
  v.setUint16(34, 16, true);
  text(36, 'data');
  v.setUint32(40, samples.length * 2, true);
  for (let i = 0; i < samples.length; i++) v.setInt16(44 + i * 2, samples[i]!, true);
  return out;
}

/** The caption language the server is told: the page's language when it is one of ours, else English. */
export const captionLang = (lang: string): string => (['en', 'hi', 'ta', 'te'].includes(lang) ? lang : 'en');
