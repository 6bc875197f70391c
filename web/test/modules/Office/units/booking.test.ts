import { describe, expect, it } from 'vitest';
import { bookingProblem, defaultTerm, gridHours, layDay, listField, readTimetable, venuePlace, weekOf } from '../../../../src/modules/Office/units/booking';

const NOW = '2026-09-01 09:00';
const at = (from: string, to: string, extra: { day?: string; title?: string; hours?: string } = {}) =>
  bookingProblem({ day: extra.day ?? '2026-09-02', from, to, title: extra.title ?? 'Crit prep', place: { hours: extra.hours } }, NOW)?.key ?? null;

describe('booking checks', () => {
  it.each([
    ['10:00', '10:10', {}, 'rms.b.length'],
    ['09:00', '21:00', {}, null],
    ['08:00', '20:30', {}, 'rms.b.length'],
    ['11:00', '10:00', {}, 'rms.b.endAfter'],
    ['08:30', '10:00', { hours: '09:00-17:00' }, 'rms.b.hours'],
    ['10:00', '11:00', { day: '2026-02-30' }, 'rms.b.chooseDay'],
    ['08:00', '08:45', { day: '2026-09-01' }, 'rms.b.past'],
    ['10:00', '11:00', { day: '2027-03-01' }, 'rms.x.too-far'],
    ['10:00', '11:00', { title: ' ab ' }, 'rms.b.titleNeeded'],
  ])('%s to %s %o gives %s', (from, to, extra, key) => {
    expect(at(from, to, extra)).toBe(key);
  });

  it('names the place hours when a booking falls outside them', () => {
    expect(bookingProblem({ day: '2026-09-02', from: '08:30', to: '10:00', title: 'Crit', place: { hours: '09:00-17:00' } }, NOW)?.values).toEqual({ hours: '09:00–17:00' });
  });
});

describe('calendar layout', () => {
  const b = (id: string, from: string, to: string) => ({ id, from: `2026-09-02 ${from}`, to: `2026-09-02 ${to}` });

  it('keeps the grid from 08:00 to 21:00 for a place open 09:00 to 17:00 and widens it for longer hours', () => {
    expect(gridHours('09:00-17:00')).toEqual({ start: 480, end: 1260 });
    expect(gridHours('07:30-22:00')).toEqual({ start: 450, end: 1320 });
  });

  it('puts three overlapping bookings in one group of two lanes and a fourth at its end in a new group', () => {
    const laid = layDay([b('c', '11:00', '11:30'), b('a', '10:00', '12:00'), b('b', '10:30', '11:00'), b('d', '12:00', '13:00')], '2026-09-02', gridHours(''));
    const by = Object.fromEntries(laid.map((l) => [l.item.id, l])) as Record<'a' | 'b' | 'c' | 'd', (typeof laid)[number]>;
    expect([by.a.lane, by.b.lane, by.c.lane]).toEqual([0, 1, 1]);
    expect([by.a.lanes, by.b.lanes, by.c.lanes, by.d.lanes]).toEqual([2, 2, 2, 1]);
    expect(by.a.top).toBeCloseTo(120 / 780);
    expect(by.a.height).toBeCloseTo(120 / 780);
  });

  it('clips items to the grid and drops those left empty', () => {
    const laid = layDay([b('early', '06:00', '07:30'), b('late', '20:00', '23:00')], '2026-09-02', gridHours(''));
    expect(laid.map((l) => l.item.id)).toEqual(['late']);
    expect(laid[0]!.top + laid[0]!.height).toBeCloseTo(1);
  });

  it('runs a week from Monday to Sunday', () => {
    expect(weekOf('2026-09-03')).toEqual(['2026-08-31', '2026-09-01', '2026-09-02', '2026-09-03', '2026-09-04', '2026-09-05', '2026-09-06']);
  });
});

describe('the place dialog and the timetable file', () => {
  it('keeps the first spelling of a repeated feature and collapses inner blanks', () => {
    expect(listField('Projector,  wide   screen , projector, ,Sinks')).toEqual(['Projector', 'wide screen', 'Sinks']);
    expect(listField('a,b,c,d,e,f,g,h,i', 8)).toHaveLength(8);
  });

  it('gives four rows for two venues joined by a plus and two sessions, and skips what it cannot read', () => {
    const file = JSON.stringify({
      offerings: [
        { code: 'DE 101', title: 'Form studio', start: '2026-08-03', end: '2026-11-27', venue: 'Studio 1 + Studio 2', sessions: ['Mon 09:30-12:30', 'Thursday 14:00-17:00'], teacher: 'Not kept' },
        { code: 'DE 102', title: 'Drawing', start: '2026-08-03', end: '2026-11-27', venue: 'Room 5', day: 'wed', from: '10:00', to: '11:00' },
        { code: 'DE 103', start: '2026-08-03', end: '2026-11-27', venue: 'Room 5', day: 'Wed', from: '10:00', to: '11:00' },
      ],
    });
    const got = readTimetable(file);
    expect(got?.rows).toHaveLength(5);
    expect(got?.skipped).toBe(1);
    expect(got?.rows[0]).toEqual({ venue: 'Studio 1', day: 'mon', from: '09:30', to: '12:30', start: '2026-08-03', end: '2026-11-27', code: 'DE 101', title: 'Form studio' });
    expect(JSON.stringify(got)).not.toContain('Not kept');
    expect(readTimetable('not json')).toBeNull();
  });

  it('matches venues by name or alias ignoring case and punctuation', () => {
    const places = [{ slug: 's1', name: 'Studio 1', aliases: ['ST-01'] }];
    expect(venuePlace('studio-1', places)).toBe('s1');
    expect(venuePlace('st 01', places)).toBe('s1');
    expect(venuePlace('Studio 2', places)).toBeNull();
  });

  it('picks the latest term whose window holds the earliest class, else the first', () => {
    const terms = [
      { key: 'monsoon', start: '2026-07-20', end: '2026-11-30' },
      { key: 'winter', start: '2026-12-01', end: '2027-04-30' },
    ];
    expect(defaultTerm(terms, [{ start: '2026-08-03' }])).toBe('monsoon');
    expect(defaultTerm(terms, [{ start: '2026-11-25' }])).toBe('winter');
    expect(defaultTerm(terms, [{ start: '2030-01-01' }])).toBe('monsoon');
  });
});
