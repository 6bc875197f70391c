// The studio window's root module.
export { App, go } from './App';
// The process reel and the onion skin of a course room.
export { Reel, OnionSkin, type ReelProps, type OnionProps } from './reel/Reel';
// Room files: the reader, the open button, the viewer and the room menu's save.
export { readRoomFile, type RoomFile } from './roomfile/roomFile';
export { OpenRoomFile, RoomFileViewer, RoomFileNote, saveRoomAsFile, type RoomFileViewerProps } from './roomfile/RoomFileViewer';
// The sign-out card and the current environment, for Home and the You page.
export { SignOutCard, useSignOutAsk } from './SignOutCard';
export { betaShown, currentEnvironment, type Env } from './frameModel';
// Home's line of consent questions waiting for an answer.
export { ConsentWaiting } from './askMounts';
