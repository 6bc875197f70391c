import { describe, expect, it } from 'vitest';
import { critTakeMode, dateLine, groupNotesByTake, numberTakes, pickTake, takeNumberInText, timeOfDay, whenLine } from '../../src/frame/takes';

const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);

describe('takes, crit days and date lines', () => {
  it.each([
    ['2027-03-10 09:30', at(2027, 3, 10, 9, 30), 2, 'choose'],
    ['2027-03-10 09:30', at(2027, 3, 10, 9, 31), 2, 'session'],
    ['2027-03-10', at(2027, 3, 10, 23, 59), 2, 'choose'],
    ['2027-03-17', at(2027, 3, 10, 12), 1, 'choose'],
    ['2027-03-18', at(2027, 3, 10, 12), 1, 'session'],
    ['2027-03-12', at(2027, 3, 10, 12), 0, 'session'],
    ['2027-03-09', at(2027, 3, 10, 12), 3, 'session'],
    ['soon', at(2027, 3, 10, 12), 3, 'session'],
  ] as const)('a crit due %s at %s with %i takes asks for %s', (due, now, takes, mode) => {
    expect(critTakeMode(due, now, takes)).toBe(mode);
  });

  it('numbers takes by time, ties by key', () => {
    expect(numberTakes([{ key: 'b', at: 5 }, { key: 'a', at: 5 }, { key: 'c', at: 1 }]).map((t) => [t.key, t.n])).toEqual([
      ['c', 1],
      ['a', 2],
      ['b', 3],
    ]);
  });

  it.each([
    ['see take #2', 2],
    ['retake 2', null],
    ['take2 is better', 2],
    ['TAKE 12 and take 3', 12],
    ['टेक 3 अच्छा है', 3],
    ['டேக் #4', 4],
    ['టేక్ 5', 5],
    ['take 1234', null],
  ] as const)('reads the take number in %j as %s', (text, n) => {
    expect(takeNumberInText(text)).toBe(n);
  });

  it('sorts notes onto their takes in time order', () => {
    const takes = numberTakes([{ key: 'k1', at: 1 }, { key: 'k2', at: 2 }]);
    const notes = [
      { at: 30, text: 'see take #2' },
      { at: 10, text: 'about take 1', take: 'gone' },
      { at: 20, text: 'retake 2 please' },
      { at: 5, text: 'on this one', take: 'k2' },
    ];
    const g = groupNotesByTake(notes, takes);
    expect(g.on.get('k1')!.map((n) => n.at)).toEqual([10]);
    expect(g.on.get('k2')!.map((n) => n.at)).toEqual([5, 30]);
    expect(g.general.map((n) => n.at)).toEqual([20]);
  });

  it('picks the preferred take, else the fallback, else the last', () => {
    expect(pickTake(['a', 'b'], 'b', 'a')).toBe('b');
    expect(pickTake(['a', 'b'], 'x', 'a')).toBe('a');
    expect(pickTake(['a', 'b'], 'x', 'y')).toBe('b');
    expect(pickTake([], 'x', 'y')).toBeNull();
  });

  it.each([
    [0, '12:00 am'],
    [750, '12:30 pm'],
    [1439, '11:59 pm'],
    [545, '9:05 am'],
  ])('time of day %i is %s', (m, text) => {
    expect(timeOfDay(m)).toBe(text);
  });

  it('writes the year only for another year', () => {
    const now = at(2027, 3, 10);
    expect(dateLine(at(2027, 3, 12), now)).toBe('Fri 12 Mar');
    expect(dateLine(at(2028, 1, 3), now)).toBe('Mon 3 Jan 2028');
    expect(whenLine('2027-03-12T14:05', now)).toBe('Fri 12 Mar, 2:05 pm');
    expect(whenLine('2027-03-12', now)).toBe('Fri 12 Mar');
    expect(whenLine('12 March', now)).toBeNull();
    expect(dateLine(at(2028, 1, 3), now, 'en-GB')).toContain('2028');
  });
});
