// Looks and pin-ups: asking for a look, the look sheet, the pin dialog, and the rules they share.
export { AskLook, type AskLookProps } from './AskLook';
export { PinDialog, type PinDialogProps } from './PinDialog';
export { LookSheet, type LookSheetProps } from './LookSheet';
export { looksError, isBlankPicture, blankPixels, type Prepared, type Brief, type CharrettePin } from './looks';
