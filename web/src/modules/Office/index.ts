// The Office page: its places, the controller and the CSV export.
export { TimetablePage, PLACES, type TimetablePageProps } from './TimetablePage';
export { officeActions, derive } from './controller';
export { csvText, csvName } from './csv';
