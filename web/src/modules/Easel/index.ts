// The Easel: the drawing sheet of a course room; what other screens share with it is frame/sheet.
export { Easel, type EaselProps, type IdeasModel } from './Easel';
export { EaselOutlet } from './Outlet';
export { EaselWindow } from './EaselWindow';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    Easel: typeof import('./Easel').Easel;
  }
}
