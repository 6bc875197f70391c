import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CritSession } from '../../../src/modules/CritRoom/session';
import { ApiError } from '../../../src/frame/apiCore';

const state = (v: number, phase = 'running', start = 100) => ({ v, start, end: 10_000_000_000, phase, at: 0, order: [{ id: 1, name: 'Asha Rao' }], now: 1 });

beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => vi.useRealTimers());

function session(get: (path: string) => Promise<unknown>, post: (p: string, b: unknown, k: string) => Promise<unknown> = async () => state(9)) {
  let n = 0;
  return new CritSession('/v1/crit/form/crit2026a', 'room', { get, post, now: () => Date.now(), visible: () => true, newKey: () => `k${++n}` });
}

describe('following the crit', () => {
  it('asks at once, then every 1.5 s while running with the held version; "same" changes nothing', async () => {
    const paths: string[] = [];
    const answers: unknown[] = [state(3), { same: true, v: 3, now: 2 }];
    const s = session(async (p) => (paths.push(p), answers.shift() ?? { same: true, v: 3, now: 3 }));
    s.start();
    await vi.advanceTimersByTimeAsync(0);
    const first = s.snapshot().state;
    expect(first?.v).toBe(3);
    await vi.advanceTimersByTimeAsync(1500);
    expect(paths).toEqual(['/v1/crit/form/crit2026a', '/v1/crit/form/crit2026a?since=3']);
    expect(s.snapshot().state?.now).toBe(2);
    s.stop();
  });

  it('backs off after failures (two give 6 s) and reads as reconnecting once the last good answer is over 6 s old', async () => {
    let fail = false;
    const times: number[] = [];
    const s = session(async () => {
      times.push(Date.now());
      if (fail) throw new ApiError({ kind: 'offline', message: 'offline' });
      return state(3);
    });
    s.start();
    await vi.advanceTimersByTimeAsync(0);
    fail = true;
    await vi.advanceTimersByTimeAsync(1500); // first failure
    await vi.advanceTimersByTimeAsync(3000); // second failure, 3 s after the first
    expect(s.snapshot().reconnecting).toBe(false);
    // checked every second: the first look after the answer is 6 s old
    await vi.advanceTimersByTimeAsync(2600);
    expect(s.snapshot().reconnecting).toBe(true);
    await vi.advanceTimersByTimeAsync(3400);
    expect(times.map((t) => t - times[0]!)).toEqual([0, 1500, 4500, 10500]);
    s.stop();
  });

  it('a "[crit-none]" failure stops polling and the room has no live crit', async () => {
    const get = vi.fn(async () => {
      throw new ApiError({ kind: 'http', status: 404, code: 'crit-none', message: 'no such crit' });
    });
    const s = session(get);
    s.start();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(get).toHaveBeenCalledTimes(1);
    expect(s.snapshot().gone).toBe(true);
  });

  it('sends one action at a time with a fresh key, merging its answer; a failure leaves the state as it was', async () => {
    let release: (v: unknown) => void = () => {};
    const posts: [unknown, string][] = [];
    const s = session(async () => state(3), (_p, body, key) => (posts.push([body, key]), new Promise((r) => (release = r))));
    s.start();
    await vi.advanceTimersByTimeAsync(0);
    const first = s.send('next', { from: 1 });
    expect(await s.send('hold', { on: true })).toEqual({ ok: false, error: 'busy' });
    release(state(4));
    expect(await first).toMatchObject({ ok: true });
    expect(s.snapshot().state?.v).toBe(4);
    expect(posts).toEqual([[{ action: 'next', from: 1 }, 'k1']]);

    const bad = session(async () => state(3), async () => {
      throw new ApiError({ kind: 'http', status: 409, code: 'crit-not-now', message: 'Not while held' });
    });
    bad.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(await bad.send('next', { from: 1 })).toEqual({ ok: false, error: 'Not while held' });
    expect(bad.snapshot().state?.v).toBe(3);
    s.stop();
    bad.stop();
  });
});
