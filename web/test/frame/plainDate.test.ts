import { describe, expect, it } from 'vitest';
import { readPlainDate } from '../../src/frame/plainDate';

// Wednesday 16 December 2026, 10:30 local time.
const NOW = new Date(2026, 11, 16, 10, 30).getTime();
const day = (y: number, m: number, d: number) => new Date(y, m, d).getTime();

describe('the plain date reader', () => {
  it.each<[string, { text: string; day: number; time: string } | null]>([
    ['call studio tomorrow 7pm', { text: 'Call studio', day: day(2026, 11, 17), time: '19:00' }],
    ['crit prep tuesday 3pm', { text: 'Crit prep', day: day(2026, 11, 22), time: '15:00' }],
    ['review wednesday 9am', { text: 'Review', day: day(2026, 11, 23), time: '09:00' }],
    ['tutorial 3 jan', { text: 'Tutorial', day: day(2027, 0, 3), time: '' }],
    ['tutorial at 11:00', { text: 'Tutorial', day: day(2026, 11, 16), time: '11:00' }],
    ['tutorial at 9:00', { text: 'Tutorial', day: day(2026, 11, 17), time: '09:00' }],
    ['pin up on dec 20 at', { text: 'Pin up', day: day(2026, 11, 20), time: '' }],
    ['meet 12am today', { text: 'Meet', day: day(2026, 11, 16), time: '00:00' }],
    ['meet 13pm', null],
    ['meet 0am', null],
    ['hand in 31 feb', null],
    ['on monday', null],
    ['no date at all', null],
    ['call 3 times tomorrow', { text: 'Call 3 times', day: day(2026, 11, 17), time: '' }],
    ['jury on Dec 18 2:30 pm', { text: 'Jury', day: day(2026, 11, 18), time: '14:30' }],
    ['sketch 17:45', { text: 'Sketch', day: day(2026, 11, 16), time: '17:45' }],
    ['sketch 24:10', null],
    ['crit next fri', { text: 'Crit', day: day(2026, 11, 18), time: '' }],
    ['talk कल 10am', { text: 'Talk', day: day(2026, 11, 17), time: '10:00' }],
    ['walk 29 feb', null],
  ])('%s', (line, read) => {
    expect(readPlainDate(line, NOW)).toEqual(read);
  });
});

describe('the plain date reader on the weekday it names', () => {
  // Tuesday 22 December 2026: "tuesday" means a week ahead.
  const TUESDAY = new Date(2026, 11, 22, 8, 0).getTime();
  it('reads the weekday as seven days ahead', () => {
    expect(readPlainDate('crit prep tuesday 3pm', TUESDAY)).toEqual({ text: 'Crit prep', day: day(2026, 11, 29), time: '15:00' });
  });
  it('reads a past date of this year as next year', () => {
    expect(readPlainDate('tutorial 3 jan', TUESDAY)?.day).toBe(day(2027, 0, 3));
    expect(readPlainDate('tutorial 23 dec', TUESDAY)?.day).toBe(day(2026, 11, 23));
  });
});
