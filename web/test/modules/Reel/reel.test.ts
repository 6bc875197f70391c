import { describe, expect, it } from 'vitest';
import { deskTiles, gatherWeek, keptMoments, nextHalfHour, onionPair, reelWeeks, weekLabelKey, weekStart } from '../../../src/modules/Reel/reel/reel';

const local = (y: number, m: number, d: number, h = 0, min = 0) => Math.floor(new Date(y, m - 1, d, h, min).getTime() / 1000);
const DAY = 86_400;

describe('weeks', () => {
  it('start on Monday at midnight, local time', () => {
    expect(weekStart(local(2025, 2, 6, 15, 30))).toBe(local(2025, 2, 3));
    expect(weekStart(local(2025, 2, 9, 23, 59))).toBe(local(2025, 2, 3));
    expect(weekStart(local(2025, 2, 10))).toBe(local(2025, 2, 10));
  });
  it('list the current week always, newest first, and label this and last week', () => {
    const now = local(2025, 2, 12, 10);
    const weeks = reelWeeks([{ tool: 'lessons', at: local(2025, 1, 20, 9) }], [{ id: 'm', at: local(2025, 2, 4), caption: '' }], now);
    expect(weeks).toEqual([local(2025, 2, 10), local(2025, 2, 3), local(2025, 1, 20)]);
    expect(weeks.map((w) => weekLabelKey(w, now))).toEqual(['reel.thisWeek', 'reel.lastWeek', 'reel.weekOf']);
  });
});

describe('gathering a week', () => {
  const start = local(2025, 2, 3);
  it('keeps one desk tile per tool and half day, the last one winning', () => {
    const tiles = deskTiles(
      [
        { tool: 'lessons', at: local(2025, 2, 4, 9) },
        { tool: 'lessons', at: local(2025, 2, 4, 10) },
        { tool: 'lessons', at: local(2025, 2, 4, 12, 59) },
        { tool: 'lessons', at: local(2025, 2, 4, 13) },
        { tool: 'notes', at: local(2025, 2, 4, 9) },
        { tool: 'lessons', at: local(2025, 1, 31, 9) },
      ],
      start,
    );
    expect(tiles.map((t) => [t.tool, t.at])).toEqual([
      ['lessons', local(2025, 2, 4, 12, 59)],
      ['lessons', local(2025, 2, 4, 13)],
      ['notes', local(2025, 2, 4, 9)],
    ]);
  });

  it('takes the newest version of each sheet inside the week, the kept moments, oldest first', async () => {
    const versions: Record<string, number[]> = {
      abc: [start - DAY, start + DAY, start + 2 * DAY, start + 3 * DAY],
      'abc--mark-lessons': [start - 2 * DAY],
    };
    const items = await gatherWeek('abc', ['lessons', 'notes'], [{ tool: 'lessons', at: start + 60 }], [{ id: 'k1', at: start + 5 * DAY, caption: 'a doorway' }], start, {
      versions: async (room) => {
        if (room === 'abc--mark-notes') throw new Error('gone');
        return versions[room] ?? [];
      },
      toolName: (t) => t.toUpperCase(),
      time: (s) => String(s - start),
      words: { easel: 'Easel', marked: (tool) => `Marked up: ${tool}` },
    });
    expect(items.map((i) => [i.kind, i.caption])).toEqual([
      ['tile', 'LESSONS · 60'],
      ['easel', `Easel · ${3 * DAY}`],
      ['kept', `a doorway · ${5 * DAY}`],
    ]);
  });

  it('reads kept moments with their kept time, words or place', () => {
    expect(
      keptMoments([
        { id: 'a', at: 5000, words: '  look  ', kept: { at: 9000 } },
        { id: 'b', at: 7000, place: { title: 'Lesson 2' }, kept: {} },
        { id: 'c', at: 7000 },
        { id: 4, kept: {} },
      ]),
    ).toEqual([
      { id: 'a', at: 9, caption: 'look' },
      { id: 'b', at: 7, caption: 'Lesson 2' },
    ]);
  });
});

describe('the onion skin', () => {
  const now = 100 * DAY;
  it('takes the latest as after and the latest at least six days earlier as before', () => {
    expect(onionPair([now - 10 * DAY, now - 7 * DAY, now - 2 * DAY])).toEqual({ after: now - 2 * DAY, before: now - 10 * DAY });
  });
  it('falls back to the earliest when nothing is six days earlier, and to none with one picture', () => {
    expect(onionPair([now - 3 * DAY, now - DAY])).toEqual({ after: now - DAY, before: now - 3 * DAY });
    expect(onionPair([now])).toEqual({ after: now, before: null });
  });
  it('starts after at the given time', () => {
    expect(onionPair([10, 20, 30], 25)).toEqual({ after: 20, before: 10 });
    expect(onionPair([10, 20, 30], 5)).toEqual({ after: 30, before: 10 });
  });
  it('names the next whole half hour', () => {
    expect(nextHalfHour(1800)).toBe(3600);
    expect(nextHalfHour(1801)).toBe(3600);
  });
});
