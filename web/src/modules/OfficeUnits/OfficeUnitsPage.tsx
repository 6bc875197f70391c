// The Office's unit places drawn for one unit: members and joining, and rooms.
import { Joining } from './Joining';
import { Rooms } from './Rooms';
import './officeUnits.css';

export function OfficeUnitsPage({ place, unit }: { place: string; unit: string }) {
  if (place === 'joining') return <Joining key={unit} unit={unit} />;
  return <Rooms key={unit} unit={unit} />;
}
