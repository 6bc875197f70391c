// What the inspector shows of a person and of a room, read from the board model and the loaded people.
import { teacherLoad, type BoardData, type Model, type Person } from '../model';

export function personView(name: string, data: BoardData, model: Model, people: Person[]) {
  const load = teacherLoad(name, model);
  const listed = people.find((p) => p.name === name);
  const inSheet = data.sheet.people.find((p) => p.name === name);
  return {
    offs: load.offs,
    clashes: load.clashes,
    spellings: listed?.spellings ?? inSheet?.spellings ?? [name],
    unclear: listed?.unclear ?? inSheet?.unclear ?? false,
    coordinates: data.sheet.coordinators.filter((c) => c.name === name).map((c) => c.group),
    invite: listed?.invite ?? 'none',
  };
}

export interface RoomWeek {
  n: number;
  used: boolean;
  clash: boolean;
  off: boolean;
}

export function roomView(room: string, data: BoardData, model: Model) {
  const units = model.units.filter((u) => u.venues.includes(room)).sort((a, b) => a.w - b.w || a.code.localeCompare(b.code));
  const used = new Set(units.flatMap((u) => Array.from({ length: u.we - u.w + 1 }, (_, i) => u.w + i)));
  const clash = new Set(model.hard.filter((c) => c.rooms.includes(room)).flatMap((c) => c.ws));
  const weeks: RoomWeek[] = data.sheet.weeks.map((w) => ({ n: w.n, used: used.has(w.n), clash: clash.has(w.n), off: w.days === null }));
  return { units, weeks, n: weeks.filter((w) => w.used).length, of: weeks.length };
}
