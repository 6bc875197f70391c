// Phone capture: a sketch scanned with the phone and the field kit, landing on a course's Easel sheet.
export { ScanDialog, FieldKitDialog, SCAN_POLL_MS, FIELD_POLL_MS } from './Dialogs';
export { keptSheet, forgetAnchor, type SheetTarget } from './capture';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    FieldKitDialog: typeof import('./Dialogs').FieldKitDialog;
    ScanDialog: typeof import('./Dialogs').ScanDialog;
    PhoneCaptureModule: typeof import('./index');
  }
}
