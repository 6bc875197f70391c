// My studio's Moments, Sets and Trash pages, the note keeper of the words-only moments.
export { StudioMomentPages, type StudioMomentPagesProps, type StudioPage } from './StudioMomentPages';
export { keepNote, personMoments } from './pages';
export { StudioScreen, openMoment, takeIntoEasel } from './StudioScreen';
export { momentLabel, momentState, readShown, STATE_LABEL, type ShownMoment } from './model';
export { createRoomMoments, type Card, type RoomMomentsState, type Snapshot } from './roomMoments';
export { useRoomMoments, type RoomMoments } from './useRoomMoments';
