// The Office's unit places drawn for one unit: members and joining, and rooms.
import { Joining } from './Joining';
import { Rooms } from './Rooms';
import { Places } from './Places';
import { Names } from './Names';
import { OfficeGuard, TimetableInstead } from './Sidebar';
import { isTimetablePage } from './officeNav';
import { translate } from '../../../i18n/lang';
import './officeUnits.css';
// Agency, rules library, handovers, the person's own day and New accounts
import { DAY_PLACES, officeDayScreen } from './officeDayPlaces';

/** The unit pages drawn here; the timetable pages of a unit go to the Office's timetable page. */
export const UNIT_PAGES: readonly string[] = [...DAY_PLACES, 'joining', 'places', 'rooms', 'names'];

export function OfficeUnitsPage({ place, unit }: { place: string; unit: string }) {
  // New accounts belongs to no unit: the reviewers' page stands outside the unit guard.
  if (place === 'newaccounts') return officeDayScreen(place, unit);
  return <OfficeGuard key={`${unit}|${place}`} unit={unit} place={place}>{(u) => unitPlace(place, u)}</OfficeGuard>;
}

function unitPlace(place: string, unit: string) {
  const day = officeDayScreen(place, unit);
  if (day) return day;
  if (place === 'joining') return <Joining key={unit} unit={unit} />;
  if (place === 'places') return <Places key={unit} unit={unit} />;
  if (place === 'rooms') return <Rooms key={unit} unit={unit} />;
  if (place === 'names') return <Names key={unit} unit={unit} />;
  if (isTimetablePage(place)) return <TimetableInstead page={place} unit={unit} />;
  // The guard lets through only the pages of the unit's menu, each drawn above.
  return (
    <section className="ou-not-yours" data-screen="office-not-yours">
      <p role="status">{translate('onav.notYours', { short: unit })}</p>
    </section>
  );
}
