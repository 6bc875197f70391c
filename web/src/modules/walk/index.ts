// The class wall and the studio walk.
export { WallView, WallWindow, timeLeft, WALL_REFRESH_MS, type Charrette } from './WallView';
export { WalkView, moveDesk } from './WalkView';
export { readWall, isNew, seenKey, wallKey, PictureShelf, type WallItem } from './wall';
export { PinThread, readComments, sentHere, commentsPath, type PinComment } from './comments';
export { wallContext, commentDestinations } from './wallBar';
