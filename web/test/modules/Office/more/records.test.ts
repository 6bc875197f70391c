import { describe, expect, it } from 'vitest';
import { contractText, contractWords, hasContact, readContract, recordRefusal, shownBy, tenureEndsEarly, termWeeks } from '../../../../src/modules/Office/more/records';

describe('people records', () => {
  it('reads and writes contracts', () => {
    const cases: [Parameters<typeof contractText>[0], string, string | null][] = [
      ['week', '5.5', '5.5 days a week'],
      ['week', '6.5', null],
      ['week', '0', null],
      ['week', '6', '6 days a week'],
      ['week', '2.25', null],
      ['months', '9', '9 months a year'],
      ['months', '0', null],
      ['months', '1.5', null],
      ['', 'anything', ''],
    ];
    for (const [kind, n, want] of cases) expect(contractText(kind, n)).toBe(want);
    expect(readContract('5.5 days a week')).toEqual({ kind: 'week', n: '5.5' });
    expect(readContract('weekly')).toEqual({ kind: '', n: '' });
    expect(contractWords('5.5 days a week', 'visiting')).toEqual({ key: 'om.rec.perWeek', vars: { n: '5.5', m: '22' } });
    expect(contractWords('', 'adjunct').key).toBe('om.rec.toConfirm');
    expect(contractWords('', 'faculty').key).toBe('om.rec.dash');
  });
  it('finds contact details: e-mail addresses and phone numbers of ten digits or more', () => {
    expect(hasContact('asha@example.org')).toBe(true);
    expect(hasContact('call +91 (98) 7654-3210')).toBe(true);
    expect(hasContact('room 123 456 789')).toBe(false);
    expect(hasContact('Department of Architecture')).toBe(false);
  });
  it('refuses a record in order', () => {
    const f = { contractKind: 'week' as const, contractN: '7', tenureFrom: '2026-08-01', tenureUntil: '2026-07-01', home: 'x@y.in' };
    expect(recordRefusal(f)).toBe('om.rec.badContract');
    expect(recordRefusal({ ...f, contractN: '3' })).toBe('om.rec.endsBefore');
    expect(recordRefusal({ ...f, contractN: '3', tenureUntil: '' })).toBe('om.rec.noContact');
    expect(recordRefusal({ ...f, contractN: '3', tenureUntil: '', home: 'Practice' })).toBeNull();
  });
  it('counts a Wednesday term’s weeks from the Monday before', () => {
    const w = termWeeks('2026-08-05', '2026-08-20');
    expect(w).toEqual([
      { n: 1, monday: '2026-08-03' },
      { n: 2, monday: '2026-08-10' },
      { n: 3, monday: '2026-08-17' },
    ]);
    expect(termWeeks('2026-01-05', '2027-12-31')).toHaveLength(30);
  });
  it('filters by kind', () => {
    expect(['faculty', 'visiting', 'adjunct', 'staff'].filter((k) => shownBy('visiting', k))).toEqual(['visiting', 'adjunct']);
    expect(shownBy('faculty', 'faculty')).toBe(true);
    expect(shownBy('all', 'other')).toBe(true);
  });
});

describe('the tenure tag', () => {
  it.each([
    ['visiting', '2026-10-31', '2026-11-13', true],
    ['adjunct', '2026-10-31', '2026-11-13', true],
    ['faculty', '2026-10-31', '2026-11-13', false],
    ['visiting', '2026-11-13', '2026-11-13', false],
    ['visiting', '2027-01-31', '2026-11-13', false],
    ['visiting', '', '2026-11-13', false],
    ['visiting', '2026-10-31', '', false],
  ])('%s until %s, term ends %s: %s', (kind, until, end, tagged) => {
    expect(tenureEndsEarly(kind, until, end)).toBe(tagged);
  });
});
