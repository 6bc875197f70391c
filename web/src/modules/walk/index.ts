// The work helpers the screens share: the sketchbook runner and the sheet picture.
export { createRunner, FIRST_PASS_MS, PASS_EVERY_MS, type Runner, type RunnerDeps } from './runner';
export { renderSheetPicture, sceneForPicture, pictureSize } from './sheetPicture';
export { useSketchbookRunner } from './useRunner';
// The ideas of a room and the Ideas screen.
export { loadIdeas, branchIdea, chooseIdea, bringBack, ideaRow, ideaRoom, sheetRoom, nextLetter, newIdeaId, readIdeas, MAIN, type IdeasState, type Idea } from './ideas';
export { IdeasScreen, ideasDeps, type IdeasScreenProps } from './IdeasScreen';
// The class wall and the studio walk.
export { WallView, WallWindow, looksError, timeLeft, WALL_REFRESH_MS, type Charrette } from './WallView';
export { WalkView, moveDesk } from './WalkView';
export { readWall, isNew, seenKey, wallKey, PictureShelf, type WallItem } from './wall';
export { PinThread, readComments, sentHere, commentsPath, type PinComment } from './comments';
export { wallContext, commentDestinations } from './wallBar';
