import { describe, expect, it, vi } from 'vitest';
import { beginStart, startOutcome, takeStart } from '../../../src/modules/App/startPhase';

const later = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

describe('the start begun before the first drawing', () => {
  it.each([
    ['a quick start', () => Promise.resolve({}), { ready: true }],
    ['a failed start', () => Promise.reject(new Error('studio_state: no answer')), { ready: false, error: 'studio_state: no answer' }],
  ])('%s is the first drawing, and the frame starts nothing again', async (_name, run, phase) => {
    const start = vi.fn(run);
    await beginStart(start, 1000);
    expect(startOutcome()).toEqual(phase);
    const again = vi.fn(() => Promise.resolve({}));
    expect(takeStart(again)).toEqual({ early: phase, pending: null });
    expect(start).toHaveBeenCalledTimes(1);
    expect(again).not.toHaveBeenCalled();
    expect(startOutcome()).toBeNull();
  });

  it('a slow start lets the frame draw its starting line, and the frame waits for that same start', async () => {
    let finish!: () => void;
    const start = vi.fn(() => new Promise<void>((r) => (finish = r)));
    await beginStart(start, 5);
    expect(startOutcome()).toBeNull();
    const again = vi.fn(() => Promise.resolve({}));
    const { early, pending } = takeStart(again);
    expect(early).toBeNull();
    finish();
    await expect(pending).resolves.toEqual({ ready: true });
    expect(again).not.toHaveBeenCalled();
    // Taken over, its outcome is not left for a later drawing.
    await later(0);
    expect(startOutcome()).toBeNull();
  });

  it('a start that ends between the first drawing and the frame taking it over still takes the frame past its starting line', async () => {
    let finish!: () => void;
    const start = vi.fn(() => new Promise<void>((r) => (finish = r)));
    await beginStart(start, 5);
    // The first drawing: the starting line.
    expect(startOutcome()).toBeNull();
    finish();
    await later(0);
    const again = vi.fn(() => Promise.resolve({}));
    const { early, pending } = takeStart(again);
    expect(early).toBeNull();
    await expect(pending).resolves.toEqual({ ready: true });
    expect(again).not.toHaveBeenCalled();
  });

  it('without a start begun ahead, the frame begins one', async () => {
    const start = vi.fn(() => Promise.resolve({}));
    const { early, pending } = takeStart(start);
    expect(early).toBeNull();
    await expect(pending).resolves.toEqual({ ready: true });
    expect(start).toHaveBeenCalledTimes(1);
  });
});
