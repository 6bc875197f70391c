// The Easel: the drawing sheet of a course room, and the helpers that add pictures to a sheet that is not open.
export { Easel, type EaselProps, type IdeasModel } from './Easel';
export { EaselOutlet } from './Outlet';
export { appendToKeptEasel, appendReelToKeptEasel } from './kept';
export { stampAuthorship, frameBox, EMPTY_SCENE_TEXT, type Picture } from './scene';
// What the phone capture dialogs lay on a sheet.
export { measurePicture } from './kept';
export { placePicture, textElement, type SheetElement, type SheetFile } from './scene';
