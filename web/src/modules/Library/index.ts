// The Library: its screens, the permission question dialog and the review queue.
export { LibraryScreen, openItem } from './Library';
export { LibraryAskDialog } from './LibraryAskDialog';
export { loadLibrary, readLibrary, type LibItem, type Library } from './model';
export { libError } from './errors';
export { libraryToolEntries, paletteOpens } from './palette';
