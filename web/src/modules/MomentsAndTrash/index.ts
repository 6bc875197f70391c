// My studio's Moments, Sets and Trash pages, the note keeper of the words-only moments.
export { StudioMomentPages, type StudioMomentPagesProps, type StudioPage } from './StudioMomentPages';
export { StudioScreen } from './StudioScreen';
export { createRoomMoments, type Card, type RoomMomentsState, type Snapshot } from '../../frame/roomMoments';
export { useRoomMoments, type RoomMoments } from '../../frame/useRoomMoments';
