// The Office view drawn by the Office page: the view's place (or navigation id) and unit.
import { reopen } from '../../frame/nav';
import type { View } from '../../frame/kit3';
import { chunk, lazyScreen, loadOnEvent } from './lazyScreens';

// The Office loads when its view is first opened, or when a page asks for an Office place by event.
const office = chunk(() => import('../Office'));
const TimetablePage = lazyScreen(office, (m) => m.TimetablePage);
loadOnEvent('kelm-open-office', office);

const SAMPLE_UNIT = 'tavrel';
// Older place names, and the Office sidebar's page id of My timetable.
const LEGACY: Record<string, string> = { timetable: 'tt-board', today: 'tt-today', calendar: 'tt-calendar', load: 'tt-loads', 'my-timetable': 'tt-my' };

/** The Office page's navigation id for the place an Office view names. */
export function officeNavId(place: string): string {
  return place.startsWith('tt-') ? place : (LEGACY[place] ?? `tt-${place}`);
}

export function officeScreen(view: View) {
  const navId = officeNavId(String(view.place ?? 'today'));
  const unit = typeof view.unit === 'string' && view.unit ? view.unit : SAMPLE_UNIT;
  const short = typeof view.short === 'string' ? view.short : unit.charAt(0).toUpperCase() + unit.slice(1);
  return (
    <TimetablePage
      key={`${unit}|${navId}|${typeof view.meeting === 'string' ? view.meeting : ''}`}
      place={navId}
      unit={unit}
      unitShort={short}
      unitRole={typeof view.unitRole === 'string' ? view.unitRole : undefined}
      meeting={typeof view.meeting === 'string' ? view.meeting : undefined}
      go={(id) => {
        // Another place leaves the meeting that was opened straight away.
        const next: View = { ...view, place: id };
        delete next.meeting;
        reopen(next);
      }}
    />
  );
}
