import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SheetSaver } from '../../../src/frame/sheet/sheetSaver';

function make(save: (json: string) => Promise<unknown> = () => Promise.resolve(null), clearOnSave = false) {
  const saved: string[] = [];
  const failures: [string, string][] = [];
  let flushes = 0;
  let n = 0;
  const saver = new SheetSaver({
    snapshot: () => `scene ${++n}`,
    save: (json) => {
      saved.push(json);
      return save(json);
    },
    flush: () => void flushes++,
    failed: (key, e) => void failures.push([key, e]),
    clearOnSave,
  });
  return { saver, saved, failures, flushes: () => flushes };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the sheet saver', () => {
  it('writes nothing for a sheet that was only opened', async () => {
    const s = make();
    s.saver.report(7);
    await vi.advanceTimersByTimeAsync(5000);
    await s.saver.close();
    expect(s.saved).toEqual([]);
    expect(s.flushes()).toBe(1);
  });

  it('writes once 800 ms after a burst of changes, and again on every later trigger', async () => {
    const s = make();
    s.saver.report(1);
    s.saver.report(2);
    await vi.advanceTimersByTimeAsync(500);
    s.saver.report(3);
    await vi.advanceTimersByTimeAsync(799);
    expect(s.saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.saved).toEqual(['scene 1']);
    await s.saver.saveNow();
    expect(s.saved).toEqual(['scene 1', 'scene 2']);
  });

  it('a report of the same version is no change', async () => {
    const s = make();
    s.saver.report(4);
    s.saver.report(4);
    await vi.advanceTimersByTimeAsync(2000);
    expect(s.saved).toEqual([]);
  });

  it('closing within the delay saves once, at once, and asks for an early push', async () => {
    const s = make();
    s.saver.report(1);
    s.saver.report(2);
    await vi.advanceTimersByTimeAsync(300);
    await s.saver.close();
    await vi.advanceTimersByTimeAsync(2000);
    expect(s.saved).toEqual(['scene 1']);
    expect(s.flushes()).toBe(1);
  });

  it('never saves over a sheet that failed to open', async () => {
    const s = make();
    s.saver.openFailedOnce();
    s.saver.report(1);
    s.saver.report(2);
    await s.saver.close();
    expect(s.saved).toEqual([]);
    expect(s.failures).toEqual([['easel.errNotKept', '']]);
  });

  it('reports a failed save and saves normally the next time', async () => {
    let fail = true;
    const s = make(() => (fail ? Promise.reject(new Error('disk full')) : Promise.resolve(null)));
    s.saver.report(1);
    s.saver.report(2);
    await vi.advanceTimersByTimeAsync(800);
    expect(s.failures).toEqual([['easel.errKeep', 'disk full']]);
    fail = false;
    await s.saver.saveNow();
    expect(s.saved).toHaveLength(2);
    expect(s.failures).toHaveLength(1);
  });

  it('clears the mark on saving when asked to, so closing after a save and a failed save write nothing more', async () => {
    const s = make(() => Promise.reject(new Error('disk full')), true);
    s.saver.report(1);
    s.saver.report(2);
    await vi.advanceTimersByTimeAsync(800);
    expect(s.saved).toEqual(['scene 1']);
    expect(s.failures).toEqual([['easel.errKeep', 'disk full']]);
    await s.saver.saveNow();
    await s.saver.close();
    expect(s.saved).toEqual(['scene 1']);
  });
});
