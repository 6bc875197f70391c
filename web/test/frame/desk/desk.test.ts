import { afterEach, describe, expect, it } from 'vitest';
import { setBridge } from '../../../src/platform';
import { chunks, dueItems, loadHome, loadRange, monthGrid, soonItem, weekStart, type ComingItem, type HomeRecord } from '../../../src/frame/desk/desk';
import { makeFakeCore } from '../fakeCore';

const item = (id: string, date: string, extra: Partial<ComingItem> = {}): ComingItem => ({ id, date, time: '', kind: 'crit', course: 'c1', courseTitle: 'C1', title: id, ...extra });

describe('the calendar range', () => {
  it.each([
    [7, [['2027-01-04', 7]]],
    [35, [['2026-11-30', 21], ['2026-12-21', 14]]],
    [42, [['2026-11-30', 21], ['2026-12-21', 21]]],
    [50, [['2026-11-30', 21], ['2026-12-21', 21], ['2027-01-11', 8]]],
  ] as const)('splits %i days into chunks of at most 21', (days, want) => {
    const start = days === 7 ? '2027-01-04' : '2026-11-30';
    expect(chunks(start, days).map((c) => [c.from, c.days])).toEqual(want);
  });

  it('keeps the first item of each id across chunks, in chunk order', async () => {
    const calls: [string | undefined, number][] = [];
    const load = async (from?: string, days = 7): Promise<HomeRecord> => {
      calls.push([from, days]);
      return from === '2026-11-30'
        ? { coming: [item('a', '2026-12-01'), item('x', '2026-12-20', { title: 'first' })] }
        : { coming: [item('x', '2026-12-20', { title: 'second' }), item('b', '2027-01-02')] };
    };
    const got = await loadRange('2026-11-30', 42, load);
    expect(calls).toEqual([['2026-11-30', 21], ['2026-12-21', 21]]);
    expect(got?.map((i) => [i.id, i.title])).toEqual([['a', 'a'], ['x', 'first'], ['b', 'b']]);
  });

  it('is nothing when any chunk cannot be read', async () => {
    expect(await loadRange('2026-11-30', 42, async (from) => (from === '2026-12-21' ? null : { coming: [] }))).toBeNull();
  });
});

describe('the month grid and the week', () => {
  it.each([
    [2026, 11, '2026-11-30', 35], // December 2026: Tuesday the 1st, the 35th day is 3 January
    [2026, 7, '2026-07-27', 42], // August 2026: Saturday the 1st, 31 days: a sixth row
    [2027, 1, '2027-02-01', 35], // February 2027 starts on a Monday and fills four rows; five are shown
  ])('%i-%i starts on %s with %i days', (y, m, start, days) => {
    expect(monthGrid(y, m)).toEqual({ start, days });
  });

  it('shows the coming week on a Sunday, and Today goes back to the week that ends then', () => {
    const sunday = new Date(2026, 11, 20, 10, 0);
    expect(weekStart(sunday)).toBe('2026-12-21');
    expect(weekStart(sunday, true)).toBe('2026-12-14');
    expect(weekStart(new Date(2026, 11, 16, 10, 0))).toBe('2026-12-14');
  });
});

describe('the due moments', () => {
  const due = [
    { room: 'r1', id: 'm1', back: '2026-12-22', words: '', title: 'Lecture 2', courseTitle: 'Form' },
    { room: 'r1', id: 'm2', back: '2026-12-16', words: '  look again at the joint  ', title: 'Lecture 3' },
    { room: 'r2', id: 'm3', back: '2026-12-23', words: '', title: 'Lecture 5' },
    { room: 'r2', id: 'm4', back: '2026-12-2', words: '', title: 'Lecture 6' },
    { room: 'r2', back: '2026-12-18', words: 'no id' },
    { room: 'r2', id: 'm5', back: null },
  ];

  it('keeps full dates in [start, end), by date, as own items', () => {
    const got = dueItems(due, '2026-12-16', 7);
    expect(got.map((i) => [i.id, i.date, i.title, i.courseTitle])).toEqual([
      ['moment-r1-m2', '2026-12-16', 'Bring back: look again at the joint', ''],
      ['moment-r1-m1', '2026-12-22', 'Bring back: Lecture 2', 'Form'],
    ]);
    expect(got[0]).toMatchObject({ kind: 'plan', own: true, part: 'own', moment: 'm2', course: 'r1', time: '' });
  });

  afterEach(() => setBridge(makeFakeCore().bridge));

  it('appends them after the server items, with hand-in titles in the person language', async () => {
    const core = makeFakeCore((cmd) =>
      cmd === 'gateway'
        ? { today: '2026-12-16', coming: [item('h', '2026-12-18', { kind: 'due', thing: 7, title: 'Hand in: Chair' })] }
        : cmd === 'caught_due'
          ? due
          : null,
    );
    setBridge(core.bridge);
    const rec = await loadHome(undefined, 7, new Date(2026, 11, 16, 9, 0));
    expect(core.named('gateway')[0]).toMatchObject({ path: '/v1/home?days=7&today=2026-12-16' });
    expect(rec?.coming.map((i) => i.title)).toEqual(['Hand in: Chair', 'Bring back: look again at the joint', 'Bring back: Lecture 2']);
  });

  it('reads an answer that is not a record as an unreadable feed', async () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'caught_due' ? due : null)).bridge);
    expect(await loadHome(undefined, 7, new Date(2026, 11, 16, 9, 0))).toBeNull();
  });
});

describe('the soon banner', () => {
  const now = new Date(2026, 11, 16, 10, 0);
  it.each([
    ['10:45', true],
    ['10:46', false],
    ['10:00', false],
    ['10:01', true],
  ])('a class at %s shows: %s', (time, shown) => {
    const rec = { coming: [item('c', '2026-12-16', { time })] };
    expect(soonItem(rec, now) !== null).toBe(shown);
  });
  it('skips own items and hand-ins', () => {
    const rec = { coming: [item('p', '2026-12-16', { time: '10:30', own: true }), item('d', '2026-12-16', { time: '10:30', kind: 'due' }), item('s', '2026-12-16', { time: '10:40' })] };
    expect(soonItem(rec, now)).toMatchObject({ item: { id: 's' }, minutes: 40 });
  });
});
