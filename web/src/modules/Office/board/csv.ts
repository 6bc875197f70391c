// The timetable as CSV for the exports folder: every field quoted, rows joined by line feeds.
import { translate } from '../../../i18n/lang';
import { csvJoin } from '../../../frame/exports';
import { isPlaced, type BoardData, type Offering, type Words } from '../model';

export { OFFICE_EXPORTS as EXPORT_DIR } from '../../../frame/exports';

const isWeekly = (o: Offering): boolean => o.block === 'weekly_recurring';

export type CsvColumn = 'code' | 'course' | 'groups' | 'weeks' | 'slot' | 'teachers' | 'rooms' | 'credits' | 'type';
const ALL: CsvColumn[] = ['code', 'course', 'groups', 'weeks', 'slot', 'teachers', 'rooms', 'credits', 'type'];

/** The timetable's columns, or the ones named, for the offerings given. */
export function csvText(offerings: Offering[], w: Words, data: Pick<BoardData, 'last'>, columns: CsvColumn[] = ALL): string {
  const head = columns.map((k) => translate(`tt.csv.${k}`));
  const rows = offerings.map((o) => {
    const cell: Record<CsvColumn, string> = {
      code: o.code,
      course: o.title,
      groups: o.groups.map((g) => w.g(g, true)).join('; '),
      weeks: isWeekly(o) ? `1-${data.last}` : isPlaced(o) ? `${o.w}-${o.we}` : '',
      slot: isWeekly(o) ? o.slot : 'studio',
      teachers: o.fac.join('; '),
      rooms: o.venues.map((v) => w.room(v)).join('; '),
      credits: typeof o.credit?.C === 'number' ? String(o.credit.C) : '',
      type: o.type,
    };
    return columns.map((k) => cell[k]);
  });
  return csvJoin([head, ...rows]);
}

/** "tavrel_timetable_published.csv", "tavrel_timetable_draft_b.csv"; "office" when the unit has no short name. */
export function csvName(short: string, readOnly: boolean, draft: string): string {
  const unit = short.trim().toLowerCase() || 'office';
  return `${unit}_timetable_${readOnly ? 'published' : `draft_${draft.toLowerCase()}`}.csv`;
}
