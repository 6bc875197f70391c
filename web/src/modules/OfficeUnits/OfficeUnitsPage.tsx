// The Office's unit places drawn for one unit: members and joining, and rooms.
import { Joining } from './Joining';
import { Rooms } from './Rooms';
import './officeUnits.css';
// Agency, rules library, handovers, the person's own day and New accounts
import { officeDayScreen } from './officeDayPlaces';

export function OfficeUnitsPage({ place, unit }: { place: string; unit: string }) {
  const day = officeDayScreen(place, unit);
  if (day) return day;
  if (place === 'joining') return <Joining key={unit} unit={unit} />;
  return <Rooms key={unit} unit={unit} />;
}
