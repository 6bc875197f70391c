// The Ask panel beside a course, the lesson-draft dialog and the quick question beside the work.
export { AskPanel, askPanelLater, LESSON_EVERY_MS, type AskPanelProps, type AskBar, type AiSheet } from './AskPanel';
export { LessonDraft, type LessonDraftProps } from './LessonDraft';
export { QuickQuestion, useAsideToggle, ASIDE, type QuickQuestionProps } from './QuickQuestion';
export { MomentAsk, type MomentAskProps } from './MomentAsk';
export { AiSheetView, readMarks, type SheetMark } from './AiSheetView';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    AiSheetView: typeof import('./AiSheetView').AiSheetView;
    AskPanel: typeof import('./AskPanel').AskPanel;
    LessonDraft: typeof import('./LessonDraft').LessonDraft;
    MomentAsk: typeof import('./MomentAsk').MomentAsk;
  }
}
