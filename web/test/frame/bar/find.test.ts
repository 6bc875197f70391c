import { describe, expect, it } from 'vitest';
import { actionRows, excerpt, rankRows, readLectureTime, type FindRow } from '../../../src/frame/bar/find';

const row = (key: string, kind: FindRow['kind'], label: string, more: Partial<FindRow> = {}): FindRow => ({ key, kind, label, run: () => {}, ...more });

describe('find ranking', () => {
  it('ranks a label that begins with the words, then whole-word starts, then a match only in the sub', () => {
    const rows = [
      row('sub', 'place', 'Calendar', { sub: 'Your plan and dates' }),
      row('my', 'place', 'My plan'),
      row('week', 'place', 'Plan week 3'),
    ];
    expect(rankRows(rows, 'plan').map((r) => r.key)).toEqual(['week', 'my', 'sub']);
  });

  it('orders alike closeness by kind, then keeps the order it was given', () => {
    const rows = [row('p', 'place', 'Studio'), row('c2', 'course', 'Studio two'), row('c1', 'course', 'Studio one'), row('b', 'brief', 'Studio brief')];
    expect(rankRows(rows, 'stud').map((r) => r.key)).toEqual(['c2', 'c1', 'b', 'p']);
  });

  it('needs every word somewhere in label, sub or keys, ignoring case', () => {
    const rows = [row('a', 'moment', 'Sketch', { keys: ['Form and Space'] }), row('b', 'moment', 'Sketch')];
    expect(rankRows(rows, 'SKETCH space').map((r) => r.key)).toEqual(['a']);
  });

  it('never counts word starts for lecture rows', () => {
    const rows = [row('l', 'lecture', 'Light and shade'), row('m', 'moment', 'Notes on shade and light')];
    // "shade light": both hold the words; the moment's label has both as word starts, the lecture's does not count.
    expect(rankRows(rows, 'shade light').map((r) => r.key)).toEqual(['m', 'l']);
  });

  it('with no words, lists the first eight places that were not typed', () => {
    const rows = [
      row('typed', 'place', 'Typed', { typed: true }),
      row('course', 'course', 'A course'),
      ...Array.from({ length: 10 }, (_, i) => row(`p${i}`, 'place', `Place ${i}`)),
    ];
    expect(rankRows(rows, '  ').map((r) => r.key)).toEqual(['p0', 'p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7']);
  });
});

describe('lecture times', () => {
  it.each<[string, ReturnType<typeof readLectureTime>]>([
    ['lecture 4 at 12:30', { lecture: 4, seconds: 750 }],
    ['4, 0:05', { lecture: 4, seconds: 5 }],
    ['12 3:59', { lecture: 12, seconds: 239 }],
    ['4 12:75', null],
    ['1234 1:00', null],
    ['lecture four at 1:00', null],
  ])('%s', (q, read) => {
    expect(readLectureTime(q)).toEqual(read);
  });
});

describe('excerpts', () => {
  it('keeps a short passage whole, with its blanks collapsed', () => {
    expect(excerpt('a  short\n passage', 'short')).toBe('a short passage');
  });

  it('cuts a long passage to 140 characters around the first word, marking each cut side', () => {
    const text = 'x'.repeat(300) + ' needle ' + 'y'.repeat(300);
    const cut = excerpt(text, 'needle');
    expect(cut.startsWith('…')).toBe(true);
    expect(cut.endsWith('…')).toBe(true);
    expect(cut.length).toBe(142);
    expect(cut.indexOf('needle')).toBe(1 + 46);
  });

  it('never starts later than 140 before the end', () => {
    const cut = excerpt('a'.repeat(200) + ' end', 'end');
    expect(cut.endsWith(' end')).toBe(true);
    expect(cut.length).toBe(141);
  });
});

describe('action rows', () => {
  const rows = [
    { cmd: 'catch', label: 'Catch this moment', run: () => {} },
    { cmd: 'join', label: 'Join a class', run: () => {} },
    { cmd: 'outbox', label: 'Your outbox', run: () => {} },
    { cmd: 'outbox', label: 'A second outbox', run: () => {} },
    { cmd: 'find', label: 'Find…', run: () => {} },
  ];
  it.each([
    ['ou', ['outbox']],
    ['zz', []],
    ['', ['catch', 'join', 'outbox', 'find']],
    ['class', ['join']],
  ])('/%s keeps %j', (word, cmds) => {
    expect(actionRows(rows, word).map((r) => r.cmd)).toEqual(cmds);
  });
});
