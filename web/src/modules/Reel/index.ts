// The process reel and the onion skin of a course room.
export { Reel, OnionSkin, type ReelProps, type OnionProps } from './reel/Reel';
// Room files: the reader, reading a chosen file, the viewer and the room menu's save.
export { readRoomFile, type RoomFile } from './roomfile/roomFile';
export { openChosenFile, RoomFileViewer, RoomFileNote, saveRoomAsFile, type RoomFileViewerProps } from './roomfile/RoomFileViewer';
