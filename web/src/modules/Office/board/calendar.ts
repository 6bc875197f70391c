// The term calendar's rows: Monday-to-Sunday weeks from a week before the term to four weeks after it, each with the
// sheet week it overlaps and what the institute, the department and the offerings bring to it.
import { isPlaced, isStudio, isVisible, type BoardData, type Calendar, type Model, type Offering, type SheetWeek } from '../model';

export interface CalendarLayers {
  institute: boolean;
  department: boolean;
  starts: boolean;
}

export interface CalendarRow {
  mon: string;
  fri: string;
  week: SheetWeek | null;
  /** Where a row without a sheet week lies against the teaching weeks. */
  side: 'before' | 'after' | null;
  institute: Calendar['events'];
  department: Calendar['dept'];
  starting: Offering[];
}

const DAY = 86_400_000;
const iso = (t: number) => new Date(t).toISOString().slice(0, 10);
const at = (d: string) => Date.parse(`${d}T00:00:00Z`);

/** The Monday on or before an ISO date. */
export function mondayOf(d: string): string {
  const t = at(d);
  const wd = (new Date(t).getUTCDay() + 6) % 7;
  return iso(t - wd * DAY);
}

function programmeGroups(data: BoardData, prog: string): Set<string> | null {
  if (prog === 'All') return null;
  return new Set(data.sheet.groups.filter((g) => g.prog === prog).map((g) => g.id));
}

export function calendarWeeks(cal: Calendar | null, data: BoardData, model: Model, opt: { layers: CalendarLayers; prog: string }): CalendarRow[] {
  const { start, end } = data.sheet.term;
  if (!start || !end || Number.isNaN(at(start)) || Number.isNaN(at(end))) return [];
  const groups = programmeGroups(data, opt.prog);
  const forProg = (gs: string[]) => groups === null || gs.some((g) => groups.has(g));
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const rows: CalendarRow[] = [];
  const first = at(mondayOf(iso(at(start) - 7 * DAY)));
  const last = at(mondayOf(iso(at(end) + 28 * DAY)));
  for (let t = first; t <= last; t += 7 * DAY) {
    const mon = iso(t);
    const sun = iso(t + 6 * DAY);
    const week = data.sheet.weeks.find((w) => w.start <= sun && w.end >= mon) ?? null;
    const institute = !opt.layers.institute
      ? []
      : (cal?.events ?? []).filter((e) => {
          const until = e.e || e.s;
          // An event longer than a week counts only in the week where it starts.
          return at(until) - at(e.s) > 7 * DAY ? mon <= e.s && e.s <= sun : e.s <= sun && until >= mon;
        });
    const department = !opt.layers.department
      ? []
      : (cal?.dept ?? []).filter((e) => {
          const w = num(e.w);
          const we = num(e.we);
          if (e.slot !== null && w !== null && we !== null && we - w + 1 >= 3) return false;
          return e.s <= sun && (e.e || e.s) >= mon && forProg(e.groups);
        });
    const starting =
      !opt.layers.starts || !week
        ? []
        : model.offs.filter((o) => isVisible(o) && isStudio(o) && isPlaced(o) && o.w === week.n && forProg(o.groups));
    if (!week && !institute.length && !department.length) continue;
    rows.push({ mon, fri: iso(t + 4 * DAY), week, side: week ? null : sun < start ? 'before' : 'after', institute, department, starting });
  }
  return rows;
}
