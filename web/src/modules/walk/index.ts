// The class wall and the studio walk.
export { WallView, WallWindow, timeLeft, WALL_REFRESH_MS, type Charrette } from './WallView';
export { WalkView, moveDesk } from './WalkView';
export { readWall, isNew, seenKey, wallKey, PictureShelf, type WallItem } from './wall';
export { PinThread, readComments, sentHere, commentsPath, type PinComment } from './comments';
export { wallContext, commentDestinations } from './wallBar';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    WalkView: typeof import('./WalkView').WalkView;
    WallView: typeof import('./WallView').WallView;
  }
}
