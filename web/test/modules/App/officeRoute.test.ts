import { describe, expect, it } from 'vitest';
import { officeNavId } from '../../../src/modules/App/officeRoute';
import { PLACES as PAGE_PLACES } from '../../../src/modules/Office/board/TimetablePage';
import { pageView } from '../../../src/modules/Office/units/officeNav';
import { PLACES, pageIdOf } from '../../../src/modules/Office/units/units';

describe('the Office view of a sidebar entry', () => {
  it('opens a place the Office page draws for every timetable page of the sidebar', () => {
    const unit = { slug: 'tavrel', name: 'Tavrel School of Design', short: 'Tavrel' };
    const pages = PLACES.flatMap(([place, tabs]) => [pageIdOf(place), ...tabs.map((t) => pageIdOf(place, t))]).filter((p): p is string => !!p);
    const office = pages.filter((p) => pageView(p, unit, 'faculty').kind === 'office');
    expect(office).toContain('my-timetable');
    for (const page of office) expect(Object.keys(PAGE_PLACES), page).toContain(officeNavId(String(pageView(page, unit, 'faculty').place)));
  });

  it('keeps the navigation ids and the older place names', () => {
    expect(officeNavId('tt-review')).toBe('tt-review');
    expect(officeNavId('my-timetable')).toBe('tt-my');
    expect(officeNavId('timetable')).toBe('tt-board');
    expect(officeNavId('rounds')).toBe('tt-rounds');
  });
});
