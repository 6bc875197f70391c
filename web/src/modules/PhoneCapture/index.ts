// Phone capture: a sketch scanned with the phone and the field kit, landing on a course's Easel sheet.
export { ScanDialog, FieldKitDialog, SCAN_POLL_MS, FIELD_POLL_MS } from './Dialogs';
export { keptSheet, forgetAnchor, type SheetTarget } from './capture';
