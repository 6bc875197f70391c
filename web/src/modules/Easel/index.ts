// The Easel: the drawing sheet of a course room, and the helpers that add pictures to a sheet that is not open.
export { Easel, type EaselProps, type IdeasModel } from './Easel';
export { EaselOutlet } from './Outlet';
export { appendToKeptEasel, appendReelToKeptEasel } from './kept';
export { stampAuthorship, frameBox, EMPTY_SCENE_TEXT, type Picture } from './scene';
// What vector mode and the Markup screen share with the Easel
export { useDark } from './Easel';
export { SheetSaver } from './sheetSaver';
export { measurePicture } from './kept';
export { newId, parseScene, textElement, type Custom, type Scene, type SheetElement, type SheetFile } from './scene';
export type { CanvasHandle } from './Canvas';
export const loadCanvas = () => import('./Canvas');
