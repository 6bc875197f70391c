import { describe, expect, it } from 'vitest';
import { agencyGranted, chosenUnit, officeMenu, pageView, readUnitsMe, routeAllowed, timetablePages, type OfficeAccess } from '../../../../src/modules/Office/units/officeNav';

const unit = (slug: string, short: string) => ({ slug, name: `School of ${short}`, short, institution: { slug: 'varo', name: 'Varo Institute' }, domains: [{ domain: 'varo.edu' }] });
const me = readUnitsMe({
  on: true,
  memberships: [
    { unit: unit('design', 'Design'), role: 'head', state: 'active', home: true },
    { unit: unit('craft', 'Craft'), role: 'faculty', state: 'active' },
    { unit: { slug: 'bare', name: 'Bare' }, role: 'head', state: 'active' },
  ],
  units: [],
  addresses: [],
});
const access = (slug: string, role: OfficeAccess['role'], pages: string[] = []): OfficeAccess => ({ slug, role, pages, agency: false, myTimetable: role === 'faculty' });

describe('reading the person record', () => {
  it('reads the sample unit\'s shape: a unit by slug, one domain, a kept address, no `on`', () => {
    const r = readUnitsMe({
      memberships: [{ unit: 'sample-school', role: 'head', home: true, state: 'active', keptAddress: { email: 'ines.varga@example.org' } }],
      units: [{ slug: 'sample-school', name: 'School of Sample Design (sample)', short: 'SSD (sample)', headTitle: 'HoD', domain: 'example.org' }],
    });
    expect(r?.on).toBe(true);
    expect(r?.memberships[0]?.unit).toMatchObject({ slug: 'sample-school', short: 'SSD (sample)', domains: [{ domain: 'example.org' }], words: { head: 'HoD' } });
    expect(r?.memberships[0]?.address?.email).toBe('ines.varga@example.org');
    expect(chosenUnit(r, undefined)?.slug).toBe('sample-school');
  });

  it.each([
    [{ on: false, memberships: [] }, false],
    [{ off: true, memberships: [] }, false],
    [null, null],
  ])('%o reads as on=%s', (raw, on) => {
    expect(readUnitsMe(raw)?.on ?? null).toBe(on);
  });

  it('drops memberships with an unknown role or no unit', () => {
    expect(readUnitsMe({ on: true, memberships: [{ unit: unit('a', 'A'), role: 'guest' }, { role: 'head' }] })?.memberships).toEqual([]);
  });
});

describe('the chosen unit', () => {
  it.each([
    ['craft', 'craft'],
    ['bare', 'design'],
    [undefined, 'design'],
    ['nowhere', 'design'],
  ])('route %s shows %s', (route, slug) => {
    expect(chosenUnit(me, route)?.slug).toBe(slug);
  });
});

describe('the sidebar', () => {
  it('gives a head the unit places with their tabs and setup apart', () => {
    const m = officeMenu(access('design', 'head', ['tt-today', 'tt-board', 'tt-calendar', 'tt-setup']));
    expect(m.places.map((p) => p.place)).toEqual(['today', 'timetable', 'calendar', 'rooms', 'people', 'projects', 'rules']);
    expect(m.places.find((p) => p.place === 'rooms')).toEqual({ place: 'rooms', page: 'rooms', tabs: [{ tab: 'book', page: 'rooms' }, { tab: 'unit', page: 'places' }] });
    expect(m.places.find((p) => p.place === 'people')?.page).toBe('joining');
    expect(m.setup.map((t) => t.tab)).toEqual(['names', 'school']);
  });

  it('gives faculty no members, places or setup', () => {
    const m = officeMenu(access('craft', 'faculty'));
    expect(m.places.map((p) => p.place)).toEqual(['today', 'calendar', 'rooms', 'projects', 'rules']);
    expect(m.places.find((p) => p.place === 'rooms')?.tabs.map((t) => t.tab)).toEqual(['book']);
    expect(m.setup).toEqual([]);
  });

  it('sends timetable pages to the Office page and the rest to the unit places', () => {
    expect(pageView('tt-board', unit('design', 'Design'), 'head')).toEqual({ kind: 'office', place: 'tt-board', unit: 'design', short: 'Design', unitRole: 'head' });
    expect(pageView('places', unit('design', 'Design'), 'head')).toEqual({ kind: 'officeunits', place: 'places', unit: 'design' });
  });
});

describe('the route guard', () => {
  it.each([
    ['design', 'joining', access('design', 'head'), true],
    ['design', 'places', access('design', 'head'), true],
    ['craft', 'joining', access('craft', 'faculty'), false],
    ['craft', 'rooms', access('craft', 'faculty'), true],
    ['bare', 'rooms', access('bare', 'head'), false],
    ['elsewhere', 'rooms', access('elsewhere', 'head'), false],
    ['design', 'rooms', null, false],
  ])('%s/%s is allowed: %s', (slug, page, a, ok) => {
    expect(routeAllowed(me, a, slug, page)).toBe(ok);
  });
});

describe('timetable pages and the agency', () => {
  it('gives a head and the office only setup while the timetable is off', () => {
    expect(timetablePages('head', { off: true }).pages).toEqual(['tt-setup']);
    expect(timetablePages('faculty', { off: true }).pages).toEqual([]);
  });

  it('gives a viewer the board and the calendar', () => {
    expect(timetablePages('staff', { roles: ['viewer'], can: {} }).pages).toEqual(['tt-board', 'tt-calendar']);
  });

  it('adds the unit role to the timetable roles', () => {
    expect(timetablePages('office', { roles: [], can: { plan: true } }).pages).toContain('tt-lists');
  });

  it.each([
    [{ on: true, role: 'head', tabs: ['chart', 'board'] }, true],
    [{ on: true, role: 'head', tabs: ['board'] }, false],
    [{ on: true, tabs: ['chart'] }, false],
    [{ desk: 'head', may: { read: true } }, false],
    [null, false],
  ])('agency answer %o grants %s', (a, ok) => {
    expect(agencyGranted(a)).toBe(ok);
  });
});
