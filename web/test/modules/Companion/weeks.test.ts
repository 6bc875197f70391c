import { describe, expect, it } from 'vitest';
import type { ReadMoment } from '../../../src/frame/moments';
import { broughtBack, weekMoments, weekNameOf, weekRange, weeksOffered } from '../../../src/modules/Companion/weeks';

const local = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h);

function moment(id: string, at: Date, back: string | null = null, kept = true): ReadMoment {
  return {
    v: 1, id, at: at.getTime(), course: 'c', courseTitle: 'C', origin: 'easel', place: { tool: 'easel', title: '', url: null, t: null },
    captions: [], captionsLang: '', words: '', kind: null, pins: [], guess: null, kept: kept ? { at: 0, back, pack: false } : null, shared: null,
  };
}

describe('ISO weeks', () => {
  it.each([
    [local(2027, 1, 1), '2026-W53'],
    [local(2024, 12, 31), '2025-W01'],
    [local(2021, 1, 3), '2020-W53'],
    [local(2026, 3, 7), '2026-W10'],
    [local(2026, 3, 9, 0), '2026-W11'],
    [local(2026, 3, 8, 23), '2026-W10'],
  ])('%s is in %s', (date, week) => expect(weekNameOf(date)).toBe(week));

  it.each([
    ['2026-W10', '2026-03-02', '2026-03-09'],
    ['2020-W53', '2020-12-28', '2021-01-04'],
    ['2025-W01', '2024-12-30', '2025-01-06'],
  ])('%s runs from %s to before %s', (week, from, to) => expect(weekRange(week)).toEqual({ from, to }));
});

describe('weeks offered and the moments of a week', () => {
  const today = '2026-W10';
  it('offers only the current week when nothing is kept or written', () => {
    expect(weeksOffered(today, [], [])).toEqual(['2026-W10']);
  });
  it('adds kept moments, pages with content and bring-back dates up to now, newest first', () => {
    const ms = [
      moment('ma', local(2026, 2, 10)),
      moment('mb', local(2026, 3, 3), '2026-03-10'),
      moment('mc', local(2026, 1, 5), '2026-02-25'),
      moment('md', local(2025, 12, 1), null, false),
    ];
    expect(weeksOffered(today, ms, ['2026-W01', '2026-W12'])).toEqual(['2026-W10', '2026-W09', '2026-W07', '2026-W02', '2026-W01']);
  });
  it('keeps the kept moments of a week oldest first and the brought-back ones by date', () => {
    const ms = [moment('m2', local(2026, 3, 6)), moment('m1', local(2026, 3, 2)), moment('m0', local(2026, 3, 3), null, false), moment('mx', local(2026, 1, 1), '2026-03-08'), moment('my', local(2026, 1, 2), '2026-03-02')];
    expect(weekMoments(ms, '2026-W10').map((m) => m.id)).toEqual(['m1', 'm2']);
    expect(broughtBack(ms, '2026-W10').map((m) => m.id)).toEqual(['my', 'mx']);
    expect(broughtBack(ms, '2026-W09')).toEqual([]);
  });
});
