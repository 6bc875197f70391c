import { describe, expect, it } from 'vitest';
import { PLACES as UNIT_MENU, pageIdOf } from '../../../../src/modules/Office/units/units';
import { isTimetablePage } from '../../../../src/modules/Office/units/officeNav';
import { UNIT_PAGES } from '../../../../src/modules/Office/units/OfficeUnitsPage';
import { PLACES as TIMETABLE_PLACES, drawnPlace } from '../../../../src/modules/Office/board/TimetablePage';
import { unitPlaces } from '../../../../src/modules/Office/model/places';
import { officeScreen } from '../../../../src/modules/App/officeRoute';

// Every page id the Office's sidebar can offer, places and their tabs.
const offered = [...new Set(UNIT_MENU.flatMap(([place, tabs]) => [pageIdOf(place), ...tabs.map((t) => pageIdOf(place, t))]).filter((id): id is string => !!id))];

// The place the timetable page shows for an Office view of a page id, as the routing table opens it.
const timetablePlace = (page: string): string => {
  const navId = (officeScreen({ kind: 'office', place: page, unit: 'design' }) as { props: { place: string } }).props.place;
  return (TIMETABLE_PLACES as Record<string, string>)[navId] ?? navId;
};

describe('every Office page a person can be offered draws its screen', () => {
  it.each(offered)('%s', (page) => {
    if (!isTimetablePage(page)) {
      expect(UNIT_PAGES).toContain(page);
      return;
    }
    const place = timetablePlace(page);
    expect(place === 'mine' || drawnPlace(place), `${page} → ${place}`).toBe(true);
  });

  it('the published timetable of the calendar opens the person\'s own timetable', () => {
    expect(timetablePlace(pageIdOf('calendar', 'published')!)).toBe('mine');
  });

  it('every place the timetable model grants, for every role, has its screen', () => {
    const roles = ['head', 'office', 'ttc', 'coord', 'lead', 'faculty', 'viewer'];
    const all = new Set(roles.flatMap((r) => unitPlaces([r], { off: false, can: () => true, seat: true, lanes: [] } as never)));
    expect(all.size).toBeGreaterThan(10);
    for (const navId of all) expect(drawnPlace((TIMETABLE_PLACES as Record<string, string>)[navId] ?? navId), navId).toBe(true);
  });

  it('a place name the timetable has no screen for is not drawn', () => {
    expect(drawnPlace('nowhere')).toBe(false);
    expect(drawnPlace('mine')).toBe(false);
  });
});
