// Looks and pin-ups: asking for a look, the look sheet, the pin dialog, and the rules they share.
export { AskLook, type AskLookProps } from './AskLook';
export { PinDialog, type PinDialogProps } from './PinDialog';
export { LookSheet, type LookSheetProps } from './LookSheet';
export { LOOKS_ERRORS, isBlankPicture, blankPixels, type Prepared, type Brief, type CharrettePin } from './looks';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    PinDialog: typeof import('./PinDialog').PinDialog;
    LookSheet: typeof import('./LookSheet').LookSheet;
  }
}
