import { describe, expect, it } from 'vitest';
import { placeBody, readBooking, readPlace, venueSummary, type PlaceForm, type TimetableRow } from '../../../../src/modules/Office/units/booking';

const form = (f: Partial<PlaceForm> = {}): PlaceForm => ({
  name: 'Studio 1',
  kind: 'studio',
  building: '',
  capacity: '',
  features: '',
  notes: '',
  approver: '',
  inChargeMember: '',
  lab: '',
  aliases: '',
  opens: '08:00',
  closes: '21:00',
  bookable: ['faculty', 'staff'],
  closed: false,
  ...f,
});

describe('the place dialog', () => {
  it.each([
    [{ name: ' S ' }, 'rms.p.nameNeeded'],
    [{ name: 'x'.repeat(121) }, 'rms.p.nameNeeded'],
    [{ capacity: '12345' }, 'rms.x.place-fields'],
    [{ capacity: '4a' }, 'rms.x.place-fields'],
    [{ notes: 'n'.repeat(601) }, 'rms.x.place-fields'],
    [{ bookable: [] }, 'rms.x.place-fields'],
    [{ opens: '18:00', closes: '09:00' }, 'rms.b.endAfter'],
  ])('%o is refused with %s', (f, key) => {
    expect(placeBody(form(f))).toEqual({ key });
  });

  it('sends lists cleaned, hours joined, no approver for "by kind" and the state', () => {
    const r = placeBody(form({ capacity: '30', features: 'Projector, projector ,  pin   wall', aliases: 'S1,Studio-1', opens: '09:00', closes: '17:30', closed: true }));
    expect(r).toEqual({
      body: {
        name: 'Studio 1',
        kind: 'studio',
        building: '',
        capacity: 30,
        features: ['Projector', 'pin wall'],
        notes: '',
        inChargeMember: null,
        lab: null,
        aliases: ['S1', 'Studio-1'],
        hours: '09:00-17:30',
        bookable: ['faculty', 'staff'],
        state: 'closed',
      },
    });
  });
});

describe('loading the timetable', () => {
  const row = (venue: string): TimetableRow => ({ venue, day: 'mon', from: '09:30', to: '12:30', start: '2026-08-03', end: '2026-11-20', code: 'DE 101', title: 'Form' });
  it('keeps the rows of known venues and counts the unknown ones, never guessing', () => {
    const places = [
      { slug: 'studio-1', name: 'Studio 1', aliases: ['S-1'] },
      { slug: 'room-5', name: 'Room 5' },
    ];
    const r = venueSummary([row('studio 1'), row('S1'), row('ROOM-5'), row('Hall A'), row('Hall A'), row('Lab 9')], places);
    expect(r.rows.map((x) => x.venue)).toEqual(['studio 1', 'S1', 'ROOM-5']);
    expect(r.places).toBe(2);
    expect(r.unknown).toEqual([
      { venue: 'Hall A', n: 2 },
      { venue: 'Lab 9', n: 1 },
    ]);
  });
});

describe('answers read defensively', () => {
  it('reads a place\'s hours from opens and closes and keeps it open', () => {
    expect(readPlace({ slug: 'crit-room', name: 'Crit room', kind: 'room', capacity: 16, opens: '09:00', closes: '18:00' })).toMatchObject({ hours: '09:00-18:00', state: 'open', features: [] });
  });

  it('puts the day before bare times and marks classes', () => {
    expect(readBooking({ id: 701, date: '2026-09-02', from: '14:00', to: '15:00', title: 'Review', state: 'confirmed' })).toMatchObject({ id: '701', from: '2026-09-02 14:00', to: '2026-09-02 15:00' });
    expect(readBooking({ kind: 'class', date: '2026-09-02', from: '09:30', to: '12:30' }).type).toBe('class');
    expect(readBooking({ from: '2026-09-02 10:00', to: '2026-09-02 11:00' }).from).toBe('2026-09-02 10:00');
  });
});
