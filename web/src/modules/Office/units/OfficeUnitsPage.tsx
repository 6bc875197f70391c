// The Office's unit places drawn for one unit: members and joining, and rooms.
import { Joining } from './Joining';
import { Rooms } from './Rooms';
import { Places } from './Places';
import { Names } from './Names';
import { OfficeGuard, PageToCome } from './Sidebar';
import './officeUnits.css';
// Agency, rules library, handovers, the person's own day and New accounts
import { officeDayScreen } from './officeDayPlaces';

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
  return <PageToCome page={place} />;
}
