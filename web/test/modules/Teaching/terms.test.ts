import { afterEach, describe, expect, it } from 'vitest';
import {
  forgetTerms,
  groupOf,
  placeByDates,
  courseTermKey,
  programmeList,
  setServerTerms,
  shownWeek,
  termList,
  termName,
  termOf,
  termOfDates,
  termsNow,
  weekOf,
  weeksIn,
} from '../../../src/modules/Teaching/terms';

afterEach(() => forgetTerms());

describe('terms and teaching weeks', () => {
  it.each([
    ['2027-12-21', 'spring-2028'],
    ['2027-12-20', 'autumn-2027'],
    ['2026-07-13', 'autumn-2026'], // two weeks before its first day
    ['2026-07-12', 'summer-2026'],
    ['2027-02-01', 'spring-2027'],
  ])('on %s the current term is %s', (today, key) => {
    expect(termsNow(today, termList(today)).current?.key).toBe(key);
  });

  it.each([
    // [date, week]: a term runs from its start to three days after its end
    ['2027-01-04', 1],
    ['2027-01-10', 1],
    ['2027-01-11', 2],
    ['2027-04-16', 15],
    ['2027-04-19', 16],
    ['2027-04-20', null],
    ['2027-01-03', null],
  ])('spring-2027 on %s is week %s', (date, week) => {
    const spring = termList('2027-01-01').find((t) => t.key === 'spring-2027')!;
    expect(weekOf(date, spring)).toBe(week);
    expect(weeksIn(spring)).toBe(15);
  });

  it('holds a server week to the term length when the term is known by name', () => {
    const terms = termList('2027-04-19');
    expect(shownWeek({ name: 'Spring 2027', week: 17, of: 17 }, '2027-04-19', terms)).toEqual({ week: 15, of: 15 });
    expect(shownWeek({ name: 'Winter school', week: 3, of: 4 }, '2027-04-19', terms)).toEqual({ week: 3, of: 4 });
  });

  it('places a course with five dates in each of two terms in the earlier one', () => {
    const terms = termList('2027-01-10');
    const autumn = ['2026-08-01', '2026-08-20', '2026-09-10', '2026-10-01', '2026-11-01'];
    const spring = ['2027-01-05', '2027-02-01', '2027-02-20', '2027-03-10', '2027-04-01'];
    expect(termOfDates([...spring, ...autumn], terms)?.key).toBe('autumn-2026');
    expect(termOfDates(['1990-01-01'], terms)).toBeNull();
  });

  it('leaves a course whose term is null unset even when its dates fall in a term', async () => {
    let asked = 0;
    const read = async () => {
      asked++;
      return { dates: [{ date: '2027-02-01' }] };
    };
    const none = { slug: 'none', term: null };
    const open = { slug: 'open' };
    await placeByDates([none, open], '2027-02-01', read);
    expect(asked).toBe(1);
    expect(courseTermKey(none)).toBeNull();
    expect(courseTermKey(open)).toBe('spring-2027');
    expect(groupOf(courseTermKey(none), '2027-02-01', termList('2027-02-01'))).toBe('unset');
  });

  it('uses the server terms only when one passes, and adds estimates around them', () => {
    setServerTerms([{ key: 'x', name: 7, start: '2027-01-01', end: '2027-02-01' }]);
    expect(termList('2027-02-01').find((t) => t.key === 'autumn-2026')?.start).toBe('2026-07-27');
    setServerTerms([{ key: 'spring-2027', name: 'Spring 2027', start: '2027-01-11', end: '2027-04-23' }]);
    const list = termList('2027-02-01');
    expect(list.find((t) => t.key === 'spring-2027')?.start).toBe('2027-01-11');
    expect(list.find((t) => t.key === 'autumn-2026')?.source).toBe('estimate');
    expect(termOf('2020-01-01', list)).toBeNull();
  });

  it('shows unknown keys by season and year and programmes in their order', () => {
    expect(termName('spring-2031', [])).toBe('Spring 2031');
    expect(programmeList([{ slug: 'a', programme: { key: 'phd' } }, { slug: 'b', programme: { key: 'zz' } }, { slug: 'c', programme: { key: 'bdes' } }, { slug: 'd', programme: { key: 'aa' } }])).toEqual([
      { key: 'bdes', n: 1 },
      { key: 'phd', n: 1 },
      { key: 'aa', n: 1 },
      { key: 'zz', n: 1 },
    ]);
  });
});
