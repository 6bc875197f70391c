import { describe, expect, it } from 'vitest';
import { readPlainDate } from '../../../src/modules/StudioBar/planDate';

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
  ])('%s', (line, read) => {
    expect(readPlainDate(line, NOW)).toEqual(read);
  });
});
