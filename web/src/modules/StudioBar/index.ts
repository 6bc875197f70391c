// The studio bar: the bar itself for the shell page, its operations for other screens, and its pieces.
export { StudioBar } from './StudioBar';
export { studioBar, dayLabel } from './shellBar';
export { createBar, type About, type AppContext, type Bar, type BarState, type Receipt, type ScreenContext } from './model';
export { isClassCode, joinCode } from './codes';
export { useBarApp, useBarContext, viewCourse, type PagePart } from './pageContext';
export type { BarDestination } from './destinations';
export { formContext, formDestination, keepContext, useBarKeep, useBarOverDialogs, useFormBar, type FormReader } from './formBar';
export type { Dock } from './dock';
