// The timetable as CSV for the exports folder: every field quoted, rows joined by line feeds.
import { translate } from '../../i18n/lang';
import { isPlaced, type BoardData, type Offering, type Words } from '../units';

export { OFFICE_EXPORTS as EXPORT_DIR } from '../../frame/exports';

const quote = (v: string): string => `"${v.replace(/"/g, '""')}"`;

const isWeekly = (o: Offering): boolean => o.block === 'weekly_recurring';

export function csvText(offerings: Offering[], w: Words, data: Pick<BoardData, 'last'>): string {
  const head = ['code', 'course', 'groups', 'weeks', 'slot', 'teachers', 'rooms', 'credits', 'type'].map((k) => translate(`tt.csv.${k}`));
  const rows = offerings.map((o) => [
    o.code,
    o.title,
    o.groups.map((g) => w.g(g, true)).join('; '),
    isWeekly(o) ? `1-${data.last}` : isPlaced(o) ? `${o.w}-${o.we}` : '',
    isWeekly(o) ? o.slot : 'studio',
    o.fac.join('; '),
    o.venues.map((v) => w.room(v)).join('; '),
    typeof o.credit?.C === 'number' ? String(o.credit.C) : '',
    o.type,
  ]);
  return [head, ...rows].map((r) => r.map(quote).join(',')).join('\n');
}

/** "tavrel_timetable_published.csv", "tavrel_timetable_draft_b.csv"; "office" when the unit has no short name. */
export function csvName(short: string, readOnly: boolean, draft: string): string {
  const unit = short.trim().toLowerCase() || 'office';
  return `${unit}_timetable_${readOnly ? 'published' : `draft_${draft.toLowerCase()}`}.csv`;
}
