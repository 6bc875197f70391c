import { describe, expect, it } from 'vitest';
import { batchCheckKey, dayTerms, firstMonth, monthEnd, myWeeksCsv, timetableUnits, visitingHere } from '../../../../src/modules/Office/more/myPage';
import { evaluate, normPack, officeWords } from '../../../../src/modules/Office/model';
import { dataOf, off } from '../model/fixture';

describe('Export my weeks (CSV)', () => {
  it('writes the visible offerings naming the teacher, with six columns', () => {
    const data = dataOf([
      off('o1', 'DE 601', { title: 'Form, Studies', fac: ['Tara'], groups: ['B1', 'B2'], venues: ['R1'], w: 3, we: 5 }),
      off('o2', 'DE 612', { fac: ['Someone'] }),
      off('o3', 'DE 620', { fac: ['Tara'], hidden: true }),
      off('o4', 'HS 101', { fac: ['Tara'], block: 'weekly_recurring', slot: 'Mon 9', venues: [] }),
    ]);
    const pub = { data, model: evaluate(data, []), w: officeWords(normPack({}), data) };
    const { text, rows } = myWeeksCsv('Tara', pub);
    expect(rows).toBe(2);
    expect(text.split('\n')).toEqual([
      '"Code","Course","Groups","Weeks","Slot","Rooms"',
      '"DE 601","Form, Studies","B1; B2","3-5","studio","R1"',
      `"HS 101","Title HS 101","B1","1-${data.last}","Mon 9",""`,
    ]);
  });
});

describe('the unit chooser', () => {
  const u = (slug: string, home = false, myTimetable = true) => ({ slug, short: slug.toUpperCase(), home, myTimetable });
  it.each([
    [[u('a'), u('b', true), u('c', false, false)], 'a', ['b', 'a'], 'a'],
    [[u('a'), u('b', true)], 'zz', ['b', 'a'], 'b'],
    [[u('a'), u('a')], '', ['a'], 'a'],
    [[], 'a', [], ''],
  ])('%j chosen %s', (list, chosen, slugs, current) => {
    const r = timetableUnits(list, chosen);
    expect([r.units.map((x) => x.slug), r.current]).toEqual([slugs, current]);
  });
});

describe('My days', () => {
  it('offers current and later terms plus the term in use, the first three', () => {
    const terms = [
      { key: 'c', start: '2027-08-01' },
      { key: 'a', start: '2026-08-01', end: '2026-11-30' },
      { key: 'old', start: '2025-08-01', end: '2025-11-30' },
      { key: 'h', start: '2026-09-01', history: true },
      { key: 'b', start: '2027-01-01' },
    ];
    expect(dayTerms(terms, '2026-10-01', 'old')).toEqual(['a', 'b', 'c']);
    expect(dayTerms(terms.slice(0, 2), '2026-10-01', 'old')).toEqual(['a', 'c', 'old']);
  });
  it.each([
    [{ visiting: true }, true],
    [{ visiting: true, history: true }, false],
    [{ visiting: false }, false],
    [null, false],
  ])('%j is shown: %s', (d, shown) => {
    expect(visitingHere(d)).toBe(shown);
  });
  it('opens at the current month, else the first', () => {
    const months = [{ month: '2026-08' }, { month: '2026-09' }];
    expect([firstMonth(months, '2026-09-12'), firstMonth(months, '2026-12-01'), firstMonth([], '2026-09-12')]).toEqual(['2026-09', '2026-08', '']);
  });
  it.each([
    ['checked', 'ol.md.checked'],
    ['sent', 'ol.md.checked'],
    ['again', 'ol.md.again'],
    ['', 'ol.md.waiting'],
  ])('a batch %s reads %s', (state, key) => {
    expect(batchCheckKey(state)).toBe(key);
  });
  it.each([
    [{ sent: { at: 'x' }, batches: [{}] }, 'ol.md.sent'],
    [{ batches: [] }, 'ol.md.fromSheet'],
    [{ batches: [{ name: 'B1' }] }, 'ol.md.whenAll'],
  ])('the month %j closes with %s', (m, key) => {
    expect(monthEnd(m)).toBe(key);
  });
});
