// The work helpers the screens share: the sketchbook runner and the sheet picture.
export { createRunner, FIRST_PASS_MS, PASS_EVERY_MS, type Runner, type RunnerDeps } from './runner';
export { renderSheetPicture, sceneForPicture, pictureSize } from './sheetPicture';
export { useSketchbookRunner } from './useRunner';
