// The studio bar's contract: the page's one bar and its operations, what screens give it (their course, dock items
// and contexts), the forms written in it, its destinations and class codes. The bar's view is the StudioBar module's.
export { studioBar, dayLabel } from './shellBar';
export { createBar, type About, type AppContext, type Bar, type BarState, type Receipt, type ScreenContext } from './model';
export { isClassCode, joinCode } from './codes';
export { clock, type FindRow } from './find';
export { useBarApp, useBarContext, viewCourse, type PagePart } from './pageContext';
export { critDestinations, type BarDestination } from './destinations';
export { formContext, formDestination, keepContext, useBarKeep, useBarOverDialogs, useFormBar, type FormReader } from './formBar';
export type { Dock } from './dock';
export { InlineBar, RoomBarAnswer, barViews, type InlineWhere } from './inline';
export type { Passage } from './model';
export { answerIsQuiet, answerSummary, type AnswerState, type AnswerSummary } from './answerSummary';
