// The Ask panel beside a course, the lesson-draft dialog and the quick question beside the work.
export { AskPanel, askPanelLater, LESSON_EVERY_MS, type AskPanelProps, type AskBar, type AiSheet } from './AskPanel';
export { LessonDraft, type LessonDraftProps } from './LessonDraft';
export { QuickQuestion, useAsideToggle, ASIDE, type QuickQuestionProps } from './QuickQuestion';
export { MomentAsk, type MomentAskProps } from './MomentAsk';
export { AiSheetView, readMarks, type SheetMark } from './AiSheetView';
