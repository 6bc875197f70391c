// Sheets of work that every screen may show or add to: the scene a sheet holds, its picture, the kept sheets that
// take pictures while closed, the sheet saver, the sketchbook runner, a room's ideas and the whiteboard canvas.
export { appendToKeptEasel, appendReelToKeptEasel, measurePicture, SHEET_CHANNEL, SHEET_WRITTEN, sheetWritten, takeInSheet, type SheetWrite } from './kept';
export { stampAuthorship, frameBox, EMPTY_SCENE_TEXT, newId, parseScene, placePicture, textElement, type Picture, type Custom, type Scene, type SheetElement, type SheetFile } from './scene';
export { useDark } from './dark';
export { SheetSaver } from './sheetSaver';
export type { CanvasHandle } from './Canvas';
export const loadCanvas = () => import('./Canvas');
export { createRunner, FIRST_PASS_MS, PASS_EVERY_MS, type Runner, type RunnerDeps } from './runner';
export { renderSheetPicture, sceneForPicture, pictureSize } from './picture';
export { useSketchbookRunner } from './useRunner';
export { loadIdeas, branchIdea, chooseIdea, bringBack, ideaRow, ideaRoom, sheetRoom, nextLetter, newIdeaId, readIdeas, MAIN, type IdeasState, type Idea } from './ideas';
