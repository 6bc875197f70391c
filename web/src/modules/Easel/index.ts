// The Easel: the drawing sheet of a course room; what other screens share with it is frame/sheet.
export { Easel, type EaselProps, type IdeasModel } from './Easel';
export { EaselOutlet } from './Outlet';
export { EaselWindow } from './EaselWindow';
