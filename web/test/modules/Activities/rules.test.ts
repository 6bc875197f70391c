import { describe, expect, it } from 'vitest';
import {
  ActivityCache,
  addPoint,
  chainPrompt,
  charretteLate,
  charretteLeft,
  clockText,
  corpseSlot,
  kolamCopies,
  kolamDots,
  secondsLeft,
  shuffled,
  sketchRound,
  type ActivityAnswer,
} from '../../../src/modules/Activities/rules';

describe('the activity cache', () => {
  it('keeps an answer 15 s with the server clock, shares reads in flight and keeps the last value on failure', async () => {
    let clock = 1_000_000;
    let calls = 0;
    let fail = false;
    const told: string[] = [];
    const cache = new ActivityCache(
      async () => {
        calls++;
        if (fail) throw new Error('offline');
        return { role: 'student', now: clock / 1000 + 42 } as ActivityAnswer;
      },
      () => clock,
      (slug) => told.push(slug),
    );
    const [a, b] = await Promise.all([cache.read('form'), cache.read('form')]);
    expect(calls).toBe(1);
    expect(a).toBe(b);
    expect(a!.skew).toBeCloseTo(42);
    clock += 10_000;
    await cache.read('form');
    expect(calls).toBe(1);
    await cache.read('form', true);
    expect(calls).toBe(2);
    fail = true;
    clock += 20_000;
    expect((await cache.read('form'))!.answer.role).toBe('student');
    expect(told).toEqual(['form', 'form']);
  });

  it('counts time left against the server clock and writes it as a clock', () => {
    expect(secondsLeft(1_000, 990_000, 5)).toBe(5);
    expect(secondsLeft(1_000, 2_000_000, 0)).toBe(0);
    expect([0, 59, 61, 3_599, 3_600, 3_725].map(clockText)).toEqual(['00:00', '00:59', '01:01', '59:59', '1:00:00', '1:02:05']);
    expect(charretteLeft({ brief: 'b', end: 1_000, myEnd: 1_600 }, 1_000_000, 0)).toBe(600);
    expect([charretteLate(300), charretteLate(301)]).toEqual([true, false]);
  });
});

describe('sketch rounds', () => {
  // a round of 60 s and a gap of 15 s
  const a = { start: 0, round: 60, gap: 15, rounds: 5 };
  it.each([
    [0, false, 0, true],
    [59, false, 0, true],
    [60, false, 0, false],
    [74, true, 0, true],
    [75, false, 1, true],
    [75, true, 1, true],
    [5 * 75, false, 5, false],
  ])('at %i s (more time %s) round %i is open: %s', (t, more, index, open) => {
    const r = sketchRound(a, t, more);
    expect([r.index, r.open]).toEqual([index, open]);
  });
});

describe('the exquisite corpse', () => {
  const part = (fig: number, p: number, mine = false, g = 'g1') => ({ id: `${fig}.${p}`, kind: 'part', g, fig, part: p, mine });
  it('gives the first figure lacking a part whose last part is not mine, else a new figure', () => {
    expect(corpseSlot([], 'g1')).toEqual({ fig: 0, part: 0 });
    expect(corpseSlot([part(0, 0)], 'g1')).toEqual({ fig: 0, part: 1 });
    expect(corpseSlot([part(0, 0, true)], 'g1')).toEqual({ fig: 1, part: 0 });
    expect(corpseSlot([part(0, 0), part(0, 1), part(0, 2), part(1, 0, true)], 'g1')).toEqual({ fig: 2, part: 0 });
    expect(corpseSlot([part(0, 0, false, 'g2')], 'g1')).toEqual({ fig: 0, part: 0 });
  });
});

describe('the word chain and the wall', () => {
  it.each([
    [null, { key: 'act.chainStart' }],
    ['lantern', { key: 'act.chainLetter', c: 'N' }],
    ['दीया', { key: 'act.chainFrom', word: 'दीया' }],
  ])('after %s', (last, want) => expect(chainPrompt(last)).toEqual(want));

  it('shuffles in an order fixed by the seed', () => {
    const items = Array.from({ length: 20 }, (_, i) => ({ id: i + 1 }));
    const a = shuffled(items, 0.37).map((i) => i.id);
    expect(shuffled(items, 0.37).map((i) => i.id)).toEqual(a);
    expect(a).not.toEqual(items.map((i) => i.id));
    expect([...a].sort((x, y) => x - y)).toEqual(items.map((i) => i.id));
  });
});

describe('the kolam board', () => {
  const stroke: [number, number][] = [
    [100, 200],
    [150, 210],
  ];
  it('repeats a stroke under each guide', () => {
    expect(kolamCopies(stroke, 'none')).toHaveLength(1);
    expect(kolamCopies(stroke, 'mirror2')[1]).toEqual([
      [620, 200],
      [570, 210],
    ]);
    expect(kolamCopies(stroke, 'mirror4').map((s) => s[0])).toEqual([
      [100, 200],
      [620, 200],
      [100, 520],
      [620, 520],
    ]);
    const turns = kolamCopies(stroke, 'turn4');
    expect(turns.map((s) => s[0])).toEqual([
      [100, 200],
      [520, 100],
      [620, 520],
      [200, 620],
    ]);
  });

  it('puts the dots at multiples of the board over n + 1 and drops tiny moves', () => {
    expect(kolamDots(5).slice(0, 2)).toEqual([
      [120, 120],
      [240, 120],
    ]);
    expect(kolamDots(7)).toHaveLength(49);
    expect(addPoint([[0, 0]], [2, 2])).toHaveLength(1);
    expect(addPoint([[0, 0]], [3, 0])).toHaveLength(2);
  });
});
