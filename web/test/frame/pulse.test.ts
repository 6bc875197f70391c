import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { backoffDelay, PulsePoller, type PulseDeps } from '../../src/frame/pulse';

function poller(answer: (path: string) => unknown, visible = { on: true }) {
  const asked: string[] = [];
  const emitted: string[][] = [];
  const deps: PulseDeps = {
    read: async (path) => {
      asked.push(path);
      const a = answer(path);
      if (a instanceof Error) throw a;
      return a;
    },
    now: () => Date.now(),
    random: () => 0.5, // no jitter
    visible: () => visible.on,
    emit: (s) => emitted.push(s),
  };
  return { p: new PulsePoller(deps), asked, emitted, visible };
}

const batch = (path: string) => {
  const q = new URLSearchParams(path.split('?')[1]);
  const slugs = new Set([...(q.get('courses') ?? '').split(','), ...(q.get('waiting') ?? '').split(',')].filter(Boolean));
  return { courses: Object.fromEntries([...slugs].map((s) => [s, { charrette: null, activity: { open: true }, presence: [], waiting: { messages: 2 }, failed: [] }])) };
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2027, 1, 1, 10, 0));
});
afterEach(() => vi.useRealTimers());

describe('the course pulse poller', () => {
  it.each([
    [60_000, 10_000, 0, 60_000],
    [60_000, 10_000, 3, 300_000],
    [20_000, 3_000, 1, 40_000],
    [60_000, 10_000, 20, 300_000],
  ])('delays %i ms ±%i after %i failures by %i ms', (base, jitter, failures, want) => {
    expect(backoffDelay(base, jitter, failures, () => 0.5)).toBe(want);
    expect(backoffDelay(base, jitter, failures, () => 0)).toBe(want - jitter);
    expect(backoffDelay(base, jitter, failures, () => 1)).toBe(want + jitter);
  });

  it('asks once per period for ten screens watching one course', async () => {
    const { p, asked } = poller(batch);
    for (let i = 0; i < 10; i++) p.watch('intro', 'live');
    await vi.advanceTimersByTimeAsync(300);
    expect(asked).toEqual(['/v1/pulse?courses=intro']);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(asked).toHaveLength(2);
    expect(p.livePulse('intro')?.value.activity).toEqual({ open: true });
  });

  it('asks a new watch 2 s after the last poll start, at least 300 ms later', async () => {
    const { p, asked } = poller(batch);
    p.watch('a', 'live');
    await vi.advanceTimersByTimeAsync(300); // poll starts
    await vi.advanceTimersByTimeAsync(500);
    p.watch('b', 'waiting');
    await vi.advanceTimersByTimeAsync(1_499);
    expect(asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked[1]).toBe('/v1/pulse?waiting=b');
    expect(p.waitingAsked('b')).toBe(true);
    await vi.advanceTimersByTimeAsync(5_000);
    p.watch('c', 'live');
    await vi.advanceTimersByTimeAsync(299);
    expect(asked).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked[2]).toBe('/v1/pulse?courses=c');
  });

  it('makes no request while hidden and polls at once when shown again', async () => {
    const { p, asked, visible } = poller(batch);
    visible.on = false;
    p.watch('a', 'live');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(asked).toEqual([]);
    visible.on = true;
    p.visibility();
    await vi.advanceTimersByTimeAsync(0);
    expect(asked).toEqual(['/v1/pulse?courses=a']);
  });

  it('backs off to the cap after three failures and comes back after a success', async () => {
    let fail = true;
    const { p, asked } = poller((path) => (fail ? new Error('server busy (503)') : batch(path)));
    p.watch('a', 'live');
    await vi.advanceTimersByTimeAsync(300); // first failure: the far timer is cancelled and restarted
    await vi.advanceTimersByTimeAsync(120_000); // second
    await vi.advanceTimersByTimeAsync(240_000); // third
    expect(asked).toHaveLength(3);
    expect(p.failed('a', 'live')).toBe(true);
    await vi.advanceTimersByTimeAsync(299_999);
    expect(asked).toHaveLength(3);
    fail = false;
    await vi.advanceTimersByTimeAsync(1);
    expect(asked).toHaveLength(4);
    expect(p.failed('a', 'live')).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(asked).toHaveLength(5);
  });

  it('spreads single requests over the period when the batch route is missing, and tries it again after 30 minutes', async () => {
    const { p, asked } = poller((path) => (path.startsWith('/v1/pulse') ? new Error('No such route. (404)') : path.endsWith('/waiting') ? { messages: 1 } : { activity: null }));
    p.watch('a', 'live');
    p.watch('b', 'live');
    p.watch('c', 'waiting');
    await vi.advanceTimersByTimeAsync(301);
    expect(asked).toEqual(['/v1/pulse?courses=a%2Cb&waiting=c', '/v1/courses/a/pulse']);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(asked.slice(2)).toEqual(['/v1/courses/b/pulse']);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(asked.slice(3)).toEqual(['/v1/courses/c/waiting']);
    expect(p.waiting('c')).toEqual({ messages: 1 });
    await vi.advanceTimersByTimeAsync(1_900_000);
    expect(asked.filter((a) => a.startsWith('/v1/pulse')).length).toBeGreaterThan(1);
  });

  it('does not stay busy when the window hides in the middle of single requests, and polls again when shown', async () => {
    const { p, asked, visible } = poller((path) => (path.startsWith('/v1/pulse') ? new Error('No such route. (404)') : { activity: null }));
    p.watch('a', 'live');
    p.watch('b', 'live');
    await vi.advanceTimersByTimeAsync(301);
    expect(asked).toEqual(['/v1/pulse?courses=a%2Cb', '/v1/courses/a/pulse']);
    visible.on = false;
    p.visibility();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(asked).toHaveLength(2);
    visible.on = true;
    p.visibility();
    await vi.advanceTimersByTimeAsync(1);
    expect(asked.slice(2)).toEqual(['/v1/courses/a/pulse']);
  });

  it('keeps the cached part that failed in a batch answer', async () => {
    let n = 0;
    const { p } = poller(() => {
      n++;
      return { courses: { a: n === 1 ? { charrette: { id: 1 }, activity: null, presence: ['x'], failed: [] } : { charrette: null, activity: null, presence: [], failed: ['charrette'] } } };
    });
    p.watch('a', 'live');
    await vi.advanceTimersByTimeAsync(300);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(p.livePulse('a')?.value).toEqual({ charrette: { id: 1 }, activity: null, presence: [] });
  });

  it('shares an in-flight direct read and keeps a fresh one for 15 s', async () => {
    const { p, asked } = poller(() => ({ activity: { open: true } }));
    await Promise.all([p.readLive('a'), p.readLive('a')]);
    expect(asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(14_999);
    await p.readLive('a');
    expect(asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await p.readLive('a');
    expect(asked).toHaveLength(2);
  });
});
