// Class activities and the charrette.
export * from './rules';
export { activities, activityCalls, pollWhileVisible } from './api';
export { ActivityStart, ActivityBands, LearnerActivities, CharrettePanel, CharretteChip, RunningCharrettes, ActivityHost } from './Start';
export { useActivity, usePlay, readPlay, resetPlay, LIVE_POLL_MS, QUIET_POLL_MS } from './hooks';
export { KolamBoard } from './Canvases';
// The running charrette of a course and a clock by the second, for screens that pin to it
export { useCharrette } from './Start';
export { useSecondClock } from './hooks';
// The charrette pin of the drawing screens
export { CharretteButton, charretteTitle, type CharretteButtonProps } from './CharretteButton';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    ActivityBands: typeof import('./Start').ActivityBands;
    ActivityStart: typeof import('./Start').ActivityStart;
    CharretteButton: typeof import('./CharretteButton').CharretteButton;
    CharretteChip: typeof import('./Start').CharretteChip;
    CharrettePanel: typeof import('./Start').CharrettePanel;
    KolamBoard: typeof import('./Canvases').KolamBoard;
    LearnerActivities: typeof import('./Start').LearnerActivities;
  }
}
