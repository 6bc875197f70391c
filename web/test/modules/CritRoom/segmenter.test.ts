import { describe, expect, it } from 'vitest';
import { CaptionSender, UploadError } from '../../../src/modules/CritRoom/captions';
import { FRAME, RATE, Segmenter, rms, wav } from '../../../src/modules/CritRoom/segmenter';

// Synthetic microphone sound: a voiced tone with a little noise, and near-silence.
function speech(seconds: number, amp = 3000): Int16Array {
  const out = new Int16Array(Math.round(seconds * RATE));
  for (let i = 0; i < out.length; i++) out[i] = Math.round(amp * Math.sin((2 * Math.PI * 180 * i) / RATE) + ((i * 7919) % 41) - 20);
  return out;
}
const silence = (seconds: number) => new Int16Array(Math.round(seconds * RATE)).map((_, i) => ((i * 31) % 7) - 3);

function run(parts: Int16Array[], stop = false): number[] {
  const pieces: number[] = [];
  const seg = new Segmenter((p) => pieces.push(p.length / RATE));
  for (const p of parts) seg.push(p);
  if (stop) seg.stop();
  return pieces;
}

describe('the caption segmenter', () => {
  it('cuts 3 s of speech followed by silence at 3.5 s, once 4 s are held', () => {
    expect(run([speech(3), silence(1)])).toEqual([3.5]);
    expect(run([speech(3), silence(0.99)])).toEqual([]);
  });

  it('cuts a pause at once after 4 s, and a 7 s hold in its longest pause after 1.5 s', () => {
    // a pause that starts after 4 s held is cut in its middle as soon as it is 220 ms long
    expect(run([speech(2), silence(0.3), speech(2.7), silence(0.5), speech(2)])[0]).toBeCloseTo(5.11, 2);
    // pauses of 0.3 s at 2 s and 0.5 s at 3 s, both before 4 s were held: the longer one wins at 7 s
    expect(run([speech(2), silence(0.3), speech(0.7), silence(0.5), speech(3.5)])[0]).toBeCloseTo(3.25, 2);
  });

  it('cuts unbroken speech at 7 s in its quietest 100 ms lately', () => {
    const pieces = run([speech(6.2), speech(0.1, 400), speech(0.7)]);
    expect(pieces).toHaveLength(1);
    expect(pieces[0]).toBeGreaterThanOrEqual(6.2);
    expect(pieces[0]).toBeLessThanOrEqual(6.3);
  });

  it('drops silence, keeps only the lead-in, sends nothing murmured, and sends the rest on stop when a second long', () => {
    expect(run([silence(30)], true)).toEqual([]);
    expect(run([speech(3, 40), silence(2)], true)).toEqual([]);
    expect(run([speech(1.5)], true)).toEqual([1.5]);
    expect(run([speech(0.5)], true)).toEqual([]);
  });

  it('writes a mono 16-bit WAV', () => {
    const w = wav(Int16Array.from([1, -2, 3]));
    const v = new DataView(w.buffer);
    expect(String.fromCharCode(...w.subarray(0, 4))).toBe('RIFF');
    expect([v.getUint16(22, true), v.getUint32(24, true), v.getUint16(34, true), v.getUint32(40, true)]).toEqual([1, RATE, 16, 6]);
    expect(v.getInt16(46, true)).toBe(-2);
    expect(rms(Int16Array.from([3, -4]))).toBeCloseTo(Math.sqrt(12.5));
    expect(FRAME).toBe(160);
  });
});

describe('sending caption pieces', () => {
  it('keeps two in flight, pauses 30 s on 429, drops on 503 and stops on any other refusal', async () => {
    const calls: ((e?: unknown) => void)[] = [];
    let clock = 0;
    const timers: { at: number; fn: () => void }[] = [];
    const s = new CaptionSender(
      () => new Promise<void>((ok, no) => calls.push((e) => (e ? no(e) : ok()))),
      () => 'hi',
      () => clock,
      (fn, ms) => timers.push({ at: clock + ms, fn }),
    );
    const piece = new Int16Array(FRAME);
    for (let i = 0; i < 4; i++) s.send(piece);
    expect(calls).toHaveLength(2);
    calls[0]!(new UploadError('busy', 429));
    await Promise.resolve();
    await new Promise((r) => setTimeout(r));
    expect(calls).toHaveLength(2); // paused
    clock = 30_000;
    timers.shift()!.fn();
    expect(calls).toHaveLength(3);
    calls[1]!(new UploadError('bad gateway', 503));
    await new Promise((r) => setTimeout(r));
    expect(calls).toHaveLength(4);
    calls[2]!(new UploadError('forbidden', 403));
    await new Promise((r) => setTimeout(r));
    expect(s.stopped).toBe('forbidden');
    s.send(piece);
    expect(calls).toHaveLength(4);
  });
});
