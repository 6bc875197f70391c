// The process reel and the onion skin of a course room.
export { Reel, OnionSkin, type ReelProps, type OnionProps } from './reel/Reel';
// Room files: the reader, reading a chosen file, the viewer and the room menu's save.
export { readRoomFile, type RoomFile } from '../../frame/roomFileRecord';
export { openChosenFile, RoomFileViewer, RoomFileNote, saveRoomAsFile, type RoomFileViewerProps } from './roomfile/RoomFileViewer';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    ReelModule: typeof import('./index');
    OnionSkin: typeof import('./reel/Reel').OnionSkin;
    Reel: typeof import('./reel/Reel').Reel;
    RoomFileNote: typeof import('./roomfile/RoomFileViewer').RoomFileNote;
    RoomFileViewer: typeof import('./roomfile/RoomFileViewer').RoomFileViewer;
  }
}
