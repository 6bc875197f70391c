// The Office page: its places, the controller and the CSV export.
import { go } from '../../frame/nav';
import { loadWords } from '../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('office');

export { TimetablePage, PLACES, type TimetablePageProps } from './board/TimetablePage';
export { TimetableWindow } from './board/TimetableWindow';
export { officeActions, derive } from './board/controller';
export { csvText, csvName, type CsvColumn } from './board/csv';

// Other parts of the page (and the studio's own tests) ask for an Office place of a unit by event.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-office', (e) => {
    const d = (e as CustomEvent<unknown>).detail as { place?: unknown; unit?: unknown; short?: unknown; meeting?: unknown } | null;
    if (!d || typeof d.place !== 'string' || !d.place.startsWith('tt-')) return;
    const unit = typeof d.unit === 'string' && d.unit ? d.unit : undefined;
    const short = typeof d.short === 'string' && d.short ? d.short : undefined;
    // One meeting is opened at once by its id (digits only).
    const meeting = typeof d.meeting === 'string' && /^\d+$/.test(d.meeting) ? d.meeting : undefined;
    go({ kind: 'office', place: d.place, ...(unit ? { unit } : {}), ...(short ? { short } : {}), ...(meeting ? { meeting } : {}) });
  });
}
