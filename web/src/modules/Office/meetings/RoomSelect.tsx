// The choice of one of the unit's bookable rooms, or none: the meeting plan and a jury panel's room.
import { str, type Json } from '../model';

export function RoomSelect({ rooms, value, none, onChange, disabled, tag }: { rooms: Json[]; value: string; none: string; onChange: (key: string) => void; disabled?: boolean; tag?: string }) {
  return (
    <select value={value} disabled={disabled} {...(tag ? { [`data-${tag}`]: '' } : {})} onChange={(e) => onChange(e.target.value)}>
      <option value="">{none}</option>
      {rooms.map((r) => (
        <option key={str(r.key)} value={str(r.key)}>
          {str(r.name)}
        </option>
      ))}
    </select>
  );
}
