// The Easel: the drawing sheet of a course room, and the helpers that add pictures to a sheet that is not open.
export { Easel, type EaselProps, type IdeasModel } from './Easel';
export { EaselOutlet } from './Outlet';
export { appendToKeptEasel, appendReelToKeptEasel } from './kept';
export { stampAuthorship, frameBox, EMPTY_SCENE_TEXT, type Picture } from './scene';
// What vector mode, the Markup screen and the phone capture dialogs share with the Easel
export { useDark } from './Easel';
export { SheetSaver } from './sheetSaver';
export { measurePicture } from './kept';
export { newId, parseScene, placePicture, textElement, type Custom, type Scene, type SheetElement, type SheetFile } from './scene';
export type { CanvasHandle } from './Canvas';
export const loadCanvas = () => import('./Canvas');
